// Syntax highlighting: a whole text and a language in, one list of spans per line out (lines
// as `iterate_lines` splits them; each list sorted and covering its line without gaps).
//
// Rust and Python go through tree-sitter, WAT and the data and markup formats through lexers
// of their own (sintaxis/formatos.hpp), every other language through the table-driven lexer
// with its record (sintaxis/lexico.hpp); plain text is not coloured. Highlighting never fails: without a working grammar the
// text comes back as plain lines. Per-thread caches only (see tree_cache.hpp); call from one
// thread per editor.
#pragma once

#include "text_editor_core/highlight/language.hpp"
#include "text_editor_core/highlight/span.hpp"
#include "text_editor_core/highlight/split_text.hpp"
#include "text_editor_core/highlight/tree_cache.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel_widget_text_editor_core::highlight {

using Lines = std::vector<std::vector<Span>>;

// Classifies a leaf of the syntax tree from its kind, its parent's kind, the field under which
// the parent holds it and its text; nothing leaves it uncoloured.
using NodeClassifier = std::optional<TokenKind> (*)(std::string_view kind,
                                                    std::string_view parent_kind,
                                                    std::optional<std::string_view> field,
                                                    std::string_view text);

[[nodiscard]] std::optional<TokenKind> rust_kind(std::string_view kind, std::string_view parent_kind,
                                                 std::optional<std::string_view> field,
                                                 std::string_view text);
[[nodiscard]] std::optional<TokenKind> python_kind(std::string_view kind,
                                                   std::string_view parent_kind,
                                                   std::optional<std::string_view> field,
                                                   std::string_view text);

// The WAT lexer, line by line.
[[nodiscard]] Lines highlight_wat(std::string_view text);

// A stretch of one row worked out again, in bytes of the new text, [from, to]: what the edits
// wrote and where its spans changed. The row's spans before it are those of the last highlight,
// and those after it too, moved along by the edits.
struct RedonePart {
  std::size_t row{0};
  std::size_t from{0};
  std::size_t to{0};

  friend bool operator==(const RedonePart&, const RedonePart&) = default;
};

// The rows that a shared highlight worked out again. Each other row kept its text and its spans
// from the owner's last highlight in that language, moved along by the edits applied since
// (the rows an edit touched are always worked out again: whole, or, for an edit within the row,
// the stretch around it that `parts` names).
struct RedoneRows {
  bool all{true};
  std::vector<std::size_t> rows{};   // ascending; only when not all
  std::vector<RedonePart> parts{};  // ascending by row: the rows of `rows` redone only in part
};

struct Highlighter {
  Language language{Language::Text};

  // Parses afresh and keeps no tree.
  [[nodiscard]] Lines highlight(std::string_view text) const;
  // Parses incrementally against the owner's kept tree, and keeps the new one.
  [[nodiscard]] Lines highlight(std::string_view text, const TreeOwner& owner) const;
  // As above, with the lines shared instead of copied: for Rust and Python they are the owner's
  // kept rows. A caller that lets go of them before the owner's next highlight has them updated
  // in place, row by row as the text changed; while they are held, that highlight works on a
  // copy, so what a caller holds never changes.
  // `redone`, when given, learns which rows were worked out again; `hooks`, when given, what the
  // fresh parse that settles an incremental one reads and wakes (see tree_cache.hpp). The text
  // may come in two pieces, as an editor's gap buffer holds it (split_text.hpp).
  [[nodiscard]] std::shared_ptr<const Lines> highlight_shared(const SplitText& text, const TreeOwner& owner,
                                                              RedoneRows* redone = nullptr,
                                                              const SettleHooks* hooks = nullptr) const;

  // The tree-sitter engine: `owner` null parses afresh without keeping the tree, and the lines
  // are the caller's alone.
  [[nodiscard]] static std::shared_ptr<Lines> highlight_treesitter(Language language, const SplitText& text,
                                                                   NodeClassifier classify,
                                                                   const TreeOwner* owner,
                                                                   RedoneRows* redone = nullptr,
                                                                   const SettleHooks* hooks = nullptr);

 private:
  [[nodiscard]] std::shared_ptr<Lines> dispatch(const SplitText& text, const TreeOwner* owner,
                                                RedoneRows* redone = nullptr,
                                                const SettleHooks* hooks = nullptr) const;
  // The languages without a grammar, each through its lexer.
  [[nodiscard]] Lines lex(std::string_view text) const;
};

// The parser library's own incremental parse of one text, apart from every cache: for the tests
// that hold the kept trees and rows against it. Told the same edits as an editor's kept tree, it
// parses against its last tree (afresh the first time and after `restart`). Its rows are those
// of a walk of the whole tree where the edits wrote and the library reports a change of syntax;
// every other row keeps what it had, moved along by the edits, as a key's highlight does: where
// the library does not report a change, the rows show it once a fresh parse settles them.
// Once a parse gives up, its lines are plain until `restart`, as an editor's are until a fresh
// parse settles them.
class IncrementalParse {
 public:
  explicit IncrementalParse(Language language);
  ~IncrementalParse();
  IncrementalParse(IncrementalParse&&) noexcept;
  IncrementalParse& operator=(IncrementalParse&&) noexcept;

  void edit(std::span<const InputEdit> edits);
  // Plain lines for a text the parser gave up on, as the highlighter gives them.
  [[nodiscard]] Lines parse(std::string_view text);
  void restart();
  // Whether the owner's kept tree on this thread is this one's last, node for node; true when
  // neither has a tree.
  [[nodiscard]] bool matches_kept(const TreeOwner& owner) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvel_widget_text_editor_core::highlight
