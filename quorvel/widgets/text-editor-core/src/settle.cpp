#include "settle.hpp"

#include "syntax_tree.hpp"

#include "bounded_parse.hpp"
#include "grammars.hpp"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace quorvel_widget_text_editor_core::highlight::settle {

enum class State : int { Queued, Running, Done, Failed, Cancelled };

struct Job {
  Language language{Language::Text};
  std::function<std::string()> source;
  std::uint64_t owner{0};
  std::function<void()> wake;
  // The tree the parse is made against, or none for a fresh one; let go once parsed.
  TreePtr old;
  Rows rows{Rows::Whole};
  // Set once the job is cancelled: the parse reads no more of the text.
  std::atomic<bool> stop{false};
  std::atomic<State> state{State::Queued};
  // When the job may start.
  std::chrono::steady_clock::time_point due{};
  Result result;
};

namespace {

using Clock = std::chrono::steady_clock;

// Set once the settler is gone at the process's end: owners and tickets destroyed after it (held
// by objects of static storage) have no job left to cancel.
std::atomic<bool> settler_gone{false};

// How long after the last tree freed here its memory goes back to the system. A trim walks every
// arena under its lock, holding up every thread's allocations (the key's on the main thread
// too) while it runs; at a typist's pace a tree is freed after every key, and the pages a trim
// gives back would be taken again by the next key's trees.
constexpr std::chrono::milliseconds TRIM_AFTER{400};

// A thread that runs one task at a time for the settling thread, which waits for each. The
// allocator gives every thread an arena of its own (while it has some to spare, eight a core): a
// fresh parse builds its tree and colours its rows on one of two lanes in turn, so that the trees
// of two settlings in a row, both held while the second is taken, never share the arena's pages. Once the older is freed its lane's arena is
// all but empty and goes back to the system whole; freed among the nodes of the newer, it would
// leave holes too small to give back (a third of a long text's tree stayed resident).
class Lane {
 public:
  Lane() : thread_([this] { loop(); }) {}
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;
  ~Lane() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void run(const std::function<void()>& task) {
    std::unique_lock lock(mutex_);
    task_ = &task;
    done_ = false;
    changed_.notify_all();
    changed_.wait(lock, [&] { return done_; });
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || task_ != nullptr; });
      if (!task_) return;
      const std::function<void()>* task = std::exchange(task_, nullptr);
      lock.unlock();
      (*task)();
      lock.lock();
      done_ = true;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* task_{nullptr};
  bool done_{false};
  bool stopping_{false};
  std::thread thread_;
};

// The one settling thread and its queue. Every change of a job's state, and every wake-up,
// happens under `mutex`, so a cancel that returns has seen the last of its job.
class Settler {
 public:
  static Settler& get() {
    static Settler settler;
    return settler;
  }

  void push(std::shared_ptr<Job> job) {
    std::vector<std::shared_ptr<Job>> gone;
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    // The jobs this key's edit cancelled go now, not once their time comes; they are freed off
    // the lock, as a job holds a snapshot of its text.
    take_cancelled(gone);
    queue_.push_back(std::move(job));
    // A thread asleep until an earlier job's time finds this one when it wakes: keys that come
    // faster than their pause wake it once in a while, not once a key.
    if (queue_.back()->due < sleeping_until_) wanted_.notify_one();
  }

  void cancel(Job& job) noexcept {
    std::lock_guard lock(mutex_);
    cancel_locked(job);
  }

