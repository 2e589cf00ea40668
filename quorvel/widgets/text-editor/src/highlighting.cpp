// Highlight spans of the editor's lines, cached per revision and language.
#include "text_editor/state.hpp"

#include <text_editor_core/highlight/highlighter.hpp>
#include <text_editor_core/highlight/lines.hpp>
#include <text_editor_core/highlight/split_text.hpp>

#include <rope/utf8.hpp>
#include <unicode/line_break.hpp>
#include <unicode/utf8.hpp>

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

namespace quorvel_widget_text_editor::state {
namespace {

namespace hl = quorvel_widget_text_editor_core::highlight;
using hl::Span;

// A span in bytes of the whole text.
struct ByteSpan {
  std::size_t start;
  std::size_t end;
  hl::TokenKind kind;
};

// Walks a UTF-8 text forwards, turning ascending columns into byte offsets and back.
class Walker {
 public:
  explicit Walker(std::string_view text) : text_(text) {}
  std::size_t byte_of(std::size_t col) {
    while (col_ < col && byte_ < text_.size()) step();
    return byte_;
  }
  std::size_t col_of(std::size_t byte) {
    while (byte_ < byte && byte_ < text_.size()) step();
    return col_;
  }

 private:
  void step() {
    ++byte_;
    while (byte_ < text_.size() && unicode::utf8::is_continuation(text_[byte_])) ++byte_;
    ++col_;
  }

  std::string_view text_;
  std::size_t byte_{0};
  std::size_t col_{0};
};

// Where the parser's rows and the buffer's lines part: the lines that end at a break other than
// LF or CR LF, ascending. The cut line `lines[i]` lies on row `lines[i] - i`, so row r holds the
// lines from `first_line(r)` up to `first_line(r + 1)`.
struct Cuts {
  std::vector<std::size_t> lines;

