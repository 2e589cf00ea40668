/*
 * Table-driven tests for the highlighters of data, markup, style and diff formats. Most tables go
 * through `run`, which highlights a whole text with `Highlighter` and compares the tokens of one
 * chosen row, so a case can check what a construct opened on an earlier row does to a later one. A
 * few checks call `valor_toml`, `markdown` and `diff` directly and compare raw spans or kinds,
 * `Plain` included. No state passes from one test to the next.
 */
#include "text_editor_core/sintaxis/formats.hpp"

#include "span_checks.hpp"

#include <gtest/gtest.h>

namespace {

using namespace quorvel_widget_text_editor_core::sintaxis;
using quorvel_widget_text_editor_core::highlight::Highlighter;
using quorvel_widget_text_editor_core::highlight::Language;
using quorvel_widget_text_editor_core::highlight::Span;
using highlight_checks::expect_cover;
using highlight_checks::Token;
using highlight_checks::tokens;
using K = quorvel_widget_text_editor_core::highlight::TokenKind;
using Tokens = std::vector<Token>;

// One text and the tokens expected on its 0-based `row`. Blanks left `Plain` never show up in
// `want`, but blanks inside a coloured span do, as in the TOML key `"key "`.
struct Case {
  Language language;
  std::string text;
  std::size_t row;
  Tokens want;  // every span of that row that is not `Plain`, in order
};

// The whole text is highlighted even when one row is compared, since that row's colours may depend
// on the rows before it. The text is printed on failure because cases carry no name.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Lines lines = Highlighter{c.language}.highlight(c.text);
    expect_cover(lines, c.text);
    EXPECT_EQ(tokens(lines, c.text, c.row), c.want) << c.text;
  }
}

// A JSON string is a key only when a colon follows, with blanks allowed between, so `"b" :true`
// gives a key while `"v"` stays a string. In RON the next bracket decides a name's kind: `Foo(` is
// a function, `Point {` a type.
TEST(Formats, JsonAndRon) {
  run({
      {Language::Json, R"({"a": 1, "b" :true, "c": "v"})", 0,
       {{"{", K::Punctuation}, {R"("a")", K::Function}, {":", K::Operator}, {"1", K::Constant},
        {",", K::Punctuation}, {R"("b")", K::Function}, {":", K::Operator}, {"true", K::Constant},
        {",", K::Punctuation}, {R"("c")", K::Function}, {":", K::Operator}, {R"("v")", K::String},
        {"}", K::Punctuation}}},
      {Language::Json, "/* a\n b */ null", 1, {{" b */", K::Comment}, {"null", K::Constant}}},
      {Language::Ron, R"(Foo(a: 1, b: Some("x")))", 0,
       {{"Foo", K::Function}, {"(", K::Punctuation}, {"a", K::Function}, {":", K::Operator},
        {"1", K::Constant}, {",", K::Punctuation}, {"b", K::Function}, {":", K::Operator},
        {"Some", K::Constant}, {"(", K::Punctuation}, {R"("x")", K::String}, {")", K::Punctuation},
        {")", K::Punctuation}}},
      {Language::Ron, "Point { x: 1 }", 0,
       {{"Point", K::Type}, {"{", K::Punctuation}, {"x", K::Function}, {":", K::Operator}, {"1", K::Constant}, {"}", K::Punctuation}}},
  });
}