  // Hands what a settling left to the settling thread to free, or frees it here when that
  // thread never started.
  void discard(Result&& result) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable() || stopping_) {
      lock.unlock();
      Result gone = std::move(result);
      return;
    }
    discarded_.push_back(std::move(result));
    wanted_.notify_one();
  }

  void cancel_owner(std::uint64_t owner) noexcept {
    std::lock_guard lock(mutex_);
    for (const auto& job : queue_)
      if (job->owner == owner) cancel_locked(*job);
    if (running_ && running_->owner == owner) cancel_locked(*running_);
  }

  std::optional<Result> take(Job& job) {
    std::lock_guard lock(mutex_);
    if (job.state.load() != State::Done) return std::nullopt;
    job.state.store(State::Cancelled);
    return std::move(job.result);
  }

  bool wait(const Job& job, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, timeout, [&] {
      const State s = job.state.load();
      return s == State::Done || s == State::Failed || s == State::Cancelled;
    });
  }

  bool wait_idle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Asleep with nothing queued, not about to wake for a job just pushed.
    return !thread_.joinable() || finished_.wait_for(lock, timeout, [&] {
      return stopping_ || (sleeping_until_ == Clock::time_point::max() && discarded_.empty() &&
                           std::none_of(queue_.begin(), queue_.end(),
                                        [](const auto& job) { return job->state.load() == State::Queued; }));
    });
  }

  Settler(const Settler&) = delete;
  Settler& operator=(const Settler&) = delete;

  ~Settler() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      for (const auto& job : queue_) cancel_locked(*job);
      if (running_) cancel_locked(*running_);
      wanted_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    settler_gone.store(true);
  }

 private:
  Settler() = default;

  // Moves the cancelled jobs out of the queue into `out`, for the caller to free off the lock
  // (a job holds a snapshot of its text).
  void take_cancelled(std::vector<std::shared_ptr<Job>>& out) {
    for (auto& queued : queue_)
      if (queued->state.load() != State::Queued) out.push_back(std::move(queued));
    std::erase(queue_, nullptr);
  }

  void cancel_locked(Job& job) noexcept {
    // A fresh tree of a long text takes as long to free as to build: a result nobody will take
    // is freed on the settling thread, never on the caller's.
    if (job.state.load() == State::Done && !stopping_) {
      try {
        discarded_.push_back(std::move(job.result));
        wanted_.notify_one();
      } catch (...) {
        // Without room to hand it over, the result goes with the job.
      }
    }
    job.stop.store(true, std::memory_order_relaxed);
    job.state.store(State::Cancelled);
    job.wake = nullptr;
    finished_.notify_all();
  }

  void loop() {
    // The settling thread's own parsers, one per language, kept while it runs.
    std::unordered_map<Language, ParserPtr> parsers;
    // The lanes fresh parses take in turn, started on first use.
    std::array<std::unique_ptr<Lane>, 2> lanes;
    std::size_t next_lane = 0;
    // When the memory freed last goes back to the system: `max` with none waiting to.
    Clock::time_point trim_at = Clock::time_point::max();
    for (;;) {
      std::shared_ptr<Job> job;
      std::vector<std::shared_ptr<Job>> dropped;
      {
        std::unique_lock lock(mutex_);
        if (stopping_) return;
        if (!discarded_.empty()) {
          std::vector<Result> gone = std::move(discarded_);
          discarded_.clear();
          lock.unlock();
          gone.clear();
          // A tree of a long text is hundreds of megabytes in pieces that the allocator keeps
          // for its arenas once freed: they go back to the system, so that a kept tree replaced
          // by a settled one costs the memory of one; once no tree has been freed for a while.
          trim_at = Clock::now() + TRIM_AFTER;
          continue;
        }
        take_cancelled(dropped);
        if (queue_.empty() && trim_at == Clock::time_point::max()) {
          sleeping_until_ = Clock::time_point::max();
          finished_.notify_all();  // idle now, for `wait_idle`
          wanted_.wait(lock);
          sleeping_until_ = Clock::time_point::min();
          continue;  // `dropped` is freed here, off the lock
        }
        const auto next = std::min_element(queue_.begin(), queue_.end(),
                                           [](const auto& a, const auto& b) { return a->due < b->due; });
        const Clock::time_point job_due = next == queue_.end() ? Clock::time_point::max() : (*next)->due;
        if (Clock::now() < std::min(job_due, trim_at)) {
          sleeping_until_ = std::min(job_due, trim_at);
          wanted_.wait_until(lock, sleeping_until_);
          sleeping_until_ = Clock::time_point::min();
          continue;
        }
        if (Clock::now() < job_due) {
          // No job due yet: the memory freed goes back now, off the lock.
          lock.unlock();
          malloc_trim(0);
          trim_at = Clock::time_point::max();
          continue;
        }
        job = std::move(*next);
        queue_.erase(next);
        job->state.store(State::Running);
        running_ = job;
      }
      ParserPtr& parser = parsers[job->language];
      if (!parser) parser = make_ts_parser(job->language);
      Result result;
      bool done = false;
      const auto started = Clock::now();
      if (parser && !job->old) {
        std::unique_ptr<Lane>& lane = lanes[next_lane];
        next_lane = (next_lane + 1) % lanes.size();
        if (!lane) lane = std::make_unique<Lane>();
        lane->run([&] { done = run(*job, parser.get(), result); });
      } else {
        done = parser && run(*job, parser.get(), result);
      }
      result.took = Clock::now() - started;
      std::lock_guard lock(mutex_);
      running_.reset();
      if (job->state.load() == State::Cancelled) continue;
      job->result = std::move(result);
      job->state.store(done ? State::Done : State::Failed);
      if (done && job->wake) job->wake();
      job->wake = nullptr;
      finished_.notify_all();
    }
  }

  static bool run(Job& job, TSParser* parser, Result& out) {
    const std::string text = job.source();
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
    BoundedParse parsed = parse_bounded(parser, job.old.get(), text, ParseBounds{.stop = &job.stop});
    if (parsed.tree && job.old && job.rows == Rows::Changed) {
      out.changed = changed_ranges(job.old.get(), parsed.tree.get());
      job.old.reset();
      out.fresh = std::move(parsed.tree);
      return !job.stop.load(std::memory_order_relaxed);
    }
    job.old.reset();
    if (!parsed.tree) return false;
    out.fresh = std::move(parsed.tree);
    if (job.stop.load(std::memory_order_relaxed)) return false;
    highlight_whole(job.language, text, out.fresh.get(), out, &job.stop);
    return out.spans != nullptr;
  }

  std::mutex mutex_;
  std::condition_variable wanted_;
  std::condition_variable finished_;
  std::deque<std::shared_ptr<Job>> queue_;
  // Until when the settling thread sleeps: the earliest job's time, `max` with none queued, and
  // `min` while it is awake.
  Clock::time_point sleeping_until_{Clock::time_point::min()};
  std::vector<Result> discarded_;
  std::shared_ptr<Job> running_;
  bool stopping_{false};
  std::thread thread_;
};

