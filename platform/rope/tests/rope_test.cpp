#include "rope/rope.hpp"
#include "rope/utf8.hpp"
#include "tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <string>
#include <vector>

namespace rope::detail {

// Walks the whole tree: every node's totals recomputed from its children, AVL balance, no
// empty or oversized leaf. Returns the height, or -2 on the first fault.
struct Inspect {
  // A chunk's totals counted the slow way, byte by byte through the break finder, apart from
  // the word-at-a-time count the tree keeps.
  static Summary reference(std::string_view chunk) {
    Summary s{.bytes = chunk.size(), .chars = utf8::count_chars(chunk), .breaks = breaks_before(chunk, chunk.size())};
    s.feeds = static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\n'));
    s.starts_lf = !chunk.empty() && chunk.front() == '\n';
    s.ends_cr = !chunk.empty() && chunk.back() == '\r';
    return s;
  }
  static int check(const NodePtr& n) {
    if (!n) return -1;
    if (n->is_leaf()) {
      Summary s = reference(n->text);
      bool ok = !n->text.empty() && n->text.size() <= MAX_CHUNK_BYTES && s.bytes == n->sum.bytes &&
                s.chars == n->sum.chars && s.breaks == n->sum.breaks && s.feeds == n->sum.feeds && s.starts_lf == n->sum.starts_lf && s.ends_cr == n->sum.ends_cr &&
                n->height == 0;
      return ok ? 0 : -2;
    }
    int hl = check(n->left), hr = check(n->right);
    if (hl == -2 || hr == -2 || hl < 0 || hr < 0) return -2;
    Summary s = combine(n->left->sum, n->right->sum);
    bool ok = std::abs(hl - hr) <= 1 && n->height == 1 + std::max(hl, hr) &&
              s.bytes == n->sum.bytes && s.chars == n->sum.chars && s.breaks == n->sum.breaks &&
              s.feeds == n->sum.feeds && s.starts_lf == n->sum.starts_lf && s.ends_cr == n->sum.ends_cr;
    return ok ? n->height : -2;
  }
  static bool sound(const Rope& r) { return check(r.root_) != -2; }
};

}  // namespace rope::detail

namespace {

using rope::Rope;
using rope::detail::Inspect;

Rope make(std::string_view text) {
  auto r = Rope::from_utf8(text);
  EXPECT_TRUE(r.has_value());
  return r ? *r : Rope{};
}

// The plain model: the text as scalar values, lines found by a direct scan.
struct Model {
  std::u32string chars;

  std::string utf8(std::size_t from, std::size_t to) const {
    std::string out;
    for (std::size_t i = from; i < to; ++i) rope::utf8::append(out, chars[i]);
    return out;
  }
  std::string text() const { return utf8(0, chars.size()); }
  // Byte offset of every character offset, the end included.
  std::vector<std::size_t> byte_offsets() const {
    std::vector<std::size_t> out{0};
    std::string one;
    for (char32_t c : chars) {
      one.clear();
      rope::utf8::append(one, c);
      out.push_back(out.back() + one.size());
    }
    return out;
  }
  std::vector<std::size_t> line_starts() const {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < chars.size(); ++i) {
      char32_t c = chars[i];
      if (c == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') {
        starts.push_back(i + 2);
        ++i;
      } else if (c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == U'\u0085' ||
                 c == U'\u2028' || c == U'\u2029') {
        starts.push_back(i + 1);
      }
    }
    return starts;
  }
  // The lines whose break is not LF or CR LF.
  std::vector<std::size_t> lines_ending_besides_lf() const {
    std::vector<std::size_t> starts = line_starts();
    std::vector<std::size_t> out;
    for (std::size_t l = 1; l < starts.size(); ++l)
      if (chars[starts[l] - 1] != U'\n') out.push_back(l - 1);
    return out;
  }
  // Character offsets of the LFs.
  std::vector<std::size_t> feeds() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < chars.size(); ++i)
      if (chars[i] == U'\n') out.push_back(i);
    return out;
  }
};

std::u32string decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(rope::utf8::decode_at(s, i));
  }
  return out;
}

struct LineCase {
  const char* text;
  std::vector<std::string> lines;
};

