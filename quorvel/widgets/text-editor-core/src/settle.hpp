// Parses that run on a thread of their own, so that a key never waits for one.
//
// The tree cache asks for a fresh parse after an incremental parse that may not be what a fresh
// parse of the text gives, and for a key's parse that halted at its budget to be done again
// against a copy of the tree it started from (see tree_cache.cpp). Once the text has stood still
// for the pause the caller gives, the settling thread reads it from the caller's snapshot,
// parses it with a parser of its own and highlights every row of it, so that the tree and its
// rows take the kept ones' place at the cost of a move; a parse against a tree with kept rows
// gives its tree and the ranges it changed alone (`Rows::Changed`). A job that is cancelled (a newer edit,
// the tree dropped, its owner gone) never starts, or stops as soon as the parser next calls
// back or its highlight next looks, and its wake-up is never called after `cancel` returns.
#pragma once

#include "text_editor_core/highlight/language.hpp"
#include "row_memo.hpp"
#include "text_editor_core/highlight/span.hpp"
#include "ts_ptr.hpp"

#include <tree_sitter/api.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_widget_text_editor_core::highlight::settle {

struct Job;

// What the settling thread gives back for one job: the fresh tree, and the highlighter's rows of
// the text read off it whole (their spans, memos and starts, as a kept tree holds them). A parse
// against a tree that asked for `Rows::Changed` gives no rows but the ranges whose syntax changed
// from that tree: the caller's kept rows hold the rest, so that the text's rows are never held
// twice (for a long text, hundreds of megabytes).
struct Result {
  TreePtr fresh{};
  std::shared_ptr<std::vector<std::vector<Span>>> spans{};
  std::vector<RowMemo> memos{};
  std::vector<std::size_t> starts{};
  std::vector<TSRange> changed{};
  // How long the job ran, from its start to its result: what the next settling of the text is
  // likely to take.
  std::chrono::steady_clock::duration took{};
};

// Which rows a job colours: every row, or none (for a parse against a tree, the caller colours
// again those its changed ranges reach).
enum class Rows { Whole, Changed };

// Highlights every row of `text` off `tree` into `out`'s rows (highlighter.cpp). The walk looks
// at `stop`, when given, every few thousand nodes and rows, and once it is set gives up: `out`
// gets no rows.
void highlight_whole(Language language, std::string_view text, const TSTree* tree, Result& out,
                     const std::atomic<bool>* stop = nullptr);

// Calls `probe` each time a walk of `highlight_whole` looks at its stop flag, just before it
// looks; an empty function calls nothing. For tests: set it while the settling thread is idle.
void set_stop_probe(std::function<void()> probe);

// One fresh parse asked for, held by the tree it settles: dropping the ticket cancels the job.
class Ticket {
 public:
  Ticket() = default;
  explicit Ticket(std::shared_ptr<Job> job) : job_(std::move(job)) {}
  Ticket(Ticket&& other) noexcept : job_(std::move(other.job_)) {}
  Ticket& operator=(Ticket&& other) noexcept;
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  ~Ticket() { cancel(); }

  // Whether the job is queued, running or done and not taken: not once it gave up.
  [[nodiscard]] bool pending() const noexcept;
  // Whether the job has started (running, or done and not taken).
  [[nodiscard]] bool started() const noexcept;
  // Whether the job gave up (a parse past its bound, no grammar); the ticket stays until taken.
  [[nodiscard]] bool failed() const noexcept;
  // Whether the fresh parse is done and waits to be taken.
  [[nodiscard]] bool ready() const noexcept;
  // The job's result once ready, leaving the ticket empty; nothing before that, or when the
  // parse gave up (a text too deep for the parser, no grammar).
  [[nodiscard]] std::optional<Result> take();
  // Blocks until the job is ready or has failed, or `timeout` passes. For tests.
  bool wait(std::chrono::milliseconds timeout) const;
  void cancel() noexcept;

 private:
  std::shared_ptr<Job> job_;
};

// Asks for a parse and highlight of the text `source` gives (called once, on the settling
// thread), to start once `pause` has passed: against `old` (a tree of the thread's own, told the
// edits up to that text) when given, else fresh; `rows`, whether a parse against `old` colours
// every row or gives the ranges that changed (a fresh parse colours every row). `wake` is called
// on the settling thread once the result is ready, unless the job was cancelled first.
[[nodiscard]] Ticket start(Language language, std::function<std::string()> source, std::uint64_t owner,
                           std::function<void()> wake, std::chrono::steady_clock::duration pause,
                           TreePtr old = {}, Rows rows = Rows::Whole);

// Cancels every job of the owner: an owner that goes away is woken for none of them.
void cancel_owner(std::uint64_t owner) noexcept;

// Frees `result` on the settling thread: a tree of a long text takes as long to free as to build,
// and its owner's thread is the one keys come to. The memory goes back to the system once nothing
// has been freed there for a while (`TRIM_AFTER`), so that keys, each of which frees the tree it
// parsed against, never wait on a trim's arena locks.
void discard(Result result);

// Blocks until the settling thread has nothing queued, running or left to free, and the memory
// it freed has gone back to the system (`TRIM_AFTER` after the last free), or `timeout` passes;
// true when it is idle. For benches that time keys of their own beside an editor's.
bool wait_idle(std::chrono::milliseconds timeout);

// Where two trees of one text differ, for the highlighter: the stretches where their nodes'
// kinds, places, flags or field names part, ascending and apart. Reads both trees whole.
[[nodiscard]] std::vector<TSRange> differences(const TSTree* a, const TSTree* b);

}  // namespace quorvel_widget_text_editor_core::highlight::settle
