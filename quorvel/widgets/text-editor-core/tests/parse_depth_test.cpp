#include "parse_depth.hpp"

#include "depth_shapes.hpp"
#include "parser_edits.hpp"
#include "parser_stack.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quorvel_widget_text_editor_core::highlight;

constexpr std::size_t NO_LIMIT = std::numeric_limits<std::size_t>::max();

std::size_t bound_of(std::string_view text, Language language) { return *scanned_parse_depth(text, language, NO_LIMIT); }

// The start of a text for a failure's message, its control characters escaped.
std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 120)) {
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\0') out += "\\0";
    else out += c;
  }
  return out;
}

// A stack past this many nodes makes the library's tree one that aborts the program when freed:
// such a tree is left unfreed, the failure reported.
constexpr std::size_t POISONED = 60'000;

// Each text the scan once read otherwise than the grammar: a few hundred units, where the bound
// must hold the parser's counted stack; and enough units for the stack to pass the library's
// limit, which the guard must refuse, or else bound.
TEST(ParseDepth, TheBoundHoldsTheParsersStackOnTextsOnceMisread) {
  for (const depth_shapes::Shape& shape : depth_shapes::shapes()) {
    SCOPED_TRACE(shape.name);
    const std::string small = shape.text(300);
    EXPECT_LE(parser_stack::deepest_stack(small, shape.language), stack_room(bound_of(small, shape.language)) + parser_stack::SLACK);
    const std::string full = shape.text(shape.repeats);
    const std::optional<std::size_t> bound = parse_depth_bound(full, shape.language);
    if (!bound) continue;
    TSParser* parser = parser_stack::detail::new_parser(shape.language);
    const parser_stack::Parse p = parser_stack::parse_counted(parser, nullptr, full);
    EXPECT_LE(p.most_nodes, stack_room(*bound) + parser_stack::SLACK);
    if (p.most_nodes < POISONED) ts_tree_delete(p.tree);
    ts_parser_delete(parser);
  }
}

using depth_shapes::repeated;

