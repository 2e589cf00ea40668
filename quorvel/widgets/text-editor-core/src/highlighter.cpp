#include "text_editor_core/highlight/highlighter.hpp"

#include "text_editor_core/highlight/lines.hpp"

#include "text_editor_core/sintaxis/formats.hpp"
#include "text_editor_core/sintaxis/lexico.hpp"

#include "bounded_parse.hpp"
#include "grammars.hpp"
#include "settle.hpp"
#include "syntax_tree.hpp"

#include <rope/utf8.hpp>
#include <unicode/utf8.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>

namespace quorvel_widget_text_editor_core::highlight {
namespace {

// The rows of a text as the parser counts them, each up to its LF less a CR right before that
// (the lines of `iterate_lines`), found by where each starts: a keystroke in a long text reads
// the few rows it highlights, not every row of the text.
class TextRows {
 public:
  TextRows(const SplitText& text, const RowStarts& starts) : text_(text), starts_(starts) {}
  [[nodiscard]] std::size_t size() const { return starts_.size(); }
  [[nodiscard]] std::size_t start(std::size_t row) const { return starts_[row]; }
  // Where the row's text and its break end: the next row's start, or the text's end.
  [[nodiscard]] std::size_t end(std::size_t row) const {
    return row + 1 < starts_.size() ? starts_[row + 1] : text_.size();
  }
  [[nodiscard]] std::string_view operator[](std::size_t row) const {
    const std::size_t from = starts_[row];
    if (row + 1 == starts_.size()) return text_.substr(from);
    std::size_t to = starts_[row + 1] - 1;  // its LF
    if (to > from && text_[to - 1] == '\r') --to;
    return text_.substr(from, to - from);
  }
  // The row that holds byte `byte` (the last row for the text's end).
  [[nodiscard]] std::size_t row_of(std::size_t byte) const {
    return starts_.first_past(byte) - 1;
  }

 private:
  const SplitText& text_;
  const RowStarts& starts_;
};

// Where every row of `text` starts.
std::vector<std::size_t> row_starts_of(const SplitText& text) {
  std::vector<std::size_t> out{0};
  text.each('\n', [&](std::size_t lf) { out.push_back(lf + 1); });
  return out;
}

// Reads where the rows start inside every stretch the edits wrote, in place of the starts the
// edits guessed: in each, a row starts after every LF and nowhere else, and the rows there must
// be as many as the LFs. Rows elsewhere start where they did, moved along by the edits. False
// when the rows do not fit what the edits wrote.
bool read_written_rows(const SplitText& text, RowStarts& starts, std::span<const Touched> written) {
  if (starts.empty() || starts[0] != 0) return false;
  for (const Touched& t : written) {
    const std::size_t from = std::min(t.start, text.size());
    const std::size_t to = std::min(std::max(t.end, from), text.size());
    // The rows that start in (from, to].
    const std::size_t first = starts.first_past(from);
    const std::size_t last = starts.first_past(to, first);
    std::size_t at = first;
    for (std::size_t lf = text.find('\n', from); lf != SplitText::npos && lf < to; lf = text.find('\n', lf + 1)) {
      if (at == last) return false;
      starts.set(at++, lf + 1);
    }
    if (at != last) return false;
  }
  return starts[starts.size() - 1] <= text.size();
}

// A stretch of one row to highlight again, [from, to) in bytes of the text and [from_col, to_col)
// in its characters: the row's kept spans hold the rest.
struct RowPart {
  std::size_t row{0};
  std::size_t from{0};
  std::size_t to{0};
  std::size_t from_col{0};
  std::size_t to_col{0};
};

// Marks of the rows to highlight: none, the whole row, or a stretch of it.
constexpr unsigned char WHOLE = 1;
constexpr unsigned char PART = 2;

// A mark per row of a text. A keystroke into a long text marks a row or two of hundreds of
// thousands: only the marked rows are held (or that every row is marked whole), so that a key
// costs what it marks, not a mark for every row.
class RowMarks {
 public:
  explicit RowMarks(std::size_t rows) : rows_(rows) {}
  [[nodiscard]] std::size_t size() const noexcept { return rows_; }
  [[nodiscard]] unsigned char operator[](std::size_t row) const {
    if (all_) return row < rows_ ? WHOLE : 0;
    if (marked_.empty()) return 0;
    const auto it = marked_.find(row);
    return it == marked_.end() ? 0 : it->second;
  }
  void set(std::size_t row, unsigned char mark) { marked_[row] = mark; }
  void mark_all() noexcept {
    all_ = true;
    marked_.clear();
  }

 private:
  std::size_t rows_{0};
  bool all_{false};
  std::unordered_map<std::size_t, unsigned char> marked_;
};

// Which rows to highlight, and of some only a stretch. A keystroke in a long file wants a row
// or two of tens of thousands: besides their marks, the set keeps the wanted rows in order
// (all of them implied when every row is wanted), so that what it costs per key grows with the
// wanted rows, not with the file.
class RowSet {
 public:
  // `wanted` lists the rows `marks` marks, ascending; `all`, that it marks every row whole.
  RowSet(RowMarks marks, std::vector<std::size_t> wanted, bool all, std::vector<RowPart> parts,
         std::size_t limit)
      : marks_(std::move(marks)), parts_(std::move(parts)), limit_(limit), all_(all && parts_.empty()) {
    if (!all_) wanted_ = std::move(wanted);
  }
  [[nodiscard]] bool has(std::size_t row) const { return row < marks_.size() && marks_[row]; }
  // The first row at or after `row` in the set, or nothing.
  [[nodiscard]] std::optional<std::size_t> first_from(std::size_t row) const {
    if (row >= marks_.size()) return std::nullopt;
    if (all_) return row;
    const auto it = std::lower_bound(wanted_.begin(), wanted_.end(), row);
    if (it == wanted_.end()) return std::nullopt;
    return *it;
  }
  // The stretch of `row` wanted, or null when all of it is.
  [[nodiscard]] const RowPart* part(std::size_t row) const {
    if (parts_.empty()) return nullptr;
    const auto it = std::lower_bound(parts_.begin(), parts_.end(), row,
                                     [](const RowPart& p, std::size_t r) { return p.row < r; });
    return it != parts_.end() && it->row == row ? &*it : nullptr;
  }
  // Whether a node over the rows [from_row, to_row] and the bytes [start, end) reaches anything
  // wanted.
  [[nodiscard]] bool reaches(std::size_t from_row, std::size_t to_row, std::size_t start, std::size_t end) const {
    for (std::optional<std::size_t> r = first_from(from_row); r && *r <= to_row; r = first_from(*r + 1)) {
      const RowPart* p = part(*r);
      if (!p || (start < p->to && end > p->from)) return true;
    }
    return false;
  }
  // The byte from which nothing is wanted.
  [[nodiscard]] std::size_t limit() const { return limit_; }
  // How many rows are in the set.
  [[nodiscard]] std::size_t size() const { return all_ ? marks_.size() : wanted_.size(); }
  [[nodiscard]] RedoneRows as_redone() const {
    if (all_) return RedoneRows{};
    RedoneRows out{.all = false, .rows = wanted_};
    for (const RowPart& p : parts_) out.parts.push_back(RedonePart{.row = p.row, .from = p.from, .to = p.to});
    return out;
  }
  // How many rows of the set come before `row`.
  [[nodiscard]] std::size_t rank(std::size_t row) const {
    if (all_) return std::min(row, marks_.size());
    return static_cast<std::size_t>(std::lower_bound(wanted_.begin(), wanted_.end(), row) - wanted_.begin());
  }
  // Calls `f(row)` for every row of the set, in order.
  template <class F>
  void each(F&& f) const {
    if (all_) {
      for (std::size_t row = 0; row < marks_.size(); ++row) f(row);
    } else {
      for (std::size_t row : wanted_) f(row);
    }
  }