// A TOML key's span reaches up to the equals sign, blank included. The semicolon cases hold the
// two languages apart: it starts a comment in INI, while TOML goes on to read the words after it.
TEST(Formats, TomlAndIni) {
  run({
      {Language::Toml, "key = \"v\" # c", 0, {{"key ", K::Function}, {"=", K::Operator}, {"\"v\"", K::String}, {"# c", K::Comment}}},
      {Language::Toml, "date = 1979-05-27T07:32:00Z", 0, {{"date ", K::Function}, {"=", K::Operator}, {"1979-05-27T07:32:00Z", K::Constant}}},
      {Language::Toml, "[server.main] # c", 0, {{"[server.main]", K::Type}, {"# c", K::Comment}}},
      {Language::Toml, "a = [true, x-y]", 0,
       {{"a ", K::Function}, {"=", K::Operator}, {"[", K::Punctuation}, {"true", K::Constant}, {",", K::Punctuation}, {"x-y", K::Identifier}, {"]", K::Punctuation}}},
      {Language::Toml, "  # only", 0, {{"# only", K::Comment}}},
      {Language::Toml, "; not a comment", 0, {{"not", K::Identifier}, {"a", K::Identifier}, {"comment", K::Identifier}}},
      {Language::Ini, "; a comment", 0, {{"; a comment", K::Comment}}},
      {Language::Ini, "[core]", 0, {{"[core]", K::Type}}},
  });
  // Scanning starts at column 3, the blank after the equals sign, yet the span is 4 to 5: columns
  // count from the line's start, not from where scanning began.
  EXPECT_EQ(valor_toml(U"k = 1", 3), (std::vector<Span>{{4, 5, K::Constant}}));
}

TEST(Formats, Yaml) {
  run({
      {Language::Yaml, "- - item: \"q\"", 0,
       {{"-", K::Punctuation}, {"-", K::Punctuation}, {"item", K::Function}, {":", K::Operator}, {"\"q\"", K::String}}},
      {Language::Yaml, "tag: a#b", 0, {{"tag", K::Function}, {":", K::Operator}}},
      {Language::Yaml, "flags: [yes, no, ~] # c", 0,
       {{"flags", K::Function}, {":", K::Operator}, {"yes", K::Constant}, {"no", K::Constant}, {"~", K::Constant}, {"# c", K::Comment}}},
      {Language::Yaml, "-notlist", 0, {}},
      {Language::Yaml, "---", 0, {{"---", K::Punctuation}}},
      {Language::Yaml, "base: &anchor 12.5", 0, {{"base", K::Function}, {":", K::Operator}, {"&anchor", K::Type}, {"12.5", K::Constant}}},
      {Language::Yaml, "url: http://x", 0, {{"url", K::Function}, {":", K::Operator}}},
  });
}

TEST(Formats, Markdown) {
  // The last row lies outside the fence and must be `Plain`. If the tildes did not close it, that
  // row would be a `String` like row 1.
  const std::string fenced = "```\ncode\n~~~\ntext";
  const Lines lines = markdown(fenced);
  EXPECT_EQ(lines[0], (std::vector<Span>{{0, 3, K::Comment}}));
  EXPECT_EQ(lines[1], (std::vector<Span>{{0, 4, K::String}}));
  EXPECT_EQ(lines[2], (std::vector<Span>{{0, 3, K::Comment}}));  // tildes close a backquote fence
  EXPECT_EQ(lines[3], (std::vector<Span>{{0, 4, K::Plain}}));
  // In the first case the leading star is a list mark, so the star after `bold` opens the emphasis
  // and the one before `y` closes it. The last star has no partner and stays plain. A heading
  // takes its whole row, so the stars in its title are not read.
  run({
      {Language::Markdown, "* not bold* x *y*", 0, {{"*", K::Punctuation}, {"* x *", K::Type}}},
      {Language::Markdown, "## Title *x*", 0, {{"## Title *x*", K::Keyword}}},
      {Language::Markdown, "+++", 0, {}},
      {Language::Markdown, "> quoted", 0, {{"> quoted", K::Comment}}},
      {Language::Markdown, "- - -", 0, {{"- - -", K::Punctuation}}},
      {Language::Markdown, "12. see [link](http://x) and `code`", 0,
       {{"12.", K::Punctuation}, {"[link]", K::Function}, {"(http://x)", K::String}, {"`code`", K::String}}},
      {Language::Markdown, "| a | **b** |", 0, {{"|", K::Punctuation}, {"|", K::Punctuation}, {"**b**", K::Type}, {"|", K::Punctuation}}},
  });
}

