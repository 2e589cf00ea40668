// Parses bounded by the parser library's progress callback: a key's parse that halts at the end
// of its budget, a settling's that stops once it is cancelled, and every parse that gives up past
// a generous bound of the thread's own processor time. The one reading of a text under a bound:
// the editor's parses and the fuzzers' all go through it.
#pragma once

#include "text_editor_core/highlight/split_text.hpp"

#include "ts_ptr.hpp"

#include <tree_sitter/api.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace quorvel_widget_text_editor_core::highlight {

// How a bounded parse ended. Any end but `Done` leaves no tree, and the parser ready for a parse
// from the start (what it had done is dropped: the parse is done again elsewhere).
enum class ParseEnd : unsigned char {
  Done,
  // Past `halt_at`: the caller's budget was spent.
  Halted,
  // The stop flag was set.
  Stopped,
  // Past the give-up bound of the thread's processor time (`ParseBounds::give_up`), or of memory.
  GaveUp,
};

struct ParseBounds {
  // When the parse halts, if it has not ended by then; none for no budget.
  std::optional<std::chrono::steady_clock::time_point> halt_at{};
  // A flag another thread sets to stop the parse, or none.
  const std::atomic<bool>* stop{nullptr};
  // The thread's processor time, from the parse's start, past which it gives up; none for
  // `parse_limits().give_up`. Time the thread spends stopped (the process suspended, a page read
  // from disk) is not counted.
  std::optional<std::chrono::nanoseconds> give_up{};
};

struct BoundedParse {
  TreePtr tree{};
  ParseEnd end{ParseEnd::Done};
};

// `parser`'s parse of `text` against `old` (already told the edits since, or null), ended early
// as `bounds` and the give-up bound say.
[[nodiscard]] BoundedParse parse_bounded(TSParser* parser, const TSTree* old, const SplitText& text,
                                         ParseBounds bounds = {});

// Calls `probe` once in every parse, on the thread that parses, at the library's first read of
// the text, before the parse looks at its bounds; an empty function calls nothing. For tests and
// benches that stop a thread early in a parse, as a suspended process or a slow load does: set it
// while no parse runs on any thread.
void set_parse_probe(std::function<void()> probe);

}  // namespace quorvel_widget_text_editor_core::highlight