 private:
  RowMarks marks_;
  std::vector<RowPart> parts_;  // ascending by row
  std::vector<std::size_t> wanted_;
  std::size_t limit_{0};
  bool all_{false};
};

// Turns byte columns of the rows into character columns with one forward pass per row: the
// leaves of a row arrive in source order, so each conversion starts where the last one ended,
// and a row of ASCII text needs no counting at all. Counting every column from the row's start
// instead would make a long row cost its length squared. Only the wanted rows are placed, so
// the counter keeps a place for each of those alone; any other row is counted afresh.
class ColumnCounter {
 public:
  ColumnCounter(const TextRows& lines, const RowSet& wanted) : lines_(lines), wanted_(wanted), rows_(wanted.size()) {}

  // The characters of row `row` before byte column `column`.
  std::size_t chars_before(std::size_t row, std::size_t column) {
    const std::string_view line = lines_[row];
    column = std::min(column, line.size());
    if (!wanted_.has(row)) return char_count(line.substr(0, column));
    Row& r = state(row);
    if (r.state == Row::Ascii) return column;
    // A string node's end comes before its first leaf: a step back counts what it steps over,
    // so a long row with many strings is not counted from its start for each.
    if (column < r.byte)
      r.chars -= char_count(line.substr(column, r.byte - column));
    else
      r.chars += char_count(line.substr(r.byte, column - r.byte));
    r.byte = column;
    return r.chars;
  }
  // The length of row `row` in characters.
  std::size_t length(std::size_t row) { return chars_before(row, lines_[row].size()); }

 private:
  struct Row {
    enum State : unsigned char { Unknown, Ascii, Counted } state{Unknown};
    std::size_t byte{0};
    std::size_t chars{0};
  };
  Row& state(std::size_t row) {
    Row& r = rows_[wanted_.rank(row)];
    if (r.state == Row::Unknown) {
      const std::string_view line = lines_[row];
      r.state = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })
                    ? Row::Ascii
                    : Row::Counted;
    }
    return r;
  }
  const TextRows& lines_;
  const RowSet& wanted_;
  std::vector<Row> rows_;
};

// The leaf's text, or nothing when its bytes are not a range of whole characters.
std::string_view leaf_text(const SplitText& text, std::size_t start, std::size_t end) {
  const auto boundary = [&](std::size_t at) { return at == text.size() || !unicode::utf8::is_continuation(text[at]); };
  if (start > end || end > text.size() || !boundary(start) || !boundary(end)) return {};
  return text.substr(start, end - start);
}

// Text that a string node covers itself, outside all of its leaves: one row's columns.
struct Cover {
  std::size_t row;
  std::size_t start;
  std::size_t end;
};

// Calls `f(row, start, end)` for every row of [from, to] that is being highlighted, with the
// node's character columns on that row; on a row wanted in part, only where the node's bytes
// [start_byte, end_byte) reach the part, with the columns cut to it.
template <class F>
void each_row(ColumnCounter& columns, std::size_t line_count, const RowSet& wanted, TSPoint from,
              TSPoint to, std::size_t start_byte, std::size_t end_byte, F&& f) {
  for (std::size_t row = from.row; row <= to.row && row < line_count; ++row) {
    if (!wanted.has(row)) continue;
    const RowPart* part = wanted.part(row);
    if (part && (start_byte >= part->to || end_byte <= part->from)) continue;
    std::size_t start = row == from.row ? columns.chars_before(row, from.column) : 0;
    std::size_t end = row == to.row ? columns.chars_before(row, to.column) : columns.length(row);
    if (part) {
      start = std::max(start, part->from_col);
      end = std::max(start, std::min(end, part->to_col));
    }
    f(row, start, end);
  }
}

// A node with fewer children than this is entered at its first child: stepping through a few
// costs less than finding the one to start at.
constexpr std::uint32_t SKIP_FROM_CHILDREN = 16;

// Moves the cursor from `node`, where it stands, down to one of its children: one at or before
// the first that ends past `byte`, passing over the children before it in one move instead of
// stepping through each (a keystroke deep in a long file, or in one big class or `impl`, wants
// a row or two after thousands of items), or else its first child (see cursor_to_child_for_byte).
// False when `node` has no children.
bool enter_children(TSTreeCursor& cursor, TSNode node, std::size_t byte) {
  const std::uint32_t count = ts_node_child_count(node);
  if (count >= SKIP_FROM_CHILDREN && byte > ts_node_start_byte(node) && byte <= std::numeric_limits<std::uint32_t>::max()) {
    const auto at = static_cast<std::uint32_t>(byte);
    const std::uint32_t want = first_child_ending_after(node, at);
    if (want > 0 && want < count && cursor_to_child_for_byte(cursor, node, at, want)) return true;
  }
  return ts_tree_cursor_goto_first_child(&cursor);
}

// How many nodes a walk, or rows a pass over them, takes between two looks at a stop flag: a
// cancelled walk ends within a few milliseconds, and a relaxed load that seldom costs nothing
// the walk would notice.
constexpr std::uint32_t STOP_CHECK_EVERY = 4096;

