// Seeded random runs of keys through the key map, checked after every key against independent
// answers: the parser library's own incremental parse of the text (its tree node for node, and
// its rows as the spans colour the lines) and, whenever the keys stop and the settling parse is
// taken (a third of the keys, drawn apart from the keys), a fresh highlight and a fresh tree;
// where the folds' header texts went, a plain string
// that the typing, deleting, pasting, cutting, undo and redo are replayed on (a lone CR and an
// LF that an edit brings together kept two breaks, as `write` says), the lines that the other
// edits leave (one more for each Enter, one more per cursor for Ctrl+D, as many for indenting,
// dedenting, commenting and line swaps), the parser edits replayed on the text in the parser's
// own rows (LF only), the rows and the lines cut at other breaks that the buffer reads off its
// rope counted over the text, and no caret or selection end between the CR and the LF of a pair
// or after a break on its line. Every sample runs as often
// with each kind of break alone (LF, CR LF, CR, VT, FF, NEL, U+2028, U+2029) and with breaks of
// every kind mixed.
//
// EDITOR_RANDOM_EDITS sets the number of keys per language and kind of break (default 400);
// the long run sets it high and is not part of the normal test time. EDITOR_RANDOM_FIRST_SEED
// (default 1) starts the runs at a later seed, so that long runs can share out the seeds.
#include "support.hpp"

#include <text_editor_core/chars.hpp>
#include <text_editor_core/highlight/highlighter.hpp>
#include <text_editor_core/highlight/lines.hpp>

#include <rope/utf8.hpp>
#include <unicode/line_break.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorvel_widget_text_editor::state;
using namespace quorvel_widget_text_editor::state::testing;
namespace hl = quorvel_widget_text_editor_core::highlight;
using hl::Language;

// A positive number from the environment, or `otherwise`.
std::uint64_t number_from_env(const char* name, std::uint64_t otherwise) {
  if (const char* v = std::getenv(name)) {
    const long long n = std::strtoll(v, nullptr, 10);
    if (n > 0) return static_cast<std::uint64_t>(n);
  }
  return otherwise;
}

std::size_t edits_per_language() { return number_from_env("EDITOR_RANDOM_EDITS", 400); }
std::uint64_t first_seed() { return number_from_env("EDITOR_RANDOM_FIRST_SEED", 1); }

std::u32string decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!rope::utf8::is_continuation(s[i])) out.push_back(rope::utf8::decode_at(s, i));
  return out;
}

std::string encode(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) rope::utf8::append(out, c);
  return out;
}

// The spans of a fresh editor holding the text, its kept tree dropped again so the run's
// editor keeps its own.
hl::Lines fresh_spans(const std::string& text, Language language) {
  EditorState fresh;
  fresh.set_text(text);
  hl::Lines lines = settled_spans(fresh, language);
  hl::invalidate_tree_cache(fresh.tree_owner, language);
  return lines;
}

// One replacement of the model, in characters: `inserted` of the key's text, and `written` as
// it went in (see `write`).
struct Change {
  std::size_t at;
  std::size_t removed;
  std::size_t inserted;
  std::size_t written = 0;
};

// The model's rule for writing a replacement: a lone CR and an LF that it brings together stay
// two breaks, a CR going in right before the LF (so it ends its line as CR LF): before the text
// when the text starts with that LF, after it when it ends with that CR, alone when the text is
// empty. A CR or LF left from a pair that the replacement parts is no break of its own and pairs
// again. The characters written.
std::size_t write(std::u32string& text, std::size_t at, std::size_t removed, const std::u32string& with) {
  const std::size_t end = at + removed;
  auto is = [&](std::size_t i, char32_t c) { return i < text.size() && text[i] == c; };
  const bool lone_cr_before = at > 0 && is(at - 1, U'\r') && !is(at, U'\n');
  const bool lone_lf_after = is(end, U'\n') && !(end > 0 && is(end - 1, U'\r'));
  std::u32string out;
  if (lone_cr_before && !with.empty() && with.front() == U'\n') out += U'\r';
  out += with;
  if (lone_lf_after && (with.empty() ? lone_cr_before : with.back() == U'\r')) out += U'\r';
  text.replace(at, removed, out);
  return out.size();
}

// The line breaks of [from, to), a CR LF pair counted once.
std::size_t breaks_in(const std::u32string& text, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i)
    if (unicode::is_line_break(text[i]) && !(text[i] == U'\r' && i + 1 < to && text[i + 1] == U'\n')) ++n;
  return n;
}

// Where the first character of a header line goes through a change: nothing when the change
// removed it (a change starting right at it keeps it in place).
std::optional<std::size_t> follow_header(std::size_t start, const Change& c) {
  if (start > c.at && start < c.at + c.removed) return std::nullopt;
  if (start >= c.at + c.removed && !(start == c.at && c.removed > 0)) return start - c.removed + c.written;
  return start;
}

struct Step {
  std::u32string before;
  std::u32string after;
};

// The plain string, its undo history of whole texts, and the folds as the model sees them.
struct Model {
  std::u32string text;
  std::vector<Step> undo;
  std::vector<Step> redo;
};

struct Range {
  std::size_t start;
  std::size_t end;
  bool selection;
  std::size_t caret;
  bool degenerate;
};

bool any_degenerate(const std::vector<Range>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [](const Range& r) { return r.degenerate; });
}

std::vector<Range> ranges_of(const EditorState& s) {
  std::vector<Range> out;
  s.for_each_cursor([&](const Cursor& c) {
    const std::size_t caret = s.buffer.pos_to_offset(c.caret);
    const std::size_t anchor = c.anchor ? s.buffer.pos_to_offset(*c.anchor) : caret;
    // A selection as the editor sees it: an anchor apart from the caret. Where both are one
    // offset (a column past a line's end left by an undo, and the line's end), whether it acts
    // as a selection or as a caret is not modelled.
    out.push_back(Range{std::min(caret, anchor), std::max(caret, anchor), c.has_selection(), caret,
                        c.has_selection() && caret == anchor});
  });
  return out;
}

// Typing `t` at every cursor: each selection is replaced by `t`, and a caret inside a selection
// (or at its end) types after the replacement; a caret elsewhere types where it is. Nothing
// when two selections overlap (that case is not modelled).
std::optional<std::vector<Change>> typing_changes(const std::vector<Range>& ranges, std::size_t len) {
  if (any_degenerate(ranges)) return std::nullopt;
  std::vector<Range> sels;
  std::vector<Range> carets;
  for (const Range& r : ranges) (r.selection ? sels : carets).push_back(r);
  std::sort(sels.begin(), sels.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  for (std::size_t i = 1; i < sels.size(); ++i)
    if (sels[i].start < sels[i - 1].end) return std::nullopt;
  struct Point {
    std::size_t at;
    std::size_t removed;
    std::size_t count;  // keystrokes landing there
    int tier;           // 0 a caret before a selection at the same place, 1 the selection
  };
  std::vector<Point> points;
  for (const Range& s : sels) points.push_back({s.start, s.end - s.start, 1, 1});
  for (const Range& c : carets) {
    auto in = std::find_if(points.begin(), points.end(), [&](const Point& p) {
      return p.tier == 1 && c.start > p.at && c.start <= p.at + p.removed;
    });
    if (in != points.end()) {
      ++in->count;
    } else {
      points.push_back({c.start, 0, 1, 0});
    }
  }
  // Right to left, as applied; at one place the selection first, the caret's insertion after.
  std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
    return a.at != b.at ? a.at > b.at : a.tier > b.tier;
  });
  std::vector<Change> out;
  for (const Point& p : points) out.push_back(Change{p.at, p.removed, p.count * len});
  return out;
}

