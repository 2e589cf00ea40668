// What a user sees of the editor's colours in ordinary files and a few crafted ones, each row
// one text and the key typed into it (ordinary_texts.hpp), all measured in one run:
//   key_ms, key_max_ms     the key's time on the main thread (the key, the spans asked for, the
//                          rows on screen read), each key typed into a settled text, and the
//                          most of them; for a text that is opened, the opening; `key_cpu_ms`
//                          the main thread's processor time for it, apart from the machine's load,
//                          and `key_cpu_max_ms` the most of that of one key, the bar each key
//                          must keep;
//   parser_ms              the parser library's own parse of the same key to its finished tree
//                          (the same edit, an incremental parse and its changed ranges), or of
//                          the whole text when opened, on a thread of its own (its memory apart
//                          from the editor's): the peer no editor can beat; stopped
//                          where the editor's own parse gives up (`parser_stopped` counts those);
//   coloured               the share of the text's rows with any colour once settled;
//   typist_cpu_ms          all threads' processor time a key, a key every 150 ms, as a window
//                          shows each settled result when woken;
//   typist_parser_cpu_ms   the library's parses alone for those keys, and `typist_ratio` the
//                          first over the second; `settled` how many of the pauses between
//                          them ended settled;
//   settle_ms              from the last of those keys to settled spans.
// Then resident memory: a 10 MB text settled again and again, and four 1 MB editors opened,
// settled and destroyed one after another. Last, 30 KB of Rust opened while the process stops
// for 0.8 s early in a parse (`BM_OpenedWhileStopped`): `key_ms` the opening's main-thread time
// (the stop included where it is on the main thread; `key_cpu_ms` without it), `settle_ms` from
// the opening to settled spans with no key, frames only when woken, and `coloured` as above.
#include "text_editor/state.hpp"
#include "text_editor_core/highlight/tree_cache.hpp"

#include "bounded_parse.hpp"
#include "depth_shapes.hpp"
#include "ordinary_texts.hpp"
#include "parser_key.hpp"

#include <benchmark/benchmark.h>
#include <tree_sitter/api.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern "C" const TSLanguage* tree_sitter_rust(void);
extern "C" const TSLanguage* tree_sitter_python(void);

namespace {

using namespace quorvel_widget_text_editor::state;
namespace hl = quorvel_widget_text_editor_core::highlight;
namespace ot = ordinary_texts;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr std::size_t MAIN_KEYS = 4;
constexpr std::size_t TYPIST_KEYS = 12;
constexpr auto TYPIST_PACE = std::chrono::milliseconds(150);
constexpr auto SETTLE_AT_MOST = std::chrono::minutes(5);
constexpr std::size_t SHOWN_ROWS = 50;

double cpu_ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double thread_cpu_ms() { return cpu_ms(CLOCK_THREAD_CPUTIME_ID); }
double process_cpu_ms() { return cpu_ms(CLOCK_PROCESS_CPUTIME_ID); }

// Runs `f` on a thread of its own, and its processor time there. The library's parses alone run
// so: the allocator gives that thread memory of its own, and the gigabytes that a parse given up
// on takes and frees stay there, not in pieces in the main thread's memory, where the editor's
// next key would pay milliseconds to sort through them.
template <class F>
double cpu_ms_apart(F&& f) {
  double ms = 0;
  std::thread([&] {
    const double from = thread_cpu_ms();
    f();
    ms = thread_cpu_ms() - from;
  }).join();
  return ms;
}

double resident_mb() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::size_t chars_before(const std::string& text, std::size_t byte) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < byte; ++i) n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return n;
}

// An editor holding one of the texts, typing its key and taking it back, as a window does: the
// spans asked for after each key and the rows on screen read; settled results shown when woken.
class Editor {
 public:
  explicit Editor(const ot::Text& t)
      : t_(t), key_at_(chars_before(t.text, t.key_at)), s_(EditorState::with_options({.auto_pair = false})) {
    s_.settle_wake = [wake = wake_] {
      {
        const std::lock_guard lock(wake->mutex);
        wake->woken = true;
      }
      wake->cv.notify_one();
    };
  }
  ~Editor() { hl::invalidate_tree_cache(s_.tree_owner, t_.language); }
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  void open() {
    s_.set_text(t_.text);
    show();
  }