// The test's probe, called at each look (see `settle::set_stop_probe`).
std::function<void()>& stop_probe() {
  static std::function<void()> probe;
  return probe;
}

// A walk's look, now and then, at the stop flag of the settling that runs it; without a flag
// (a highlight on the caller's thread) it never stops.
class StopCheck {
 public:
  explicit StopCheck(const std::atomic<bool>* flag) : flag_(flag) {}

  // True once the flag has been seen set, which stays so.
  bool operator()() {
    if (!flag_ || stopped_ || --countdown_ > 0) return stopped_;
    countdown_ = STOP_CHECK_EVERY;
    if (const std::function<void()>& probe = stop_probe()) probe();
    if (flag_->load(std::memory_order_relaxed)) stopped_ = true;
    return stopped_;
  }
  [[nodiscard]] bool stopped() const noexcept { return stopped_; }

 private:
  const std::atomic<bool>* flag_;
  std::uint32_t countdown_{STOP_CHECK_EVERY};
  bool stopped_{false};
};

// Every leaf on the wanted rows in source order, classified and placed, and the covers of the
// string nodes met on the way. One cursor walks the tree without recursion, passing over
// subtrees on no wanted row; `parents` holds the kinds of the nodes above it. Each node is
// entered at its first child that reaches the next wanted row (see enter_children), and the
// walk ends once no wanted row is left, or once `stop` says so (what it placed is then half done).
void walk_leaves(const TSTree* tree, const SplitText& text, const GrammarRecord& grammar,
                 NodeClassifier classify, ColumnCounter& columns, const TextRows& lines,
                 const RowSet& wanted, Lines& rows, std::vector<Cover>& covers, StopCheck& stop) {
  const std::size_t line_count = lines.size();
  const TSNode root = ts_tree_root_node(tree);
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  std::vector<std::string_view> parents{std::string_view()};
  // Where the first wanted row at or after `row` starts, or its wanted stretch.
  const auto wanted_byte = [&](std::size_t row) -> std::size_t {
    const std::optional<std::size_t> r = wanted.first_from(row);
    if (!r) return 0;
    const RowPart* part = wanted.part(*r);
    return part ? part->from : lines.start(*r);
  };
  while (true) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    const TSPoint from = ts_node_start_point(node);
    const TSPoint to = ts_node_end_point(node);
    const std::size_t start_byte = ts_node_start_byte(node);
    const std::size_t end_byte = ts_node_end_byte(node);
    // Every node still to come starts at or after this one.
    if (!wanted.first_from(from.row) || start_byte >= wanted.limit() || stop()) break;
    if (wanted.reaches(from.row, to.row, start_byte, end_byte)) {
      const std::string_view type = ts_node_type(node);
      if (!is_whole(type) && ts_node_child_count(node) > 0) {
        if (grammar.is_string_node(type))
          each_row(columns, line_count, wanted, from, to, start_byte, end_byte,
                   [&](std::size_t row, std::size_t a, std::size_t b) { covers.push_back(Cover{row, a, b}); });
        if (enter_children(cursor, node, wanted_byte(from.row))) {
          parents.push_back(type);
          continue;
        }
      } else {
        const char* field = ts_tree_cursor_current_field_name(&cursor);
        const std::optional<TokenKind> kind =
            classify(type, parents.back(), field ? std::optional<std::string_view>(field) : std::nullopt,
                     leaf_text(text, ts_node_start_byte(node), ts_node_end_byte(node)));
        // No empty span is placed: on an empty row inside a long leaf it would leave the row
        // without spans (the gap filling drops it), where the same row inside a node whose leaves
        // pass it by gets its plain empty span, so the row's spans would depend on how the tree
        // around it is cut, which an edit on another row can change without touching this one.
        if (kind)
          each_row(columns, line_count, wanted, from, to, start_byte, end_byte,
                   [&](std::size_t row, std::size_t a, std::size_t b) {
                     if (a < b) rows[row].push_back(Span{.start = a, .end = b, .kind = *kind});
                   });
      }
    }
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        ts_tree_cursor_delete(&cursor);
        return;
      }
      parents.pop_back();
    }
  }
  ts_tree_cursor_delete(&cursor);
}

// The row's gap-free spans, with the `Plain` gaps that a string node covers made `String`.
// `covers` holds the row's covers in walk order; nested strings overlap, which does no harm.
std::vector<Span> fill_covered(const std::vector<Span>& spans, std::span<const Cover> covers,
                               std::size_t length) {
  std::vector<Span> filled = fill_gaps(spans, length);
  if (covers.empty()) return filled;
  std::vector<Cover> sorted(covers.begin(), covers.end());
  std::sort(sorted.begin(), sorted.end(), [](const Cover& a, const Cover& b) { return a.start < b.start; });
  std::vector<Span> out;
  out.reserve(filled.size() + 2 * sorted.size());
  std::size_t next = 0;  // the first cover that may still reach past the spans already done
  for (const Span& s : filled) {
    if (s.kind != TokenKind::Plain || s.start >= s.end) {
      out.push_back(s);
      continue;
    }
    std::size_t at = s.start;
    while (next < sorted.size() && sorted[next].end <= at) ++next;
    for (std::size_t k = next; k < sorted.size() && sorted[k].start < s.end && at < s.end; ++k) {
      if (sorted[k].end <= at) continue;
      const std::size_t from = std::max(sorted[k].start, at);
      const std::size_t to = std::min(sorted[k].end, s.end);
      if (at < from) out.push_back(Span{.start = at, .end = from, .kind = TokenKind::Plain});
      out.push_back(Span{.start = from, .end = to, .kind = TokenKind::String});
      at = to;
    }
    if (at < s.end) out.push_back(Span{.start = at, .end = s.end, .kind = TokenKind::Plain});
  }
  return out;
}

// The rows [from, to) filled plain, one span over each row's characters, and their memos: what a
// row shows until it is coloured, as long as the row is. In ASCII text, `ascii`, no row's
// characters need counting.
void fill_plain(const TextRows& lines, std::size_t from, std::size_t to, bool ascii, Lines& rows,
                std::vector<RowMemo>& memos) {
  for (std::size_t i = from; i < to; ++i) {
    const std::string_view line = lines[i];
    const std::size_t length = ascii ? line.size() : char_count(line);
    rows[i].assign(1, Span{.start = 0, .end = length, .kind = TokenKind::Plain});
    memos[i] = RowMemo{.chars = length, .stale = false, .partial = false};
  }
}

