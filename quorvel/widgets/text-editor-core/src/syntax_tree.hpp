// The parser pool and tree cache behind `tree_cache.hpp`, for the highlighter: tree-sitter's own
// types stay inside the library.
#pragma once

#include "text_editor_core/highlight/span.hpp"
#include "text_editor_core/highlight/split_text.hpp"
#include "text_editor_core/highlight/tree_cache.hpp"

#include "row_memo.hpp"
#include "settle.hpp"
#include "ts_ptr.hpp"

#include <tree_sitter/api.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel_widget_text_editor_core::highlight {

// A parser set to the Rust or the Python grammar; nothing for other languages or when the
// grammar cannot be set (a version this tree-sitter does not load).
[[nodiscard]] ParserPtr make_ts_parser(Language language);

// The thread's parser for `language`, created on first use. A language whose grammar failed
// keeps a parser without one, so it is not tried again on this thread; then, and for languages
// without a grammar, the result is null.
[[nodiscard]] TSParser* pooled_parser(Language language);

// A stretch of the text in bytes, [start, end).
struct Touched {
  std::size_t start{0};
  std::size_t end{0};
};

// Where each row of a text starts, in bytes, ascending. An edit within one row moves every row
// after it by what it wrote: the move is kept pending for the rows from one on and added as they
// are read, and a move from another row folds in only the rows between the two, so that a key
// costs nothing per row of the text after it. The sums wrap round alike where an edit made the
// text shorter.
class RowStarts {
 public:
  RowStarts() = default;
  explicit RowStarts(std::vector<std::size_t> starts) : starts_(std::move(starts)) {}

  [[nodiscard]] std::size_t size() const noexcept { return starts_.size(); }
  [[nodiscard]] bool empty() const noexcept { return starts_.empty(); }
  [[nodiscard]] std::size_t operator[](std::size_t row) const noexcept {
    return starts_[row] + (row >= moved_from_ ? moved_by_ : 0);
  }
  void set(std::size_t row, std::size_t start) noexcept { starts_[row] = start - (row >= moved_from_ ? moved_by_ : 0); }
  // The first row that starts past `byte` at or after row `from` (the row count when none does).
  [[nodiscard]] std::size_t first_past(std::size_t byte, std::size_t from = 0) const noexcept {
    std::size_t low = from;
    std::size_t high = starts_.size();
    while (low < high) {
      const std::size_t mid = low + (high - low) / 2;
      if ((*this)[mid] > byte)
        high = mid;
      else
        low = mid + 1;
    }
    return low;
  }
  // Moves the starts of the rows from `row` on by `by`.
  void move_from(std::size_t row, std::size_t by) noexcept {
    if (moved_from_ == NONE) {
      moved_from_ = row;
      moved_by_ = by;
      return;
    }
    const std::size_t n = starts_.size();
    if (row > moved_from_) {
      for (std::size_t i = moved_from_; i < std::min(row, n); ++i) starts_[i] += moved_by_;
      moved_from_ = row;
    } else {
      for (std::size_t i = row; i < std::min(moved_from_, n); ++i) starts_[i] += by;
    }
    moved_by_ += by;
  }
  // The starts with nothing pending, for a change of the rows themselves.
  [[nodiscard]] std::vector<std::size_t>& settled() noexcept {
    if (moved_from_ != NONE)
      for (std::size_t i = moved_from_; i < starts_.size(); ++i) starts_[i] += moved_by_;
    moved_from_ = NONE;
    moved_by_ = 0;
    return starts_;
  }
  void clear() noexcept {
    starts_.clear();
    moved_from_ = NONE;
    moved_by_ = 0;
  }

 private:
  static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  std::vector<std::size_t> starts_;
  // The rows from `moved_from_` on start `moved_by_` further on than `starts_` says.
  std::size_t moved_from_{NONE};
  std::size_t moved_by_{0};
};

