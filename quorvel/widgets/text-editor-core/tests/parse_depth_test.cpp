#include "parse_depth.hpp"

#include "depth_shapes.hpp"
#include "parser_stack.hpp"

#include <gtest/gtest.h>

#include <cctype>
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

std::string repeated(std::string_view prefix, std::string_view unit, std::size_t times) {
  std::string out(prefix);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Texts whose parse would leave more on the stack than the library survives give up under the
// watch, the parser ready for the next: ones the scan refuses, and ordinary items after a typo,
// which the scan lets through (the parser's recovery reads each item as an error then, and
// leaves it on its stack), fresh and as the key after a parse of the items alone. Ordinary
// long texts are parsed.
TEST(ParseDepth, AWatchedParseGivesUpWhereTheStackWouldPassTheLibrarysLimit) {
  const std::string structs = repeated("", "struct S { a: u8, b: Vec<u8> }\n", 9'000);
  // Brackets with a two-byte character where each of the watch's pieces of the text would end,
  // the first at byte 64, the next 64 bytes from where the parser's lexer reads that character
  // again: were the watch to refuse it then, the lexer would decode nothing and abort.
  const std::string split = repeated(std::string(63, '('), "\xC3\xA9" + std::string(61, '('), 2'000);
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
  EXPECT_NE(ordinary, nullptr);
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

// Edits the tree cache would take as keeping the depth, were it not for what the character
// before or after them is: each changes how much of the rest of the text is read as code, and
// the bound rises far more than the edit's own characters allow.
TEST(ParseDepth, EditsThatChangeHowTheRestIsReadDoNotKeepTheDepth) {
  struct Case {
    const char* what;
    Language language;
    std::string text;
    std::size_t at;
    std::string write;  // or, when empty, one byte removed
  };
  const std::string runs(3'000, '(');
  const std::string statements = [] {
    std::string s;
    for (int i = 0; i < 3'000; ++i) s += "a; ";
    return s;
  }();
  const std::vector<Case> cases = {
      // The escape no longer taken, the rest of its string is code up to the quote that ends a
      // string, which the comment there hides: the next quote ends it, the one after opens a
      // string over the statements.
      {"a digit of a \\u{...} escape", Language::Rust,
       "fn a() { let s = \"\\u{41}//\";\n\"x\";\n" + statements + "\n\"y\"; }", 21, "x"},
      {"the space that makes #! [ a shebang", Language::Rust, "#! [a] \"\n" + statements + "\"", 2, ""},
      // A piece of a single-quoted string that starts at a line end continues the string past
      // it; with text before the line end the string breaks there.
      {"after a replacement field", Language::Python, "x = f'{a}\n" + runs + "'\n", 9, " "},
      {"after an escaped line end", Language::Python, "x = '\\\n\n" + runs + "'\n", 7, "a"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    const std::size_t before = bound_of(text, c.language);
    if (c.write.empty())
      text.erase(c.at, 1);
    else
      text.insert(c.at, c.write);
    const std::size_t after = bound_of(text, c.language);
    EXPECT_GT(after, before + EDIT_DEPTH + KEPT_DEPTH_PER_BYTE * c.write.size()) << c.what;
    EXPECT_FALSE(edit_keeps_depth(text, c.at, c.at + c.write.size(), c.language)) << c.what;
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

// Keys typed and taken away one after another, as a user does: wherever the edit keeps the
// depth (edit_keeps_depth), the scan of the text after it finds a bound no higher than the tree
// cache takes without scanning.
TEST(ParseDepth, EditsThatKeepTheDepthRaiseTheBoundNoMoreThanTheCacheAllows) {
  const std::string keys = "a_1 .+-=<>!?@~&|%^$\t([{\"'#\\/*:;,}])\n";
  for (Language language : {Language::Rust, Language::Python}) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
      std::mt19937_64 rng(seed);
      std::string text = random_text(language, rng);
      std::size_t bound = bound_of(text, language);
      for (int step = 0; step < 200; ++step) {
        const std::size_t at = rng() % (text.size() + 1);
        std::size_t allowed = 0;
        std::size_t written = 0;
        if (rng() % 3 == 0 && at < text.size()) {
          // The tree cache keeps the depth through a removal of part of a word or of blanks.
          const auto c = static_cast<unsigned char>(text[at]);
          const bool wordlike = std::isalnum(c) || c == '_' || c == ' ' || c == '\t';
          text.erase(at, 1);
          allowed = wordlike ? EDIT_DEPTH + KEPT_DEPTH_PER_BYTE : 0;
        } else {
          text.insert(at, 1, keys[rng() % keys.size()]);
          written = 1;
          allowed = KEPT_DEPTH_PER_BYTE;
        }
        const std::size_t after = bound_of(text, language);
        if (allowed > 0 && edit_keeps_depth(text, at, at + written, language)) {
          ASSERT_LE(after, bound + allowed) << rotulo(language) << " seed " << seed << " step " << step << " at " << at << ": " << shown(text.substr(at >= 40 ? at - 40 : 0));
        }
        bound = after;
      }
    }
  }
}

}  // namespace