// Backspace or Delete at every cursor (a CR LF pair goes whole), or with `word` what a word move
// passes over, up to the next word's start or the line's break, never across one (nothing where
// the caret is at its line's edge); nothing when two removals
// would overlap, or when two cursors share an offset (a column past a line's end left by an
// undo, and the line's end): the first removal there may leave the other a plain caret.
std::optional<std::vector<Change>> deleting_changes(const std::vector<Range>& ranges, const std::u32string& text,
                                                    bool backward, bool word) {
  if (any_degenerate(ranges)) return std::nullopt;
  using quorvel_widget_text_editor_core::is_word_char;
  auto word_start_before = [&](std::size_t p) {
    while (p > 0 && !unicode::is_line_break(text[p - 1]) && !is_word_char(text[p - 1])) --p;
    while (p > 0 && is_word_char(text[p - 1])) --p;
    return p;
  };
  auto word_start_after = [&](std::size_t p) {
    while (p < text.size() && is_word_char(text[p])) ++p;
    while (p < text.size() && !unicode::is_line_break(text[p]) && !is_word_char(text[p])) ++p;
    return p;
  };
  auto pair_at = [&](std::size_t i) { return i + 1 < text.size() && text[i] == U'\r' && text[i + 1] == U'\n'; };
  for (std::size_t i = 0; i < ranges.size(); ++i)
    for (std::size_t k = 0; k < i; ++k)
      if (ranges[i].start == ranges[k].start || ranges[i].end == ranges[k].end) return std::nullopt;
  // A caret inside a selection acts after the selection is gone, from where it went (the find
  // of seed 47548332909: a word deletion there that removes nothing before the key).
  for (const Range& c : ranges)
    for (const Range& r : ranges)
      if (!c.selection && r.selection && r.start < c.start && c.start < r.end) return std::nullopt;
  std::vector<Change> out;
  for (const Range& r : ranges) {
    if (r.selection) {
      out.push_back(Change{r.start, r.end - r.start, 0});
    } else if (word) {
      const std::size_t q = backward ? word_start_before(r.start) : word_start_after(r.start);
      if (q != r.start) out.push_back(Change{std::min(q, r.start), backward ? r.start - q : q - r.start, 0});
    } else if (backward && r.start > 0) {
      const std::size_t n = r.start > 1 && pair_at(r.start - 2) ? 2 : 1;
      out.push_back(Change{r.start - n, n, 0});
    } else if (!backward && r.start < text.size()) {
      out.push_back(Change{r.start, pair_at(r.start) ? 2u : 1u, 0});
    }
  }
  std::sort(out.begin(), out.end(), [](const Change& a, const Change& b) { return a.at > b.at; });
  // A word deletion that meets the next one's start would read what that one left after it.
  for (std::size_t i = 1; i < out.size(); ++i)
    if (out[i].at + out[i].removed > out[i - 1].at || (word && out[i].at + out[i].removed == out[i - 1].at))
      return std::nullopt;
  return out;
}

// Applies changes (right to left) with the same text at each insertion, each written by the
// model's rule, and records what each wrote.
std::u32string apply(std::u32string text, std::vector<Change>& changes, const std::u32string& unit) {
  for (Change& c : changes) {
    std::u32string with;
    for (std::size_t k = 0; unit.size() && k < c.inserted / unit.size(); ++k) with += unit;
    c.written = write(text, c.at, c.removed, with);
  }
  return text;
}

std::string show(const std::string& s) {
  std::ostringstream o;
  for (unsigned char c : s) {
    if (c == '\\') o << "\\\\";
    else if (c == '"') o << "\\\"";
    else if (c >= 0x20 && c < 0x7F) o << c;
    else o << "\\x" << std::hex << static_cast<int>(c) << std::dec << (c >= 0x80 ? "" : "\"\"");
  }
  return o.str();
}

// The parser's row and byte column of a byte offset: its rows end at LF alone.
hl::TextPoint lf_point(std::string_view text, std::size_t byte) {
  hl::TextPoint p;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      p = hl::TextPoint{.row = p.row + 1, .column = 0};
    } else {
      ++p.column;
    }
  }
  return p;
}

std::string show_point(const hl::TextPoint& p) {
  std::ostringstream o;
  o << '(' << p.row << ',' << p.column << ')';
  return o.str();
}

// Replays one key's parser edits, in order, on the text before the key, each edit's new bytes
// taken from the text after it; what is wrong, or nothing. Every point must be the parser's own
// of its byte in the text as it stands at that edit, and the replay must end at the text after.
// Where a later edit of the key overlaps an earlier one's new bytes they cannot be found in the
// text after, and only that the key's edits exist is checked.
std::optional<std::string> parser_edits_wrong(const std::string& before, const std::string& after,
                                              const std::vector<InputEdit>& edits) {
  if (edits.empty()) return before == after ? std::nullopt : std::optional<std::string>("the text changed without a parser edit");
  std::vector<std::string> inserted;
  for (std::size_t k = 0; k < edits.size(); ++k) {
    std::size_t a = edits[k].start_byte;
    std::size_t b = edits[k].new_end_byte;
    if (b < a) return "edit " + std::to_string(k) + " ends before it starts";
    for (std::size_t j = k + 1; j < edits.size(); ++j) {
      const InputEdit& e = edits[j];
      if (e.old_end_byte <= a) {
        a = a + e.new_end_byte - e.old_end_byte;
        b = b + e.new_end_byte - e.old_end_byte;
      } else if (e.start_byte < b) {
        return std::nullopt;
      }
    }
    if (b > after.size()) return "edit " + std::to_string(k) + " reaches past the text";
    inserted.push_back(after.substr(a, b - a));
  }
  std::string text = before;
  for (std::size_t k = 0; k < edits.size(); ++k) {
    const InputEdit& e = edits[k];
    const std::string which = "edit " + std::to_string(k) + " ";
    if (e.start_byte > e.old_end_byte || e.old_end_byte > text.size()) return which + "removes bytes the text lacks";
    if (e.start_point != lf_point(text, e.start_byte))
      return which + "starts at " + show_point(e.start_point) + " where the parser's rows give " +
             show_point(lf_point(text, e.start_byte));
    if (e.old_end_point != lf_point(text, e.old_end_byte))
      return which + "old end " + show_point(e.old_end_point) + " where the parser's rows give " +
             show_point(lf_point(text, e.old_end_byte));
    text.replace(e.start_byte, e.old_end_byte - e.start_byte, inserted[k]);
    if (e.new_end_point != lf_point(text, e.new_end_byte))
      return which + "new end " + show_point(e.new_end_point) + " where the parser's rows give " +
             show_point(lf_point(text, e.new_end_byte));
  }
  if (text != after) return "the parser edits replayed give \"" + show(text) + "\"";
  return std::nullopt;
}

// A caret or selection end between the CR and the LF of a pair or after a break on its line,
// as the editor reads it (clamped), or, for the primary cursor, as it is held, past its line's end on a line that ends
// in a break (after the break, or inside a pair); nothing when there is none. Paste, cut, undo
// and redo place the primary cursor and leave the extra ones at their line and column, so one
// of those may hold a column past the end of a line that has become shorter or another line; it
// acts as that line's end.
std::optional<std::string> end_out_of_place(const EditorState& s) {
  std::optional<std::string> found;
  auto check = [&](const Pos& p, const char* what, bool as_held) {
    if (found) return;
    const std::size_t at = s.buffer.pos_to_offset(p);
    const std::string where = std::string(what) + " " + std::to_string(p.line) + ":" + std::to_string(p.col);
    if (at > 0 && s.buffer.crlf_at(at - 1))
      found = where + " lies inside a CR LF pair";
    else if (s.buffer.clamp(p).col > 0 && unicode::is_line_break(*s.buffer.char_at(at - 1)))
      found = where + " lies after a break on its line";
    else if (as_held && p.line + 1 < s.buffer.len_lines() && p.col > s.buffer.line_len_chars(p.line))
      found = where + " lies past its line's break";
  };
  bool primary = true;
  s.for_each_cursor([&](const Cursor& c) {
    check(c.caret, "a caret", primary);
    if (c.anchor) check(*c.anchor, "an anchor", primary);
    primary = false;
  });
  return found;
}

// The editor's spans against the highlighter's own rows, which end at LF alone: every line
// covered from 0 to its length without gaps, and every character of the kind its byte has in
// the rows. What is wrong, or nothing.
std::optional<std::string> lines_wrong_against_rows(const EditorState& s, const hl::Lines& lines, const std::string& text,
                                                    const hl::Lines& rows) {
  if (lines.size() != s.line_count()) return "spans for " + std::to_string(lines.size()) + " lines";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t at = 0;
    for (const hl::Span& span : lines[i]) {
      if (span.start != at) return "line " + std::to_string(i) + " has a gap or overlap at " + std::to_string(at);
      at = span.end;
    }
    if (at != s.buffer.line_len_chars(i)) return "line " + std::to_string(i) + "'s spans end at " + std::to_string(at);
  }
  auto kind_at = [](const hl::Lines& of, std::size_t l, std::size_t c) -> std::optional<hl::TokenKind> {
    if (l >= of.size()) return std::nullopt;
    for (const hl::Span& span : of[l])
      if (span.start <= c && c < span.end) return span.kind;
    return std::nullopt;
  };
  std::size_t row = 0;
  std::size_t row_col = 0;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (rope::utf8::is_continuation(text[i])) continue;
    const Pos p = s.buffer.offset_to_pos(offset);
    const bool in_line = p.col < s.buffer.line_len_chars(p.line);
    if (text[i] == '\n') {
      ++row;
      row_col = 0;
    } else {
      const bool in_row = !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
      if (in_line && in_row && kind_at(lines, p.line, p.col) != kind_at(rows, row, row_col))
        return "the character at " + std::to_string(p.line) + ":" + std::to_string(p.col) + " has another kind than in row " +
               std::to_string(row) + ", column " + std::to_string(row_col);
      if (in_row) ++row_col;
    }
    ++offset;
  }
  return std::nullopt;
}

// The copy of its text that the editor keeps for the parser, changed in place by every key, is
// the buffer's text: one that drifted would be parsed, and its rows coloured, as another text.
std::optional<std::string> gap_text_wrong(const EditorState& s, const std::string& text) {
  if (!s.highlight_cache || !s.highlight_cache->text) return std::nullopt;
  const hl::SplitText pieces = s.highlight_cache->text->pieces();
  if (pieces.whole() == text) return std::nullopt;
  return "the editor's copy of its text for the parser is \"" + show(std::string(pieces.whole())) + '"';
}