// One kept tree, with the byte length of the text it describes once its edits are applied (a
// parse against a text of any other length starts afresh, so a missed edit that changed the
// length can never lead the parser astray) and the highlighter's rows of that text, shifted by
// the same edits: their spans, shared with whoever the highlighter handed them to (copied
// before a change while anyone else holds them), and a memo per row. `rows_valid` is false
// until the highlighter fills them.
struct Kept {
  std::uint64_t owner{0};
  Language language{Language::Text};
  // The owner's count of changes told to its trees of this language that this one is in step
  // with (see TreeOwner).
  std::uint32_t changes{0};
  TreePtr tree{};
  std::size_t text_bytes{0};
  std::uint64_t last_use{0};
  std::shared_ptr<std::vector<std::vector<Span>>> spans{};
  std::vector<RowMemo> rows{};
  // Where each row starts, in bytes of the text, moved along by the edits as the rows are. The
  // rows an edit wrote start at places only guessed, in order inside what it wrote, until the
  // highlighter reads that stretch of the new text.
  RowStarts row_starts{};
  bool rows_valid{false};
  // The stretches of the text the edits told since the last parse wrote, carried through the
  // edits after them.
  std::vector<Touched> touched{};
  // The fresh parse asked for after the last incremental one, when that may differ from it.
  settle::Ticket settling{};
  // The last parse, halted at its budget, being done again on the settling thread; the edits
  // told since it read its text, for its tree once taken. Edits leave it running.
  settle::Ticket finishing{};
  std::vector<InputEdit> since{};
  // Whether that parse is one from scratch, exact once done.
  bool finishing_fresh{false};
  // The rows that what a parse changed reaches but that lay off the caller's screen: they keep
  // their last colours until coloured again, ascending.
  std::vector<std::size_t> owed{};
  // The rows coloured off the kept tree told edits it was not parsed for, while the parse of them
  // is finished on the settling thread, ascending (`provisional_whole`: every row was): once its
  // tree is taken, without rows of its own, they are owed with the rows its changes reach.
  std::vector<std::size_t> provisional{};
  bool provisional_whole{false};
  // Settlings cancelled after they had started since one last finished (see SETTLE_PAUSE_MOST).
  unsigned wasted{0};
  // How long the last settling taken ran, from its start to its result, or the opening parsed
  // from scratch on the settling thread, which costs as much; none yet.
  std::optional<std::chrono::steady_clock::duration> settle_took{};
  // When the last parse of edits ended, for the pause before the next fresh parse; none yet.
  std::optional<std::chrono::steady_clock::time_point> parsed_at{};
  // When the last edits were told, from which the text stands still; none yet.
  std::optional<std::chrono::steady_clock::time_point> told_at{};
  // Whether the parser gave up on the text (no tree): the keys leave their parse to the settling.
  bool gave_up{false};
};

// Adds `more` to the ascending rows `rows`, each once.
void add_rows(std::vector<std::size_t>& rows, std::vector<std::size_t> more);

// Whether the rows owed off screen wait: for the fresh parse asked for, which brings every row of
// the text coloured, or for the parse being finished on the settling thread, which owes again
// those it changes. Coloured here first, they would be coloured twice, and at a typist's pace
// each key owes them again.
[[nodiscard]] inline bool owed_rows_wait(const Kept& kept) noexcept {
  return kept.settling.pending() || kept.finishing.pending();
}

// The kept spans, ready to be changed: copied first when anyone else holds them.
[[nodiscard]] std::vector<std::vector<Span>>& own_spans(Kept& kept);

// What a parse for an owner gives: the new tree, and, when it was parsed against the kept one,
// the ranges whose syntax changed.
struct Parsed {
  const TSTree* tree{nullptr};
  bool incremental{false};
  std::vector<TSRange> changed{};
  // What the edits told since the last parse wrote, in the new text.
  std::vector<Touched> written{};
  // Whether the tree is a settled fresh parse that took the incremental one's place, with its
  // rows: every row counts as highlighted again.
  bool settled{false};
  // Whether a parse finished on the settling thread was taken first, with its rows: every row
  // counts as highlighted again, besides those the parse after it changed.
  bool taken{false};
  // Whether the parse halted and was handed off, or gave up: the tree is the kept one told the
  // edits, off which only the rows the edits wrote are coloured.
  bool provisional{false};
  // The rows the caller shows, when it said (see SettleHooks).
  std::optional<RowWindow> on_screen{};
};

