#include "text_editor_core/highlight/highlighter.hpp"

#include "text_editor_core/highlight/lines.hpp"

#include "text_editor_core/sintaxis/formats.hpp"
#include "text_editor_core/sintaxis/lexico.hpp"

#include "grammars.hpp"
#include "syntax_tree.hpp"

#include <rope/utf8.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace quorvel_widget_text_editor_core::highlight {
namespace {

// Which rows to highlight. A keystroke in a long file wants a row or two of tens of thousands:
// besides a mark per row, the set keeps the wanted rows in order (all of them implied when
// every row is wanted), so that what it costs per key grows with the wanted rows, not with the
// file.
class RowSet {
 public:
  explicit RowSet(std::vector<unsigned char> marks) : marks_(std::move(marks)) {
    const auto count = static_cast<std::size_t>(
        std::count_if(marks_.begin(), marks_.end(), [](unsigned char m) { return m != 0; }));
    all_ = count == marks_.size();
    if (all_) return;
    wanted_.reserve(count);
    for (std::size_t i = 0; i < marks_.size(); ++i)
      if (marks_[i]) wanted_.push_back(i);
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
  // How many rows are in the set.
  [[nodiscard]] std::size_t size() const { return all_ ? marks_.size() : wanted_.size(); }
  [[nodiscard]] RedoneRows as_redone() const { return all_ ? RedoneRows{} : RedoneRows{.all = false, .rows = wanted_}; }
  // How many rows of the set come before `row`.
  [[nodiscard]] std::size_t rank(std::size_t row) const {
    if (all_) return std::min(row, marks_.size());
    return static_cast<std::size_t>(std::lower_bound(wanted_.begin(), wanted_.end(), row) - wanted_.begin());
  }

 private:
  std::vector<unsigned char> marks_;
  std::vector<std::size_t> wanted_;
  bool all_{false};
};

// Turns byte columns of the rows into character columns with one forward pass per row: the
// leaves of a row arrive in source order, so each conversion starts where the last one ended,
// and a row of ASCII text needs no counting at all. Counting every column from the row's start
// instead would make a long row cost its length squared. Only the wanted rows are placed, so
// the counter keeps a place for each of those alone; any other row is counted afresh.
class ColumnCounter {
 public:
  ColumnCounter(const std::vector<std::string_view>& lines, const RowSet& wanted)
      : lines_(lines), wanted_(wanted), rows_(wanted.size()) {}