// The rows [from, to) of the `rows` a text has that lie on the caller's screen, with a margin:
// all of them without a screen.
std::pair<std::size_t, std::size_t> screen_rows(const Parsed& parsed, std::size_t rows) {
  if (!parsed.on_screen) return {0, rows};
  const RowWindow& w = *parsed.on_screen;
  return {std::min(rows, w.first - std::min(w.first, ON_SCREEN_MARGIN)), std::min(rows, w.first + w.count + ON_SCREEN_MARGIN)};
}

// The rows to highlight again after an incremental parse, marked in `marks` (one per row) and
// listed in `wanted`, ascending: rows an edit touched and rows whose syntax changed. A row that
// only edits within it touched is marked for a stretch. Only rows that what the edits wrote
// reaches can be touched (the kept rows moved along with the edits), so only those are looked
// at. False when the kept rows do not fit the text, to highlight every row.
// Rows that only a change of syntax reaches and that lie off the caller's screen are owed
// (`Kept::owed`), not coloured: they keep their last colours until a highlight colours them,
// at once once they come on screen, and `OWED_ROWS_PER_HIGHLIGHT` of the others on each
// highlight that parses nothing, unless a parse that brings them again is on its way
// (`owed_rows_wait`).
bool rows_to_redo(Kept* kept, const Parsed& parsed, const TextRows& lines, RowMarks& marks,
                  std::vector<std::size_t>& wanted) {
  const std::size_t n = lines.size();
  if (!kept || !parsed.incremental || !kept->rows_valid || kept->rows.size() != n) return false;
  const auto mark = [&](std::size_t row, unsigned char m) {
    if (!marks[row]) wanted.push_back(row);
    marks.set(row, m);
  };
  const std::pair<std::size_t, std::size_t> screen = screen_rows(parsed, n);
  const std::size_t screen_from = screen.first;
  const std::size_t screen_to = screen.second;
  const auto on_screen = [&](std::size_t row) { return row >= screen_from && row < screen_to; };
  for (const Touched& t : parsed.written) {
    const std::size_t last = lines.row_of(t.end);
    for (std::size_t row = lines.row_of(t.start); row <= last; ++row) {
      const RowMemo& m = kept->rows[row];
      if (m.stale)
        mark(row, WHOLE);
      else if (m.partial && marks[row] != WHOLE)
        mark(row, PART);
    }
  }
  std::vector<std::size_t> owed;
  for (const TSRange& r : parsed.changed) {
    const std::size_t last = std::min<std::size_t>(r.end_point.row, n - 1);
    for (std::size_t row = r.start_point.row; row <= last; ++row) {
      if (!marks[row] && !on_screen(row)) {
        // Off screen, a stretch at a time: the rows of a change over the whole text.
        const std::size_t to = std::min(last + 1, row < screen_from ? screen_from : n);
        for (; row < to; ++row)
          if (!marks[row]) owed.push_back(row);
        --row;
        continue;
      }
      // A range without bytes stands for whole rows.
      if (marks[row] != PART || r.end_byte <= r.start_byte) mark(row, WHOLE);
    }
  }
  std::vector<std::size_t>& kept_owed = kept->owed;
  add_rows(kept_owed, std::move(owed));
  // The owed rows on screen now, and a share of the rest when this highlight parsed nothing and
  // none waits for a parse on its way.
  std::size_t share =
      parsed.changed.empty() && parsed.written.empty() && !owed_rows_wait(*kept) ? OWED_ROWS_PER_HIGHLIGHT : 0;
  std::erase_if(kept_owed, [&](std::size_t row) {
    if (row >= n) return true;
    if (marks[row]) return true;  // coloured anyway
    if (on_screen(row) || share > 0) {
      if (!on_screen(row)) --share;
      mark(row, WHOLE);
      return true;
    }
    return false;
  });
  std::sort(wanted.begin(), wanted.end());
  return true;
}

// Span kinds that only a leaf gives, so that a span of one starts where its leaf starts in any
// highlight of a text holding that leaf: a place to join kept spans and new ones. `Plain` gaps
// and `String` (which also fills the gaps a string node covers) run on into their neighbours.
bool is_seam(const Span& s) { return s.kind != TokenKind::Plain && s.kind != TokenKind::String; }

// Where the kept spans of a row marked for a stretch are joined to new ones: the kept spans
// [0, keep_head) and [keep_tail, end) stay (the tail moved by the row's change of length), and
// the columns between them are highlighted again. Each seam is the start of a kept span that a
// leaf outside every change gave, the last before what changed and the first after it.
struct Mend {
  std::size_t keep_head{0};
  std::size_t keep_tail{0};
  RowPart part{};
  // The columns the edits wrote, [written_from, written_to), in the new row.
  std::size_t written_from{0};
  std::size_t written_to{0};
};

// Of row `row` (its text at byte `row_start`), the bytes [from, to) that what the edits wrote and
// what the parse changed reach, and [written_from, written_to) that the edits wrote, clipped to
// the row; nothing when no edit reached it (rows that shifted otherwise than the edits said).
struct Stretch {
  std::size_t from;
  std::size_t to;
  std::size_t written_from;
  std::size_t written_to;
};