// The parser's rows as the buffer reads them off its rope, against a count over the text:
// whether they are the lines, the lines that end at a break other than LF or CR LF, and the row
// and row start of every offset. After a highlight the lines it kept as cut are those too.
std::optional<std::string> rows_wrong(const EditorState& s, const std::string& text) {
  const std::u32string chars = decode(text);
  std::vector<std::size_t> cuts;
  std::size_t line = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') continue;  // the LF ends it
    if (c == U'\n') {
      ++line;
    } else if (c == U'\r' || c == U'\v' || c == U'\f' || c == U'\u0085' || c == U'\u2028' || c == U'\u2029') {
      cuts.push_back(line++);
    }
  }
  if (s.buffer.lines_ending_besides_lf() != cuts) return std::string("the lines ending at other breaks differ from a count");
  if (s.buffer.rows_are_lines() != cuts.empty()) return std::string("rows_are_lines differs from a count");
  if (s.highlight_cache && s.highlight_cache->spans && s.highlight_cache->revision == s.revision &&
      !s.buffer.rows_are_lines() && s.highlight_cache->cut_lines != cuts)
    return std::string("the highlight's cut lines differ from a count");
  std::size_t row = 0;
  std::size_t row_start = 0;
  std::size_t byte = 0;
  for (std::size_t i = 0; i <= chars.size(); ++i) {
    if (s.buffer.char_to_row(i) != row) return "offset " + std::to_string(i) + " is not on row " + std::to_string(row);
    if (s.buffer.row_to_byte(row) != row_start) return "row " + std::to_string(row) + " does not start at its byte";
    if (i == chars.size()) break;
    std::string one;
    rope::utf8::append(one, chars[i]);
    byte += one.size();
    if (chars[i] == U'\n') {
      ++row;
      row_start = byte;
    }
  }
  if (s.buffer.row_to_byte(row + 1) != text.size()) return std::string("the row past the last does not start at the end");
  return std::nullopt;
}

// Whether the text holds a break other than LF.
bool has_other_break(std::string_view t) {
  return t.find_first_of("\r\v\f") != std::string_view::npos || t.find("\xC2\x85") != std::string_view::npos ||
         t.find("\xE2\x80\xA8") != std::string_view::npos || t.find("\xE2\x80\xA9") != std::string_view::npos;
}

// Which line breaks a run's text starts with and its pastes bring: one kind alone, or every
// kind mixed. The values are part of the runs' seeds.
enum class Breaks : std::uint8_t { Lf, CrLf, Mixed, Cr, Vt, Ff, Nel, LineSeparator, ParagraphSeparator };

const std::vector<Breaks> ALL_BREAKS = {Breaks::Lf, Breaks::CrLf, Breaks::Mixed, Breaks::Cr, Breaks::Vt,
                                        Breaks::Ff, Breaks::Nel, Breaks::LineSeparator, Breaks::ParagraphSeparator};

const char* name_of(Breaks b) {
  switch (b) {
    case Breaks::Lf: return "LF";
    case Breaks::CrLf: return "CR LF";
    case Breaks::Mixed: return "mixed";
    case Breaks::Cr: return "CR";
    case Breaks::Vt: return "VT";
    case Breaks::Ff: return "FF";
    case Breaks::Nel: return "NEL";
    case Breaks::LineSeparator: return "U+2028";
    case Breaks::ParagraphSeparator: return "U+2029";
  }
  return "?";
}

// The break of a run of one kind.
std::string break_of(Breaks b) {
  switch (b) {
    case Breaks::CrLf: return "\r\n";
    case Breaks::Cr: return "\r";
    case Breaks::Vt: return "\v";
    case Breaks::Ff: return "\f";
    case Breaks::Nel: return "\xC2\x85";
    case Breaks::LineSeparator: return "\xE2\x80\xA8";
    case Breaks::ParagraphSeparator: return "\xE2\x80\xA9";
    default: return "\n";
  }
}

const std::vector<std::string> BREAKS = {"\n", "\r", "\r\n", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};

// The text with every break made the run's one kind.
std::string with_breaks(const std::string& text, Breaks breaks) {
  if (breaks == Breaks::Mixed) return text;
  std::string lf;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 0;
    for (const std::string& b : {std::string("\r\n"), std::string("\n"), std::string("\r"), std::string("\v"),
                                 std::string("\f"), std::string("\xC2\x85"), std::string("\xE2\x80\xA8"),
                                 std::string("\xE2\x80\xA9")})
      if (text.compare(i, b.size(), b) == 0) {
        n = b.size();
        break;
      }
    if (n == 0) {
      lf += text[i++];
    } else {
      lf += break_of(breaks);
      i += n;
    }
  }
  return lf;
}

struct Sample {
  Language language;
  std::string text;  // with breaks of every kind
  std::vector<std::string> snippets;  // typed or pasted
};

std::vector<Sample> samples() {
  const std::vector<std::string> common = {"x", " ", "é", "日本", "(", ")", "{", "}", "\"", "'", "\\",
                                           "\xE2\x80\xA8", "0", "_", ":", ";", ",", "Ab"};
  auto with = [&](std::vector<std::string> own) {
    own.insert(own.end(), common.begin(), common.end());
    return own;
  };
  return {
      {Language::Rust,
       "/// Doc é\nfn main() {\r\n    let s = r#\"raw \"# ;\n    /* block\n comment */ let c = 'c';\x0b"
       "    let t = \"esc\\n\\\"q\";\xE2\x80\xA8 x.call(Vec::new());\n}\rstruct S<'a> { v: &'a str }\n"
       "impl S<'_> {\n    fn f(&self) -> u8 { 1 }\n}\n",
       with({"fn ", "/*", "*/", "//", "r#\"", "\"#", "'a", "let ", "#[x]", "b\"", "\\\"", "mut "})},
      {Language::Python,
       "def f(a):\n    \"\"\"Doc\n    more é \\\n    \"\"\"\r\n    s = f\"{a} and {b!r}\"\n"
       "class C:\n\f    x = 'q\\'z'  # note\n    y = None\xC2\x85    return True\n",
       with({"\"\"\"", "'''", "def ", "class ", "#", "f\"", "{", "}", "\\\n", "    ", "lambda", "None"})},
      {Language::C,
       "#include <stdio.h>\nint main(void) {\r\n  /* c\n */ char *s = \"a\\\"b\";\r  return 0; // end\n}\n",
       with({"/*", "*/", "//", "#define ", "int ", "'\\''", "\"\\n\""})},
      {Language::Json,
       "{\n  \"a\": [1, 2.5, true],\r\n  \"b\": {\"c\": null, \"d\": \"\\u00e9\"}\xE2\x80\xA9}\n",
       with({"\"k\": ", "[", "]", "true", "null", "-1e5", "\"\\\"\""})},
      {Language::Js,
       "// js\nfunction f(a) {\n  const s = `t ${a}`;\r\n  return /* c */ 'q' + \"d\";\v}\n",
       with({"`", "${", "function ", "/*", "*/", "//", "const ", "=>"})},
  };
}

// One run over one sample with its breaks made `breaks`: `count` keys from `seed`, highlighted
// after every key or, with `frame` above 1, after each frame of 1 to `frame` keys, as when keys
// come faster than frames (the keys between two highlights queue their parser edits). Returns
// false after the first mismatch.
// The keys the runs of this program played, and of them those after which the settled parse was
// checked: a long run says how many it played.
std::size_t keys_played = 0;
std::size_t keys_settled = 0;
std::size_t keys_handed_off = 0;

// The key's budget in a run: none to speak of (every parse ends on the key, as on a quick
// machine), or none at all (every parse past the first steps of the library halts and is
// finished on the settling thread).
enum class Budget { Ample, Spent };