TSRange range_of(TSNode node) {
  return TSRange{.start_point = ts_node_start_point(node), .end_point = ts_node_end_point(node),
                 .start_byte = ts_node_start_byte(node), .end_byte = ts_node_end_byte(node)};
}

TSRange joined(const TSRange& a, const TSRange& b) {
  TSRange out = a;
  if (b.start_byte < out.start_byte) {
    out.start_byte = b.start_byte;
    out.start_point = b.start_point;
  }
  if (b.end_byte > out.end_byte) {
    out.end_byte = b.end_byte;
    out.end_point = b.end_point;
  }
  return out;
}

bool same_field(const char* a, const char* b) { return a == b || (a && b && std::strcmp(a, b) == 0); }

// Whether two nodes read alike to the highlighter, their children aside.
bool alike(TSTreeCursor& ca, TSTreeCursor& cb, bool at_root) {
  const TSNode a = ts_tree_cursor_current_node(&ca);
  const TSNode b = ts_tree_cursor_current_node(&cb);
  return ts_node_symbol(a) == ts_node_symbol(b) && ts_node_start_byte(a) == ts_node_start_byte(b) &&
         ts_node_end_byte(a) == ts_node_end_byte(b) && ts_node_is_missing(a) == ts_node_is_missing(b) &&
         ts_node_is_extra(a) == ts_node_is_extra(b) && (ts_node_child_count(a) == 0) == (ts_node_child_count(b) == 0) &&
         (at_root || same_field(ts_tree_cursor_current_field_name(&ca), ts_tree_cursor_current_field_name(&cb)));
}

}  // namespace