std::optional<Stretch> changed_stretch(const Parsed& parsed, const GrammarRecord& grammar, std::size_t row,
                                       std::size_t row_start, std::size_t row_end) {
  std::optional<std::pair<std::size_t, std::size_t>> out;
  const auto take = [&](std::size_t a, std::size_t b) {
    if (b < row_start || a > row_end) return;
    a = std::clamp(a, row_start, row_end);
    b = std::clamp(b, a, row_end);
    out = out ? std::pair{std::min(out->first, a), std::max(out->second, b)} : std::pair{a, b};
  };
  for (const Touched& t : parsed.written) take(t.start, t.end);
  if (!out) return std::nullopt;
  const std::pair<std::size_t, std::size_t> written = *out;
  for (const TSRange& r : parsed.changed)
    if (r.start_point.row <= row && row <= r.end_point.row) take(r.start_byte, r.end_byte);
  // A token the stretch reaches into, or ends right beside, may have changed with it (a name
  // typed into, two joined, a comment grown), though the parser reports no change of syntax; so
  // may the text a string node covers outside its leaves. Each is taken in whole.
  const TSNode root = ts_tree_root_node(parsed.tree);
  const std::size_t a = out->first;
  const std::size_t b = out->second;
  // The node taken for one byte often holds the next ones too; those need no descent of their own.
  std::size_t held_from = 1;
  std::size_t held_to = 0;
  for (const std::size_t at : {a > 0 ? a - 1 : a, a, b > a ? b - 1 : b, b}) {
    if (at >= row_end && at != a) continue;
    if (held_from <= at && at < held_to) continue;
    const auto at32 = static_cast<std::uint32_t>(at);
    const std::vector<TSNode> path = path_to(root, at32, at32 + 1);
    // The innermost leaf, comment or string around the byte.
    for (auto n = path.rbegin(); n != path.rend(); ++n) {
      const std::string_view type = ts_node_type(*n);
      if (ts_node_child_count(*n) == 0 || is_whole(type) || grammar.is_string_node(type)) {
        held_from = ts_node_start_byte(*n);
        held_to = ts_node_end_byte(*n);
        take(held_from, held_to);
        break;
      }
      if (ts_node_start_byte(*n) > at || ts_node_end_byte(*n) <= at) break;
    }
  }
  return Stretch{.from = out->first, .to = out->second, .written_from = written.first, .written_to = written.second};
}

std::optional<Mend> mend_of(const std::vector<Span>& kept, std::size_t old_chars, std::string_view line,
                            std::size_t row, std::size_t row_start, const Parsed& parsed, const GrammarRecord& grammar) {
  const std::optional<Stretch> stretch = changed_stretch(parsed, grammar, row, row_start, row_start + line.size());
  if (!stretch || kept.empty() || kept.back().end != old_chars) return std::nullopt;
  const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const auto chars_before = [&](std::size_t byte) { return ascii ? byte : char_count(line.substr(0, byte)); };
  const auto byte_of = [&](std::size_t col) {
    return ascii ? std::min(col, line.size()) : rope::utf8::byte_of_char(line, col);
  };
  const std::size_t new_chars = chars_before(line.size());
  const std::size_t a = chars_before(stretch->from - row_start);
  const std::size_t b = chars_before(stretch->to - row_start);
  // Past the stretch the row is the kept one moved by its change of length.
  if (b + old_chars < new_chars) return std::nullopt;
  const std::size_t b_before = b + old_chars - new_chars;
  Mend m;
  // The last seam whose span ends at or before `a`, and the first at or after `b_before`.
  auto head = std::partition_point(kept.begin(), kept.end(), [&](const Span& s) { return s.end <= a; });
  while (head != kept.begin() && !is_seam(*(head - 1))) --head;
  m.keep_head = head == kept.begin() ? 0 : static_cast<std::size_t>(head - 1 - kept.begin());
  const std::size_t from_col = head == kept.begin() ? 0 : (head - 1)->start;
  auto tail = std::partition_point(kept.begin(), kept.end(), [&](const Span& s) { return s.start < b_before; });
  while (tail != kept.end() && !is_seam(*tail)) ++tail;
  m.keep_tail = static_cast<std::size_t>(tail - kept.begin());
  const std::size_t to_col = tail == kept.end() ? new_chars : tail->start + new_chars - old_chars;
  if (from_col > a || to_col < b || to_col > new_chars || m.keep_tail < m.keep_head) return std::nullopt;
  m.part = RowPart{.row = row,
                   .from = row_start + byte_of(from_col),
                   .to = row_start + byte_of(to_col),
                   .from_col = from_col,
                   .to_col = to_col};
  m.written_from = std::clamp(chars_before(stretch->written_from - row_start), from_col, to_col);
  m.written_to = std::clamp(chars_before(stretch->written_to - row_start), m.written_from, to_col);
  return m;
}

// Of a mended part, the columns [from, to] outside which its new spans cut any stretch of the
// row as the old ones did: the first column from the front where the two differ in kind or in
// where a span ends, and the last from the back, the old columns there moved by the row's change
// of length, taking in what the edits wrote. A comment of thousands of lines grown by a key is
// one span both times, the same but for its end; a part taken in whole for it then narrows to
// the lines around the key.
std::pair<std::size_t, std::size_t> changed_columns(std::span<const Span> old_spans, std::span<const Span> new_spans,
                                                    const Mend& m, std::size_t old_chars, std::size_t new_chars) {
  if (old_spans.empty() || new_spans.empty()) return {m.part.from_col, m.part.to_col};
  std::size_t from = m.written_from;
  for (std::size_t i = 0, j = 0; i < old_spans.size() && j < new_spans.size();) {
    const Span& o = old_spans[i];
    const Span& n = new_spans[j];
    const std::size_t at = std::max(o.start, n.start);
    if (at >= from) break;
    if (o.start != n.start || o.kind != n.kind) {
      from = std::min(at, from);
      break;
    }
    if (o.end != n.end) {
      from = std::min({o.end, n.end, from});
      break;
    }
    ++i;
    ++j;
  }
  std::size_t to = m.written_to;
  // An old column moved along; one that the edits took away moves no further than the start.
  const auto moved = [&](std::size_t col) { return col + new_chars < old_chars ? 0 : col + new_chars - old_chars; };
  for (std::size_t i = old_spans.size(), j = new_spans.size(); i > 0 && j > 0;) {
    const Span& o = old_spans[i - 1];
    const Span& n = new_spans[j - 1];
    const std::size_t at = std::min(moved(o.end), n.end);
    if (at <= to) break;
    if (moved(o.end) != n.end || o.kind != n.kind) {
      to = std::max(at, to);
      break;
    }
    if (moved(o.start) != n.start) {
      to = std::max({moved(o.start), n.start, to});
      break;
    }
    --i;
    --j;
  }
  return {std::min(from, to), std::max(from, to)};
}

// The part of `redone` made of `m` (its parts come one a mend, in order: this is the part at
// `index`) cut to the columns [from_col, to_col] of it, which start at the text `part`.
void narrow_part(RedoneRows& redone, std::size_t index, const Mend& m, std::string_view part, std::size_t from_col,
                 std::size_t to_col) {
  if (index >= redone.parts.size() || from_col < m.part.from_col || to_col > m.part.to_col || from_col > to_col) return;
  RedonePart* const it = &redone.parts[index];
  const std::size_t from = rope::utf8::byte_of_char(part, from_col - m.part.from_col);
  const std::size_t to = from + rope::utf8::byte_of_char(part.substr(from), to_col - from_col);
  it->from = m.part.from + from;
  it->to = m.part.from + to;
}