// The spans of a highlight once its parse is taken: a parse handed off to the settling thread
// is waited for and taken by the highlight after it. False when it did not finish in time.
// Rows off the screen around the caret that a change reached are coloured on the highlights
// after it, until none is owed; or, where a fresh parse is asked for, they wait for it
// (`owed_wait`), which brings them all.
bool highlight_taken(const EditorState& s, Language language, bool& handed_off, bool& owed_wait) {
  (void)s.highlighted_spans(language);
  handed_off = hl::parse_handed_off(s.tree_owner, language);
  if (handed_off) {
    if (!hl::wait_for_settle(s.tree_owner, language, std::chrono::seconds(120))) return false;
    (void)s.highlighted_spans(language);
    if (hl::parse_handed_off(s.tree_owner, language)) return false;
  }
  const auto owed = [&] { return hl::rows_owed(s.tree_owner, language) > 0; };
  for (int i = 0; i < 1'000 && owed() && !hl::settle_pending(s.tree_owner, language); ++i)
    (void)s.highlighted_spans(language);
  owed_wait = owed() && hl::settle_pending(s.tree_owner, language);
  return !owed() || owed_wait;
}

bool run(const Sample& sample, Breaks breaks, std::uint64_t seed, std::size_t count, std::size_t frame = 1,
         Budget budget = Budget::Ample) {
  const BudgetFor budget_for(budget == Budget::Spent ? std::chrono::nanoseconds(0) : std::chrono::hours(1));
  std::mt19937_64 rng(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  EditorOptions options;
  options.auto_pair = pick(2) == 0;
  EditorState s = editor(with_breaks(sample.text, breaks), caret(0, 0), options);
  s.undo = quorvel_widget_text_editor_core::UndoStack::with_capacity(1u << 20);
  Model model{.text = decode(s.text()), .undo = {}, .redo = {}};
  quorvel_widget_text_editor_core::MemClipboard clipboard;
  std::string log;
  const std::string where = "seed " + std::to_string(seed) + " language " + std::string(hl::rotulo(sample.language)) +
                            " breaks " + name_of(breaks);
  // The parser library's own incremental parse of the text, told the same edits: what the spans
  // must show right after each key, until a fresh parse settles them. The settling waits come
  // from a generator of their own, so that the seeds keep their keys.
  const bool parsed = std::find(hl::tree_sitter_languages().begin(), hl::tree_sitter_languages().end(),
                                sample.language) != hl::tree_sitter_languages().end();
  hl::IncrementalParse reference(sample.language);
  std::mt19937_64 settling(seed ^ 0x5e77'1e5e77'1eULL);
  (void)reference.parse(s.text());
  bool handed_off = false;
  bool owed_wait = false;
  if (!highlight_taken(s, sample.language, handed_off, owed_wait)) {
    ADD_FAILURE() << where << ": the opening parse was not finished within two minutes";
    return false;
  }

  // Pasted text brings breaks of the run's kind, now and then an LF beside them, and typed
  // text none but U+2028 in the runs that have it.
  const bool one_kind = breaks != Breaks::Lf && breaks != Breaks::CrLf && breaks != Breaks::Mixed;
  auto snippet = [&] {
    if (pick(5) == 0) {
      if (breaks == Breaks::Lf) return std::string("\n");
      if (breaks == Breaks::Mixed) return BREAKS[pick(BREAKS.size())];
      return pick(3) ? break_of(breaks) : std::string("\n");
    }
    std::string t = sample.snippets[pick(sample.snippets.size())];
    if (one_kind) return with_breaks(t, breaks);
    if (breaks != Breaks::Mixed && has_other_break(t)) t = "x";
    return t;
  };
  // Keys left until the next highlight; a run of single-key frames draws nothing for them, so
  // its seeds keep the keys they have always had.
  auto frame_length = [&] { return frame > 1 ? pick(frame) + 1 : std::size_t{1}; };
  std::size_t keys_left = frame_length();
  for (std::size_t step = 0; step < count; ++step, ++keys_played) {
    const std::u32string before = model.text;
    const std::size_t pending_before = s.pending_edits.size();
    const std::string text_before = s.text();
    const std::vector<Range> ranges = ranges_of(s);
    const std::vector<Cursor> cursors_before = s.all_cursors();
    const std::vector<std::size_t> folds_before = s.plegados;
    const std::size_t entries_before = s.undo.undo_entries().size();
    // What the model knows of the key: the changes it makes, with the text each inserts.
    std::optional<std::vector<Change>> changes;
    std::u32string unit;
    // Where the key's text is not modelled, the lines it leaves: each Enter adds one, and a key
    // that removes no break removes no line.
    std::optional<std::size_t> lines_after;
    const std::size_t lines_before = breaks_in(before, 0, before.size()) + 1;
    bool modelled = true;
    bool history = false;
    KeyOutcome outcome = KeyOutcome::Ignored;
    const std::size_t r = pick(100);
    std::string key;
    if (r < 36) {
      std::string t = snippet();
      if (t.find_first_of("\n\r\v\f") != std::string::npos || t == "\xC2\x85") t = "x";
      key = "type \"" + show(t) + "\"";
      outcome = s.apply_key_with_clipboard(typed(t), clipboard);
      // Pairing and skipping over a closer are not modelled.
      modelled = !options.auto_pair;
      unit = decode(t);
      changes = typing_changes(ranges, unit.size());
    } else if (r < 50) {
      const bool backward = pick(2) == 0;
      const bool word = pick(6) == 0;
      key = std::string(word ? "ctrl+" : "") + (backward ? "backspace" : "delete");
      outcome = s.apply_key_with_clipboard(named(backward ? NamedKey::Backspace : NamedKey::Delete, word ? ctrl() : none()),
                                           clipboard);
      changes = deleting_changes(ranges, before, backward, word);
    } else if (r < 60) {
      std::string t;
      for (std::size_t k = pick(3) + 1; k > 0; --k) t += snippet();
      clipboard.set(t);
      key = "paste \"" + show(t) + "\"";
      outcome = s.apply_key_with_clipboard(typed("v", ctrl()), clipboard);
      unit = decode(t);
      const Range& primary = ranges.front();
      if (!primary.degenerate)
        changes = std::vector<Change>{Change{primary.start, primary.end - primary.start, unit.size()}};
    } else if (r < 68) {
      key = "undo";
      history = true;
      outcome = s.apply_key_with_clipboard(typed("z", ctrl()), clipboard);
    } else if (r < 72) {
      key = "redo";
      history = true;
      outcome = s.apply_key_with_clipboard(pick(2) ? typed("y", ctrl()) : typed("z", ctrl_shift()), clipboard);
    } else if (r < 75) {
      key = "enter";
      outcome = s.apply_key_with_clipboard(named(NamedKey::Enter), clipboard);
      modelled = false;
      if (const std::optional<std::vector<Change>> at = typing_changes(ranges, 1)) {
        lines_after = lines_before;
        for (const Change& c : *at) *lines_after += c.inserted - breaks_in(before, c.at, c.at + c.removed);
      }
    } else if (r < 78) {
      static const std::vector<std::pair<std::string, KeyEvent>> others = {
          {"tab", named(NamedKey::Tab)},           {"shift+tab", named(NamedKey::Tab, shift())},
          {"ctrl+d", typed("d", ctrl())},          {"ctrl+/", typed("/", ctrl())},
          {"alt+up", named(NamedKey::ArrowUp, alt())}, {"alt+down", named(NamedKey::ArrowDown, alt())},
          {"ctrl+x", typed("x", ctrl())}};
      const auto& o = others[pick(others.size())];
      key = o.first;
      outcome = s.apply_key_with_clipboard(o.second, clipboard);
      const Range& primary = ranges.front();
      if (key == "ctrl+x") {
        // Cut is the primary selection replaced by nothing.
        if (!primary.degenerate) changes = std::vector<Change>{Change{primary.start, primary.end - primary.start, 0}};
      } else {
        // Every line duplicated once per cursor; indenting, dedenting, commenting and line swaps
        // keep the lines.
        modelled = false;
        lines_after = lines_before + (key == "ctrl+d" ? ranges.size() : 0);
      }
    } else if (r < 82) {
      key = pick(2) ? "ctrl+alt+down" : "ctrl+alt+up";
      outcome = s.apply_key_with_clipboard(named(key == "ctrl+alt+down" ? NamedKey::ArrowDown : NamedKey::ArrowUp, ctrl_alt()),
                                           clipboard);
    } else if (r < 84) {
      key = "escape";
      outcome = s.apply_key_with_clipboard(named(NamedKey::Escape), clipboard);
    } else if (r < 93) {
      static const std::vector<NamedKey> moves = {NamedKey::ArrowLeft, NamedKey::ArrowRight, NamedKey::ArrowUp,
                                                  NamedKey::ArrowDown, NamedKey::Home,      NamedKey::End};
      const NamedKey k = moves[pick(moves.size())];
      const bool sh = pick(3) == 0;
      key = std::string(sh ? "shift+" : "") + "move " + std::to_string(static_cast<int>(k));
      outcome = s.apply_key_with_clipboard(named(k, sh ? shift() : none()), clipboard);
    } else if (r < 96) {
      const std::size_t line = pick(s.line_count());
      const std::size_t col = pick(s.buffer.line_len_chars(line) + 1);
      key = "click " + std::to_string(line) + ":" + std::to_string(col);
      s.set_caret_at(line, col);
    } else if (r < 99) {
      const std::size_t line = pick(s.line_count());
      key = "fold " + std::to_string(line);
      s.alternar_pliegue(line);
    } else {
      key = "fold all";
      s.plegar_todo();
    }
    log += key + "\n";
    const std::string text = s.text();
    auto fail = [&](const std::string& what) {
      std::ostringstream detail;
      detail << "folds before:";
      for (std::size_t f : folds_before) detail << ' ' << f;
      detail << "; cursors:";
      for (const Range& rg : ranges) detail << " [" << rg.start << ',' << rg.end << ')';
      detail << "; positions:";
      for (const Cursor& c : cursors_before) {
        detail << " " << c.caret.line << ":" << c.caret.col;
        if (c.anchor) detail << "~" << c.anchor->line << ":" << c.anchor->col;
      }
      detail << "; text before: \"" << show(encode(before)) << '"';
      ADD_FAILURE() << where << ", key " << step << " (" << key << "): " << what << "\n" << detail.str() << "\ntext: \"" << show(text)
                    << "\"\nkeys:\n" << log;
      return false;
    };

    // The model's text and history.
    const std::size_t entries = s.undo.undo_entries().size();
    if (history) {
      std::vector<Step>& from = key == "undo" ? model.undo : model.redo;
      std::vector<Step>& to = key == "undo" ? model.redo : model.undo;
      if (from.empty() != (outcome != KeyOutcome::Changed)) return fail("the history has another number of steps");
      if (!from.empty()) {
        const Step st = from.back();
        from.pop_back();
        const std::u32string& want = key == "undo" ? st.before : st.after;
        if (decode(text) != want) return fail(key + " gives \"" + show(encode(want)) + "\" in the model");
        to.push_back(st);
        model.text = want;
      }
    } else if (outcome == KeyOutcome::Changed) {
      const std::u32string after = decode(text);
      if (modelled && changes) {
        const std::u32string want = apply(before, *changes, unit);
        if (after != want) return fail("text \"" + show(encode(want)) + "\" expected");
      }
      if (lines_after && s.line_count() != *lines_after)
        return fail(std::to_string(s.line_count()) + " lines where " + std::to_string(*lines_after) + " were expected");
      // Plain typing may merge into the last step; the history's own count says whether it did.
      if (entries == entries_before && !model.undo.empty()) {
        model.undo.back().after = after;
      } else {
        model.undo.push_back(Step{before, after});
      }
      model.redo.clear();
      model.text = after;
    } else if (decode(text) != before) {
      return fail("the text changed without Changed");
    }

    // The folds: moved with their header text by the modelled changes.
    if (outcome == KeyOutcome::Changed && !history && modelled && changes && !folds_before.empty()) {
      const Buffer old = Buffer::from_str(encode(before));
      const Buffer now = Buffer::from_str(text);
      EditorState probe;
      probe.set_text(text);
      std::vector<std::size_t> want;
      for (std::size_t header : folds_before) {
        std::optional<std::size_t> start = old.pos_to_offset(header, 0);
        for (const Change& c : *changes)
          if (start) start = follow_header(*start, c);
        if (start && probe.hay_plegable_en(now.char_to_line(*start))) want.push_back(now.char_to_line(*start));
      }
      std::sort(want.begin(), want.end());
      want.erase(std::unique(want.begin(), want.end()), want.end());
      if (s.plegados != want) {
        std::string w;
        for (std::size_t f : want) w += std::to_string(f) + " ";
        std::string g;
        for (std::size_t f : s.plegados) g += std::to_string(f) + " ";
        return fail("folds " + g + "where " + w + "expected");
      }
    }
    for (std::size_t header : s.plegados)
      if (!s.hay_plegable_en(header)) return fail("a fold on a line that heads no region");

    // No caret or selection end inside a CR LF pair or after a break on its line.
    if (const std::optional<std::string> wrong = end_out_of_place(s)) return fail(*wrong);

    // The key's parser edits, in the parser's rows.
    if (s.pending_edits.size() < pending_before) return fail("the key dropped the parser edits of the keys before it");
    const std::vector<InputEdit> key_edits(s.pending_edits.begin() + static_cast<std::ptrdiff_t>(pending_before),
                                           s.pending_edits.end());
    if (const std::optional<std::string> wrong = parser_edits_wrong(text_before, text, key_edits))
      return fail(*wrong);
    if (const std::optional<std::string> wrong = gap_text_wrong(s, text)) return fail(*wrong);
    if (--keys_left > 0) continue;
    keys_left = frame_length();
    if (frame > 1) log += "highlight\n";

    if (const std::optional<std::string> wrong = rows_wrong(s, text)) return fail(*wrong);
    if (!parsed) {
      // The lexers keep nothing between two texts: their spans are a fresh highlight's.
      const hl::Lines& spans = s.highlighted_spans(sample.language);
      if (spans != fresh_spans(text, sample.language)) return fail("spans differ from a fresh highlight");
      if (const std::optional<std::string> wrong =
              lines_wrong_against_rows(s, spans, text, hl::Highlighter{sample.language}.highlight(text)))
        return fail(*wrong);
      continue;
    }
    // Right after the keys: the library's incremental parse, node for node, and its rows as the
    // spans colour the lines.
    if (!hl::has_cached_tree(s.tree_owner, sample.language) && !hl::parse_gave_up(s.tree_owner, sample.language))
      reference.restart();
    // A highlight with no edit since the last one takes a settled parse once it is done, which
    // may be now. The settled tree may look like the incremental one node for node and still
    // lead the next incremental parse elsewhere (what the parser kept of its states differs), so
    // once taken it is the reference's too.
    bool may_settle = s.pending_edits.empty() && hl::settle_pending(s.tree_owner, sample.language);
    reference.edit(s.pending_edits);
    const hl::Lines rows = reference.parse(text);
    // A key past its budget shows its last colours until its parse, finished off the key, is
    // taken; from then on it is the library's incremental parse as any other key's.
    if (!highlight_taken(s, sample.language, handed_off, owed_wait))
      return fail("a parse handed off not finished in two minutes");
    if (handed_off) ++keys_handed_off;
    if (owed_wait) {
      // Rows off screen wait for the settling: the spans are a fresh highlight's once it is taken.
      log += "settle for owed rows\n";
      if (!hl::wait_for_settle(s.tree_owner, sample.language, std::chrono::seconds(120)))
        return fail("no settled parse for owed rows within two minutes");
      may_settle = true;
    }
    const hl::Lines& spans = s.highlighted_spans(sample.language);
    if (may_settle && !hl::settle_pending(s.tree_owner, sample.language)) {
      if (spans != fresh_spans(text, sample.language)) return fail("spans differ from the settled ones");
      if (hl::has_cached_tree(s.tree_owner, sample.language) &&
          !hl::kept_tree_is_fresh_parse(s.tree_owner, sample.language, text))
        return fail("the settled tree differs from a fresh parse");
      reference.restart();
      (void)reference.parse(text);
      continue;
    }
    if (!reference.matches_kept(s.tree_owner)) return fail("the kept tree differs from the library's incremental parse");
    if (const std::optional<std::string> wrong = lines_wrong_against_rows(s, spans, text, rows))
      return fail("after the key: " + *wrong);
    // Now and then the keys stop: once settled, the spans are a fresh highlight's, and so is the
    // kept tree, which the next key parses against.
    if (settling() % 3 != 0) continue;
    log += "settle\n";
    ++keys_settled;
    if (!hl::wait_for_settle(s.tree_owner, sample.language, std::chrono::seconds(120)))
      return fail("no settled parse within two minutes");
    if (s.highlighted_spans(sample.language) != fresh_spans(text, sample.language))
      return fail("settled spans differ from a fresh highlight");
    if (hl::has_cached_tree(s.tree_owner, sample.language) &&
        !hl::kept_tree_is_fresh_parse(s.tree_owner, sample.language, text))
      return fail("the settled tree differs from a fresh parse");
    reference.restart();
    (void)reference.parse(text);
  }
  return true;
}

}  // namespace

namespace {

TEST(RandomEdits, IncrementalHighlightFoldsAndTextAgreeWithTheirModels) {
  const std::size_t total = edits_per_language();
  // Several shorter runs per language, each from its own seed, so a failure is short to read.
  const std::size_t per_run = std::min<std::size_t>(total, 60);
  for (const Sample& sample : samples()) {
    for (Breaks breaks : ALL_BREAKS) {
      std::size_t done = 0;
      for (std::uint64_t seed = first_seed(); done < total; ++seed) {
        const std::size_t n = std::min(per_run, total - done);
        // The mixed runs keep the seeds they have always had.
        const std::uint64_t run_seed = seed * 7919 + static_cast<std::uint64_t>(sample.language) +
                                       (breaks == Breaks::Mixed ? 0 : 1'000'003 * (1 + static_cast<std::uint64_t>(breaks)));
        // After a failure the run goes on with the next kind of break, so one long run reports
        // what it finds with each.
        if (!run(sample, breaks, run_seed, n)) break;
        done += n;
      }
    }
  }
  std::printf("random edits: %zu keys so far, %zu of them followed by a settled parse, %zu handed off\n", keys_played,
              keys_settled, keys_handed_off);
}

}  // namespace

namespace {

// What the run of seed 4284181 over the Python sample shrank to (52 keys down to 22): the
// incremental spans of the last backspace differed from a fresh highlight, because the fresh
// parse followed a parse that had left the grammar's scanner inside an f-string. On a thread of
// its own, so the parses of other tests cannot hide or cause it.
TEST(RandomEdits, PythonKeysThatOnceLeftTheScannerInsideAnFString) {
  std::thread([] {
    const Sample sample = samples()[1];
    ASSERT_EQ(sample.language, Language::Python);
    EditorOptions options;
    options.auto_pair = true;
    EditorState s = editor(sample.text, caret(0, 0), options);
    quorvel_widget_text_editor_core::MemClipboard clipboard;
    (void)s.highlighted_spans(Language::Python);
    struct Key {
      KeyEvent event;
      std::string pasted;  // the clipboard's text before the key, when it pastes
      std::optional<Pos> click{};
    };
    const std::vector<Key> keys = {
        {named(NamedKey::Enter), ""}, {typed("}"), ""}, {named(NamedKey::ArrowDown, shift()), ""},
        {typed("x"), ""}, {typed("z", ctrl()), ""}, {named(NamedKey::Enter), ""},
        {typed("v", ctrl()), "\xE2\x80\xA8;"}, {typed("\""), ""}, {named(NamedKey::ArrowDown, ctrl_alt()), ""},
        {typed("lambda"), ""}, {typed("\\"), ""}, {typed("v", ctrl()), "{\ff\""}, {typed("class "), ""},
        {typed("f\""), ""}, {named(NamedKey::ArrowDown, alt()), ""}, {typed("z", ctrl()), ""},
        {typed("Ab"), ""}, {named(NamedKey::Delete), ""}, {named(NamedKey::ArrowUp, alt()), "", Pos{2, 1}},
        {named(NamedKey::Backspace), ""}, {named(NamedKey::End), ""}};
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].click) s.set_caret_at(keys[i].click->line, keys[i].click->col);
      if (!keys[i].pasted.empty()) clipboard.set(keys[i].pasted);
      (void)s.apply_key_with_clipboard(keys[i].event, clipboard);
      ASSERT_EQ(settled_spans(s, Language::Python), fresh_spans(s.text(), Language::Python))
          << "key " << i << ", text \"" << show(s.text()) << '"';
    }
  }).join();
}

}  // namespace