// Texts whose parse would leave more on the stack than the library survives give up under the
// watch, the parser ready for the next, as do texts it takes too long or too much memory over:
// ones the scan refuses, and ordinary items after a typo,
// which the scan lets through (the parser's recovery reads each item as an error then, and
// leaves it on its stack), fresh and as the key after a parse of the items alone. Ordinary
// long texts are parsed.
TEST(ParseDepth, AWatchedParseGivesUpWhereTheStackWouldPassTheLibrarysLimit) {
  const std::string structs = repeated("", "struct S { a: u8, b: Vec<u8> }\n", 9'000);
  // Brackets with a two-byte character where each of the watch's pieces of the text would end,
  // the first at byte WATCHED_PIECE, the next that many bytes from where the parser's lexer reads
  // that character again: were the watch to refuse it then, the lexer would decode nothing and
  // abort.
  const std::string split =
      repeated(std::string(WATCHED_PIECE - 1, '('), "\xC3\xA9" + std::string(WATCHED_PIECE - 3, '('),
               70'000 / (2 * WATCHED_PIECE - 4) + 1);
  struct Case {
    Language language;
    std::string text;
    bool scan_refuses;
    bool gives_up = true;
  };
  const std::vector<Case> cases = {
      {Language::Rust, repeated("", "(", 70'000), true},
      {Language::Python, repeated("x = ", "[", 70'000), true},
      {Language::Rust, split, true},
      {Language::Python, split, true},
      // Bytes that start no character, in a string the lexer reads in pieces of the watch's
      // size: it parses, the string unterminated.
      {Language::Rust, repeated("fn a() { \"// \\n (", "\x96", 60'000), true, false},
      {Language::Rust, "f" + structs, false},
      // Errors the library's recovery takes milliseconds a byte over, and memory that grows
      // with the square of the text's length.
      {Language::Python, repeated("x = (", "-,", 5'000), false},
      {Language::Rust, repeated("fn a() {", "&;", 13'000), false},
      // Lines joined by backslashes, which the recovery reads over and over without allocating.
      {Language::Python, repeated("{{", "\\\n", 65'536), true},
      // Comments alone, each an entry; the parser's flag or timeout would abort stopping here.
      {Language::Rust, repeated("", "/* ( */ // {\n", 40'000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.text));
    EXPECT_EQ(too_deep_to_parse(c.text, c.language), c.scan_refuses);
    TSParser* parser = parser_stack::detail::new_parser(c.language);
    TSTree* tree = parse_within_depth(parser, nullptr, c.text);
    EXPECT_EQ(tree == nullptr, c.gives_up);
    if (tree) ts_tree_delete(tree);
    TSTree* next = parse_within_depth(parser, nullptr, "x");
    EXPECT_NE(next, nullptr);
    ts_tree_delete(next);
    ts_parser_delete(parser);
  }
  TSParser* parser = parser_stack::detail::new_parser(Language::Rust);
  TSTree* kept = parse_within_depth(parser, nullptr, structs);
  ASSERT_NE(kept, nullptr);
  const TSInputEdit typed{0, 0, 1, {0, 0}, {0, 0}, {0, 1}};
  ts_tree_edit(kept, &typed);
  EXPECT_EQ(parse_within_depth(parser, kept, "f" + structs), nullptr);
  ts_tree_delete(kept);
  const std::string method = "    pub fn m(&self, v: &[u8]) -> Option<u8> {\n        let s = \"(;\";\n    }\n";
  const std::string impl = "impl S {\n" + repeated("", method, (1u << 20) / method.size()) + "}\n";
  TSTree* ordinary = parse_within_depth(parser, nullptr, impl);
  ASSERT_NE(ordinary, nullptr);
  // Keys against its tree that open an error in the middle, or at the start, which the parser
  // reads the rest again over: parsed too.
  for (const std::size_t at : {impl.size() / 2, std::size_t{9}}) {
    std::string typed = impl;
    const InputEdit e = parser_edits::replace(typed, at, 0, "(");
    const TSInputEdit ts{static_cast<std::uint32_t>(e.start_byte), static_cast<std::uint32_t>(e.old_end_byte),
                         static_cast<std::uint32_t>(e.new_end_byte),
                         {static_cast<std::uint32_t>(e.start_point.row), static_cast<std::uint32_t>(e.start_point.column)},
                         {static_cast<std::uint32_t>(e.old_end_point.row), static_cast<std::uint32_t>(e.old_end_point.column)},
                         {static_cast<std::uint32_t>(e.new_end_point.row), static_cast<std::uint32_t>(e.new_end_point.column)}};
    TSTree* kept = ts_tree_copy(ordinary);
    ts_tree_edit(kept, &ts);
    TSTree* next = parse_within_depth(parser, kept, typed);
    EXPECT_NE(next, nullptr) << "at " << at;
    if (next) ts_tree_delete(next);
    ts_tree_delete(kept);
  }
  ts_tree_delete(ordinary);
  // A deadline already passed ends it too.
  EXPECT_EQ(parse_within_depth(parser, nullptr, impl, std::chrono::steady_clock::now()), nullptr);
  ts_parser_delete(parser);
}

// Strings, characters and comments whose brackets close inside them, and Python strings
// whatever their brackets, keep ordinary texts well under the limit however many there are.
TEST(ParseDepth, BracketsInStringsAndCommentsCostLittle) {
  struct Case {
    Language language;
    std::string unit;
  };
  const std::vector<Case> cases = {
      {Language::Rust, "let s = \"{}\"; let t = \"[(x)]\";\n"},
      {Language::Rust, "f(r#\"{\"a\": [1]}\"#, b\"{}\", '\\u{7b}', \"\\\"(\\\")\");\n"},
      {Language::Rust, "x; // ((( {{{ [[[\n/* ((( /* {{{ */ */ y;\n"},
      {Language::Python, "s = '((( {{{ [[['  # (((\n"},
      {Language::Python, "t = \"\"\"(((\n{{{\"\"\" + rb'\\'(((' + f\"{a[0]:>{w}} {{(\"\n"},
  };
  for (const Case& c : cases) {
    std::string text;
    while (text.size() < 200'000) text += c.unit;
    EXPECT_LT(bound_of(text, c.language), 100u) << c.unit;
  }
}

// Random texts of each language: a few pieces repeated after a few others, from pieces that
// open, close and quote in every way the grammars know.
std::string random_text(Language language, std::mt19937_64& rng) {
  static const std::vector<std::string> rust = {
      "(", ")", "[", "]", "{", "}", "\"", "'", "\\", "\\x", "\\u{", "r#\"", "\"#", "b'", "/*", "*/", "//", "\n", " ",
      "a", ";", ",", ":", "<", "&", "fn a() {", "let x: ", "'a", "'('", "b\"", "#", "!", "1.5", "else", "}\n"};
  static const std::vector<std::string> python = {
      "(", ")", "[", "]", "{", "}", "'", "\"", "'''", "\"\"\"", "f\"", "rb'", "`", "{{", "}}", ":", "\\", "\\N{",
      "#", "\n", "    ", "\t", "x", "=", ",", "def f():", "class C:", std::string(1, '\0'), "\\\n", "f'{", "!r", "\r"};
  const std::vector<std::string>& pieces = language == Language::Rust ? rust : python;
  const auto pick = [&](std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s += pieces[rng() % pieces.size()];
    return s;
  };
  std::string text = pick(rng() % 4);
  const std::string unit = pick(1 + rng() % 5);
  while (text.size() < 3'000) text += unit;
  return text;
}

TEST(ParseDepth, TheBoundHoldsTheParsersStackOnRandomTexts) {
  for (Language language : {Language::Rust, Language::Python}) {
    for (std::uint64_t seed = 1; seed <= 150; ++seed) {
      std::mt19937_64 rng(seed);
      const std::string text = random_text(language, rng);
      ASSERT_LE(parser_stack::deepest_stack(text, language), stack_room(bound_of(text, language)) + parser_stack::SLACK)
          << rotulo(language) << " seed " << seed << ": " << shown(text);
    }
  }
}

}  // namespace
