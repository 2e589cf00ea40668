#include "text_editor_core/highlight/highlighter.hpp"
#include "text_editor_core/highlight/lines.hpp"

#include "depth_shapes.hpp"
#include "bounded_parse.hpp"
#include "parser_edits.hpp"
#include "span_checks.hpp"
#include "syntax_tree.hpp"

#include <gtest/gtest.h>

#include <rope/utf8.hpp>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quorvel_widget_text_editor_core::highlight;
using K = TokenKind;
using highlight_checks::expect_cover;

// The kind of the span covering column `col` of line `line`.
std::optional<K> kind_at(const Lines& lines, std::size_t line, std::size_t col) {
  if (line >= lines.size()) return std::nullopt;
  for (const Span& s : lines[line])
    if (s.start <= col && col < s.end) return s.kind;
  return std::nullopt;
}

TEST(Highlight, IterateLines) {
  struct Case {
    std::string text;
    std::vector<std::string_view> want;
  };
  const std::vector<Case> cases = {
      {"", {""}},
      {"a\n", {"a", ""}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb", {"a\rb"}},  // a lone CR stays in its line
      {"\n\n", {"", "", ""}},
      {"a\r\r\n", {"a\r", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(iterate_lines(c.text), c.want) << c.text;
  EXPECT_EQ(plain_lines("\xC3\xA9t\xC3\xA9\n"),
            (Lines{{Span{0, 3, K::Plain}}, {Span{0, 0, K::Plain}}}));
}

TEST(Highlight, FillGaps) {
  struct Case {
    std::vector<Span> spans;
    std::size_t len;
    std::vector<Span> want;
  };
  const std::vector<Case> cases = {
      {{{2, 4, K::String}, {3, 6, K::Keyword}},
       8,
       {{0, 2, K::Plain}, {2, 4, K::String}, {4, 6, K::Keyword}, {6, 8, K::Plain}}},
      {{{1, 1, K::String}}, 3, {{0, 1, K::Plain}, {1, 3, K::Plain}}},
      {{}, 5, {{0, 5, K::Plain}}},
      {{}, 0, {{0, 0, K::Plain}}},
      {{{0, 9, K::Comment}}, 4, {{0, 9, K::Comment}}},  // past the end: left as it is
      {{{0, 4, K::Type}, {1, 3, K::String}}, 4, {{0, 4, K::Type}}},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_gaps(c.spans, c.len), c.want);
}

TEST(Highlight, SymbolsAndCapitals) {
  struct Case {
    const char* kind;
    std::optional<K> want;
  };
  for (const Case& c : std::vector<Case>{{"::", K::Punctuation}, {"=>", K::Punctuation},
                                         {"->", K::Punctuation}, {"{", K::Punctuation},
                                         {"#", K::Punctuation}, {"==", K::Operator},
                                         {"..", K::Operator}, {"<<=", K::Operator},
                                         {"+", K::Operator}, {"a+", std::nullopt},
                                         {"", std::nullopt}, {"( ", std::nullopt},
                                         {"identifier", std::nullopt}})
    EXPECT_EQ(simbolo(c.kind), c.want) << c.kind;
  EXPECT_TRUE(empieza_en_mayuscula("Vec"));
  EXPECT_TRUE(empieza_en_mayuscula("\xC3\x89t"));
  EXPECT_FALSE(empieza_en_mayuscula("vec"));
  EXPECT_FALSE(empieza_en_mayuscula("_A"));
  EXPECT_FALSE(empieza_en_mayuscula(""));
}

TEST(Highlight, RustTokens) {
  const std::string text =
      "/* one\n"                                       // 0
      "   two\n"                                       // 1
      "   three */ fn main() {\n"                      // 2
      "    let v: u32 = Foo(1) + Bar;\n"               // 3
      "    println!(\"\xC3\xA9\", 'a', 2.5); // done\n"  // 4
      "}\n"                                            // 5
      "struct S<'a> { x: &'a str }\n";                 // 6
  const Lines lines = Highlighter{Language::Rust}.highlight(text);
  expect_cover(lines, text);
  struct Case {
    std::size_t line, col;
    K want;
  };
  const std::vector<Case> cases = {
      {0, 0, K::Comment},  {0, 5, K::Comment},   {1, 0, K::Comment},    {1, 5, K::Comment},
      {2, 10, K::Comment}, {2, 11, K::Plain},    {2, 12, K::Keyword},   {2, 15, K::Function},
      {2, 19, K::Punctuation}, {3, 4, K::Keyword}, {3, 8, K::Identifier}, {3, 9, K::Punctuation},
      {3, 11, K::Type},    {3, 15, K::Operator}, {3, 17, K::Function},  {3, 21, K::Constant},
      {3, 24, K::Operator}, {3, 26, K::Type},    {4, 4, K::Function},   {4, 11, K::Operator},
      {4, 13, K::String},  {4, 14, K::String},   {4, 15, K::String},    {4, 16, K::Punctuation},
      {4, 18, K::String},  {4, 23, K::Constant}, {4, 29, K::Comment},  {4, 33, K::Comment},   {6, 0, K::Keyword},
      {6, 7, K::Type},     {6, 9, K::Operator}, {6, 10, K::Type},      {6, 15, K::Identifier}, {6, 23, K::Type},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kind_at(lines, c.line, c.col), c.want) << c.line << ":" << c.col;
  // The comment's last row ends at its end column.
  EXPECT_EQ(lines[2][0], (Span{0, 11, K::Comment}));
}

TEST(Highlight, PythonTokens) {
  const std::string text =
      "@dataclass\n"                                   // 0
      "class Point(Base):\n"                           // 1
      "    def norm(self, p=None) -> float:\n"        // 2
      "        return abs(x=1.5) + True  # c\n"       // 3
      "s = f\"\xC3\xA9{v}\" 'b'\n";                    // 4
  const Lines lines = Highlighter{Language::Python}.highlight(text);
  expect_cover(lines, text);
  struct Case {
    std::size_t line, col;
    K want;
  };
  const std::vector<Case> cases = {
      {0, 0, K::Operator}, {0, 1, K::Function},  {1, 0, K::Keyword},   {1, 6, K::Type},
      {1, 12, K::Type},       {2, 4, K::Keyword},   {2, 8, K::Function},  {2, 13, K::Identifier},
      {2, 21, K::Constant},   {2, 27, K::Punctuation}, {2, 30, K::Type},  {3, 8, K::Keyword},
      {3, 15, K::Function},   {3, 19, K::Identifier}, {3, 21, K::Constant}, {3, 26, K::Operator},
      {3, 28, K::Constant},   {3, 34, K::Comment},  {4, 4, K::String},    {4, 6, K::String},
      {4, 12, K::String},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kind_at(lines, c.line, c.col), c.want) << c.line << ":" << c.col;
}

TEST(Highlight, ClassifierRules) {
  EXPECT_EQ(python_kind("True", "x", std::nullopt, "True"), K::Keyword);
  EXPECT_EQ(python_kind("None", "x", std::nullopt, "None"), K::Keyword);
  EXPECT_EQ(python_kind("true", "x", std::nullopt, "True"), K::Constant);
  EXPECT_EQ(python_kind("none", "x", std::nullopt, "None"), K::Constant);
  EXPECT_EQ(python_kind("identifier", "attribute", "attribute", "Up"), K::Identifier);
  EXPECT_EQ(python_kind("identifier", "keyword_argument", "name", "Up"), K::Identifier);
  EXPECT_EQ(python_kind("identifier", "string", std::nullopt, "x"), K::String);
  EXPECT_EQ(python_kind("string_content", "line_comment", std::nullopt, "x"), K::Comment);
  EXPECT_EQ(rust_kind("identifier", "call_expression", "function", "Vec"), K::Function);
  EXPECT_EQ(rust_kind("identifier", "call_expression", "arguments", "Vec"), K::Type);
  EXPECT_EQ(rust_kind("identifier", "generic_function", "function", "f"), K::Function);
  EXPECT_EQ(rust_kind("identifier", "function_signature_item", "name", "f"), K::Function);
  EXPECT_EQ(rust_kind("identifier", "macro_definition", "name", "m"), K::Function);
  EXPECT_EQ(rust_kind("identifier", "lifetime", std::nullopt, "a"), K::Type);
  EXPECT_EQ(rust_kind("fn", "string_literal", std::nullopt, "fn"), K::String);
  EXPECT_EQ(rust_kind("identifier", "doc_comment", std::nullopt, "x"), K::Comment);
  EXPECT_EQ(rust_kind("macro_rules!", "macro_definition", std::nullopt, "macro_rules!"), K::Keyword);
  EXPECT_EQ(rust_kind("mutable_specifier", "x", std::nullopt, "mut"), std::nullopt);
}

TEST(Highlight, EmptyAndUngrammaticalTexts) {
  for (Language l : {Language::Rust, Language::Python, Language::Wat, Language::Text, Language::Go})
    EXPECT_EQ(Highlighter{l}.highlight(""), (Lines{{Span{0, 0, K::Plain}}})) << rotulo(l);
  const std::string broken = "fn (((\n\"open\n";
  expect_cover(Highlighter{Language::Rust}.highlight(broken), broken);
  const std::string crlf = "x = 1\r\ny = 'a'\r\n";
  const Lines lines = Highlighter{Language::Python}.highlight(crlf);
  expect_cover(lines, crlf);
  EXPECT_EQ(kind_at(lines, 1, 4), K::String);
}

std::string repeated(std::string_view piece, std::size_t times) { return depth_shapes::repeated("", piece, times); }

// Deep and crafted texts: brackets never closed, calls never closed, lists, a chain of prefix
// operators in an unclosed block, an f-string's replacement field, quoted runs the grammar takes
// for no character, strings full of brackets, thousands of ordinary items after a typo. Each is
// parsed and coloured afresh, against a kept tree, and when a paste makes a kept text that deep:
// the first line keeps its colours, and a string of brackets reads as a string.
TEST(Highlight, DeepAndCraftedTextsAreColoured) {
  struct Case {
    Language language;
    std::string text;
    bool read_as_strings = false;
  };
  const std::vector<Case> cases = {
      {Language::Rust, "fn f() {}\n" + repeated("(", 70'000)},
      {Language::Rust, "fn f() {}\n" + repeated("(", 1'000'000)},
      {Language::Rust, "fn f() {}\n" + repeated("[", 500'000)},
      {Language::Rust, "fn f() {}\n" + repeated("{", 70'000)},
      {Language::Rust, "fn f() {}\n" + repeated("f(", 33'000)},
      {Language::Rust, "fn f() {}\n" + repeated("[1,", 22'000)},
      {Language::Rust, "fn f() {\n    let x = " + repeated("-", 70'000) + "x"},
      {Language::Rust, "fn a() {" + repeated("'\\((((((((((' ", 7'000)},
      {Language::Rust, "fn f() {}\nconst S: &str = \"" + repeated("(", 70'000) + "\";\n", true},
      {Language::Rust, "fn f() {}\nconst S: &str = r#\"" + repeated("(", 70'000) + "\"#;\n", true},
      {Language::Rust, "fn f() {}\nconst S: &str = \"ab\\\"" + repeated("(", 70'000) + "\";\n", true},
      {Language::Rust, "fn f() {\n" + repeated("if a {} else ", 30'000)},
      {Language::Python, "x = 1\n" + repeated("(", 70'000)},
      {Language::Python, "x = " + repeated("[", 70'000)},
      {Language::Python, "s = f\"{" + repeated("(", 70'000)},
      {Language::Rust, "f" + repeated("struct S { a: u8, b: Vec<u8> }\n", 8'000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(rotulo(c.language)) + " " + c.text.substr(0, 24));
    const Highlighter h{c.language};
    const Lines plain = plain_lines(c.text);
    const Lines fresh = h.highlight(c.text);
    EXPECT_NE(fresh, plain);
    TreeOwner owner;
    EXPECT_EQ(h.highlight(c.text, owner), fresh);
    EXPECT_TRUE(has_cached_tree(owner, c.language));
    // A shallow text first, kept, then made deep by a paste in front of its last character.
    std::string text = c.text.substr(0, 8) + c.text.back();
    ASSERT_NE(h.highlight(text, owner), plain_lines(text));
    const InputEdit e = parser_edits::replace(text, text.size() - 1, 0, c.text.substr(8, c.text.size() - 9));
    apply_pending_edits(owner, c.language, std::span(&e, 1));
    const Lines pasted = h.highlight(text, owner);
    EXPECT_NE(pasted, plain);
    if (c.read_as_strings) {
      EXPECT_EQ(kind_at(pasted, 1, 17), K::String);
    }
  }
}

// A kept text that only its strings and comments keep shallow, made deep by taking out what
// opens them: the text is parsed, and the lines before the edit keep their colours.
TEST(Highlight, AnEditThatOpensDeepNestingIsParsed) {
  struct Case {
    Language language;
    std::string text;
    std::string take_out;  // the first occurrence is removed
    K first;               // the kind at the start of the first line
  };
  const std::string deep = repeated("(", 70'000);
  const std::vector<Case> cases = {
      {Language::Rust, "fn f() {}\n/* " + deep + " */\n", "/*", K::Keyword},
      // One byte inside a comment, whose neighbours close it early once it is gone.
      {Language::Rust, "fn f() {}\n/* a *x/ " + deep + " */\n", "x", K::Keyword},
      {Language::Python, "x = 1\n# " + deep + "\n", "#", K::Identifier},
      {Language::Python, "x = 1\ns = \'\'\'" + deep + "\'\'\'\n", "\'\'\'", K::Identifier},
  };
  for (const Case& c : cases) {
    const Highlighter h{c.language};
    TreeOwner owner;
    std::string text = c.text;
    ASSERT_NE(h.highlight(text, owner), plain_lines(text));
    const InputEdit e = parser_edits::replace(text, text.find(c.take_out), c.take_out.size(), "");
    apply_pending_edits(owner, c.language, std::span(&e, 1));
    const Lines after = h.highlight(text, owner);
    EXPECT_EQ(kind_at(after, 0, 0), c.first) << rotulo(c.language) << " without " << c.take_out;
    EXPECT_EQ(after, h.highlight(text)) << rotulo(c.language) << " without " << c.take_out;
  }
}

// Long texts of ordinary code are parsed, however they are laid out: 1 MB of methods in one
// Rust `impl` and in one Python class, one line of 1 MB of statements, strings and comments
// holding brackets and separators, thousands of lines as deep as code goes.
TEST(Highlight, LongOrdinaryTextsAreParsed) {
  const std::string method = "    pub fn m(&self, v: &[u8]) -> Option<u8> {\n        let s = \"(;\";\n"
                             "        if v.is_empty() { None } else { Some(v[0]) }\n    }\n    // ({[\n";
  const std::string def = "    def m(self, v):\n        s = '(['  # ({\n        return [x for x in v if x]\n\n";
  const std::string nested = "fn g() { if a { if b { match c { d => { e(f(g[h])) } } } } }\n";
  const std::pair<Language, std::string> texts[] = {
      {Language::Rust, "impl S {\n" + repeated(method, (1u << 20) / method.size()) + "}\n"},
      {Language::Python, "class C:\n" + repeated(def, (1u << 20) / def.size())},
      {Language::Rust, "fn f() { " + repeated("let v = call(a, \"s\\n\") + 2; ", (1u << 20) / 32) + "}"},
      {Language::Python, "x = [" + repeated("(1, '(', f\"{a[0]}\"), ", (1u << 20) / 24) + "]\n"},
      {Language::Rust, repeated(nested, 20'000)},
  };
  for (const auto& [language, text] : texts) {
    EXPECT_NE(Highlighter{language}.highlight(text), plain_lines(text)) << rotulo(language) << " " << text.substr(0, 24);
  }
}

TEST(Highlight, IncrementalMatchesFresh) {
  for (Language l : {Language::Rust, Language::Python}) {
    std::string text = l == Language::Rust ? "fn a() {\n    let x = 1;\n}\n"
                                           : "def a():\n    x = 1\n";
    const Highlighter h{l};
    TreeOwner owner;
    ASSERT_EQ(h.highlight(text, owner), h.highlight(text));
    // Insert a string literal in front of the 1 and tell the kept tree.
    const std::size_t at = text.find('1');
    const std::string with = "\"q\xC3\xA9\" + ";
    InputEdit e{.start_byte = at, .old_end_byte = at, .new_end_byte = at + with.size()};
    e.start_point = e.old_end_point = TextPoint{1, at - text.find('\n') - 1};
    e.new_end_point = TextPoint{1, e.start_point.column + with.size()};
    text.insert(at, with);
    apply_pending_edits(owner, l, std::span(&e, 1));
    const Lines incremental = h.highlight(text, owner);
    EXPECT_EQ(incremental, h.highlight(text)) << rotulo(l);
    EXPECT_EQ(kind_at(incremental, 1, e.start_point.column + 1), K::String);
    invalidate_tree_cache(owner, l);
    EXPECT_EQ(h.highlight(text, owner), incremental);
  }
}

using parser_edits::replace;

// Shared lines still held when the owner highlights again stay as they were, also through the
// edits that shift the kept rows; the new lines are those of the new text.
TEST(Highlight, HeldSharedLinesNeverChange) {
  for (Language l : {Language::Rust, Language::Python}) {
    std::string text = l == Language::Rust ? "fn a() {\n    let x = 1;\n}\n" : "def a():\n    x = 1\n";
    const Highlighter h{l};
    TreeOwner owner;
    const std::shared_ptr<const Lines> held = h.highlight_shared(text, owner);
    const Lines before = *held;
    InputEdit e = replace(text, text.find("x"), 1, "\"s\"\n# c\n");
    apply_pending_edits(owner, l, std::span(&e, 1));
    const std::shared_ptr<const Lines> next = h.highlight_shared(text, owner);
    EXPECT_EQ(*held, before) << rotulo(l);
    EXPECT_EQ(*next, h.highlight(text)) << rotulo(l);
    e = replace(text, 0, 0, "\n");
    apply_pending_edits(owner, l, std::span(&e, 1));
    EXPECT_EQ(h.highlight(text, owner), h.highlight(text)) << rotulo(l);
    EXPECT_EQ(*held, before) << rotulo(l);
  }
}

// Successive edits, each followed by a highlight against the kept tree and rows, always equal
// to highlighting the edited text afresh.
TEST(Highlight, EditsKeepMatchingFreshHighlights) {
  struct Step {
    std::string find;  // the edit replaces the first occurrence of this
    std::string with;
  };
  const std::string rust =
      "fn a() {\n    let x = 1;\n}\n\n// note\nstruct S { v: Vec<u8> }\n\nfn b() -> u8 { 2 }\n";
  const std::vector<Step> steps = {
      {"1", "12"},                      // inside a row
      {"let x", "let mut x"},
      {"// note\n", ""},               // a row removed
      {"}\n\n", "}\n\nconst C: u8 = 3;\n"},  // a row added
      {"struct", "/* struct"},          // opens a comment over the following rows
      {"fn b", "*/ fn b"},              // and closes it again
      {"fn a", "\"fn a"},               // an unclosed string
      {"\"fn a", "fn a"},
  };
  std::string text = rust;
  const Highlighter h{Language::Rust};
  TreeOwner owner;
  ASSERT_EQ(h.highlight(text, owner), h.highlight(text));
  for (const Step& st : steps) {
    const std::size_t at = text.find(st.find);
    ASSERT_NE(at, std::string::npos) << st.find;
    const InputEdit e = replace(text, at, st.find.size(), st.with);
    apply_pending_edits(owner, Language::Rust, std::span(&e, 1));
    EXPECT_EQ(h.highlight(text, owner), h.highlight(text)) << text;
  }
}

// Edits within one row mend that row's spans around what they changed, each followed by a
// highlight against the kept tree and rows and checked against a fresh highlight: text typed at
// the start of a block comment's middle row (seed 40626680 of the random run shrank to this: the
// comment's span on that row was kept and joined to the new one), names typed into, split,
// joined and taken away, a string opened and closed, keys in the middle and at the end of one
// long line.
TEST(Highlight, EditsWithinOneRowMendItsSpansAsAFreshHighlightGives) {
  struct Edit {
    std::string find;  // the edit replaces the first occurrence of this after `after`
    std::string with;
    std::string after{};
  };
  struct Case {
    Language language;
    std::string text;
    std::vector<Edit> edits;
  };
  std::string long_line = "fn f() { ";
  for (int i = 0; i < 400; ++i) long_line += "let v" + std::to_string(i) + " = call(a, \"s\\n\") + 2; ";
  long_line += "}\n";
  const std::vector<Case> cases = {
      {Language::Rust,
       "fn main() {\n    /* b\n\nock\n comment */ let c = 'c';\n}\n",
       {{"ock", "\\let ock"}, {"\\let ", ""}, {"c = 'c'", "cd = 'c'"}}},
      {Language::Rust,
       "fn a() { let total = count + 1; }\n",
       {{"total", "tot al"}, {"tot al", "total"}, {"count", ""}, {" + 1", " + \"x"}, {"\"x", "\"x\""}, {";", "; }"}}},
      {Language::Python, "x = [1, 2, 'a']  # note\ny = 2\n", {{"2, ", "2 ,"}, {"'a'", "'a"}, {"# note", "# n"}}},
      {Language::Rust,
       long_line,
       {{"v200", "v2x00"}, {"v2x00", "v200"}, {"call", "cal", "v300"}, {"}", "} fn g() {}"}, {"let v399", "let v399 = \"open"}}},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    const Highlighter h{c.language};
    TreeOwner owner;
    ASSERT_EQ(h.highlight(text, owner), h.highlight(text));
    for (const Edit& e : c.edits) {
      const std::size_t at = text.find(e.find, e.after.empty() ? 0 : text.find(e.after));
      ASSERT_NE(at, std::string::npos) << e.find;
      const InputEdit edit = replace(text, at, e.find.size(), e.with);
      apply_pending_edits(owner, c.language, std::span(&edit, 1));
      EXPECT_EQ(h.highlight(text, owner), h.highlight(text)) << text.substr(0, 80);
    }
  }
}

// Rows counted by other line breaks than LF (as an editor might) mislead the kept rows, and so
// do an edit's rows and columns that miss the line feeds it wrote or took away, or that claim
// some it did not: the kept rows move along by the edits' rows, but where each row starts is
// checked against the edits' bytes and the text, and a highlight whose rows do not fit starts
// the rows afresh, with every row highlighted again.
TEST(Highlight, MisplacedEditRowsStillGiveFreshHighlights) {
  struct Case {
    const char* what;
    std::string find;  // the edit replaces the first occurrence of this
    std::string with;
    void (*mislead)(InputEdit&);
  };
  const Case cases[] = {
      {"every row 0", "2", "'q'\nw = 3", [](InputEdit& e) { e.start_point.row = e.old_end_point.row = e.new_end_point.row = 0; }},
      {"the new end on the start row", "2", "'q'\nw = 3", [](InputEdit& e) { e.new_end_point = e.start_point; }},
      {"a line feed that is not there", "2", "'q'", [](InputEdit& e) { ++e.new_end_point.row; }},
      {"two line feeds for one", "2", "'q'\nw = 3", [](InputEdit& e) { ++e.new_end_point.row; }},
      {"the removed line feed kept", "2\n", "2", [](InputEdit& e) { e.old_end_point = e.start_point; }},
      {"the start a column off", "2", "'q'\nw = 3", [](InputEdit& e) { ++e.start_point.column; }},
  };
  const Highlighter h{Language::Python};
  for (const Case& c : cases) {
    std::string text = "x = 1\ny = 2\nz = 'a'\n";
    TreeOwner owner;
    (void)h.highlight(text, owner);
    InputEdit e = replace(text, text.find(c.find), c.find.size(), c.with);
    c.mislead(e);
    apply_pending_edits(owner, Language::Python, std::span(&e, 1));
    EXPECT_EQ(h.highlight(text, owner), h.highlight(text)) << c.what;
    // The next edit, told right, finds the rows in step again.
    const InputEdit next = replace(text, text.find("'a'"), 3, "'b\n'");
    apply_pending_edits(owner, Language::Python, std::span(&next, 1));
    EXPECT_EQ(h.highlight(text, owner), h.highlight(text)) << c.what << ", then an edit told right";
  }
}

// A file of many items, a few kinds of each language with strings, escapes and comments, so
// that edits deep in it leave most items before the rows to highlight again: at the top level,
// or, `nested`, all inside one Python class or one Rust module.
std::string many_items(Language l, std::mt19937_64& rng, bool nested) {
  const std::vector<std::string> rust = {
      "// note\n", "fn a(v: &[i64]) -> i64 {\n    v[0]\n}\n", "struct S { x: u8 }\n",
      "const C: &str = \"a\\nb\";\n", "static R: &str = r#\"raw\"#;\n", "/* block\n comment */\n", "\n",
      "fn b() {\n    println!(\"{} é\", 1);\n}\n", "use std::io;\n"};
  const std::vector<std::string> python = {
      "# note\n", "def a(v):\n    return v[0]\n", "s = 'a\\nb'\n", "t = \"\"\"q\n\\tz\"\"\"\n",
      "f = f\"x {y} \\n\"\n", "@d\nclass C:\n    pass\n", "\n", "x = [1,\n     2]\n", "import os\n"};
  const std::vector<std::string>& pieces = l == Language::Rust ? rust : python;
  std::string text;
  for (int i = 0; i < 120; ++i) text += pieces[rng() % pieces.size()];
  if (!nested) return text;
  std::string inside = l == Language::Rust ? "mod m {\n" : "class T:\n";
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = text.find('\n', from) + 1;
    inside += "    " + text.substr(from, end - from);
    from = end;
  }
  return l == Language::Rust ? inside + "}\n" : inside;
}

// Edits anywhere in a long file, each followed by a highlight against the kept tree and rows,
// against a fresh highlight of the same text: the incremental walk passes over the items before
// the first row to highlight again, among the root's children or a class's or module's, and must
// find the same spans as a walk of everything.
TEST(Highlight, EditsDeepInManyItemsMatchFreshHighlights) {
  const std::vector<std::string> inserts = {"x", "\n", "\"", "'", "\\", "#", "//", "/*", "*/", " ", "é", "{", "}"};
  for (Language l : {Language::Rust, Language::Python}) {
    for (bool nested : {false, true}) {
      for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        std::mt19937_64 rng(seed);
        std::string text = many_items(l, rng, nested);
        const Highlighter h{l};
        TreeOwner owner;
        ASSERT_EQ(h.highlight(text, owner), h.highlight(text));
        for (int step = 0; step < 25; ++step) {
          std::size_t at = rng() % (text.size() + 1);
          while (at < text.size() && rope::utf8::is_continuation(text[at])) ++at;
          std::size_t old_len = 0;  // one character taken out, now and then
          if (rng() % 3 == 0 && at < text.size())
            do ++old_len;
            while (at + old_len < text.size() && rope::utf8::is_continuation(text[at + old_len]));
          const std::string with = rng() % 4 == 0 ? std::string() : inserts[rng() % inserts.size()];
          const InputEdit e = replace(text, at, old_len, with);
          apply_pending_edits(owner, l, std::span(&e, 1));
          ASSERT_EQ(h.highlight(text, owner), h.highlight(text))
              << rotulo(l) << (nested ? " nested" : "") << " seed " << seed << " step " << step << " at byte " << at;
        }
      }
    }
  }
}

// Text that a string node covers itself, outside its leaves, is string text too: the text
// around a Python escape, the delimiters of a Rust raw string. Interpolated code keeps its own
// colours.
TEST(Highlight, StringTextOutsideEveryLeafIsString) {
  struct Case {
    Language language;
    std::string text;
    std::size_t from;  // columns of line 0 that must be String
    std::size_t to;
  };
  const std::vector<Case> cases = {
      {Language::Python, "s = 'a\\nb'\n", 4, 10},
      {Language::Python, "s = \"\"\"q\\tz\"\"\"\n", 4, 14},
      {Language::Rust, "let s = r#\"raw\"#;\n", 8, 16},
      {Language::Rust, "let s = \"a\\n\";\n", 8, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Lines lines = Highlighter{c.language}.highlight(c.text);
    expect_cover(lines, c.text);
    for (std::size_t col = c.from; col < c.to; ++col) EXPECT_EQ(kind_at(lines, 0, col), K::String) << col;
  }
  const std::string f = "s = f\"a {x} \\n\"\n";
  const Lines lines = Highlighter{Language::Python}.highlight(f);
  EXPECT_EQ(kind_at(lines, 0, 5), K::String);
  EXPECT_EQ(kind_at(lines, 0, 9), K::Identifier);  // x
  EXPECT_EQ(kind_at(lines, 0, 13), K::String);
}

// A backslash typed in a Python triple-quoted string changes the string's parts on rows the
// edit never touched; the kept rows must not keep their old spans.
TEST(Highlight, ABackslashInATripleQuotedStringMatchesAFreshHighlight) {
  std::string text = "x = \"\"\"a\nb\nc\"\"\"\ny = 1\n";
  const Highlighter h{Language::Python};
  TreeOwner owner;
  ASSERT_EQ(h.highlight(text, owner), h.highlight(text));
  for (const std::size_t at : {text.find("a\n") + 1, text.find("b\n") + 1, text.find('b')}) {
    const InputEdit e = replace(text, at, 0, "\\");
    apply_pending_edits(owner, Language::Python, std::span(&e, 1));
    EXPECT_EQ(h.highlight(text, owner), h.highlight(text)) << text;
  }
}

// Around an error before an edit the parser is told to read the text again (see
// apply_pending_edits), and the rows it reads again must be highlighted again as well: the kept
// tree's nodes there no longer stand where their text is, so the changed ranges may pass them
// by. Here the stray U+2028 is an error before the edit at the end, which turns the
// triple-quoted string that spans the rows between into code. The second text holds the Rust
// string that the parser must read again (TreeCache.AnEditPastAnUnclosedStringReadsTheStringAgain).
// The owner's spans right after its edits, which must be the library's own incremental parse's
// (`reference`, told the same edits), and once settled, a fresh highlight's; those last.
Lines expect_incremental_then_settled(const Highlighter& h, const TreeOwner& owner, const std::string& text,
                                      IncrementalParse& reference) {
  EXPECT_EQ(h.highlight(text, owner), reference.parse(text)) << text;
  EXPECT_TRUE(reference.matches_kept(owner)) << text;
  EXPECT_TRUE(wait_for_settle(owner, h.language, std::chrono::seconds(120)));
  Lines settled = h.highlight(text, owner);
  EXPECT_EQ(settled, h.highlight(text)) << text;
  return settled;
}

TEST(Highlight, RowsFromAnErrorToALaterEditAreHighlightedAgain) {
  struct Case {
    Language language;
    std::string text;
    std::string find;  // the edit replaces the last occurrence of this
    std::string with;
  };
  const std::vector<Case> cases = {
      {Language::Python, "\xE2\x80\xA8{'''\n:\n''''", "'''", "lambda)\"\"\""},
      {Language::Rust, "fn a() {}\n{&\"t}\n\nfn b() {}\n", "\n", "\\\"\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    const Highlighter h{c.language};
    TreeOwner owner;
    IncrementalParse reference(c.language);
    ASSERT_EQ(h.highlight(text, owner), reference.parse(text));
    const InputEdit e = replace(text, text.rfind(c.find), c.find.size(), c.with);
    apply_pending_edits(owner, c.language, std::span(&e, 1));
    reference.edit(std::span(&e, 1));
    (void)expect_incremental_then_settled(h, owner, text, reference);
  }
}

// Parsed once after its edits and highlighted later with nothing told between, as when the text
// of one language is highlighted again after another language's highlight. Parsed a second time,
// the parser read the errors again (it takes over no node holding one) and arranged the error
// after the comment otherwise than a fresh parse. Found by a search over short Python texts with
// several edits each: `:` typed into the `lambda` before the comment, `if x:` and a line break
// pasted into the `"""` after it.
TEST(Highlight, AHighlightWithNothingToldSinceTheLastParseGivesTheFreshSpans) {
  std::string text = "except:\n = lambda#x](\\):[lambda\\\"\"\"";
  const Highlighter h{Language::Python};
  TreeOwner owner;
  ASSERT_NE(parse_cached(owner, Language::Python, text), nullptr);
  const InputEdit edits[] = {replace(text, 16, 0, ":"), replace(text, 34, 0, "if x:\n")};
  apply_pending_edits(owner, Language::Python, edits);
  ASSERT_NE(parse_cached(owner, Language::Python, text), nullptr);
  ASSERT_TRUE(wait_for_settle(owner, Language::Python, std::chrono::seconds(120)));
  EXPECT_EQ(h.highlight(text, owner), h.highlight(text)) << text;
}

// What the random-edit run of seed 28967703 over the Rust sample with mixed breaks shrank to
// (key 22, Enter). The line break cuts the comment, the `é` after it becomes an error, and the
// function after that is parsed again: the same kind, place, size and error cost as before, so
// the parser's changed ranges pass it by, but now `ib` lies in its error and `n` is its name.
// The key shows the rows the changed ranges reach; the settled parse, every row.
TEST(Highlight, ANodeHoldingAnErrorParsedAgainIsHighlightedAgainOnceSettled) {
  std::string text = "//\xC3\xA9\nfn ib\"n(){r\"\"(}\n}";
  const Highlighter h{Language::Rust};
  TreeOwner owner;
  IncrementalParse reference(Language::Rust);
  ASSERT_EQ(h.highlight(text, owner), reference.parse(text));
  const InputEdit e = replace(text, 2, 0, "\n");
  apply_pending_edits(owner, Language::Rust, std::span(&e, 1));
  reference.edit(std::span(&e, 1));
  const Lines lines = expect_incremental_then_settled(h, owner, text, reference);
  EXPECT_EQ(kind_at(lines, 2, 6), K::Function);  // n
}

TEST(Highlight, Wat) {
  const std::string line =
      "(func $add (param $a i32) (result i32) local.get $a i32.const -1 ;; done";
  const Lines lines = highlight_wat(line);
  ASSERT_EQ(lines.size(), 1u);
  std::vector<std::pair<std::string, K>> tokens;
  for (const Span& s : lines[0])
    if (s.kind != K::Plain) tokens.emplace_back(line.substr(s.start, s.end - s.start), s.kind);
  const std::vector<std::pair<std::string, K>> want = {
      {"(", K::Punctuation}, {"func", K::Keyword},     {"$add", K::Identifier},
      {"(", K::Punctuation}, {"param", K::Keyword},    {"$a", K::Identifier},
      {"i32", K::Type},      {")", K::Punctuation},    {"(", K::Punctuation},
      {"result", K::Keyword}, {"i32", K::Type},        {")", K::Punctuation},
      {"local.get", K::Function}, {"$a", K::Identifier}, {"i32.const", K::Function},
      {"-1", K::Constant},   {";; done", K::Comment},
  };
  EXPECT_EQ(tokens, want);
  EXPECT_EQ(Highlighter{Language::Wat}.highlight("- ;"),
            (Lines{{{0, 1, K::Operator}, {1, 2, K::Plain}, {2, 3, K::Operator}}}));
  // Strings: an escaped quote stays inside, an unclosed one runs to the line's end.
  EXPECT_EQ(highlight_wat("\"a\\\"b\" x\n\"open"),
            (Lines{{{0, 6, K::String}, {6, 7, K::Plain}, {7, 8, K::Identifier}},
                   {{0, 5, K::String}}}));
  EXPECT_EQ(highlight_wat("\xC3\xA9 0x1F"),
            (Lines{{{0, 1, K::Operator}, {1, 2, K::Plain}, {2, 6, K::Constant}}}));
}

}  // namespace