namespace {

// What the find of seed 104113304 (Python) shrank to: `,` typed into the annotated name makes
// an error the parser can recover from in two ways of one cost, the name before the colon an
// annotated target or the first of a pattern list. A fresh parse keeps the pattern list; the
// incremental one took over the return statement after the error in one way only, got ahead
// with it and kept the other.
TEST(RandomEdits, PythonCommaWithTwoRecoveriesOfOneCostGivesTheFreshSpans) {
  EditorState s = editor("x:xy = None\nreturn True\n", caret(0, 3));
  (void)s.highlighted_spans(Language::Python);
  ASSERT_EQ(s.apply_key(typed(",")), KeyOutcome::Changed);
  EXPECT_EQ(settled_spans(s, Language::Python), fresh_spans(s.text(), Language::Python));
}

}  // namespace

namespace {

// What the find of seed 2694753010 (Rust) shrank to: Backspace at the end and after the `b"`
// of the first line. The string that held the blank second line ends, and the new error reaches
// back before the first line's edit, so the edits are told again as starting at it, the one at
// the end too; the second line, between two tokens of the new tree, was in no changed range and
// kept the string's colour.
TEST(RandomEdits, BackspaceAtTwoCaretsEndingAStringOverABlankLineGivesTheFreshSpans) {
  EditorState s = editor(";t b\";\n \n\"let x", caret(2, 6));
  s.add_cursor_at(0, 5);
  (void)s.highlighted_spans(Language::Rust);
  ASSERT_EQ(s.apply_key(named(NamedKey::Backspace)), KeyOutcome::Changed);
  ASSERT_EQ(s.text(), ";t b;\n \n\"let ");
  EXPECT_EQ(settled_spans(s, Language::Rust), fresh_spans(s.text(), Language::Rust));
}

}  // namespace