  [[nodiscard]] std::size_t row_of(std::size_t i) const { return lines[i] - i; }
  // How many cut lines lie on rows before `row`.
  [[nodiscard]] std::size_t before_row(std::size_t row) const {
    std::size_t low = 0;
    std::size_t high = lines.size();
    while (low < high) {
      const std::size_t mid = low + (high - low) / 2;
      if (row_of(mid) < row)
        low = mid + 1;
      else
        high = mid;
    }
    return low;
  }
  [[nodiscard]] std::size_t first_line(std::size_t row) const { return row + before_row(row); }
};

// The spans of row `row` carried onto its lines [from_line, to_line), each into `out[line]`:
// the row's lines are [first, end_line). A row of one line takes the row's spans as they are; a
// row that holds cut lines is cut at each of their breaks, which no line's spans cover, as no
// line's length counts them. Only the row's spans over the lines carried are read, so a few
// lines of a row of thousands cost what those lines hold.
void carry_row(const hl::SplitText& text, const Buffer& buffer, const hl::Lines& rows, std::size_t row,
               std::size_t first, std::size_t end_line, std::size_t from_line, std::size_t to_line, hl::Lines& out) {
  static const std::vector<Span> NO_SPANS;
  const std::vector<Span>& spans = row < rows.size() ? rows[row] : NO_SPANS;
  if (end_line == first + 1) {
    if (from_line < to_line) out[first].assign(spans.begin(), spans.end());
    return;
  }
  // The row's text as the highlighter splits it: up to its LF, less a CR right before that.
  const std::size_t row_start = std::min(buffer.row_to_byte(row), text.size());
  std::size_t row_end = text.find('\n', row_start);
  if (row_end == hl::SplitText::npos) {
    row_end = text.size();
  } else if (row_end > row_start && text[row_end - 1] == '\r') {
    --row_end;
  }
  const std::string_view row_text = text.substr(row_start, row_end - row_start);
  // Where a line of the row starts, in bytes of the row.
  const auto line_start = [&](std::size_t line) {
    return line == first ? 0 : std::clamp(buffer.line_to_byte(line), row_start, row_end) - row_start;
  };
  // The row's spans over the lines carried, in bytes of the row, from the first span that
  // reaches them.
  const std::size_t begin_byte = line_start(from_line);
  const std::size_t end_byte = to_line == end_line ? row_text.size() : line_start(to_line);
  const std::size_t begin_col = rope::utf8::count_chars(row_text.substr(0, begin_byte));
  std::vector<ByteSpan> flat;
  // The walk stops where the lines carried end: a span running on for thousands of lines past
  // them (a comment) is cut there.
  Walker walk(row_text.substr(begin_byte, end_byte - begin_byte));
  auto span = std::partition_point(spans.begin(), spans.end(), [&](const Span& sp) { return sp.end <= begin_col; });
  for (; span != spans.end(); ++span) {
    const std::size_t a = begin_byte + walk.byte_of(std::max(span->start, begin_col) - begin_col);
    if (a >= end_byte) break;
    const std::size_t b = begin_byte + walk.byte_of(span->end - begin_col);
    if (a < b) flat.push_back(ByteSpan{a, b, span->kind});
  }
  std::size_t from = begin_byte;  // the piece's first byte in the row
  std::size_t first_span = 0;     // the first span that may reach into it
  for (std::size_t line = from_line; line < to_line; ++line) {
    const std::size_t to = line + 1 == end_line ? row_text.size() : line_start(line + 1);
    const std::string_view part = unicode::without_final_break(row_text.substr(from, to - from));
    const std::size_t part_end = from + part.size();
    Walker cols(part);
    std::vector<Span> cut;
    while (first_span < flat.size() && flat[first_span].end <= from) ++first_span;
    for (std::size_t k = first_span; k < flat.size() && flat[k].start < part_end; ++k) {
      const std::size_t ca = cols.col_of(std::max(flat[k].start, from) - from);
      const std::size_t cb = cols.col_of(std::min(flat[k].end, part_end) - from);
      if (ca < cb) cut.push_back(Span{.start = ca, .end = cb, .kind = flat[k].kind});
    }
    out[line] = hl::fill_gaps(cut, rope::utf8::count_chars(part));
    from = to;
  }
}

// Every row carried onto the lines, into `out`, which is filled in place: lists that have room
// already take a row's spans without allocating.
void carry_all(const hl::SplitText& text, const Buffer& buffer, const hl::Lines& rows, const Cuts& cuts,
               hl::Lines& out) {
  out.resize(rows.size() + cuts.lines.size());
  std::size_t placed = 0;  // cut lines on the rows before
  for (std::size_t row = 0; row < rows.size(); ++row) {
    std::size_t next = placed;
    while (next < cuts.lines.size() && cuts.row_of(next) == row) ++next;
    carry_row(text, buffer, rows, row, row + placed, row + next + 1, row + placed, row + next + 1, out);
    placed = next;
  }
}

// The rows the edits replaced, as one range: [start, old_end] of the rows before them became
// [start, new_end] of the rows after (the rows between two edits counted in). Every row before
// and after it is the row it was, moved along.
struct Replaced {
  std::size_t start;
  std::size_t old_end;
  std::size_t new_end;
};

std::optional<Replaced> replaced_rows(std::span<const InputEdit> edits) {
  std::optional<Replaced> out;
  for (const InputEdit& e : edits) {
    const std::size_t s = e.start_point.row;
    const std::size_t oe = e.old_end_point.row;
    const std::size_t ne = e.new_end_point.row;
    if (!out) {
      out = Replaced{.start = s, .old_end = oe, .new_end = ne};
      continue;
    }
    // The rows after the range so far lie (new_end - old_end) further on than they did before.
    if (oe > out->new_end) out->old_end += oe - out->new_end;
    const std::size_t end = std::max(out->new_end, oe);
    out->new_end = end + ne - oe;
    out->start = std::min(out->start, s);
  }
  return out;
}

// The lines that end at a break other than LF or CR LF after edits within one row of the
// parser's (no LF written or taken away): those of the last highlight, `before`, with the ones
// of that row counted again and those after it moved along. A row's cut lines are all its lines
// but its last, so the row's first and last line tell them. Nothing when the edits reach over
// rows, so that every line is read off the text again.
std::optional<std::vector<std::size_t>> cuts_moved_along(const Buffer& buffer, const Cuts& before,
                                                         std::span<const InputEdit> edits, std::size_t rows,
                                                         std::size_t lines_before) {
  const std::optional<Replaced> r = replaced_rows(edits);
  if (!r || r->start != r->old_end || r->start != r->new_end || r->start >= rows ||
      lines_before != rows + before.lines.size())
    return std::nullopt;
  const std::size_t row = r->start;
  const std::size_t lines = buffer.len_lines();
  // The line that starts at byte `at`, where a row starts.
  const auto line_at = [&](std::size_t at) {
    std::size_t low = 0;
    std::size_t high = lines;
    while (high - low > 1) {
      const std::size_t mid = low + (high - low) / 2;
      (buffer.line_to_byte(mid) <= at ? low : high) = mid;
    }
    return low;
  };
  const std::size_t first = line_at(buffer.row_to_byte(row));
  const std::size_t next = row + 1 < rows ? line_at(buffer.row_to_byte(row + 1)) : lines;
  if (next <= first) return std::nullopt;
  const std::size_t head = before.before_row(row);
  const std::size_t tail = before.before_row(row + 1);
  std::vector<std::size_t> out;
  out.reserve(head + (next - first - 1) + (before.lines.size() - tail));
  out.insert(out.end(), before.lines.begin(), before.lines.begin() + static_cast<std::ptrdiff_t>(head));
  for (std::size_t line = first; line + 1 < next; ++line) out.push_back(line);
  // The lines after the row moved by as many lines as the text gained.
  for (std::size_t i = tail; i < before.lines.size(); ++i) out.push_back(before.lines[i] + lines - lines_before);
  if (rows + out.size() != lines) return std::nullopt;
  return out;
}

// Carries onto the lines only what changed: the lines of the rows the edits replaced are put
// in place of the old ones, and those and the rows the highlighter worked out again are carried
// afresh from `rows` as `cuts` parts them. Every other line is kept from the last highlight,
// whose lines `out` holds as the cut lines `before` parted its rows; the highlighter left those
// rows as they were, moved along by the edits. False, leaving `out` for a whole carry, where the
// cut lines before and after the replaced rows do not match the kept ones.
bool carry_changes(const hl::SplitText& text, const Buffer& buffer, const hl::Lines& rows, const Cuts& cuts,
                   const Cuts& before, std::span<const InputEdit> edits, const hl::RedoneRows& redone,
                   hl::Lines& out) {
  if (redone.all || out.size() < before.lines.size()) return false;
  const std::size_t rows_before = out.size() - before.lines.size();
  const std::optional<Replaced> range = replaced_rows(edits);
  const Replaced r = range.value_or(Replaced{.start = rows.size(), .old_end = rows_before, .new_end = rows.size()});
  if (range && (r.start > r.old_end || r.start > r.new_end || r.old_end >= rows_before || r.new_end >= rows.size() ||
                rows_before - r.old_end != rows.size() - r.new_end))
    return false;
  if (!range && rows_before != rows.size()) return false;
  // The cut lines on rows before the range are the same, and those after it the same moved along
  // by as many lines as the text gained.
  const std::size_t head = before.before_row(r.start);
  if (cuts.before_row(r.start) != head ||
      !std::equal(cuts.lines.begin(), cuts.lines.begin() + static_cast<std::ptrdiff_t>(head), before.lines.begin()))
    return false;
  const std::size_t tail_before = range ? before.before_row(r.old_end + 1) : before.lines.size();
  const std::size_t tail = range ? cuts.before_row(r.new_end + 1) : cuts.lines.size();
  const std::size_t lines = rows.size() + cuts.lines.size();
  if (before.lines.size() - tail_before != cuts.lines.size() - tail) return false;
  for (std::size_t i = 0; i < cuts.lines.size() - tail; ++i)
    if (cuts.lines[tail + i] + out.size() != before.lines[tail_before + i] + lines) return false;
  // The lines the replaced rows hold now, [from, new_to), took the place of [from, old_to). Of a
  // single row that the highlighter worked out again only in part, the lines around that part
  // are carried again, [from, to) now in place of [from, old_to - (new_to - to)) before: the
  // row's other lines kept their text and their spans.
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t old_to = 0;
  const hl::RedonePart* part = nullptr;
  if (range) {
    from = r.start + head;
    old_to = r.old_end + 1 + tail_before;
    to = r.new_end + 1 + tail;
    if (r.start == r.old_end && r.start == r.new_end) {
      const auto it = std::find_if(redone.parts.begin(), redone.parts.end(),
                                   [&](const hl::RedonePart& p) { return p.row == r.start; });
      if (it != redone.parts.end()) part = &*it;
    }
    if (part) {
      // The first line of the part, and the first line after it (a line that starts where the
      // part ends is in it: an edit there wrote at that line's start).
      const auto starts = [&](std::size_t line) { return buffer.line_to_byte(line); };
      std::size_t low = from;
      std::size_t high = to;
      while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        (starts(mid) <= part->from ? low : high) = mid;
      }
      const std::size_t first = low;
      low = first + 1;
      high = to;
      while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (starts(mid) > part->to)
          high = mid;
        else
          low = mid + 1;
      }
      const std::size_t new_count = to - from;
      const std::size_t old_count = old_to - from;
      if (low + old_count < first + new_count) return false;
      old_to = low + old_count - new_count;
      from = first;
      to = low;
    }
    const auto at = out.begin() + static_cast<std::ptrdiff_t>(from);
    if (to - from < old_to - from) {
      out.erase(at + static_cast<std::ptrdiff_t>(to - from), at + static_cast<std::ptrdiff_t>(old_to - from));
    } else {
      out.insert(at + static_cast<std::ptrdiff_t>(old_to - from), to - old_to, std::vector<Span>{});
    }
  }
  auto carry = [&](std::size_t row) {
    carry_row(text, buffer, rows, row, cuts.first_line(row), cuts.first_line(row + 1), cuts.first_line(row),
              cuts.first_line(row + 1), out);
  };
  if (part)
    carry_row(text, buffer, rows, r.start, cuts.first_line(r.start), cuts.first_line(r.start + 1), from, to, out);
  else if (range)
    for (std::size_t row = r.start; row <= r.new_end; ++row) carry(row);
  for (std::size_t row : redone.rows)
    if (row < rows.size() && (!range || row < r.start || row > r.new_end)) carry(row);
  return true;
}

}  // namespace