// The characters of a line without its break: two for CR LF, one for any other, none on the last.
std::size_t line_len(std::string_view line, bool last) {
  const std::size_t chars = rope::utf8::count_chars(line);
  if (last) return chars;
  return chars - (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n" ? 2 : 1);
}

TEST(Rope, LineBreakKinds) {
  const std::vector<LineCase> cases = {
      {"", {""}},
      {"ab\n", {"ab\n", ""}},
      {"a\r\nb", {"a\r\n", "b"}},
      {"a\rb", {"a\r", "b"}},
      {"a\r\r\nb", {"a\r", "\r\n", "b"}},
      {"a\n\rb", {"a\n", "\r", "b"}},
      {"a\vb\fc", {"a\v", "b\f", "c"}},
      {"a\u0085b", {"a\u0085", "b"}},
      {"x\u2028y\u2029z", {"x\u2028", "y\u2029", "z"}},
      {"\u00e9\u20ac\U0001F600", {"\u00e9\u20ac\U0001F600"}},
      {"\r", {"\r", ""}},
      // U+2027 and U+202A share the lead bytes of the separators but are no breaks.
      {"a\u2027b\u202a", {"a\u2027b\u202a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Rope r = make(c.text);
    ASSERT_EQ(r.len_lines(), c.lines.size());
    std::size_t start = 0, byte = 0;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(r.line(i), c.lines[i]);
      EXPECT_EQ(r.line_to_char(i), start);
      EXPECT_EQ(r.line_to_byte(i), byte);
      EXPECT_EQ(r.line_span(i).start, start);
      EXPECT_EQ(r.line_span(i).len, line_len(c.lines[i], i + 1 == c.lines.size()));
      start += rope::utf8::count_chars(c.lines[i]);
      byte += c.lines[i].size();
    }
    EXPECT_EQ(r.line_to_char(c.lines.size()), r.len_chars());
    EXPECT_EQ(r.line_to_byte(c.lines.size() + 5), r.len_bytes());
    EXPECT_EQ(r.line(c.lines.size()), "");
  }
}

TEST(Rope, OffsetBetweenCrAndLfStaysOnItsLine) {
  Rope r = make("a\r\nb");
  EXPECT_EQ(r.char_to_line(1), 0u);
  EXPECT_EQ(r.char_to_line(2), 0u);
  EXPECT_EQ(r.char_to_line(3), 1u);
  EXPECT_EQ(r.char_to_line(99), 1u);
}

// A CR ending one chunk and an LF starting the next are a single break, and edits that split
// or rejoin the pair change the count.
TEST(Rope, CrLfAcrossChunkBorder) {
  const std::size_t pad = rope::BUILD_CHUNK_BYTES - 1;
  std::string text(pad, 'x');
  text += "\r\ny";
  Rope r = make(text);
  ASSERT_TRUE(Inspect::sound(r));
  EXPECT_EQ(r.len_breaks(), 1u);
  EXPECT_EQ(r.char_to_line(pad + 1), 0u);
  EXPECT_EQ(r.char_to_line(pad + 2), 1u);
  EXPECT_EQ(r.line_to_char(1), pad + 2);
  EXPECT_EQ(r.line(0).size(), pad + 2);
  EXPECT_EQ(r.line_span(0).len, pad);
  EXPECT_EQ(r.line_span(1).start, pad + 2);
  EXPECT_EQ(r.line_span(1).len, 1u);
  EXPECT_EQ(r.line_span(2).start, r.len_chars());
  EXPECT_EQ(r.line_span(2).len, 0u);
  // The pair is one LF break for the LF-only rows too: no line ends at another break.
  EXPECT_EQ(r.len_feeds(), 1u);
  EXPECT_EQ(r.feed_to_byte(1), pad + 2);
  EXPECT_EQ(r.char_to_feeds(pad + 1), 0u);
  EXPECT_EQ(r.char_to_feeds(pad + 2), 1u);
  EXPECT_TRUE(r.lines_ending_besides_lf().empty());

  Rope split = r;
  ASSERT_TRUE(split.insert(pad + 1, "Z").has_value());
  EXPECT_EQ(split.len_breaks(), 2u);
  EXPECT_EQ(split.line(1), "Z\n");
  EXPECT_EQ(split.lines_ending_besides_lf(), std::vector<std::size_t>{0});
  ASSERT_TRUE(split.remove(pad + 1, pad + 2).has_value());
  EXPECT_EQ(split.len_breaks(), 1u);
  EXPECT_EQ(split.text(), text);

  // Removing what sits between a CR and an LF makes them a pair.
  Rope joined = make(std::string(pad, 'x') + "\rQ\n");
  EXPECT_EQ(joined.len_breaks(), 2u);
  ASSERT_TRUE(joined.remove(pad + 1, pad + 2).has_value());
  EXPECT_EQ(joined.len_breaks(), 1u);
  EXPECT_EQ(joined.len_lines(), 2u);
  EXPECT_EQ(r.len_breaks(), 1u);  // the copy taken first is untouched
}

TEST(Rope, RefusesInvalidInputAndKeepsText) {
  Rope r = make("abc");
  EXPECT_EQ(r.insert(1, "\xC3").error(), rope::Error::InvalidUtf8);
  EXPECT_EQ(r.insert(4, "x").error(), rope::Error::OutOfRange);
  EXPECT_EQ(r.remove(2, 1).error(), rope::Error::OutOfRange);
  EXPECT_EQ(r.remove(0, 4).error(), rope::Error::OutOfRange);
  EXPECT_EQ(r.text(), "abc");
  EXPECT_FALSE(Rope::from_utf8("\xED\xA0\x80").has_value());
  EXPECT_EQ(rope::message(rope::Error::InvalidUtf8), "text is not valid UTF-8");
}

TEST(Rope, CharAtAndSlice) {
  Rope r = make("a\u00e9\u20ac\U0001F600\n");
  EXPECT_EQ(r.char_at(1), U'\u00e9');
  EXPECT_EQ(r.char_at(3), U'\U0001F600');
  EXPECT_EQ(r.char_at(5), std::nullopt);
  EXPECT_EQ(r.slice(1, 3), "\u00e9\u20ac");
  EXPECT_EQ(r.slice(3, 1), "");
  EXPECT_EQ(r.slice(2, 99), "\u20ac\U0001F600\n");
  EXPECT_EQ(r.char_to_byte(3), 6u);
  EXPECT_EQ(r.char_to_byte(99), r.len_bytes());
}

// Random edits against the plain model over text full of breaks and multi-byte characters,
// with texts long enough to span many chunks; old copies must keep their text.
TEST(Rope, MatchesModelUnderRandomEdits) {
  const std::vector<std::string> alphabet = {"a",  "b", " ",        "\r",       "\n",       "\r\n",
                                             "\r", "\n", "\u2028", "\u2029",   "\u0085",   "\v",
                                             "\f", "\u00e9", "\u20ac", "\U0001F600", "\u2027"};
  std::mt19937 rng(20261215);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };

  Rope r;
  Model m;
  std::vector<std::pair<Rope, std::string>> snapshots;
  for (int step = 0; step < 1200; ++step) {
    std::size_t len = m.chars.size();
    if (len < 20000 && pick(9) < 6) {
      std::string ins;
      std::size_t n = pick(9) == 0 ? pick(3000) : pick(12);
      for (std::size_t i = 0; i < n; ++i) ins += alphabet[pick(alphabet.size() - 1)];
      std::size_t at = pick(len);
      ASSERT_TRUE(r.insert(at, ins).has_value());
      std::u32string d = decode(ins);
      m.chars.insert(at, d);
    } else if (len > 0) {
      std::size_t a = pick(len);
      std::size_t b = std::min(len, a + (pick(9) == 0 ? pick(4000) : pick(8)));
      ASSERT_TRUE(r.remove(a, b).has_value());
      m.chars.erase(a, b - a);
    }
    ASSERT_EQ(r.len_chars(), m.chars.size()) << step;
    if (step % 100 == 0) snapshots.emplace_back(r, m.text());
    if (step % 20 != 0) continue;

    // Every line now and then, a sample of lines otherwise.
    const bool all_lines = step % 100 == 0;
    std::vector<std::size_t> starts = m.line_starts();
    ASSERT_EQ(r.len_lines(), starts.size()) << step;
    std::vector<std::size_t> bytes = m.byte_offsets();
    ASSERT_EQ(r.len_bytes(), bytes.back()) << step;
    ASSERT_TRUE(Inspect::sound(r)) << step;
    ASSERT_EQ(r.text(), m.text()) << step;
    // The LF-only rows: their count, each LF's row start, the row of sampled offsets, and the
    // lines that other breaks end.
    const std::vector<std::size_t> feeds = m.feeds();
    ASSERT_EQ(r.len_feeds(), feeds.size()) << step;
    ASSERT_EQ(r.feed_to_byte(0), 0u);
    ASSERT_EQ(r.feed_to_byte(feeds.size() + 1), bytes.back());
    for (std::size_t k = 0; k < (all_lines ? feeds.size() : std::min<std::size_t>(feeds.size(), 50)); ++k) {
      const std::size_t f = all_lines ? k : pick(feeds.size() - 1);
      ASSERT_EQ(r.feed_to_byte(f + 1), bytes[feeds[f] + 1]) << step << " feed " << f;
    }
    for (int k = 0; k < 50; ++k) {
      const std::size_t c = pick(m.chars.size() + 2);
      const auto before = static_cast<std::size_t>(std::lower_bound(feeds.begin(), feeds.end(), c) - feeds.begin());
      ASSERT_EQ(r.char_to_feeds(c), before) << step << " offset " << c;
    }
    ASSERT_EQ(r.lines_ending_besides_lf(), m.lines_ending_besides_lf()) << step;
    for (std::size_t k = 0; k < (all_lines ? starts.size() : 50); ++k) {
      std::size_t l = all_lines ? k : pick(starts.size() - 1);
      ASSERT_EQ(r.line_to_char(l), starts[l]) << step << " line " << l;
      ASSERT_EQ(r.line_to_byte(l), bytes[starts[l]]) << step << " line " << l;
      const std::string line = r.line(l);
      ASSERT_EQ(r.line_span(l).start, starts[l]) << step << " line " << l;
      ASSERT_EQ(r.line_span(l).len, line_len(line, l + 1 == starts.size())) << step << " line " << l;
    }
    for (int k = 0; k < 50; ++k) {
      std::size_t c = pick(m.chars.size());
      std::size_t line = std::upper_bound(starts.begin(), starts.end(), c) - starts.begin() - 1;
      ASSERT_EQ(r.char_to_line(c), line) << step << " offset " << c;
      ASSERT_EQ(r.char_to_byte(c), bytes[c]) << step << " offset " << c;
      if (c < m.chars.size()) {
        ASSERT_EQ(r.char_at(c), m.chars[c]);
      }
      std::size_t e = std::min(m.chars.size(), c + pick(40));
      ASSERT_EQ(r.slice(c, e), m.utf8(c, e));
    }
  }
  for (const auto& [copy, text] : snapshots) EXPECT_EQ(copy.text(), text);
}

// The pieces random texts are made of: every kind of break, multi-byte characters, and the lead
// bytes of the separators in characters that are no breaks.
const std::vector<std::string> PIECES = {"a",  "b", " ",        "\r",       "\n",       "\r\n",     "\t",
                                         "\v", "\f", "\u2028", "\u2029",   "\u0085",   "\u00e9",  "\u20ac",
                                         "\U0001F600", "\u2027", "\u202a", "\u00c2", "\u0100"};

std::string random_text(std::mt19937& rng, std::size_t pieces, bool mostly_ascii) {
  std::uniform_int_distribution<std::size_t> any(0, PIECES.size() - 1), pct(0, 99);
  std::string out;
  for (std::size_t i = 0; i < pieces; ++i) {
    if (mostly_ascii && pct(rng) < 90) {
      out += static_cast<char>('a' + pct(rng) % 26);
    } else {
      out += PIECES[any(rng)];
    }
  }
  return out;
}

// The word-at-a-time count against the byte-by-byte one, on every start and length of short
// texts so that each break, CR LF pair and multi-byte character falls at every place in a word
// and on both sides of word borders.
TEST(Rope, ChunkTotalsMatchAByteByByteCount) {
  std::mt19937 rng(9001);
  for (int round = 0; round < 300; ++round) {
    const std::string text = random_text(rng, 40, round % 2 == 0);
    for (std::size_t from = 0; from < text.size(); ++from) {
      if (rope::utf8::is_continuation(text[from])) continue;
      for (std::size_t to = from; to <= text.size(); ++to) {
        if (to < text.size() && rope::utf8::is_continuation(text[to])) continue;
        const std::string_view chunk = std::string_view(text).substr(from, to - from);
        const rope::Summary got = rope::summarize(chunk), want = Inspect::reference(chunk);
        ASSERT_TRUE(got.bytes == want.bytes && got.chars == want.chars && got.breaks == want.breaks &&
                    got.feeds == want.feeds && got.starts_lf == want.starts_lf && got.ends_cr == want.ends_cr)
            << "round " << round << " bytes [" << from << ", " << to << ")";
      }
    }
  }
}

// A rope built from a whole text at once against the same text appended a piece at a time
// (which splits and joins leaves) and against the plain model: content, totals and lookups.
TEST(Rope, BuiltWholeEqualsBuiltByAppends) {
  std::mt19937 rng(424242);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  for (int round = 0; round < 60; ++round) {
    const std::string text = random_text(rng, pick(round % 10 == 0 ? 40000 : 3000), round % 3 != 0);
    SCOPED_TRACE(round);
    const Rope whole = make(text);
    Rope appended;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = std::min(text.size(), at + 1 + pick(700));
      while (end < text.size() && rope::utf8::is_continuation(text[end])) --end;
      ASSERT_TRUE(appended.insert(appended.len_chars(), std::string_view(text).substr(at, end - at)).has_value());
      at = end;
    }
    ASSERT_TRUE(Inspect::sound(whole));
    ASSERT_EQ(whole.text(), text);
    ASSERT_EQ(appended.text(), text);

    Model m{decode(text)};
    const std::vector<std::size_t> starts = m.line_starts(), bytes = m.byte_offsets(), feeds = m.feeds();
    ASSERT_EQ(whole.len_chars(), m.chars.size());
    ASSERT_EQ(whole.len_bytes(), text.size());
    ASSERT_EQ(whole.len_lines(), starts.size());
    ASSERT_EQ(whole.len_feeds(), feeds.size());
    for (const Rope* r : {&whole, static_cast<const Rope*>(&appended)}) {
      ASSERT_EQ(r->len_chars(), whole.len_chars());
      ASSERT_EQ(r->len_breaks(), whole.len_breaks());
      ASSERT_EQ(r->len_feeds(), whole.len_feeds());
    }
    ASSERT_EQ(whole.lines_ending_besides_lf(), m.lines_ending_besides_lf());
    ASSERT_EQ(appended.lines_ending_besides_lf(), m.lines_ending_besides_lf());
    for (std::size_t l = 0; l < starts.size(); ++l) {
      ASSERT_EQ(whole.line_to_char(l), starts[l]) << "line " << l;
      ASSERT_EQ(whole.line_to_byte(l), bytes[starts[l]]) << "line " << l;
      ASSERT_EQ(whole.line_span(l).start, appended.line_span(l).start) << "line " << l;
      ASSERT_EQ(whole.line_span(l).len, appended.line_span(l).len) << "line " << l;
      ASSERT_EQ(whole.line(l), appended.line(l)) << "line " << l;
    }
    for (std::size_t f = 0; f < feeds.size(); ++f) ASSERT_EQ(whole.feed_to_byte(f + 1), bytes[feeds[f] + 1]) << "feed " << f;
    for (int k = 0; k < 200; ++k) {
      const std::size_t c = pick(m.chars.size() + 1);
      const std::size_t line = std::upper_bound(starts.begin(), starts.end(), c) - starts.begin() - 1;
      ASSERT_EQ(whole.char_to_line(c), std::min(line, starts.size() - 1)) << "offset " << c;
      ASSERT_EQ(whole.char_to_line(c), appended.char_to_line(c)) << "offset " << c;
      ASSERT_EQ(whole.char_to_byte(c), std::min(bytes[std::min(c, m.chars.size())], text.size())) << "offset " << c;
      ASSERT_EQ(whole.char_to_feeds(c), appended.char_to_feeds(c)) << "offset " << c;
      ASSERT_EQ(whole.char_at(c), appended.char_at(c)) << "offset " << c;
    }
  }
}

}  // namespace