  // The key typed at its place, or taken back; the caret is put there first.
  void key() {
    if (!typed_) {
      s_.cursor.caret = s_.buffer.offset_to_pos(key_at_);
      s_.cursor.anchor.reset();
      (void)s_.apply_key(quorvel_entrada::KeyEvent{.key = quorvel_entrada::Character{t_.key}, .text = t_.key, .modifiers = {}});
    } else {
      for (std::size_t i = 0; i < t_.key.size(); ++i)
        (void)s_.apply_key(quorvel_entrada::KeyEvent{.key = quorvel_entrada::NamedKey::Backspace, .text = {}, .modifiers = {}});
    }
    typed_ = !typed_;
    show();
  }

  // The spans, and the rows a window of `SHOWN_ROWS` around the caret shows.
  void show() {
    const auto& spans = s_.highlighted_spans(t_.language);
    const std::size_t line = s_.cursor.caret.line;
    const std::size_t first = line > SHOWN_ROWS / 2 ? line - SHOWN_ROWS / 2 : 0;
    for (std::size_t row = first; row < first + SHOWN_ROWS && row < spans.size(); ++row) shown_ += spans[row].size();
    benchmark::DoNotOptimize(shown_);
  }

  // A frame for a settled result, if the settling woke the window.
  bool frame_if_woken() {
    {
      const std::lock_guard lock(wake_->mutex);
      if (!wake_->woken) return false;
      wake_->woken = false;
    }
    show();
    return true;
  }

  // Idle until `until`, with a frame each time the settling wakes the window, as its event loop
  // sleeps between events.
  void idle_until(Clock::time_point until) {
    for (;;) {
      {
        std::unique_lock lock(wake_->mutex);
        if (!wake_->cv.wait_until(lock, until, [&] { return wake_->woken; })) return;
      }
      (void)frame_if_woken();
    }
  }

  [[nodiscard]] bool settled() const {
    return !hl::settle_pending(s_.tree_owner, t_.language) && !hl::parse_handed_off(s_.tree_owner, t_.language) &&
           hl::rows_owed(s_.tree_owner, t_.language) == 0;
  }

  // Frames until nothing is left to settle; false past `SETTLE_AT_MOST`.
  bool settle() {
    const auto until = Clock::now() + SETTLE_AT_MOST;
    for (;;) {
      show();
      if (settled()) return true;
      if (Clock::now() > until) return false;
      (void)hl::wait_for_settle(s_.tree_owner, t_.language, std::chrono::milliseconds(20));
      idle_until(Clock::now() + std::chrono::milliseconds(1));
    }
  }

  // The share of rows holding text that hold a colour.
  [[nodiscard]] double coloured() const {
    const auto& spans = s_.highlighted_spans(t_.language);
    std::size_t with_text = 0;
    std::size_t with_colour = 0;
    for (const auto& row : spans) {
      const bool plain = std::all_of(row.begin(), row.end(), [](const hl::Span& sp) { return sp.kind == hl::TokenKind::Plain; });
      const bool empty = row.empty() || (row.size() == 1 && row.front().end == 0);
      if (empty) continue;
      ++with_text;
      with_colour += !plain;
    }
    return with_text == 0 ? 1.0 : static_cast<double>(with_colour) / static_cast<double>(with_text);
  }

 private:
  const ot::Text& t_;
  // Where the key goes, in characters: counted once, as a window knows where its caret is.
  std::size_t key_at_;
  EditorState s_;
  struct Wake {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken{false};
  };
  std::shared_ptr<Wake> wake_ = std::make_shared<Wake>();
  bool typed_{false};
  std::size_t shown_{0};
};