// The parser's rows a screen may show around the caret, where the keys come: the rows past them
// reached by a change are coloured after the key. The caret's line is the parser's row or past it
// (breaks other than LF part rows into more lines).
hl::RowWindow EditorState::rows_around_caret() const {
  const std::size_t row = buffer.char_to_row(buffer.pos_to_offset(cursor.caret.line, 0));
  return hl::RowWindow{.first = row - std::min(row, ROWS_ON_SCREEN), .count = 2 * ROWS_ON_SCREEN};
}

const hl::Lines& EditorState::highlighted_spans(hl::Language language) const {
  static const hl::Lines NONE;
  if (language == hl::Language::Text) return NONE;
  if (highlight_cache && highlight_cache->spans && highlight_cache->revision == revision &&
      highlight_cache->language == language && !hl::settle_ready(tree_owner, language) &&
      hl::rows_owed(tree_owner, language) == 0)
    return *highlight_cache->spans;
  // Let go of the last spans first: held by the kept rows alone, they are updated in place, and
  // lines carried over from them are filled again in place, only where they changed when they
  // were carried from rows of this language.
  std::shared_ptr<hl::Lines> carried;
  Cuts carried_cuts;
  std::optional<hl::GapText> whole;
  if (highlight_cache) {
    highlight_cache->spans.reset();
    whole = std::move(highlight_cache->text);
    carried = std::move(highlight_cache->carried);
    if (carried.use_count() > 1 || highlight_cache->language != language) carried.reset();
    carried_cuts.lines = std::move(highlight_cache->cut_lines);
  }
  std::vector<InputEdit> edits;
  edits.swap(pending_edits);
  hl::apply_pending_edits(tree_owner, language, edits);
  // The drained edits never reach the kept trees of the other grammars, so those no longer
  // describe the text: drop them, and the next highlighting in that language parses afresh.
  if (!edits.empty())
    for (hl::Language other : hl::tree_sitter_languages())
      if (other != language) hl::invalidate_tree_cache(tree_owner, other);
  // The text as the last highlight read it, changed since as the buffer was; copied out of the
  // buffer again only when that does not fit it, once, into the room the gap buffer keeps.
  if (const std::size_t bytes = buffer.line_to_byte(buffer.len_lines()); !whole || whole->size() != bytes) {
    std::string copy;
    copy.reserve(bytes + hl::GapText::ROOM);
    buffer.append_text(copy);
    whole.emplace(std::move(copy));
  }
  const hl::SplitText pieces = whole->pieces();
  hl::RedoneRows redone;
  // The settling thread reads the text from a copy of the buffer, which shares its rope.
  const hl::SettleHooks hooks{.text = [snapshot = buffer] { return snapshot.text(); },
                              .wake = settle_wake,
                              .budget = hl::parse_limits().key_budget,
                              .on_screen = rows_around_caret()};
  std::shared_ptr<const hl::Lines> rows = hl::Highlighter{language}.highlight_shared(pieces, tree_owner, &redone, &hooks);
  // The parser's rows are the buffer's lines unless a break other than LF or CR LF occurs.
  Cuts cuts;
  if (buffer.rows_are_lines()) {
    carried.reset();
  } else {
    std::optional<std::vector<std::size_t>> moved =
        carried ? cuts_moved_along(buffer, carried_cuts, edits, rows->size(), carried->size()) : std::nullopt;
    cuts.lines = moved ? std::move(*moved) : buffer.lines_ending_besides_lf();
    const bool kept = carried && carry_changes(pieces, buffer, *rows, cuts, carried_cuts, edits, redone, *carried);
    if (!carried) carried = std::make_shared<hl::Lines>();
    if (!kept) carry_all(pieces, buffer, *rows, cuts, *carried);
    rows = carried;
  }
  highlight_cache = HighlightCache{.spans = std::move(rows),
                                   .revision = revision,
                                   .language = language,
                                   .carried = std::move(carried),
                                   .cut_lines = std::move(cuts.lines),
                                   .text = std::move(whole)};
  return *highlight_cache->spans;
}

}  // namespace quorvel_widget_text_editor::state