namespace {

// What the find of seed 299647042 (Rust) shrank to: `#[x]` typed at the end of the error the
// unclosed `b"` makes, right before `str`. The old tree held `str` as the keyword of a type
// after that error; a fresh parse, recovering from the error that now takes in the attribute,
// reads it as a name.
TEST(RandomEdits, AttributeTypedAtTheEndOfAnErrorBeforeAKeywordGivesTheFreshSpans) {
  EditorState s = editor("struct S { v: b\"x str }\n", caret(0, 17));
  (void)s.highlighted_spans(Language::Rust);
  ASSERT_EQ(s.apply_key(typed("#[x]")), KeyOutcome::Changed);
  ASSERT_EQ(s.text(), "struct S { v: b\"x#[x] str }\n");
  EXPECT_EQ(settled_spans(s, Language::Rust), fresh_spans(s.text(), Language::Rust));
}

}  // namespace

namespace {

// Keys of the long runs that once gave spans other than a fresh highlight's, or folds elsewhere
// than on their header texts, each from the text, cursors and folds it met, highlighted once
// before the key.
TEST(RandomEdits, LongRunFindsGiveTheFreshSpans) {
  struct Find {
    const char* name;
    std::string text;
    std::vector<Pos> carets;  // the primary first
    KeyEvent key;
    Language language = Language::Rust;
    std::vector<std::optional<Pos>> anchors{};  // by cursor, as `carets`; none where it is empty
    std::vector<std::size_t> folds{};           // before the key
    std::vector<std::size_t> folds_after{};
  };
  const std::vector<Find> finds = {
      // Seed 2615480 (LF breaks), key 58: `\"` typed at the end of line 9 and inside the comment
      // of line 0. The string opened on line 8 was read to the end of the text when the text was
      // first parsed; the escaped quote changes what that reading finds.
      {"seed 2615480",
       "0Ax*/\\mut  // x Doc \xC3\xA9\nfn main() {\n    let s = r#\"raw \"# ;\n    /* block\n comment */ let c = 'c';\n"
       "    let t = \"esc\\n\\\"q\";\n x.  call(Vec::new());\n}\nstruct S<'a> { v: &'Abxxfn \"x#[x]\\_0 str }\n"
       "impl S<'_> { \n   fn f(&self) -> u8 { 1 }\n}\n",
       {Pos{0, 18}, Pos{9, 13}},
       typed("\\\"")},
      // Seed 28967703 (mixed breaks), key 22: Enter cuts the comment of the first row, and the
      // function on the next row is parsed again into another arrangement of its error that the
      // parser's changed ranges do not name.
      {"seed 28967703",
       "#[x]//A0{#[x]\xE2\x80\xA9\xE2\x80\xA8_/ Doc \xC3\xA9\nfn maib\"n() {\r\n    let s = r#\"raw \"# ;\n    /* block\n"
       " comment */ let c = 'c';\v    let t = \"esc\\n\\\"q\";\xE2\x80\xA8 x.call(Vec::new());\n}\rstruct S<'a> { v: &'a str }\n"
       "impl S<'_> {\n    fn f(&self) -> u8 { 1 }\n}\n",
       {Pos{2, 1}},
       named(NamedKey::Enter)},
      // Seed 35218003 (LF breaks), key 54: Enter moves the `}` at the end of the comment on line 9
      // out of it, in front of an item that holds an error, which a fresh parse then takes into
      // one error with the brace.
      {"seed 35218003",
       "r#\"{(b\"\\\"((mut \n\"\xE6\x97\xA5\xE6\x9C\xAClet let (// Doc \xC3\xA9\xE6\x97\xA5\xE6\x9C\xAClet let ((mut (mut \n"
       "fn main() {\n    let s = r#\"raw \"# ;\n    /* block\n comment */ let c = 'c';\n    let t = \"esc\\n\\\"q\";\n"
       " x.call(Vec::new());\n}\n// struct S<'a> { v: &'a stxfn  }\nimpl S<'_> {\n    fn ' \"#f(&self) -> u8 { 1 }\n}\n",
       {Pos{9, 28}},
       named(NamedKey::Enter)},
      // Seed 27396240 (CR LF breaks), key 39: `/*` typed at two carets makes a new error whose
      // recovery takes in nodes before the edits that the old tree held without errors; a fresh
      // parse builds them otherwise.
      {"seed 27396240",
       "\nfn main() {\r\n\")((let //\"#xAbAb\n:x\"x//\xE6\x97\xA5\xE6\x9C\xAC#[x]\n"
       ",}_)(et s = r#\"raw \"# ;\r\n    /* block\r\n comment */ let c = 'c';\r\n"
       "    let t = \"esc\\n\\\"q\";\r\n x.call(Vec::new());\r\n}\r\nstruct S<'a> { v: &'a str }\r\n"
       "impl S<'let ///\"#xAbAb\n> {\r\n    fn (f(&self) -> u8 { 1 }\r\n}\r\n",
       {Pos{12, 0}, Pos{3, 1}},
       typed("/*")},
      // Seed 27847623 (CR LF breaks), key 33: `/*` typed at three carets, the first inside a line
      // comment before a `*/`, while the text already parses as one error from its first byte.
      {"seed 27847623",
       ":/ Doc \xC3\xA9\\mut \n\r\nfn main() {\r\n    let s = r#\"raw \"# ;\r\n    /* block\r\n"
       " comment */ let c = 'c';\r\n    let t = \"esc\\n\\\"q\";\r\n x.call(Vec::new());\r\n"
       "    fn f(&self) -> u8 { 1 }\r\n// }\xC3\xA9'a*/\r\n// struct S<a> { v: &'a str }\r\n// impl S<'_> {\r\n}\r\n",
       {Pos{9, 6}, Pos{10, 9}, Pos{11, 0}},
       typed("/*")},
      // Seed 64377971 (CR LF breaks), key 49: `x` typed in the comment of line 4 and after the
      // `/class ` of line 5. The `/` that starts line 5 was read right after a name taken as
      // missing; parsed again after the `None` and the comment, the line's end comes first there.
      {"seed 64377971",
       "class  f\"xef, f(a):\r\n    \"\"\"'''0\\\r\n    more \xC3\xA9" "0\\ None\\\r\n    \"\"\"\r\n"
       "// None#  #  s class = f\"{a} and {b!r}\"\r\n/class / class C:\r\n\r\n    x = 'q\\'z'  # note\r\n"
       "    y = None\r\n    return True\r\n",
       {Pos{5, 7}, Pos{4, 21}},
       typed("x"),
       Language::Python},
      // Seed 83626851 (LF breaks), key 4: Backspace before `def` leaves the error's two
      // ways of recovering at one cost; taking over the class after the function whole kept them
      // apart, and the incremental parse chose the other way.
      {"seed 83626851",
       "class ,    def f(a):\n    \"\"\"Doc\n    more \xC3\xA9 \\\n    \"\"\"\n    s = f\"{a} and {b!r}\"\n"
       "class C:\n\n    x = 'q\\'z'  # note\n    y = None\n    return True\n",
       {Pos{0, 11}},
       named(NamedKey::Backspace),
       Language::Python},
      // Seed 125985582 (LF breaks), key 28: `,` typed after the `x:` of line 10 (and after the
      // `xx:` of line 7) makes a new error that recovers in two ways of one cost; taking over the
      // `return` statement after it whole kept them apart, and the incremental parse chose the
      // other way.
      {"seed 125985582",
       "''Ab}a):\n    \"\"\"Doc\n    more \xC3\xA9 \\\n    \"\"\"\n    s = f\"{a} and {b!r}\"\nclass C:\n\n"
       "    x = xx:'q\\'z'  # note\n  \nx_\nx: y = None\n    return True\n",
       {Pos{10, 2}, Pos{7, 11}},
       typed(","),
       Language::Python},
      // Seed 89611424 (JSON, mixed breaks), key 41: "é" typed over two selections. The later one
      // ends at the start of the folded header on line 5 and joins the header text to line 3; the
      // earlier one then replaces the start of line 3, but not the header text, which ends on
      // line 2 still heading the region below it.
      {"seed 89611424",
       "\xE2\x80\xA9\xC3\xA9\xE2\x80\xA9(\\\"_\"\\\"\"\\\"true\\\xE2\x80\xA9x{xAb_\"\\\"\"\xC3\xA9\xE2\x80\xA9(\\:\xE2\x80\xA9"
       "true\"\\\"(true\\\n  \"a\": [1, 2.xAb] \"b\": {\"c\": null, \"d\": \"\\u00e9\"}\xE2\x80\xA9}\n",
       {Pos{3, 8}, Pos{5, 0}},
       typed("\xC3\xA9"),
       Language::Json,
       {Pos{2, 8}, Pos{3, 10}},
       {5},
       {2}},
      // Seed 89851184 (LF breaks), key 58: `,` typed after `*/` on line 1 and after the comment
      // ending line 2. The name `Ab` between them, called by the `(` after that comment, was
      // reused as an expression, and the new error after it then took it in; a fresh parse
      // still holds the name alone at the error and makes it a call.
      {"seed 89851184",
       "\"{}\"/// Doc \xC3\xA9\nfn main() */{ Ab\n/*let \\\"x\"*/\n\n(\n// ,*/ # ;\n     \nfn \\* block\n"
       " comment */ let c = 'c';\n    let t = \"esc\\n\\\"q\";\n x.call(Vec::new());\n}\nstruct S<'a> { v: &'a str }\n"
       "impl S<'_> {\n    fn f(&self) -> u8 { 1 }\n}\n// /*let ,xAb*/\xC3\xA9(x",
       {Pos{2, 12}, Pos{1, 12}},
       typed(",")},
      // Seed 104113304 (Python, LF breaks), key 52: `,` typed into the annotated name on line 11
      // makes an error the parser recovers from in two ways of one cost; taking over the return
      // statement after it in one of them only, it kept another than the one a fresh parse keeps.
      {"seed 104113304",
       ") xd,\"\"\"x\"f f(a):\n    \"\"\"Doc\n    more \xC3\xA9 \\\n    \"\"\"\n    s = f\"{a} and {b!r}\"\nclass C:\n\n"
       "    x = 'q\\'z'  # note\n \"lambda'{Ab\n \xC3\xA9)\n\\}  def \n\"\"\" \"''':\"}x:xy = None\n    return True\n",
       {Pos{11, 14}},
       typed(","),
       Language::Python},
      // Seed 137668315 (CR LF breaks), key 23: `{` typed, and paired, in front of the `(` that
      // follows the comment on line 2; a fresh parse reads the `_` before the comment as the name
      // of a struct, where the old tree held it reduced as an expression.
      {"seed 137668315",
       "\n\n_//\n()/}A\n /// Doc \xC3\xA9\r\nfn main() {\r\n    let s = r#\"raw \"# ;\r\n    /* block\r\n"
       " comment */ let c = 'c';\r\n    let t = \"esc\\n\\\"q\";\r\n x.call(Vec::new());\r\n}\r\n"
       "struct S<'a> { v: &'a str }\r\nimpl S<'_> {\r\n    fn f(&self) -> u8 { 1 }\r\n}\r\n",
       {Pos{3, 0}},
       typed("{")},
      // Seed 194891010 (CR LF breaks), key 58: Ctrl+Backspace at two carets on line 6 and one on
      // line 13 (the run had both of line 6's at 6:10; one at 6:4 makes the same edits). The new
      // error at the start of line 6 reaches the edits there, all three are told again as
      // starting at it, and the blank line 12 between, inside a string before, was not
      // highlighted again.
      {"seed 194891010",
       "def f(a):\r\n  \n    \n  }{\n  }Ab\n \n '''class \"\"}{\n  Doc\r\n  }Ab\n  Doc\r\n    more \xC3\xA9 \\\r\n"
       "  }Ab\n \n '''class \"\"  more \xC3\xA9 \\\r\n    \"\"\"\r\n    s = f\"{a} and {b!r}\"\r\nclass C:\r\n\r\n"
       "    x = 'q\\'z\\\nlambda\xE6\x97\xA5\xE6\x9C\xACx'\"\"\"'  # nxte\r\n    y = None\r\n    _\\\n\nclass \"\"return True\r\n",
       {Pos{6, 10}, Pos{6, 4}, Pos{13, 10}},
       named(NamedKey::Backspace, ctrl()),
       Language::Python},
      // Seed 2694753010 (CR LF breaks), key 36: Backspace at three carets. The `"` taken from the
      // `b"` on line 10 ends the string that held the blank line 11 and makes an error reaching
      // back before it; the edit at the end of the text, told again as starting at that error,
      // left line 11 in no changed range.
      {"seed 2694753010",
       "_fn /// Doc \xC3\xA9\r\nfn m\"#\xC3\xA9\n    let s = r#\"raw \"# ;\r\n\nxb\"\r\n    /* block\"#\xC3\xA9\n    x\r\n"
       " comment */ le\"#\xC3\xA9\n x.call(Vec::new());\r\n\n xt b\"c = 'c';\r\n \n    b\"let t = \"esc\\n\\\"q\";\r\n}\r\n"
       "struct S<'a> { v: &'a str }\r\nimpl S<'_> {\r\n    fn f(&self}u8 { 1 }\r\n}\r\n:x",
       {Pos{18, 2}, Pos{4, 3}, Pos{10, 6}},
       named(NamedKey::Backspace)},
      // Seed 299647042 (mixed breaks), key 49: `#[x]` typed inside the unclosed `b"` string of
      // line 9.
      {"seed 299647042",
       "/// Doc \xC3\xA9\n}\xE2\x80\xA8'alet  {\r\n    let s = r#\"raw \"# ;\n    /* block\n comment */ let c = 'c';\v"
       "    let t = \"esc\\n\\\"q\";\xE2\x80\xA8 x.call(Vec::new());\n}\rstruct S<'a> { v: b\"x str }\n"
       "impl S<'_> {\n    fn f(&self) -> u8 { 1 }\n}\n",
       {Pos{9, 21}},
       typed("#[x]"),
       Language::Rust,
       {},
       {10},
       {10}},
      // Seed 371643090 (CR LF breaks), key 17: Ctrl+/ at carets on lines 1 and 0 puts `// ` before
      // the text of both, inside the error that holds the whole text. The incremental spans kept
      // `y = None` on line 9 as the old recovery read it; a fresh parse, recovering otherwise from
      // the error, leaves that line plain.
      {"seed 371643090",
       "    (xlass def lambd\"{\n    x'{''adef f(a):\r\n    \"\"\"Do{c\r\n    more \xC3\xA9 \\\r\n    \"\"\"\r\n"
       "    s = f\"{a} and {b!r}\"\r\nclass C:\r\n\r\n    x = 'q\\'z'  # note\r\n    y = None\r\n    return True\r\n",
       {Pos{1, 9}, Pos{0, 6}},
       typed("/", ctrl()),
       Language::Python},
      // Seed 238991921 (CR LF breaks), key 51: Alt+Up at carets on lines 7 and 4 moves lines 4-5
      // above the unclosed `'''` of line 3 and line 7 above the `"""` of line 6, line 8 folded.
      {"seed 238991921",
       "x#x{class{x\nf}x})#,(\\\n\n{x'''{  def  f(a):\r\n    \"\"{ def x0def x0Doc\r\n    more \xC3\xA9 \\\r\n"
       "    \"\"\"\r\n    s = f\"{a} and {b!r}x0x,\r\nclass C:\r\n\r\n    x = 'q\\'z'  # note\r\n    y = None\r\n"
       "    return True\r\n",
       {Pos{7, 27}, Pos{4, 20}, Pos{4, 14}},
       named(NamedKey::ArrowUp, alt()),
       Language::Python,
       {},
       {8},
       {8}},
  };
  for (const Find& f : finds) {
    SCOPED_TRACE(f.name);
    EditorState s = editor(f.text, caret(f.carets[0].line, f.carets[0].col));
    for (std::size_t i = 1; i < f.carets.size(); ++i) s.add_cursor_at(f.carets[i].line, f.carets[i].col);
    ASSERT_EQ(s.extra_cursors.size() + 1, f.carets.size());
    for (std::size_t i = 0; i < f.anchors.size(); ++i) (i == 0 ? s.cursor : s.extra_cursors[i - 1]).anchor = f.anchors[i];
    s.plegados = f.folds;
    (void)s.highlighted_spans(f.language);
    ASSERT_EQ(s.apply_key(f.key), KeyOutcome::Changed);
    EXPECT_EQ(settled_spans(s, f.language), fresh_spans(s.text(), f.language));
    EXPECT_EQ(s.plegados, f.folds_after);
  }
}

}  // namespace

