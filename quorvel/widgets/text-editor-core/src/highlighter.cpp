#include "text_editor_core/highlight/highlighter.hpp"

#include "text_editor_core/highlight/lines.hpp"

#include "text_editor_core/sintaxis/formatos.hpp"
#include "text_editor_core/sintaxis/lexico.hpp"

#include "syntax_tree.hpp"

#include <rope/utf8.hpp>

#include <algorithm>
#include <limits>

namespace text_editor_core::highlight {
namespace {

// The characters of `line` before byte column `column`.
std::size_t column_in_chars(std::string_view line, std::size_t column) {
  return char_count(line.substr(0, std::min(column, line.size())));
}

// The leaf's text, or nothing when its bytes are not a range of whole characters.
std::string_view leaf_text(std::string_view text, std::size_t start, std::size_t end) {
  if (start > end || end > text.size() || !rope::utf8::is_boundary(text, start) ||
      !rope::utf8::is_boundary(text, end))
    return {};
  return text.substr(start, end - start);
}

// Which rows to highlight, with a count of them before each row so a node's rows can be
// tested at once.
class RowSet {
 public:
  explicit RowSet(std::vector<unsigned char> marks) : marks_(std::move(marks)), before_(marks_.size() + 1, 0) {
    for (std::size_t i = 0; i < marks_.size(); ++i) before_[i + 1] = before_[i] + marks_[i];
  }
  [[nodiscard]] bool has(std::size_t row) const { return row < marks_.size() && marks_[row]; }
  // Whether any row of [first, last] is in the set.
  [[nodiscard]] bool meets(std::size_t first, std::size_t last) const {
    if (first >= marks_.size()) return false;
    last = std::min(last, marks_.size() - 1);
    return first <= last && before_[last + 1] > before_[first];
  }

 private:
  std::vector<unsigned char> marks_;
  std::vector<std::size_t> before_;
};

// Adds the leaf's span to every row it covers that is being highlighted.
void place(std::vector<RowMemo>& rows, const std::vector<std::string_view>& lines,
           const RowSet& wanted, TSPoint from, TSPoint to, TokenKind kind) {
  for (std::size_t row = from.row; row <= to.row && row < lines.size(); ++row) {
    if (!wanted.has(row)) continue;
    const std::string_view line = lines[row];
    const std::size_t start = row == from.row ? column_in_chars(line, from.column) : 0;
    const std::size_t end = row == to.row ? column_in_chars(line, to.column) : char_count(line);
    rows[row].spans.push_back(Span{.start = start, .end = end, .kind = kind});
  }
}

// A comment is classified as one piece. The grammars give some comments children for their
// delimiters only ("/*" and "*/"), and the text between them belongs to no leaf: walked
// leaf by leaf, such a comment would show its delimiters coloured and its text plain.
bool is_whole(std::string_view kind) {
  return kind.size() >= 7 && kind.substr(kind.size() - 7) == "comment";
}

// Every leaf on the wanted rows in source order, classified and placed. One cursor walks the
// tree without recursion, passing over subtrees on no wanted row; `parents` holds the kinds of
// the nodes above it.
void walk_leaves(const TSTree* tree, std::string_view text, NodeClassifier classify,
                 const std::vector<std::string_view>& lines, const RowSet& wanted,
                 std::vector<RowMemo>& rows) {
  TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree));
  std::vector<std::string_view> parents{std::string_view()};
  while (true) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    const TSPoint from = ts_node_start_point(node);
    const TSPoint to = ts_node_end_point(node);
    if (wanted.meets(from.row, to.row)) {
      const std::string_view type = ts_node_type(node);
      if (!is_whole(type) && ts_node_child_count(node) > 0 &&
          ts_tree_cursor_goto_first_child(&cursor)) {
        parents.push_back(type);
        continue;
      }
      const char* field = ts_tree_cursor_current_field_name(&cursor);
      const std::optional<TokenKind> kind =
          classify(type, parents.back(), field ? std::optional<std::string_view>(field) : std::nullopt,
                   leaf_text(text, ts_node_start_byte(node), ts_node_end_byte(node)));
      if (kind) place(rows, lines, wanted, from, to, *kind);
    }
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        ts_tree_cursor_delete(&cursor);
        return;
      }
      parents.pop_back();
    }
  }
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

Lines Highlighter::highlight_treesitter(Language language, std::string_view text,
                                        NodeClassifier classify, const TreeOwner* owner) {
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
  if (!parsed.tree) return plain_lines(text);
  // 3. The lines, and the rows to highlight: all of them, or after an incremental parse only
  // those that may have changed (the kept rows hold the others).
  const std::vector<std::string_view> lines = iterate_lines(text);
  Kept* kept = owner ? kept_entry(*owner, language) : nullptr;
  std::vector<RowMemo> own_rows;
  std::vector<RowMemo>& rows = kept ? kept->rows : own_rows;
  const RowSet redo(rows_to_redo(kept, parsed, lines));
  if (rows.size() != lines.size()) rows.assign(lines.size(), RowMemo{});
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (redo.has(i)) rows[i].spans.clear();
  // 4-5. The leaves on those rows.
  walk_leaves(parsed.tree, text, classify, lines, redo, rows);
  // 6. Sorted and gap-free.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!redo.has(i)) continue;
    std::vector<Span>& spans = rows[i].spans;
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.start < b.start; });
    spans = fill_gaps(spans, char_count(lines[i]));
    rows[i].hash = hash_of(lines[i]);
    rows[i].stale = false;
  }
  if (kept) kept->rows_valid = true;
  Lines out;
  out.reserve(rows.size());
  for (RowMemo& row : rows) out.push_back(kept ? row.spans : std::move(row.spans));
  return out;
}

Lines Highlighter::dispatch(std::string_view text, const TreeOwner* owner) const {
  switch (language) {
    case Language::Rust: return highlight_treesitter(language, text, rust_kind, owner);
    case Language::Python: return highlight_treesitter(language, text, python_kind, owner);
    case Language::Wat: return highlight_wat(text);
    case Language::Json: return sintaxis::json::tokenizar(text);
    case Language::Ron: return sintaxis::ron::tokenizar(text);
    case Language::Toml: return sintaxis::toml(text, sintaxis::ModoIni::No);
    case Language::Ini: return sintaxis::toml(text, sintaxis::ModoIni::Si);
    case Language::Yaml: return sintaxis::yaml(text);
    case Language::Markdown: return sintaxis::markdown(text);
    case Language::Html:
    case Language::Xml: return sintaxis::marcado(text);
    case Language::Css: return sintaxis::css(text);
    case Language::Diff: return sintaxis::diff(text);
    default:
      if (const sintaxis::Lexico* lexico = sintaxis::lexico_de(language))
        return sintaxis::tokenizar(text, *lexico);
      return plain_lines(text);
  }
}

Lines Highlighter::highlight(std::string_view text) const { return dispatch(text, nullptr); }

Lines Highlighter::highlight(std::string_view text, const TreeOwner& owner) const {
  return dispatch(text, &owner);
}

}  // namespace text_editor_core::highlight
