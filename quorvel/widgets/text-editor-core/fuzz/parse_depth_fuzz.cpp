// libFuzzer entry over the parser library's deep parses in FUZZ_LANGUAGE: a short unit repeated
// after a prefix tens of thousands of times (70,000, or 128 KiB), or one open bracket repeated
// 10^5 or 10^6 times. The text is parsed with nothing in front of the library, through the
// editor's own bounded parse (`parse_bounded`) with its give-up bound set to a few milliseconds
// to a second of the thread's processor time, then a key is typed where the units start and the
// edited tree parsed again, incrementally, under the same bound. An abort of the library is a
// find; so is a parse that returns more than `STOP_MARGIN` of the thread's time after its bound
// passed, as a key would hold the main thread that long. Only a parse that ran to its end has a tree for the key's parse to start
// from; the first of the bounds lets most parses run to their end.
//
// Input: a byte (its low four bits choose a context of the fuzzer's own put first: none, the
// start of a block, a type, an error...; the next three the bound; the top one 10^6 brackets
// in place of 10^5), the prefix's length in two bytes (little-endian), the prefix, the unit (at
// most 64 bytes; the key is its first byte). A unit of one open bracket is repeated as brackets
// are.
#include "bounded_parse.hpp"
#include "depth_shapes.hpp"
#include "parser_edits.hpp"
#include "syntax_tree.hpp"

#include <tree_sitter/api.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace hl = quorvel_widget_text_editor_core::highlight;
using hl::Language;
using Nanos = std::chrono::nanoseconds;

constexpr Language LANGUAGE = Language::FUZZ_LANGUAGE;

constexpr std::array<std::string_view, 12> RUST_CONTEXTS = {
    "", "fn a() {", "fn a() { let x: ", "impl<", "struct S<", "fn a() { let x: &", "fn a() { \\ ", "m!{",
    "#[a(", "fn a() { x = ", "fn a() { match x { ", "fn a() { 'l: loop { break "};
constexpr std::array<std::string_view, 12> PYTHON_CONTEXTS = {
    "", "x = ", "def f(", "class C:\n    ", "x = f\"{", "import ", "@", "x = (", "if x:\n    ", "lambda: ",
    "x = f'''{", "x = \\ "};

constexpr std::size_t MAX_REPEATS = 70'000;
constexpr std::size_t MAX_BYTES = 1u << 17;
constexpr std::size_t FEW_BRACKETS = 100'000;
constexpr std::size_t MANY_BRACKETS = 1'000'000;

// The bounds a parse may be given, in the thread's processor time: the first is generous (the
// whole parse of most texts, even under the sanitizers, and a stop in the rest, some of which
// take the library minutes), the others stop most long parses somewhere along their way.
constexpr Nanos GENEROUS = std::chrono::seconds(1);
constexpr std::array<Nanos, 8> BOUNDS = {
    GENEROUS, std::chrono::milliseconds(1), std::chrono::milliseconds(2), std::chrono::milliseconds(5),
    std::chrono::milliseconds(10), std::chrono::milliseconds(20), std::chrono::milliseconds(50),
    std::chrono::milliseconds(200)};

// How long past its bound a stopped parse may go on before it returns: a few milliseconds in a
// release build (the longest steps between two looks at the callback grow the parser's arrays of
// a million entries), several times that under the sanitizers, whose checks slow every step.
// Long runs here, beside every other fuzzer, saw 85-360 ms on a million brackets that took
// 1.4 s in all and returned in time when run again alone: the thread's time then holds the
// kernel's work on its page faults, which the machine's load stretches. The margin is set above
// that, so what aborts is a parse that goes on, not a loaded machine.
constexpr Nanos STOP_MARGIN = std::chrono::milliseconds(500);

Nanos thread_time() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + Nanos(t.tv_nsec);
}

// Parses `text` against `old` as the editor does, until done or `bound` of this thread's time
// has passed. A parse that returns later than `STOP_MARGIN` past its bound aborts the fuzzer,
// whether it stopped there or ran on to its end: either way the bound did not hold it. Null
// when stopped (the parser then reset).
hl::TreePtr parse_within(TSParser* parser, const TSTree* old, const std::string& text, Nanos bound) {
  const Nanos until = thread_time() + bound;
  hl::BoundedParse parsed = hl::parse_bounded(parser, old, text, hl::ParseBounds{.give_up = bound});
  const Nanos late = thread_time() - until;
  if (late > STOP_MARGIN) {
    std::fprintf(stderr, "a parse returned %lld us past its bound of %lld us (%s)\n",
                 static_cast<long long>(late.count() / 1000), static_cast<long long>(bound.count() / 1000),
                 parsed.end == hl::ParseEnd::Done ? "ran to its end" : "stopped");
    std::abort();
  }
  return std::move(parsed.tree);
}

// The edit that writes `key` at byte `at` of `text`, and the text after it.
TSInputEdit type_key(std::string& text, std::size_t at, char key) {
  const auto point = [&](std::size_t byte) {
    const auto p = parser_edits::point_at(text, byte);
    return TSPoint{static_cast<std::uint32_t>(p.row), static_cast<std::uint32_t>(p.column)};
  };
  const TSPoint start = point(at);
  text.insert(at, 1, key);
  const auto byte = static_cast<std::uint32_t>(at);
  return TSInputEdit{byte, byte, byte + 1, start, start, point(at + 1)};
}

void parse_and_type(std::string text, std::size_t at, char key, Nanos bound) {
  const hl::ParserPtr parser = hl::make_ts_parser(LANGUAGE);
  if (!parser) std::abort();  // the grammar does not load: nothing here would be fuzzed
  if (hl::TreePtr fresh = parse_within(parser.get(), nullptr, text, bound)) {
    const TSInputEdit e = type_key(text, at, key);
    ts_tree_edit(fresh.get(), &e);
    (void)parse_within(parser.get(), fresh.get(), text, bound);
  }
}

bool is_open_bracket(std::string_view unit) { return unit.size() == 1 && (unit[0] == '(' || unit[0] == '[' || unit[0] == '{'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto& contexts = LANGUAGE == Language::Rust ? RUST_CONTEXTS : PYTHON_CONTEXTS;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto choice = static_cast<std::uint8_t>(bytes[0]);
  const std::size_t prefix_length = std::min<std::size_t>(static_cast<std::uint8_t>(bytes[1]) |
                                                              static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[2])) << 8,
                                                          size - 4);
  const std::string prefix = std::string(contexts[(choice & 0x0F) % contexts.size()]) +
                             std::string(bytes.substr(3, prefix_length));
  const std::string_view unit = bytes.substr(3 + prefix_length, 64);
  const Nanos bound = BOUNDS[(choice >> 4) & 0x07];
  std::size_t times = 0;
  if (is_open_bracket(unit)) {
    times = (choice & 0x80) ? MANY_BRACKETS : FEW_BRACKETS;
  } else {
    const std::size_t room = MAX_BYTES - std::min(MAX_BYTES, prefix.size());
    times = std::min(MAX_REPEATS, room / unit.size());
  }
  parse_and_type(depth_shapes::repeated(prefix, unit, times), prefix.size(), unit[0], bound);
  return 0;
}
