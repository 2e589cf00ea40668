// libFuzzer entry over the parse-depth guards in FUZZ_LANGUAGE: a short unit repeated after a
// prefix, as many times as fit (70,000, or 128 KiB). The text is parsed under the depth watch
// (parse_within_depth), and again after a key is typed where the units start, the trees freed,
// with nothing to catch what goes wrong: an abort of the parser library is a find. Where the
// scan lets the text through, the watch is all that stands between it and the library; where
// it refuses, the watch must hold too; and a key's parse against the kept tree is watched only.
// The scan is asked of the text too, under the sanitizers.
//
// Input: a byte choosing a context of the fuzzer's own put first (none, or the start of a block,
// a type, an error...), the prefix's length in two bytes (little-endian), the prefix, the unit
// (at most 64 bytes; the key is its first byte).
#include "depth_shapes.hpp"
#include "grammars.hpp"
#include "parse_depth.hpp"
#include "parser_edits.hpp"

#include <tree_sitter/api.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace quorvel_widget_text_editor_core::highlight;

constexpr Language LANGUAGE = Language::FUZZ_LANGUAGE;

constexpr std::array<std::string_view, 12> RUST_CONTEXTS = {
    "", "fn a() {", "fn a() { let x: ", "impl<", "struct S<", "fn a() { let x: &", "fn a() { \\ ", "m!{",
    "#[a(", "fn a() { x = ", "fn a() { match x { ", "fn a() { 'l: loop { break "};
constexpr std::array<std::string_view, 12> PYTHON_CONTEXTS = {
    "", "x = ", "def f(", "class C:\n    ", "x = f\"{", "import ", "@", "x = (", "if x:\n    ", "lambda: ",
    "x = f'''{", "x = \\ "};

constexpr std::size_t MAX_REPEATS = 70'000;
constexpr std::size_t MAX_BYTES = 1u << 17;
constexpr std::chrono::seconds PARSE_TIME{1};
constexpr std::size_t NO_LIMIT = std::size_t{1} << 40;

using depth_shapes::repeated;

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

TSTree* parse(TSParser* parser, const TSTree* old, std::string_view text) {
  return parse_within_depth(parser, old, text, std::chrono::steady_clock::now() + PARSE_TIME);
}

void parse_watched(std::string text, std::size_t at, char key) {
  TSParser* parser = ts_parser_new();
  (void)ts_parser_set_language(parser, grammar_record(LANGUAGE)->grammar());
  (void)scanned_parse_depth(text, LANGUAGE, NO_LIMIT);
  TSTree* fresh = parse(parser, nullptr, text);
  const TSInputEdit e = type_key(text, at, key);
  if (fresh) {
    ts_tree_edit(fresh, &e);
    ts_tree_delete(parse(parser, fresh, text));
    ts_tree_delete(fresh);
  }
  ts_parser_delete(parser);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto& contexts = LANGUAGE == Language::Rust ? RUST_CONTEXTS : PYTHON_CONTEXTS;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t prefix_length = std::min<std::size_t>(static_cast<std::uint8_t>(bytes[1]) |
                                                              static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[2])) << 8,
                                                          size - 4);
  const std::string prefix = std::string(contexts[static_cast<std::uint8_t>(bytes[0]) % contexts.size()]) +
                             std::string(bytes.substr(3, prefix_length));
  const std::string_view unit = bytes.substr(3 + prefix_length, 64);
  const std::size_t room = MAX_BYTES - std::min(MAX_BYTES, prefix.size());
  parse_watched(repeated(prefix, unit, std::min(MAX_REPEATS, room / unit.size())), prefix.size(), unit[0]);
  return 0;
}