// Both an open comment and an open tag carry over to the next row, which is why `class` on row 1
// is still an attribute. `<!-->` is a complete comment because the opener's dashes also serve the
// closer. An ampersand followed by a blank starts no entity, and the question mark before the
// closing bracket in the XML case yields no token.
TEST(Formats, Markup) {
  run({
      {Language::Html, "<!-- a\nb\nc --> <p>", 1, {{"b", K::Comment}}},
      {Language::Html, "<!-- a\nb\nc --> <p>", 2, {{"c -->", K::Comment}, {"<", K::Punctuation}, {"p", K::Keyword}, {">", K::Punctuation}}},
      {Language::Html, "<!--> x", 0, {{"<!-->", K::Comment}}},
      {Language::Html, "a&nbsp;b & no entity here;", 0, {{"&nbsp;", K::Constant}}},
      {Language::Html, "<a href=\"x\"\n  class='y'>", 1, {{"class", K::Function}, {"=", K::Operator}, {"'y'", K::String}, {">", K::Punctuation}}},
      {Language::Xml, "<?xml version=\"1.0\"?></x:y>", 0,
       {{"<?", K::Punctuation}, {"xml", K::Keyword}, {"version", K::Function}, {"=", K::Operator}, {"\"1.0\"", K::String},
        {">", K::Punctuation}, {"</", K::Punctuation}, {"x:y", K::Keyword}, {">", K::Punctuation}}},
  });
}

// A name's kind depends on where it stands: `.a` inside the `@media` block is still a selector,
// while `color` one level deeper is a property. `#fff` is a constant, but `#zz` is not made of hex
// digits and falls back to an identifier.
TEST(Formats, Css) {
  run({
      // The closer is looked for from the opener's first character, so "/*/" closes itself.
      {Language::Css, "/*/ a", 0, {{"/*/", K::Comment}, {"a", K::Type}}},
      {Language::Css, "@media screen { .a { color: #fff } }", 0,
       {{"@media", K::Keyword}, {"screen", K::Type}, {"{", K::Punctuation}, {".a", K::Identifier}, {"{", K::Punctuation},
        {"color", K::Function}, {":", K::Punctuation}, {"#fff", K::Constant}, {"}", K::Punctuation}, {"}", K::Punctuation}}},
      {Language::Css, "p { margin: 10px 1.5em 50%; c: #zz }", 0,
       {{"p", K::Type}, {"{", K::Punctuation}, {"margin", K::Function}, {":", K::Punctuation}, {"10px", K::Constant},
        {"1.5em", K::Constant}, {"50%", K::Constant}, {";", K::Punctuation}, {"c", K::Function}, {":", K::Punctuation},
        {"#zz", K::Identifier}, {"}", K::Punctuation}}},
      {Language::Css, "a /* x\ny */ b", 1, {{"y */", K::Comment}, {"b", K::Type}}},
  });
}

TEST(Formats, Diff) {
  // Near misses sit beside the real marks: `indexx` is not an `index` row, and `--` lacks the
  // third dash of a file header, so it counts as a removed row like `-x`. The final line feed adds
  // an empty eleventh row, the last `Plain` in `want`.
  const std::string text = "diff --git a b\nindex 1..2\nindexx\n--- a\n+++ b\n@@\n--\n-x\n+y\n x\n";
  const Lines lines = diff(text);
  const std::vector<K> want = {K::Type,     K::Type,   K::Plain,    K::Keyword, K::Keyword, K::Function,
                               K::Constant, K::Constant, K::String, K::Plain,   K::Plain};
  // Fatal checks, because the loop indexes `lines` by the size of `want` and then reads the first
  // span of each row.
  ASSERT_EQ(lines.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 1u) << i;
    EXPECT_EQ(lines[i][0].kind, want[i]) << i;
  }
}

}  // namespace