// The row's spans mended in place: the kept head stays, the new spans of the part (gap-free
// over its columns, string text outside the leaves coloured as string) take the place of the
// kept middle, and the kept tail moves along. A long row's head is not copied. Gives the
// columns of the part whose spans changed, as `changed_columns` finds them.
std::pair<std::size_t, std::size_t> mend(std::vector<Span>& kept, const Mend& m, const std::vector<Span>& spans,
                                         std::span<const Cover> covers, std::size_t old_chars, std::size_t new_chars) {
  std::vector<Span> middle;
  const std::size_t from = m.part.from_col;
  if (from < m.part.to_col) {
    // The part's columns from 0, as the gap filling counts them.
    std::vector<Span> local;
    local.reserve(spans.size());
    for (const Span& sp : spans) local.push_back(Span{.start = sp.start - from, .end = sp.end - from, .kind = sp.kind});
    std::vector<Cover> local_covers;
    for (const Cover& c : covers)
      if (c.start < c.end) local_covers.push_back(Cover{.row = c.row, .start = c.start - from, .end = c.end - from});
    middle = fill_covered(local, local_covers, m.part.to_col - from);
    for (Span& sp : middle) {
      sp.start += from;
      sp.end += from;
    }
  }
  for (auto it = kept.begin() + static_cast<std::ptrdiff_t>(m.keep_tail); it != kept.end(); ++it) {
    it->start += new_chars - old_chars;
    it->end += new_chars - old_chars;
  }
  const auto first = kept.begin() + static_cast<std::ptrdiff_t>(m.keep_head);
  const auto last = kept.begin() + static_cast<std::ptrdiff_t>(m.keep_tail);
  const std::pair<std::size_t, std::size_t> changed =
      changed_columns(std::span<const Span>(first, last), middle, m, old_chars, new_chars);
  const std::size_t common = std::min(middle.size(), m.keep_tail - m.keep_head);
  std::copy(middle.begin(), middle.begin() + static_cast<std::ptrdiff_t>(common), first);
  if (common < middle.size())
    kept.insert(last, middle.begin() + static_cast<std::ptrdiff_t>(common), middle.end());
  else
    kept.erase(first + static_cast<std::ptrdiff_t>(common), last);
  if (kept.empty()) kept.push_back(Span{.start = 0, .end = 0, .kind = TokenKind::Plain});
  return changed;
}

}  // namespace

namespace {

// Highlights the rows of `text` from the tree `parsed` gives: every row, or those that may have
// changed since the owner's kept rows.
// Without an owner, `memos` and `starts`, when given, take the rows' memos and starts.
std::shared_ptr<Lines> highlight_parsed(Language language, const SplitText& text, NodeClassifier classify,
                                        const TreeOwner* owner, RedoneRows* redone, const Parsed& parsed,
                                        std::vector<RowMemo>* memos_out = nullptr,
                                        std::vector<std::size_t>* starts_out = nullptr,
                                        const std::atomic<bool>* stop = nullptr);

}  // namespace

std::shared_ptr<Lines> Highlighter::highlight_treesitter(Language language, const SplitText& text,
                                                        NodeClassifier classify, const TreeOwner* owner,
                                                        RedoneRows* redone, const SettleHooks* hooks) {
  if (redone) *redone = RedoneRows{};
  // 1-2. Parse: against the owner's kept tree, or afresh.
  TreePtr fresh;
  Parsed parsed;
  if (owner) {
    parsed = parse_kept(*owner, language, text, hooks);
  } else if (TSParser* parser = pooled_parser(language);
             parser && text.size() < std::numeric_limits<std::uint32_t>::max()) {
    fresh = parse_bounded(parser, nullptr, text).tree;
    parsed.tree = fresh.get();
  }
  std::shared_ptr<Lines> lines = highlight_parsed(language, text, classify, owner, redone, parsed);
  // Rows owed wait for the next highlight: an idle caller is asked for it, unless they wait for a
  // parse on its way, whose own wake-up asks.
  if (owner && hooks && hooks->wake)
    if (const Kept* kept = kept_entry(*owner, language); kept && !kept->owed.empty() && !owed_rows_wait(*kept))
      hooks->wake();
  return lines;
}