// The library alone on the same text and key: a fresh parse, then the key typed and taken back,
// each an edit of the tree, an incremental parse to its end and its changed ranges.
class ParserAlone {
 public:
  explicit ParserAlone(const ot::Text& t) : t_(t), text_(t.text) {
    parser_ = ts_parser_new();
    (void)ts_parser_set_language(parser_, t.language == hl::Language::Python ? tree_sitter_python() : tree_sitter_rust());
    const std::size_t line_start = text_.rfind('\n', t.key_at == 0 ? 0 : t.key_at - 1);
    row_ = static_cast<std::uint32_t>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(t.key_at), '\n'));
    column_ = static_cast<std::uint32_t>(line_start == std::string::npos || t.key_at == 0 ? t.key_at : t.key_at - line_start - 1);
  }
  ~ParserAlone() {
    ts_tree_delete(tree_);
    ts_parser_delete(parser_);
  }
  ParserAlone(const ParserAlone&) = delete;
  ParserAlone& operator=(const ParserAlone&) = delete;

  // Whether the parse ran to its end before the editor's bound for giving up; without it the
  // next key parses afresh.
  bool open() {
    ts_tree_delete(tree_);
    tree_ = parser_key::parse(parser_, nullptr, text_, hl::parse_limits().give_up);
    return tree_ != nullptr;
  }

  // Whether the parse ran to its end before the editor's bound for giving up.
  bool key() {
    bool done = false;
    if (tree_) {
      done = parser_key::parse_key(parser_, tree_, text_, t_.key_at, row_, column_, t_.key, typed_,
                                   hl::parse_limits().give_up);
    } else {
      typed_ ? text_.erase(t_.key_at, t_.key.size()) : text_.insert(t_.key_at, t_.key);
      done = open();
    }
    typed_ = !typed_;
    return done;
  }

 private:
  const ot::Text& t_;
  std::string text_;
  std::uint32_t row_{0};
  std::uint32_t column_{0};
  TSParser* parser_{nullptr};
  TSTree* tree_{nullptr};
  bool typed_{false};
};

// Whether the row's text is opened, not typed into: the table's rows that say what opening shows.
bool opened_row(const ot::Text& t) {
  return t.name == "python-def-without-colon-200k" || t.name.rfind("rust-unclosed-parameters", 0) == 0 ||
         t.name.find("comments-before-module") != std::string::npos || t.name == "rust-30k" ||
         t.name == "python-open-call-of-imaginaries-40k";
}

