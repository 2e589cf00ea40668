#include "text_editor_core/find.hpp"

#include "write.hpp"

#include "text_editor_core/ops.hpp"

#include <rope/utf8.hpp>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <tuple>

namespace quorvel_widget_text_editor_core {
namespace {

// A text as characters to search in, with the character of the original text each one came
// from. Lower-casing can turn one character into several; all of them point back to it.
struct Folded {
  std::u32string chars;
  std::vector<std::size_t> source;
};

void append_lower(char32_t c, std::u32string& out) {
  if (c < 0x80) {
    out.push_back(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
    return;
  }
  UChar src[2];
  int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(c));
  UChar dst[8];
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = u_strToLower(dst, 8, src, src_len, "", &err);
  if (U_FAILURE(err) || n > 8) {
    out.push_back(c);
    return;
  }
  for (int32_t i = 0; i < n;) {
    UChar32 cp;
    U16_NEXT(dst, i, n, cp);
    out.push_back(static_cast<char32_t>(cp));
  }
}

Folded fold(std::string_view text, bool lower) {
  Folded out;
  std::size_t index = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (rope::utf8::is_continuation(text[i])) continue;
    const char32_t c = rope::utf8::decode_at(text, i);
    const std::size_t before = out.chars.size();
    if (lower)
      append_lower(c, out.chars);
    else
      out.chars.push_back(c);
    out.source.insert(out.source.end(), out.chars.size() - before, index);
    ++index;
  }
  return out;
}

std::pair<Pos, Pos> positions(const Buffer& b, const Match& m) {
  return {b.offset_to_pos(std::min(m.start, b.len_chars())),
          b.offset_to_pos(std::min(m.end, b.len_chars()))};
}

}  // namespace

std::vector<Match> all_matches(const Buffer& buffer, const FindQuery& query) {
  std::vector<Match> out;
  if (query.text.empty()) return out;
  const bool lower = !query.case_sensitive;
  const Folded hay = fold(buffer.text(), lower);
  const std::u32string needle = fold(rope::utf8::to_valid(query.text), lower).chars;
  const std::size_t n = needle.size();
  std::size_t from = 0;
  while (true) {
    const std::size_t k = hay.chars.find(needle, from);
    if (k == std::u32string::npos) return out;
    const std::size_t last = k + n - 1;
    // Whole characters only: the occurrence starts at the first folded character of one
    // original character and ends at the last folded character of another.
    const bool starts_whole = k == 0 || hay.source[k - 1] != hay.source[k];
    const bool ends_whole = last + 1 == hay.chars.size() || hay.source[last + 1] != hay.source[last];
    if (!starts_whole || !ends_whole) {
      from = k + 1;
      continue;
    }
    out.push_back(Match{.start = hay.source[k], .end = hay.source[last] + 1});
    from = k + n;
  }
}

namespace {

std::optional<Match> next_match(const Buffer& buffer, const FindQuery& query, const Cursor& cursor) {
  const std::vector<Match> matches = all_matches(buffer, query);
  if (matches.empty()) return std::nullopt;
  const std::size_t p = buffer.pos_to_offset(cursor.caret);
  auto it = std::find_if(matches.begin(), matches.end(), [&](const Match& m) { return m.start >= p; });
  return it == matches.end() ? matches.front() : *it;
}

}  // namespace

std::optional<std::pair<Pos, Pos>> find_next(const Buffer& buffer, const FindQuery& query,
                                             const Cursor& cursor) {
  const std::optional<Match> m = next_match(buffer, query, cursor);
  if (!m) return std::nullopt;
  return positions(buffer, *m);
}

std::optional<std::pair<Pos, Pos>> find_prev(const Buffer& buffer, const FindQuery& query,
                                             const Cursor& cursor) {
  const std::vector<Match> matches = all_matches(buffer, query);
  if (matches.empty()) return std::nullopt;
  const std::size_t p = buffer.pos_to_offset(cursor.caret);
  auto it = std::find_if(matches.rbegin(), matches.rend(), [&](const Match& m) { return m.end < p; });
  return positions(buffer, it == matches.rend() ? matches.back() : *it);
}

std::optional<EditDelta> replace_next(Buffer& buffer, const FindQuery& query, Cursor& cursor,
                                      std::string_view replacement) {
  const std::optional<Match> m = next_match(buffer, query, cursor);
  if (!m) return std::nullopt;
  std::tie(cursor.anchor, cursor.caret) = positions(buffer, *m);
  // By the match's own offsets: its positions cannot tell a CR or an LF of a pair from the pair.
  return replace_range(buffer, cursor, Range{.start = m->start, .end = m->end}, replacement);
}

std::optional<std::pair<EditDelta, std::size_t>> replace_all(Buffer& buffer,
                                                             const FindQuery& query,
                                                             Cursor& cursor,
                                                             std::string_view replacement) {
  // 1. Every match, found before anything changes.
  const std::vector<Match> matches = all_matches(buffer, query);
  if (matches.empty()) return std::nullopt;
  // 2-3. The span from the first to the last match, and its text with each match replaced:
  // each written in turn from the last, on a copy, so that a replacement that brings a lone CR
  // and an LF together keeps them apart as any edit does.
  const std::size_t from = matches.front().start;
  const std::size_t to = matches.back().end;
  const std::string with = rope::utf8::to_valid(replacement);
  std::string old_text = buffer.slice(from, to);
  Buffer replaced = buffer;
  for (auto m = matches.rbegin(); m != matches.rend(); ++m) (void)edit::write(replaced, m->start, m->end, with);
  std::string new_text = replaced.slice(from, to + replaced.len_chars() - buffer.len_chars());
  // 4. One edit; the caret after the last replacement.
  const Cursor before = cursor;
  buffer = std::move(replaced);
  cursor.anchor.reset();
  cursor.caret = buffer.offset_to_pos(std::min(from + rope::utf8::count_chars(new_text),
                                               buffer.len_chars()));
  cursor.preferred_col = cursor.caret.col;
  // 5. The change and how many matches it replaced.
  EditDelta delta{.cursor_before = before, .cursor_after = cursor, .removed = std::move(old_text),
                  .inserted = std::move(new_text), .at = from};
  return std::pair{std::move(delta), matches.size()};
}

}  // namespace quorvel_widget_text_editor_core