namespace {

std::shared_ptr<Lines> highlight_parsed(Language language, const SplitText& text, NodeClassifier classify,
                                        const TreeOwner* owner, RedoneRows* redone, const Parsed& parsed,
                                        std::vector<RowMemo>* memos_out, std::vector<std::size_t>* starts_out,
                                        const std::atomic<bool>* stop) {
  const GrammarRecord* grammar = grammar_record(language);
  Kept* kept = owner ? kept_entry(*owner, language) : nullptr;
  if (!parsed.tree || !grammar) {
    // Without a tree every row is plain. The owner's, while its parse is finished on the settling
    // thread or after it gave up (a text opened past its budget), are its kept rows: a key
    // meanwhile fills them again in place, and the parse once taken frees them off this thread.
    // They are not read row by row (no memos, no starts), which would cost a text just opened
    // that much more memory to write.
    if (redone) *redone = RedoneRows{};
    std::shared_ptr<Lines> plain;
    if (kept && grammar) {
      kept->owed.clear();
      kept->rows.clear();
      kept->row_starts.clear();
      kept->rows_valid = false;
      (void)own_spans(*kept);
      plain = kept->spans;
    } else {
      plain = std::make_shared<Lines>();
    }
    fill_plain_lines(text, *plain);
    return plain;
  }
  // A settled parse brings every row highlighted on the settling thread.
  if (parsed.settled && kept && kept->spans) return kept->spans;
  // 3. The lines, and the rows to highlight: all of them, or after an incremental parse only
  // those that may have changed (the kept rows hold the others), and of a row that only edits
  // within it changed, the stretch around them.
  std::vector<RowMemo> own_memos;
  std::vector<RowMemo>& memos = kept ? kept->rows : own_memos;
  RowStarts own_starts;
  RowStarts& starts = kept ? kept->row_starts : own_starts;
  auto own_lines = kept ? nullptr : std::make_shared<Lines>();
  Lines& rows = kept ? own_spans(*kept) : *own_lines;
  // The kept rows, moved along by the edits, hold where every row starts but in what the edits
  // wrote, which is read; without them, every row's start is.
  if (!kept || !parsed.incremental || !kept->rows_valid || rows.size() != memos.size() ||
      starts.size() != memos.size() || !read_written_rows(text, starts, parsed.written)) {
    if (kept) {
      kept->rows_valid = false;
      kept->owed.clear();
    }
    starts = RowStarts(row_starts_of(text));
  }
  const TextRows lines(text, starts);
  RowMarks marks(lines.size());
  std::vector<std::size_t> wanted;
  bool all = !rows_to_redo(kept, parsed, lines, marks, wanted);
  // Room for rows to come: a key that adds a row inserts one in place, where a list without room
  // would be copied whole into new memory (for a long text, megabytes the key faults in).
  const std::size_t room = lines.size() + lines.size() / 16 + 16;
  if (memos.size() != lines.size()) {
    memos.reserve(room);
    memos.assign(lines.size(), RowMemo{});
  }
  if (rows.size() != lines.size()) {
    rows.reserve(room);
    rows.assign(lines.size(), {});
  }
  // Every row is new to the caller when the kept rows do not fit the text.
  const bool all_new = all;
  if (all && kept && !parsed.incremental) {
    // A text parsed afresh (opened, replaced) has its rows on the caller's screen coloured now;
    // the others are filled plain and owed, coloured on the highlights after this one.
    const auto [from, to] = screen_rows(parsed, lines.size());
    if (from > 0 || to < lines.size()) {
      const bool ascii = all_ascii(text);
      fill_plain(lines, 0, from, ascii, rows, memos);
      fill_plain(lines, to, lines.size(), ascii, rows, memos);
      kept->owed.clear();
      kept->owed.reserve(lines.size() - (to - from));
      for (std::size_t i = 0; i < from; ++i) kept->owed.push_back(i);
      for (std::size_t i = to; i < lines.size(); ++i) kept->owed.push_back(i);
      for (std::size_t i = from; i < to; ++i) {
        marks.set(i, WHOLE);
        wanted.push_back(i);
      }
      all = false;
    }
  }
  if (all) marks.mark_all();
  std::vector<Mend> mends;
  std::vector<std::vector<Span>> kept_spans;  // the rows of `mends`, in order, as they were
  std::vector<RowPart> parts;
  std::size_t limit = all ? text.size() : 0;  // where the last row to highlight, or its stretch, ends
  if (!all) {
    for (const std::size_t i : wanted) {
      if (marks[i] == PART) {
        if (std::optional<Mend> m = mend_of(rows[i], memos[i].chars, lines[i], i, lines.start(i), parsed, *grammar)) {
          mends.push_back(*m);
          parts.push_back(m->part);
          kept_spans.push_back(std::move(rows[i]));
          limit = m->part.to;
          continue;
        }
        marks.set(i, WHOLE);  // no seams to join at: the whole row
      }
      limit = lines.end(i);
    }
  }
  const RowSet redo(std::move(marks), std::move(wanted), all, std::move(parts), limit);
  // Rows coloured off a tree told edits it was not parsed for: coloured again once the parse of
  // them finished on the settling thread is taken.
  if (kept && parsed.provisional) {
    if (all) kept->provisional_whole = true;
    std::vector<std::size_t> coloured;
    if (!all) redo.each([&](std::size_t i) { coloured.push_back(i); });
    add_rows(kept->provisional, std::move(coloured));
  }
  // Rows taken from a parse finished on the settling thread are all new to the caller.
  if (redone) *redone = parsed.taken || all_new ? RedoneRows{} : redo.as_redone();
  redo.each([&](std::size_t i) { rows[i].clear(); });
  // 4-5. The leaves on those rows.
  ColumnCounter columns(lines, redo);
  std::vector<Cover> covers;
  StopCheck stopped(stop);
  walk_leaves(parsed.tree, text, *grammar, classify, columns, lines, redo, rows, covers, stopped);
  std::stable_sort(covers.begin(), covers.end(), [](const Cover& a, const Cover& b) { return a.row < b.row; });
  // 6. Sorted and gap-free, string text outside the leaves coloured as string; a stretch joined
  // to the row's kept spans.
  auto cover = covers.begin();
  std::size_t mended = 0;
  redo.each([&](std::size_t i) {
    if (stopped()) return;
    while (cover != covers.end() && cover->row < i) ++cover;
    auto cover_end = cover;
    while (cover_end != covers.end() && cover_end->row == i) ++cover_end;
    std::vector<Span>& spans = rows[i];
    // The walk gives a row's leaves in source order, so they come sorted but for the odd leaf
    // out of place; sorting a long row that is sorted already would cost it again.
    const auto by_start = [](const Span& a, const Span& b) { return a.start < b.start; };
    if (!std::is_sorted(spans.begin(), spans.end(), by_start)) std::stable_sort(spans.begin(), spans.end(), by_start);
    const std::size_t length = columns.length(i);
    if (mended < mends.size() && mends[mended].part.row == i) {
      const Mend& m = mends[mended];
      const auto [from_col, to_col] =
          mend(kept_spans[mended], m, spans, std::span<const Cover>(cover, cover_end), memos[i].chars, length);
      if (redone) narrow_part(*redone, mended, m, lines[i].substr(m.part.from - lines.start(i)), from_col, to_col);
      spans = std::move(kept_spans[mended]);
      ++mended;
    } else {
      spans = fill_covered(spans, std::span<const Cover>(cover, cover_end), length);
    }
    cover = cover_end;
    memos[i] = RowMemo{.chars = length, .stale = false, .partial = false};
  });
  // A stopped walk leaves rows half done; only a highlight without an owner is ever stopped, so
  // nothing kept saw them.
  if (stopped.stopped()) return nullptr;
  if (!kept) {
    if (memos_out) *memos_out = std::move(own_memos);
    if (starts_out) *starts_out = std::move(own_starts.settled());
    return own_lines;
  }
  kept->rows_valid = true;
  return kept->spans;
}

}  // namespace

namespace settle {

void highlight_whole(Language language, std::string_view text, const TSTree* tree, Result& out,
                     const std::atomic<bool>* stop) {
  const GrammarRecord* grammar = grammar_record(language);
  if (!grammar) return;
  Parsed parsed;
  parsed.tree = tree;
  out.spans =
      highlight_parsed(language, text, grammar->classify, nullptr, nullptr, parsed, &out.memos, &out.starts, stop);
}

void set_stop_probe(std::function<void()> probe) { stop_probe() = std::move(probe); }

}  // namespace settle