std::vector<TSRange> differences(const TSTree* a, const TSTree* b) {
  std::vector<TSRange> out;
  const TSNode root_a = ts_tree_root_node(a);
  const TSNode root_b = ts_tree_root_node(b);
  TSTreeCursor ca = ts_tree_cursor_new(root_a);
  TSTreeCursor cb = ts_tree_cursor_new(root_b);
  if (!alike(ca, cb, true)) {
    out.push_back(joined(range_of(root_a), range_of(root_b)));
  } else if (ts_node_child_count(root_a) > 0) {
    // The children of two alike nodes are merged by place, as both trees read one text: a pair
    // alike is compared below, and whatever has no match counts as differing where it stands.
    // `on` holds, for each level down, whether each cursor still stands on a child there.
    struct On {
      bool a;
      bool b;
    };
    std::vector<On> on{On{ts_tree_cursor_goto_first_child(&ca), ts_tree_cursor_goto_first_child(&cb)}};
    while (!on.empty()) {
      On& level = on.back();
      if (!level.a && !level.b) {
        on.pop_back();
        if (on.empty()) break;
        (void)ts_tree_cursor_goto_parent(&ca);
        (void)ts_tree_cursor_goto_parent(&cb);
        On& up = on.back();
        up.a = ts_tree_cursor_goto_next_sibling(&ca);
        up.b = ts_tree_cursor_goto_next_sibling(&cb);
        continue;
      }
      const TSNode na = ts_tree_cursor_current_node(&ca);
      const TSNode nb = ts_tree_cursor_current_node(&cb);
      if (level.a && level.b && alike(ca, cb, false)) {
        if (ts_node_child_count(na) > 0) {
          on.push_back(On{ts_tree_cursor_goto_first_child(&ca), ts_tree_cursor_goto_first_child(&cb)});
          continue;
        }
        level.a = ts_tree_cursor_goto_next_sibling(&ca);
        level.b = ts_tree_cursor_goto_next_sibling(&cb);
        continue;
      }
      if (level.a && level.b) {
        out.push_back(joined(range_of(na), range_of(nb)));
        const std::uint32_t ea = ts_node_end_byte(na);
        const std::uint32_t eb = ts_node_end_byte(nb);
        if (ea <= eb) level.a = ts_tree_cursor_goto_next_sibling(&ca);
        if (eb <= ea) level.b = ts_tree_cursor_goto_next_sibling(&cb);
      } else if (level.a) {
        out.push_back(range_of(na));
        level.a = ts_tree_cursor_goto_next_sibling(&ca);
      } else {
        out.push_back(range_of(nb));
        level.b = ts_tree_cursor_goto_next_sibling(&cb);
      }
    }
  }
  ts_tree_cursor_delete(&ca);
  ts_tree_cursor_delete(&cb);
  std::sort(out.begin(), out.end(), [](const TSRange& x, const TSRange& y) { return x.start_byte < y.start_byte; });
  std::vector<TSRange> merged;
  for (const TSRange& r : out) {
    if (!merged.empty() && r.start_byte <= merged.back().end_byte)
      merged.back() = joined(merged.back(), r);
    else
      merged.push_back(r);
  }
  return merged;
}

Ticket& Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    cancel();
    job_ = std::move(other.job_);
  }
  return *this;
}

bool Ticket::ready() const noexcept { return job_ && job_->state.load(std::memory_order_acquire) == State::Done; }

bool Ticket::pending() const noexcept {
  if (!job_) return false;
  const State s = job_->state.load(std::memory_order_acquire);
  return s != State::Failed && s != State::Cancelled;
}

bool Ticket::started() const noexcept {
  if (!job_) return false;
  const State s = job_->state.load(std::memory_order_acquire);
  return s == State::Running || s == State::Done;
}

bool Ticket::failed() const noexcept { return job_ && job_->state.load(std::memory_order_acquire) == State::Failed; }

std::optional<Result> Ticket::take() {
  if (!job_) return std::nullopt;
  std::optional<Result> out = Settler::get().take(*job_);
  const State s = job_->state.load();
  if (out || s == State::Failed || s == State::Cancelled) job_.reset();
  return out;
}

bool Ticket::wait(std::chrono::milliseconds timeout) const {
  return !job_ || Settler::get().wait(*job_, timeout);
}

void Ticket::cancel() noexcept {
  if (!job_) return;
  if (!settler_gone.load()) Settler::get().cancel(*job_);
  job_.reset();
}

Ticket start(Language language, std::function<std::string()> source, std::uint64_t owner,
             std::function<void()> wake, std::chrono::steady_clock::duration pause, TreePtr old, Rows rows) {
  auto job = std::make_shared<Job>();
  job->old = std::move(old);
  job->rows = rows;
  job->due = Clock::now() + pause;
  job->language = language;
  job->source = std::move(source);
  job->owner = owner;
  job->wake = std::move(wake);
  Settler::get().push(job);
  return Ticket(std::move(job));
}

void cancel_owner(std::uint64_t owner) noexcept {
  if (!settler_gone.load()) Settler::get().cancel_owner(owner);
}

bool wait_idle(std::chrono::milliseconds timeout) {
  return settler_gone.load() || Settler::get().wait_idle(timeout);
}

void discard(Result result) {
  if (!settler_gone.load()) Settler::get().discard(std::move(result));
}

}  // namespace quorvel_widget_text_editor_core::highlight::settle
