#include "bounded_parse.hpp"

#include "text_editor_core/highlight/tree_cache.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace quorvel_widget_text_editor_core::highlight {
namespace {

// Code built with the address sanitizer runs some ten times slower: a parse that ordinary code
// ends within the bound there must end within it here too.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::int64_t SLOWDOWN = 10;
#else
constexpr std::int64_t SLOWDOWN = 1;
#endif

std::atomic<std::int64_t> key_budget_ns{std::chrono::nanoseconds(KEY_PARSE_BUDGET).count()};
std::atomic<std::int64_t> give_up_ns{std::chrono::nanoseconds(PARSE_GIVE_UP).count() * SLOWDOWN};

std::chrono::nanoseconds thread_time() noexcept {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The library calls back every hundred or so steps of its parse, some microseconds apart; the
// thread's time is a call into the kernel, so it is read on every this many calls only, and the
// process's memory, a read of a file, more seldom still.
constexpr unsigned THREAD_TIME_EVERY = 16;
constexpr unsigned RESIDENT_EVERY = 256;

// The process's resident memory in bytes, or 0 where it cannot be read. Not the allocator's own
// count: that walks every free piece of every arena, milliseconds in the heap of a long text's
// trees, on every key. Memory the allocator kept from earlier frees is taken again before the
// resident size grows, so a parse that takes much makes it grow all the same.
std::size_t resident_bytes() noexcept {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::array<char, 128> buffer{};
  const ssize_t n = ::read(fd, buffer.data(), buffer.size() - 1);
  ::close(fd);
  if (n <= 0) return 0;
  // The second field: the pages resident.
  const char* const end = buffer.data() + n;
  const char* at = std::find(static_cast<const char*>(buffer.data()), end, ' ');
  if (at == end) return 0;
  std::size_t pages = 0;
  for (++at; at < end && *at >= '0' && *at <= '9'; ++at)
    pages = pages * 10 + static_cast<std::size_t>(*at - '0');
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return pages * page;
}

struct Progress {
  ParseBounds bounds;
  std::chrono::nanoseconds started;
  std::chrono::nanoseconds give_up;
  std::size_t resident_at_start;
  std::size_t resident_allowed;
  unsigned calls{0};
  ParseEnd end{ParseEnd::Done};
  // When the text's reading is cut short: a grace past the moment a bound was first seen passed.
  std::optional<std::chrono::steady_clock::time_point> cut_at{};
  bool cut{false};
  // Whether the probe was called: at the first read, which comes before any step of the parse,
  // however slow the thread, so that a stop there always falls early in it.
  bool probed{false};
};

// The bound that has passed, or `Done` while none has: the stop flag, the halt deadline, and,
// where `read_time`, the give-up bound of the thread's time.
ParseEnd bound_passed(const Progress& p, std::chrono::steady_clock::time_point now, bool read_time) {
  if (p.bounds.stop && p.bounds.stop->load(std::memory_order_relaxed)) return ParseEnd::Stopped;
  if (p.bounds.halt_at && now >= *p.bounds.halt_at) return ParseEnd::Halted;
  if (read_time && thread_time() - p.started > p.give_up) return ParseEnd::GaveUp;
  return ParseEnd::Done;
}

// The probe `set_parse_probe` sets.
std::function<void()>& parse_probe() {
  static std::function<void()> probe;
  return probe;
}

bool halt(TSParseState* state) {
  auto& p = *static_cast<Progress*>(state->payload);
  // An end already noted (by the reading cut short) stands.
  if (const ParseEnd passed = bound_passed(p, std::chrono::steady_clock::now(), ++p.calls % THREAD_TIME_EVERY == 0);
      passed != ParseEnd::Done) {
    p.end = passed;
  } else if (p.calls % RESIDENT_EVERY == 0 && resident_bytes() > p.resident_at_start + p.resident_allowed) {
    p.end = ParseEnd::GaveUp;
  }
  return p.end != ParseEnd::Done;
}

// The library looks at its progress callback only between its steps, and one step may lex a
// token that runs on to the text's end (a Python line joined to the next, tens of thousands of
// times inside brackets, lexes on through all of them, every step). So the text is handed over
// `CHUNK` bytes at a time, and none once a bound has passed by `CUT_GRACE`: the lexer then meets
// the end of the text there, the parse ends within a few steps, and the tree of a text cut short
// is not taken. The grace leaves the callback the first say, since an end of the text met with a
// million brackets open wraps them all into one error node in a single long step. A halt's grace
// is shorter: it is spent on the main thread on top of the key's budget, and a text whose steps
// are cheap enough to hold that many brackets open calls back within microseconds of the
// deadline, while one whose steps are long (the joined lines) calls back not at all before the
// cut, which the grace only delays.
constexpr std::size_t CHUNK = 16 * 1024;
constexpr std::chrono::milliseconds CUT_GRACE{2};
constexpr std::chrono::microseconds HALT_CUT_GRACE{500};

// Whether the reading is to be cut short now; notes why the parse ends once it is.
bool cut_short(Progress& p) {
  if (p.cut) return true;
  const auto now = std::chrono::steady_clock::now();
  if (!p.cut_at) {
    const ParseEnd passed = bound_passed(p, now, true);
    if (passed == ParseEnd::Done) return false;
    // A halt's grace runs from its deadline, the others' from when they are first seen.
    p.cut_at = passed == ParseEnd::Halted ? *p.bounds.halt_at + HALT_CUT_GRACE : now + CUT_GRACE;
    if (p.end == ParseEnd::Done) p.end = passed;
  }
  p.cut = now >= *p.cut_at;
  return p.cut;
}

struct TextRead {
  const SplitText& text;
  Progress& progress;
  // The few bytes on both sides of the text's gap, handed as one piece where fewer than a
  // character's four are left before it, so that no character is handed in two pieces.
  std::array<char, 4> across{};
};

const char* read_text(void* payload, std::uint32_t byte, TSPoint, std::uint32_t* read) {
  auto& r = *static_cast<TextRead*>(payload);
  if (!r.progress.probed) {
    r.progress.probed = true;
    if (const std::function<void()>& probe = parse_probe()) probe();
  }
  const std::size_t at = std::min<std::size_t>(byte, r.text.size());
  std::string_view piece = r.text.piece_at(at);
  if (!piece.empty() && cut_short(r.progress)) {
    *read = 0;
    return piece.data();
  }
  if (piece.size() < r.across.size() && at + piece.size() < r.text.size()) {
    const std::size_t n = std::min(r.across.size(), r.text.size() - at);
    for (std::size_t i = 0; i < n; ++i) r.across[i] = r.text[at + i];
    piece = std::string_view(r.across.data(), n);
  } else if (piece.size() > CHUNK) {
    // Ends the chunk at a character's start, so that none is handed in two pieces.
    std::size_t n = CHUNK;
    while (n > CHUNK - 4 && (static_cast<unsigned char>(piece[n]) & 0xC0) == 0x80) --n;
    piece = piece.substr(0, n);
  }
  *read = static_cast<std::uint32_t>(piece.size());
  return piece.data();
}

}  // namespace

ParseLimits parse_limits() noexcept {
  return ParseLimits{.key_budget = std::chrono::nanoseconds(key_budget_ns.load(std::memory_order_relaxed)),
                     .give_up = std::chrono::nanoseconds(give_up_ns.load(std::memory_order_relaxed))};
}

void set_parse_limits(ParseLimits limits) noexcept {
  key_budget_ns.store(limits.key_budget.count(), std::memory_order_relaxed);
  give_up_ns.store(limits.give_up.count(), std::memory_order_relaxed);
}

void set_parse_probe(std::function<void()> probe) { parse_probe() = std::move(probe); }

BoundedParse parse_bounded(TSParser* parser, const TSTree* old, const SplitText& text, ParseBounds bounds) {
  Progress progress{.bounds = bounds,
                    .started = thread_time(),
                    .give_up = bounds.give_up.value_or(parse_limits().give_up),
                    .resident_at_start = resident_bytes(),
                    .resident_allowed = PARSE_GIVE_UP_HEAP + PARSE_GIVE_UP_HEAP_PER_BYTE * text.size()};
  TextRead r{text, progress};
  const TSInput input{.payload = &r, .read = &read_text, .encoding = TSInputEncodingUTF8, .decode = nullptr};
  // A parse left halted would be resumed by the next one whatever text it is given.
  ts_parser_reset(parser);
  BoundedParse out;
  out.tree.reset(ts_parser_parse_with_options(parser, old, input,
                                              TSParseOptions{.payload = &progress, .progress_callback = &halt}));
  // The tree of a text cut short is not the text's.
  if (progress.cut) out.tree.reset();
  out.end = out.tree ? ParseEnd::Done : progress.end;
  if (!out.tree) {
    ts_parser_reset(parser);
    // No tree for a reason of the library's own (no language set): as good as given up.
    if (out.end == ParseEnd::Done) out.end = ParseEnd::GaveUp;
  }
  return out;
}

}  // namespace quorvel_widget_text_editor_core::highlight