struct IncrementalParse::State {
  Language language;
  ParserPtr parser;
  TreePtr tree;
  // The rows of the last parse, each moved along by the edits told since; nothing for a row an
  // edit wrote.
  std::vector<std::optional<std::vector<Span>>> rows;
  // Whether an edit was told since the last parse: with none, the last parse stands, as a kept
  // tree does (parsed again, the parser would read every error anew).
  bool told{false};
  // Whether the last parse gave up, as the tree cache's does: plain lines until a restart.
  bool gave_up{false};
};

IncrementalParse::IncrementalParse(Language language)
    : state_(std::make_unique<State>(State{.language = language, .parser = make_ts_parser(language), .tree = {}, .rows = {}})) {}
IncrementalParse::~IncrementalParse() = default;
IncrementalParse::IncrementalParse(IncrementalParse&&) noexcept = default;
IncrementalParse& IncrementalParse::operator=(IncrementalParse&&) noexcept = default;

void IncrementalParse::edit(std::span<const InputEdit> edits) {
  if (!state_->tree || edits.empty()) return;
  state_->told = true;
  auto& rows = state_->rows;
  for (const InputEdit& e : edits) {
    const auto u32 = [](std::size_t n) { return static_cast<std::uint32_t>(n); };
    const TSInputEdit ts{.start_byte = u32(e.start_byte),
                         .old_end_byte = u32(e.old_end_byte),
                         .new_end_byte = u32(e.new_end_byte),
                         .start_point = {u32(e.start_point.row), u32(e.start_point.column)},
                         .old_end_point = {u32(e.old_end_point.row), u32(e.old_end_point.column)},
                         .new_end_point = {u32(e.new_end_point.row), u32(e.new_end_point.column)}};
    ts_tree_edit(state_->tree.get(), &ts);
    const std::size_t first = e.start_point.row;
    if (first > e.old_end_point.row || first > e.new_end_point.row || e.old_end_point.row >= rows.size()) {
      rows.clear();
      continue;
    }
    const auto at = rows.begin() + static_cast<std::ptrdiff_t>(first);
    rows.erase(at, rows.begin() + static_cast<std::ptrdiff_t>(e.old_end_point.row + 1));
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(first), e.new_end_point.row - first + 1, std::nullopt);
  }
}

Lines IncrementalParse::parse(std::string_view text) {
  const GrammarRecord* grammar = grammar_record(state_->language);
  if (!grammar || !state_->parser || text.size() >= std::numeric_limits<std::uint32_t>::max()) {
    state_->tree.reset();
    state_->rows.clear();
    state_->gave_up = true;
    return plain_lines(text);
  }
  if (state_->tree && !state_->told && std::all_of(state_->rows.begin(), state_->rows.end(),
                                                   [](const auto& row) { return row.has_value(); })) {
    Lines same;
    for (const auto& row : state_->rows) same.push_back(*row);
    return same;
  }
  // Once a parse gave up, the text is plain until a fresh parse settles it (restart).
  if (state_->gave_up) return plain_lines(text);
  state_->told = false;
  TreePtr next = parse_bounded(state_->parser.get(), state_->tree.get(), text).tree;
  if (!next) {
    state_->tree.reset();
    state_->rows.clear();
    state_->gave_up = true;
    return plain_lines(text);
  }
  Parsed parsed;
  parsed.tree = next.get();
  Lines whole = std::move(*highlight_parsed(state_->language, text, grammar->classify, nullptr, nullptr, parsed));
  auto& rows = state_->rows;
  if (state_->tree && rows.size() == whole.size()) {
    for (const TSRange& changed : changed_ranges(state_->tree.get(), next.get()))
      for (std::size_t row = changed.start_point.row; row <= changed.end_point.row && row < rows.size(); ++row)
        rows[row].reset();
    for (std::size_t row = 0; row < rows.size(); ++row)
      if (rows[row]) whole[row] = std::move(*rows[row]);
  }
  state_->tree = std::move(next);
  rows.assign(whole.begin(), whole.end());
  return whole;
}

void IncrementalParse::restart() {
  state_->tree.reset();
  state_->rows.clear();
  state_->gave_up = false;
}

bool IncrementalParse::matches_kept(const TreeOwner& owner) const {
  const Kept* kept = kept_entry(owner, state_->language);
  if (!kept || !kept->tree || !state_->tree) return !state_->tree && (!kept || !kept->tree);
  return settle::differences(kept->tree.get(), state_->tree.get()).empty();
}

std::shared_ptr<Lines> Highlighter::dispatch(const SplitText& text, const TreeOwner* owner, RedoneRows* redone,
                                             const SettleHooks* hooks) const {
  if (const GrammarRecord* grammar = grammar_record(language))
    return highlight_treesitter(language, text, grammar->classify, owner, redone, hooks);
  if (redone) *redone = RedoneRows{};
  // The lexers read the whole text as it comes.
  return std::make_shared<Lines>(lex(text.whole()));
}

Lines Highlighter::lex(std::string_view text) const {
  switch (language) {
    case Language::Wat: return highlight_wat(text);
    case Language::Json: return sintaxis::json::tokenizar(text);
    case Language::Ron: return sintaxis::ron::tokenizar(text);
    case Language::Toml: return sintaxis::toml(text, sintaxis::IniMode::No);
    case Language::Ini: return sintaxis::toml(text, sintaxis::IniMode::Yes);
    case Language::Yaml: return sintaxis::yaml(text);
    case Language::Markdown: return sintaxis::markdown(text);
    case Language::Html:
    case Language::Xml: return sintaxis::marcado(text);
    case Language::Css: return sintaxis::css(text);
    case Language::Diff: return sintaxis::diff(text);
    default:
      if (const sintaxis::Lexico* lexico = sintaxis::record_for(language))
        return sintaxis::tokenizar(text, *lexico);
      return plain_lines(text);
  }
}

// Without an owner the lines are nobody else's: moved out, not copied.
Lines Highlighter::highlight(std::string_view text) const { return std::move(*dispatch(text, nullptr)); }

Lines Highlighter::highlight(std::string_view text, const TreeOwner& owner) const {
  return *dispatch(text, &owner);
}

std::shared_ptr<const Lines> Highlighter::highlight_shared(const SplitText& text, const TreeOwner& owner,
                                                          RedoneRows* redone, const SettleHooks* hooks) const {
  return dispatch(text, &owner, redone, hooks);
}

}  // namespace quorvel_widget_text_editor_core::highlight
