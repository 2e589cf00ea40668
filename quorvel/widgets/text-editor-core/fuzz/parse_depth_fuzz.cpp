// libFuzzer entry over the parser library's deep parses in FUZZ_LANGUAGE: a short unit repeated
// after a prefix tens of thousands of times (70,000, or 128 KiB), or one open bracket repeated
// 10^5 or 10^6 times. The text is parsed with nothing in front of the library, bounded only by
// its progress callback in the thread's processor time, then a key is typed where the units
// start and the edited tree parsed again, incrementally, under the same bound. An abort of the
// library is a find; so is a parse stopped by its bound that goes on for more than
// `STOP_MARGIN` of the thread's time after the bound passed, as a key would hold the main
// thread that long. Only a parse that ran to its end has a tree for the key's parse to start
// from; the first of the bounds lets most parses run to their end.
//
// Input: a byte (its low four bits choose a context of the fuzzer's own put first: none, the
// start of a block, a type, an error...; the next three the bound; the top one 10^6 brackets
// in place of 10^5), the prefix's length in two bytes (little-endian), the prefix, the unit (at
// most 64 bytes; the key is its first byte). A unit of one open bracket is repeated as brackets
// are.
#include "depth_shapes.hpp"
#include "parser_edits.hpp"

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

extern "C" const TSLanguage* tree_sitter_rust(void);
extern "C" const TSLanguage* tree_sitter_python(void);

namespace {

using quorvel_widget_text_editor_core::highlight::Language;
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

const TSLanguage* grammar() { return LANGUAGE == Language::Rust ? tree_sitter_rust() : tree_sitter_python(); }

// A parse's bound, and the text it reads. The library looks at its progress callback only
// between its steps, and one step may lex a token that runs on to the text's end (a Python line
// joined to the next, tens of thousands of times inside brackets, lexes on through all of them,
// every step): so the text is handed over in `CHUNK` bytes at a time, and none once the bound
// has passed by `CUT_GRACE`. The lexer then reads the end of the text there, the parse ends
// within a few steps, and its tree, the tree of a text cut short, is thrown away as a halted
// parse's would be. The grace leaves the callback the first say: an end of the text met with a
// million brackets open wraps them all into one error node in a single step.
struct Bounded {
  std::string_view text;
  Nanos until;
  bool cut{false};
};

constexpr std::size_t CHUNK = 16 * 1024;
constexpr Nanos CUT_GRACE = std::chrono::milliseconds(2);

bool past_bound(TSParseState* state) { return thread_time() >= static_cast<const Bounded*>(state->payload)->until; }

const char* read_bounded(void* payload, std::uint32_t byte, TSPoint, std::uint32_t* read) {
  Bounded& b = *static_cast<Bounded*>(payload);
  const std::size_t at = std::min<std::size_t>(byte, b.text.size());
  std::size_t length = std::min(CHUNK, b.text.size() - at);
  if (length > 0 && thread_time() >= b.until + CUT_GRACE) {
    b.cut = true;
    length = 0;
  }
  *read = static_cast<std::uint32_t>(length);
  return b.text.data() + at;
}

// Parses `text` against `old` until done or `bound` of this thread's time has passed; a parse
// stopped by its bound that returned later than `STOP_MARGIN` past it aborts the fuzzer. Null
// when stopped, halted or cut short, the parser then reset.
TSTree* parse_bounded(TSParser* parser, const TSTree* old, std::string_view text, Nanos bound) {
  Bounded b{.text = text, .until = thread_time() + bound};
  const TSParseOptions options{.payload = &b, .progress_callback = past_bound};
  const TSInput input{.payload = &b, .read = read_bounded, .encoding = TSInputEncodingUTF8, .decode = nullptr};
  TSTree* tree = ts_parser_parse_with_options(parser, old, input, options);
  const Nanos late = thread_time() - b.until;
  if ((!tree || b.cut) && late > STOP_MARGIN) {
    std::fprintf(stderr, "a parse stopped %lld us past its bound of %lld us (%s)\n",
                 static_cast<long long>(late.count() / 1000), static_cast<long long>(bound.count() / 1000),
                 b.cut ? "its text cut short" : "halted");
    std::abort();
  }
  if (!tree || b.cut) {
    ts_tree_delete(tree);
    ts_parser_reset(parser);
    return nullptr;
  }
  return tree;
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
  TSParser* parser = ts_parser_new();
  (void)ts_parser_set_language(parser, grammar());
  if (TSTree* fresh = parse_bounded(parser, nullptr, text, bound)) {
    const TSInputEdit e = type_key(text, at, key);
    ts_tree_edit(fresh, &e);
    ts_tree_delete(parse_bounded(parser, fresh, text, bound));
    ts_tree_delete(fresh);
  }
  ts_parser_delete(parser);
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