namespace {

// Keys faster than frames: each highlight comes after 1 to 6 keys (pastes, keys at several
// cursors among them), whose parser edits queue up between two highlights, on LF and CR LF text;
// after each, the kept tree must be the library's incremental parse, node for node, and once
// settled a fresh parse's, as well as its spans.
// The words these runs also type and paste: statements that continue the one before them (an
// `else` after an `if`, a `yield` in a function), which is where a recovery from an error looks
// furthest ahead.
std::vector<std::string> continuing_words(Language language) {
  if (language == Language::Python) return {"yield ", "else:", "if x:", "elif ", "return ", "try:", "except "};
  if (language == Language::Rust) return {"else ", "if x ", "match ", "return ", "loop ", "=> "};
  return {"else ", "if (x) ", "return "};
}

// Keys with no budget at all: every parse past the library's first steps halts on the key and
// is finished on the settling thread. Once taken, each is the library's incremental parse, and
// once settled a fresh one, as with keys whose parse ends on the key.
TEST(RandomEdits, KeysPastTheirBudgetAgreeWithTheirModelsOnceTaken) {
  const std::size_t total = std::max<std::size_t>(edits_per_language() / 4, 60);
  for (const Sample& sample : samples()) {
    std::size_t done = 0;
    for (std::uint64_t seed = first_seed(); done < total; ++seed, done += 60)
      if (!run(sample, Breaks::Lf, seed * 7919 + 9'000'011, 60, 1, Budget::Spent)) break;
  }
  std::printf("random edits: %zu keys so far, %zu of them handed off\n", keys_played, keys_handed_off);
}

// Runs of keys past their budget that a long run found showing, once the parse was taken, other
// spans than the library's incremental parse: rows coloured off the kept tree while the parse of
// the key was finished on the settling thread kept those colours once its tree came without rows
// of its own (the Rust run's 47th key, a Ctrl+Delete; the Python run's 26th, an undo).
TEST(RandomEdits, KeysPastTheirBudgetOnceKeptColoursOfTheTreeBeforeThem) {
  struct Find {
    Language language;
    std::uint64_t seed;
    std::size_t keys;
  };
  for (const Find& find : {Find{Language::Rust, 445'249'802, 47}, Find{Language::Python, 444'766'743, 26}}) {
    for (const Sample& sample : samples()) {
      if (sample.language == find.language) {
        EXPECT_TRUE(run(sample, Breaks::Lf, find.seed, find.keys, 1, Budget::Spent));
      }
    }
  }
}

// Samples whose items all stand inside one top-level item: methods in one Python class and
// functions in one Rust `impl`, so that the keys and the errors they make lie inside the class
// body or the declaration list, not among the root's children.
std::vector<Sample> nested_samples() {
  std::string python = "class Table:\n    \"\"\"Sums.\"\"\"\n";
  std::string rust = "impl Table {\n";
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    python += "    def sum_" + n + "(self, values):\n        total = 0  # é\n        for v in values:\n"
              "            total += v * " + n + "\n        return f\"{total}\"\n\n";
    rust += "    /// Sums table " + n + ".\n    fn sum_" + n + "(&self, values: &[i64]) -> i64 {\n"
            "        let mut total = 0;\n        for v in values { total += v * " + n + "; }\n"
            "        println!(\"{}\", r#\"é\"#);\n        total\n    }\n";
  }
  rust += "}\n";
  std::vector<Sample> out;
  for (const Sample& s : samples()) {
    if (s.language == Language::Python) out.push_back(Sample{Language::Python, python, s.snippets});
    if (s.language == Language::Rust) out.push_back(Sample{Language::Rust, rust, s.snippets});
  }
  return out;
}