// How long a text stands still before its fresh parse starts, `gap` after the parse before it
// (none for a text's first): twice that gap, within `SETTLE_PAUSE_LEAST` and `SETTLE_PAUSE`
// (`SETTLE_PAUSE` with none), doubled for each of the `wasted` settlings that keys cancelled
// once started, up to `SETTLE_PAUSE_MOST`. Where the last settling, `last_took` long, started
// after that pause would still run when the next key at the same pace comes, it waits until
// that key is half a gap late (within `SETTLE_PAUSE_MOST`): keys at a steady pace start none.
[[nodiscard]] std::chrono::steady_clock::duration settle_pause(
    std::optional<std::chrono::steady_clock::duration> gap, unsigned wasted,
    std::optional<std::chrono::steady_clock::duration> last_took);

// The owner's kept entry of `language` on this thread, or null. Valid until the next call of
// this module on this thread.
[[nodiscard]] Kept* kept_entry(const TreeOwner& owner, Language language);

// As `parse_cached`, reporting whether the parse was incremental and what changed; a settled
// parse waiting for this very text is taken instead of parsing.
[[nodiscard]] Parsed parse_kept(const TreeOwner& owner, Language language, const SplitText& text,
                                const SettleHooks* hooks = nullptr);

// Parses `text` (UTF-8) for the owner: incrementally against its kept tree when that tree still
// spans exactly this text, else afresh. The new tree is kept and returned; it stays valid until
// the owner's next parse or invalidation of that language, or until it is evicted by other
// parses on this thread. Null when the language has no working grammar.
[[nodiscard]] const TSTree* parse_cached(const TreeOwner& owner, Language language,
                                         std::string_view text);

// Whether `tree` is, node for node (kinds, places, flags and field names), what a fresh parse of
// `text` gives.
[[nodiscard]] bool tree_is_fresh_parse(const TSTree* tree, Language language, std::string_view text);

// A comment is classified as one piece. The grammars give some comments children for their
// delimiters only ("/*" and "*/"), and the text between them belongs to no leaf: walked
// leaf by leaf, such a comment would show its delimiters coloured and its text plain.
inline bool is_whole(std::string_view kind) {
  return kind.size() >= 7 && kind.substr(kind.size() - 7) == "comment";
}

// The index of the first child of `root` that ends past `byte` (the child count when none does),
// found by halving: the children come in order, and each lookup by index descends the hidden
// nodes that hold them.
[[nodiscard]] std::uint32_t first_child_ending_after(TSNode root, std::uint32_t byte);

// Moves `cursor`, which stands on `node`, down to the child of `node` that the library's move to
// `byte` lands on, where that is a child no later than child `want` (the first that ends past
// `byte`, found by halving): its index. The library's move stops early at a comment that ends
// right at the byte, which does no harm, and inside some nodes lands on no child or a later one
// (around the escapes of a string, 3 of 1,000 moves over strings, brackets and comments): then
// nothing, the cursor where it was.
[[nodiscard]] std::optional<std::uint32_t> cursor_to_child_for_byte(TSTreeCursor& cursor, TSNode node,
                                                                   std::uint32_t byte, std::uint32_t want);

// The nodes from the root down to the innermost one that holds the bytes [start, end), root
// first. One cursor walks down, never climbing back from a node to its parent, which this
// parser version does by walking down from the root again.
[[nodiscard]] std::vector<TSNode> path_to(TSNode root, std::uint32_t start, std::uint32_t end);

// The grammar of a language, or null.
[[nodiscard]] const TSLanguage* grammar_of(Language language) noexcept;

}  // namespace quorvel_widget_text_editor_core::highlight