// Python lines joined inside brackets, the fuzzers' slowest unit: each step of the library's
// parse lexes on over all the joined lines after it.
ot::Text joined_lines() {
  return {"python-joined-lines-in-brackets", hl::Language::Python, depth_shapes::repeated("{{", "\\\n", 34'000), 2, "x"};
}

void BM_OrdinaryText(benchmark::State& state, ot::Text (*make)()) {
  const ot::Text t = make();
  for (auto _ : state) {
    Editor editor(t);
    std::optional<ParserAlone> alone;
    (void)cpu_ms_apart([&] { alone.emplace(t); });

    // Opening, then the keys on the main thread, each into a settled text.
    const auto opened_at = Clock::now();
    const double open_cpu_from = thread_cpu_ms();
    editor.open();
    const double open_cpu_ms = thread_cpu_ms() - open_cpu_from;
    const double open_ms = Millis(Clock::now() - opened_at).count();
    std::size_t parser_stopped = 0;
    const double parse_open_ms = cpu_ms_apart([&] { parser_stopped += !alone->open(); });
    if (!editor.settle()) state.SkipWithError("no settling within five minutes of opening");
    const double coloured = editor.coloured();
    double key_ms = 0;
    double key_max_ms = 0;
    double key_cpu_ms = 0;
    double key_cpu_max_ms = 0;
    double parser_ms = 0;
    for (std::size_t k = 0; k < MAIN_KEYS; ++k) {
      const auto from = Clock::now();
      const double cpu_from = thread_cpu_ms();
      editor.key();
      const double cpu = thread_cpu_ms() - cpu_from;
      key_cpu_ms += cpu / MAIN_KEYS;
      key_cpu_max_ms = std::max(key_cpu_max_ms, cpu);
      const double ms = Millis(Clock::now() - from).count();
      key_ms += ms / MAIN_KEYS;
      key_max_ms = std::max(key_max_ms, ms);
      parser_ms += cpu_ms_apart([&] { parser_stopped += !alone->key(); }) / MAIN_KEYS;
      if (!editor.settle()) state.SkipWithError("no settling within five minutes of a key");
    }

    // A key every 150 ms: all threads' time, and the library's for the same keys; then from the
    // last key to settled spans.
    std::size_t settled = 0;
    double settle_ms = 0;
    const double cpu_from = process_cpu_ms();
    auto next = Clock::now();
    for (std::size_t k = 0; k < TYPIST_KEYS; ++k) {
      const auto typed_at = Clock::now();
      editor.key();
      if (k + 1 == TYPIST_KEYS) {
        if (!editor.settle()) state.SkipWithError("no settling within five minutes of the typing");
        settle_ms = Millis(Clock::now() - typed_at).count();
        break;
      }
      next += TYPIST_PACE;
      editor.idle_until(next);
      settled += editor.settled();
    }
    const double typist_cpu = (process_cpu_ms() - cpu_from) / TYPIST_KEYS;
    // The typist's keys are the same two, typed and taken back, as the keys above: the
    // library's time for them is theirs.
    const double typist_parser = parser_ms;

    const bool opened = opened_row(t);
    state.counters["key_ms"] = opened ? open_ms : key_ms;
    state.counters["key_max_ms"] = opened ? open_ms : key_max_ms;
    state.counters["key_cpu_ms"] = opened ? open_cpu_ms : key_cpu_ms;
    state.counters["key_cpu_max_ms"] = opened ? open_cpu_ms : key_cpu_max_ms;
    state.counters["parser_ms"] = opened ? parse_open_ms : parser_ms;
    state.counters["coloured"] = coloured;
    state.counters["typist_cpu_ms"] = typist_cpu;
    state.counters["typist_parser_cpu_ms"] = typist_parser;
    state.counters["typist_ratio"] = typist_parser > 0 ? typist_cpu / typist_parser : 0;
    state.counters["settled"] = static_cast<double>(settled);
    state.counters["parser_stopped"] = static_cast<double>(parser_stopped);
    state.counters["settle_ms"] = settle_ms;
    state.counters["bytes"] = static_cast<double>(t.text.size());
    (void)cpu_ms_apart([&] { alone.reset(); });
  }
}

void register_rows() {
  for (ot::Text (*make)() : ot::makers(ot::Sizes::WithLargest)) {
    const std::string name = make().name;
    benchmark::RegisterBenchmark(("BM_OrdinaryText/" + name).c_str(), BM_OrdinaryText, make)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_OrdinaryText/python-joined-lines-in-brackets", BM_OrdinaryText, joined_lines)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

// Resident memory with a 10 MB text after its first settling and after `settlings` more (a key,
// then its settling), against the first.
void BM_ResidentAfterSettlings(benchmark::State& state) {
  // A quote that opens a string: an error, so that each key asks for a settling.
  ot::Text t = ot::rust_10m();
  t.key = "\"";
  t.key_at = ot::line_with(t.text, t.text.size() / 2, "fn sum_");
  const auto settlings = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    const double before = resident_mb();
    Editor editor(t);
    editor.open();
    if (!editor.settle()) state.SkipWithError("no settling");
    const double first = resident_mb();
    (void)hl::wait_for_settling_idle(std::chrono::seconds(60));
    const double first_settled = resident_mb();
    double most = first;
    for (std::size_t k = 0; k < settlings; ++k) {
      editor.key();
      if (!editor.settle()) state.SkipWithError("no settling");
      most = std::max(most, resident_mb());
    }
    const double last = resident_mb();
    state.counters["rss_before_mb"] = before;
    state.counters["rss_first_mb"] = first;
    state.counters["rss_last_mb"] = last;
    state.counters["rss_most_mb"] = most;
    state.counters["rss_ratio"] = last / first;
    // Once the settling thread has freed the trees handed to it and is idle: the settled state.
    (void)hl::wait_for_settling_idle(std::chrono::seconds(60));
    const double settled = resident_mb();
    state.counters["rss_settled_mb"] = settled;
    state.counters["rss_settled_ratio"] = settled / first_settled;
    // What the allocator keeps of what was freed, apart from what is still held.
    malloc_trim(0);
    state.counters["rss_trimmed_mb"] = resident_mb();
  }
}
BENCHMARK(BM_ResidentAfterSettlings)->ArgName("settlings")->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

// Resident memory after four 1 MB editors (a class with one error) opened, settled and
// destroyed one after another, against after the first.
void BM_ResidentAfterEditorsDestroyed(benchmark::State& state) {
  const ot::Text t = ot::python_class_paren_in_method();
  for (auto _ : state) {
    const double before = resident_mb();
    std::vector<double> after;
    for (int i = 0; i < 4; ++i) {
      {
        Editor editor(t);
        editor.open();
        if (!editor.settle()) state.SkipWithError("no settling");
        editor.key();
        if (!editor.settle()) state.SkipWithError("no settling");
      }
      (void)hl::wait_for_settling_idle(std::chrono::seconds(60));
      after.push_back(resident_mb());
    }
    malloc_trim(0);
    state.counters["rss_trimmed_mb"] = resident_mb();
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_first_mb"] = after.front();
    state.counters["rss_after_fourth_mb"] = after.back();
    state.counters["kept_over_one_mb"] = after.back() - after.front();
    state.counters["kept_trees"] = static_cast<double>(hl::kept_tree_count());
  }
}
BENCHMARK(BM_ResidentAfterEditorsDestroyed)->Iterations(1)->Unit(benchmark::kMillisecond);

// 30 KB of Rust opened while the process stops for 0.8 s at its first read of the text (a
// suspend, a page of the program read from a slow disk): the main thread's parse, or the
// settling thread's that finishes it. Settled with no key: the window shows a frame only when
// the settling wakes it.
enum class StoppedIn : std::int64_t { MainThread, SettlingThread };

void BM_OpenedWhileStopped(benchmark::State& state) {
  constexpr std::size_t OPENS = 5;
  constexpr auto STOP = std::chrono::milliseconds(800);
  const auto where = static_cast<StoppedIn>(state.range(0));
  const ot::Text t = ot::rust_30k();
  const std::thread::id main_thread = std::this_thread::get_id();
  std::atomic<bool> stopped{false};
  (void)hl::wait_for_settling_idle(std::chrono::seconds(60));
  hl::set_parse_probe([&] {
    if ((std::this_thread::get_id() == main_thread) != (where == StoppedIn::MainThread) || stopped.exchange(true)) return;
    std::this_thread::sleep_for(STOP);
  });
  for (auto _ : state) {
    double key_ms = 0;
    double key_max_ms = 0;
    double key_cpu_ms = 0;
    double settle_ms = 0;
    double settle_max_ms = 0;
    double coloured = 1;
    std::size_t stops = 0;
    for (std::size_t open = 0; open < OPENS; ++open) {
      Editor editor(t);
      stopped = false;
      const auto opened_at = Clock::now();
      const double cpu_from = thread_cpu_ms();
      editor.open();
      key_cpu_ms += (thread_cpu_ms() - cpu_from) / OPENS;
      const double ms = Millis(Clock::now() - opened_at).count();
      key_ms += ms / OPENS;
      key_max_ms = std::max(key_max_ms, ms);
      const auto until = Clock::now() + SETTLE_AT_MOST;
      while (!editor.settled() && Clock::now() < until) editor.idle_until(Clock::now() + std::chrono::milliseconds(1));
      if (!editor.settled()) state.SkipWithError("not settled within five minutes of opening, with no key");
      const double to_settled = Millis(Clock::now() - opened_at).count();
      settle_ms += to_settled / OPENS;
      settle_max_ms = std::max(settle_max_ms, to_settled);
      coloured = std::min(coloured, editor.coloured());
      stops += stopped.load();
      (void)hl::wait_for_settling_idle(std::chrono::seconds(60));
    }
    state.counters["key_ms"] = key_ms;
    state.counters["key_max_ms"] = key_max_ms;
    state.counters["key_cpu_ms"] = key_cpu_ms;
    state.counters["settle_ms"] = settle_ms;
    state.counters["settle_max_ms"] = settle_max_ms;
    state.counters["coloured"] = coloured;
    state.counters["stops"] = static_cast<double>(stops);
    state.counters["bytes"] = static_cast<double>(t.text.size());
  }
  (void)hl::wait_for_settling_idle(std::chrono::seconds(60));
  hl::set_parse_probe({});
}
BENCHMARK(BM_OpenedWhileStopped)
    ->ArgName("stopped_in_settling_thread")
    ->Arg(static_cast<std::int64_t>(StoppedIn::MainThread))
    ->Arg(static_cast<std::int64_t>(StoppedIn::SettlingThread))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

const bool registered = (register_rows(), true);

}  // namespace