TEST(RandomEdits, KeysQueuedBetweenTwoHighlightsGiveTheFreshSpans) {
  const std::size_t total = edits_per_language();
  const std::size_t per_run = std::min<std::size_t>(total, 60);
  std::vector<Sample> all = samples();
  for (Sample& s : nested_samples()) all.push_back(std::move(s));
  for (std::size_t k = 0; k < all.size(); ++k) {
    Sample sample = all[k];
    // The nested samples' runs start from seeds of their own.
    const std::uint64_t nested = k >= samples().size() ? 7'000'003 : 0;
    for (std::string& w : continuing_words(sample.language)) sample.snippets.push_back(std::move(w));
    // And the breaks the grammars read as errors, so that every line of the text holds one.
    for (Breaks breaks : {Breaks::Lf, Breaks::CrLf, Breaks::Nel, Breaks::LineSeparator, Breaks::ParagraphSeparator}) {
      std::size_t done = 0;
      for (std::uint64_t seed = first_seed(); done < total; ++seed) {
        const std::size_t n = std::min(per_run, total - done);
        const std::uint64_t run_seed = seed * 7919 + static_cast<std::uint64_t>(sample.language) +
                                       5'000'011 * (1 + static_cast<std::uint64_t>(breaks)) + nested;
        if (!run(sample, breaks, run_seed, n, 6)) return;
        done += n;
      }
    }
  }
  std::printf("random edits: %zu keys so far, %zu of them followed by a settled parse\n", keys_played, keys_settled);
}

}  // namespace
namespace {

// Seed 15047541259 (Rust, mixed breaks): the settled parse taken at a click, the same node for
// node as the incremental one before it, led the parse of the `/*` typed next elsewhere than the
// incremental tree would have.
TEST(RandomEdits, AKeyAfterASettledParseIsTakenIsParsedAgainstTheSettledTree) {
  const std::vector<Sample> all = samples();
  const auto rust = std::find_if(all.begin(), all.end(), [](const Sample& s) { return s.language == Language::Rust; });
  ASSERT_NE(rust, all.end());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(run(*rust, Breaks::Mixed, 15047541259ULL, 5));
}

}  // namespace
namespace {

// Seed 175028000768 (Python, CR LF, keys queued six to a highlight, three carets): a Return
// typed at one caret and a key at the next, told before the highlighter read the new row, took
// the rows of the whole text for lost and highlighted every one afresh, where the library's
// incremental parse shows only the rows its edits and changes reach.
TEST(RandomEdits, AKeyOnARowAnotherCaretJustWroteKeepsTheRowsOfTheText) {
  std::vector<Sample> all = nested_samples();
  const auto python = std::find_if(all.begin(), all.end(), [](const Sample& s) { return s.language == Language::Python; });
  ASSERT_NE(python, all.end());
  Sample sample = *python;
  for (std::string& w : continuing_words(sample.language)) sample.snippets.push_back(std::move(w));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(run(sample, Breaks::CrLf, 175028000768ULL, 60, 6));
}

}  // namespace