  // The characters of row `row` before byte column `column`.
  std::size_t chars_before(std::size_t row, std::size_t column) {
    const std::string_view line = lines_[row];
    column = std::min(column, line.size());
    if (!wanted_.has(row)) return char_count(line.substr(0, column));
    Row& r = rows_[wanted_.rank(row)];
    if (r.state == Row::Unknown)
      r.state = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })
                    ? Row::Ascii
                    : Row::Counted;
    if (r.state == Row::Ascii) return column;
    if (column < r.byte) r = Row{.state = Row::Counted};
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
  const std::vector<std::string_view>& lines_;
  const RowSet& wanted_;
  std::vector<Row> rows_;
};

// The leaf's text, or nothing when its bytes are not a range of whole characters.
std::string_view leaf_text(std::string_view text, std::size_t start, std::size_t end) {
  if (start > end || end > text.size() || !rope::utf8::is_boundary(text, start) ||
      !rope::utf8::is_boundary(text, end))
    return {};
  return text.substr(start, end - start);
}

// Text that a string node covers itself, outside all of its leaves: one row's columns.
struct Cover {
  std::size_t row;
  std::size_t start;
  std::size_t end;
};

// Calls `f(row, start, end)` for every row of [from, to] that is being highlighted, with the
// node's character columns on that row.
template <class F>
void each_row(ColumnCounter& columns, std::size_t line_count, const RowSet& wanted, TSPoint from,
              TSPoint to, F&& f) {
  for (std::size_t row = from.row; row <= to.row && row < line_count; ++row) {
    if (!wanted.has(row)) continue;
    const std::size_t start = row == from.row ? columns.chars_before(row, from.column) : 0;
    const std::size_t end = row == to.row ? columns.chars_before(row, to.column) : columns.length(row);
    f(row, start, end);
  }
}

// Moves the cursor from the root to a child of the root at or before the first one that ends
// past `byte`, passing over the children before it in one move instead of stepping through
// each: a keystroke deep in a long file wants a row or two after thousands of items. In this
// parser version the cursor's move to a byte stops one child early at a comment that ends
// exactly there, which does no harm, and inside nested nodes it lands on no child or the wrong
// one (a Python string's content holding escapes). So the move counts only when the cursor
// stands on the root's child of the index it reports, no later than the child that halving
// over the root's children finds; otherwise the cursor goes back to the root.
bool skip_children_before(TSTreeCursor& cursor, TSNode root, std::uint32_t byte) {
  const std::uint32_t want = first_child_ending_after(root, byte);
  if (want == 0 || want >= ts_node_child_count(root)) return false;
  const std::int64_t landed = ts_tree_cursor_goto_first_child_for_byte(&cursor, byte);
  if (landed >= 0 && landed <= static_cast<std::int64_t>(want) &&
      ts_node_eq(ts_tree_cursor_current_node(&cursor), ts_node_child(root, static_cast<std::uint32_t>(landed))))
    return true;
  ts_tree_cursor_reset(&cursor, root);
  return false;
}

// Every leaf on the wanted rows in source order, classified and placed, and the covers of the
// string nodes met on the way. One cursor walks the tree without recursion, passing over
// subtrees on no wanted row; `parents` holds the kinds of the nodes above it. The walk starts at
// the root's first child that reaches the first wanted row (`first_byte` is where that row
// starts) and ends once no wanted row is left. Inside the root's children it steps rather than
// moving to a byte (see skip_children_before).
void walk_leaves(const TSTree* tree, std::string_view text, const GrammarRecord& grammar,
                 NodeClassifier classify, ColumnCounter& columns, std::size_t line_count,
                 const RowSet& wanted, std::size_t first_byte, Lines& rows, std::vector<Cover>& covers) {
  const TSNode root = ts_tree_root_node(tree);
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  std::vector<std::string_view> parents{std::string_view()};
  // Entering the root this way is what the loop below does with it, less the children passed
  // over: they end before the first wanted row starts. A root that is a comment or a string
  // node is left to the loop.
  const std::string_view root_type = ts_node_type(root);
  if (first_byte > 0 && first_byte <= std::numeric_limits<std::uint32_t>::max() && !is_whole(root_type) &&
      !grammar.is_string_node(root_type) &&
      skip_children_before(cursor, root, static_cast<std::uint32_t>(first_byte)))
    parents.push_back(root_type);
  while (true) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    const TSPoint from = ts_node_start_point(node);
    const TSPoint to = ts_node_end_point(node);
    // Every node still to come starts at or after this one.
    const std::optional<std::size_t> next_wanted = wanted.first_from(from.row);
    if (!next_wanted) break;
    if (*next_wanted <= to.row) {
      const std::string_view type = ts_node_type(node);
      if (!is_whole(type) && ts_node_child_count(node) > 0) {
        if (grammar.is_string_node(type))
          each_row(columns, line_count, wanted, from, to, [&](std::size_t row, std::size_t a, std::size_t b) {
            covers.push_back(Cover{row, a, b});
          });
        if (ts_tree_cursor_goto_first_child(&cursor)) {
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
          each_row(columns, line_count, wanted, from, to, [&](std::size_t row, std::size_t a, std::size_t b) {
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

std::size_t hash_of(std::string_view line) { return std::hash<std::string_view>{}(line); }

// The rows to highlight again after an incremental parse: rows an edit touched, rows whose text
// differs from the text they were highlighted for, and rows whose syntax changed. Everything
// when the kept rows do not fit the text.
std::vector<unsigned char> rows_to_redo(const Kept* kept, const Parsed& parsed,
                                        const std::vector<std::string_view>& lines) {
  const std::size_t n = lines.size();
  if (!kept || !parsed.incremental || !kept->rows_valid || kept->rows.size() != n)
    return std::vector<unsigned char>(n, 1);
  std::vector<unsigned char> redo(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    redo[i] = kept->rows[i].stale || kept->rows[i].hash != hash_of(lines[i]);
  for (const TSRange& r : parsed.changed)
    for (std::size_t row = r.start_point.row; row <= r.end_point.row && row < n; ++row) redo[row] = 1;
  return redo;
}

}  // namespace

std::shared_ptr<Lines> Highlighter::highlight_treesitter(Language language, std::string_view text,
                                                        NodeClassifier classify, const TreeOwner* owner,
                                                        RedoneRows* redone) {
  const GrammarRecord* grammar = grammar_record(language);
  if (redone) *redone = RedoneRows{};
  // 1-2. Parse: against the owner's kept tree, or afresh.
  TreePtr fresh;
  Parsed parsed;
  if (owner) {
    parsed = parse_kept(*owner, language, text);
  } else if (TSParser* parser = pooled_parser(language);
             parser && text.size() <= std::numeric_limits<std::uint32_t>::max()) {
    fresh.reset(ts_parser_parse_string(parser, nullptr, text.data(),
                                       static_cast<std::uint32_t>(text.size())));
    parsed.tree = fresh.get();
  }
  if (!parsed.tree || !grammar) return std::make_shared<Lines>(plain_lines(text));
  // 3. The lines, and the rows to highlight: all of them, or after an incremental parse only
  // those that may have changed (the kept rows hold the others).
  const std::vector<std::string_view> lines = iterate_lines(text);
  Kept* kept = owner ? kept_entry(*owner, language) : nullptr;
  std::vector<RowMemo> own_memos;
  std::vector<RowMemo>& memos = kept ? kept->rows : own_memos;
  auto own_lines = kept ? nullptr : std::make_shared<Lines>();
  Lines& rows = kept ? own_spans(*kept) : *own_lines;
  if (rows.size() != memos.size() && kept) kept->rows_valid = false;
  const RowSet redo(rows_to_redo(kept, parsed, lines));
  if (redone) *redone = redo.as_redone();
  if (memos.size() != lines.size()) memos.assign(lines.size(), RowMemo{});
  if (rows.size() != lines.size()) rows.assign(lines.size(), {});
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (redo.has(i)) rows[i].clear();
  // 4-5. The leaves on those rows.
  ColumnCounter columns(lines, redo);
  std::vector<Cover> covers;
  const std::optional<std::size_t> first_row = redo.first_from(0);
  const std::size_t first_byte =
      first_row ? static_cast<std::size_t>(lines[*first_row].data() - text.data()) : 0;
  walk_leaves(parsed.tree, text, *grammar, classify, columns, lines.size(), redo, first_byte, rows, covers);
  std::stable_sort(covers.begin(), covers.end(), [](const Cover& a, const Cover& b) { return a.row < b.row; });
  // 6. Sorted and gap-free, string text outside the leaves coloured as string.
  auto cover = covers.begin();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!redo.has(i)) continue;
    while (cover != covers.end() && cover->row < i) ++cover;
    auto cover_end = cover;
    while (cover_end != covers.end() && cover_end->row == i) ++cover_end;
    std::vector<Span>& spans = rows[i];
    // The walk gives a row's leaves in source order, so they come sorted but for the odd leaf
    // out of place; sorting a long row that is sorted already would cost it again.
    const auto by_start = [](const Span& a, const Span& b) { return a.start < b.start; };
    if (!std::is_sorted(spans.begin(), spans.end(), by_start)) std::stable_sort(spans.begin(), spans.end(), by_start);
    spans = fill_covered(spans, std::span<const Cover>(cover, cover_end), columns.length(i));
    cover = cover_end;
    memos[i].hash = hash_of(lines[i]);
    memos[i].stale = false;
  }
  if (!kept) return own_lines;
  kept->rows_valid = true;
  return kept->spans;
}

std::shared_ptr<Lines> Highlighter::dispatch(std::string_view text, const TreeOwner* owner,
                                             RedoneRows* redone) const {
  if (const GrammarRecord* grammar = grammar_record(language)) return highlight_treesitter(language, text, grammar->classify, owner, redone);
  if (redone) *redone = RedoneRows{};
  return std::make_shared<Lines>(lex(text));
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

std::shared_ptr<const Lines> Highlighter::highlight_shared(std::string_view text, const TreeOwner& owner,
                                                          RedoneRows* redone) const {
  return dispatch(text, &owner, redone);
}

}  // namespace quorvel_widget_text_editor_core::highlight
