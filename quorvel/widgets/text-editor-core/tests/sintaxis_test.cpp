/*
 * Feeds short texts to the table lexer and compares the coloured spans it returns with the
 * expected ones. A text goes in either through `tokenizar` with a chosen `Lexico` record or
 * through `Highlighter` with a `Language`; both give `Lines`, one list of spans for each line of
 * the text. `expect_cover` then checks that the spans join up without gaps, and `tokens` turns
 * them into pairs of text and kind, dropping the `Plain` ones. `LineCase` rows demand the exact
 * token list, while `Sample` rows name only some tokens and their order. The tests share no state,
 * so each can run alone.
 */
#include "text_editor_core/sintaxis/lexico.hpp"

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

// One row of the exact table: a token missing from `want`, or one too many, fails the comparison,
// so a new row must list operators and punctuation too.
struct LineCase {
  // Not owned: it points at one of the language records, such as `C` or `SQL`, which the rows
  // share.
  const Lexico* lexico;
  std::string text;
  std::vector<Token> want;  // every span that is not `Plain`, in order
};

TEST(TableLexer, SingleLineRules) {
  // Each row pins one rule, often beside a near miss that must come out differently: `foo (` is a
  // call but `foo` followed by a tab is not, and `rem note` is a comment while `remark` is a plain
  // name.
  const std::vector<LineCase> cases = {
      // Directives only before anything else on the line.
      {&C, "#include <x>", {{"#include", K::Keyword}, {"<", K::Operator}, {"x", K::Identifier}, {">", K::Operator}}},
      {&C, "  #define X", {{"#define", K::Keyword}, {"X", K::Identifier}}},
      {&C, "x #y", {{"x", K::Identifier}, {"#", K::Operator}, {"y", K::Identifier}}},
      // Numbers: a leading dot only after a non-word character; ".." splits a range.
      {&C, "x = 0.5", {{"x", K::Identifier}, {"=", K::Operator}, {"0.5", K::Constant}}},
      {&C, "a.5", {{"a", K::Identifier}, {".", K::Operator}, {"5", K::Constant}}},
      {&C, "1..2", {{"1", K::Constant}, {".", K::Operator}, {".2", K::Constant}}},
      {&C, "0x1Fu", {{"0x1Fu", K::Constant}}},
      // Calls: spaces may stand before "(", a tab may not.
      {&C, "foo (", {{"foo", K::Function}, {"(", K::Punctuation}}},
      {&C, "foo\t(", {{"foo", K::Identifier}, {"(", K::Punctuation}}},
      // "/**/" is one comment: the closer is looked for after the opener.
      {&C, "/**/ x", {{"/**/", K::Comment}, {"x", K::Identifier}}},
      // An escaped quote does not close a string.
      {&C, R"(s = "a\" b)", {{"s", K::Identifier}, {"=", K::Operator}, {R"("a\" b)", K::String}}},
      // Three quotes without `triples` are an empty string and the start of another.
      {&C, R"(""" x)", {{R"("")", K::String}, {R"(" x)", K::String}}},
      // Word lists: case-insensitive only where the record says so.
      {&SQL, "SELECT select", {{"SELECT", K::Keyword}, {"select", K::Keyword}}},
      {&GO, "FUNC func", {{"FUNC", K::Identifier}, {"func", K::Keyword}}},
      // Sigils and extra body characters.
      {&SHELL, "$HOME grep", {{"$HOME", K::Identifier}, {"grep", K::Type}}},
      {&RUBY, "empty? save!", {{"empty?", K::Identifier}, {"save!", K::Identifier}}},
      {&CLOJURE, "(if-let ->)",
       {{"(", K::Punctuation}, {"if-let", K::Keyword}, {"-", K::Operator}, {">", K::Operator}, {")", K::Punctuation}}},
      // Decorators and capitalised types.
      {&JAVA, "@Override Foo", {{"@Override", K::Function}, {"Foo", K::Type}}},
      {&GO, "Foo", {{"Foo", K::Identifier}}},
      // Batch's comment prefix is matched as written, blank and lower case included.
      {&BATCH, "rem note", {{"rem note", K::Comment}}},
      {&BATCH, "REM note", {{"REM", K::Identifier}, {"note", K::Identifier}}},
      {&BATCH, "remark", {{"remark", K::Identifier}}},
      // Unicode letters are word characters.
      {&GO, "caf\xC3\xA9 := 1", {{"caf\xC3\xA9", K::Identifier}, {":", K::Operator}, {"=", K::Operator}, {"1", K::Constant}}},
  };
  for (const LineCase& c : cases) {
    const Lines lines = tokenizar(c.text, *c.lexico);
    // The token comparison skips `Plain` spans, so a hole or an overlap in the blanks would go
    // unseen there; this check catches it.
    expect_cover(lines, c.text);
    // `tokens` cuts the text by bytes while spans count characters, so a two-byte letter shifts
    // everything after it. In the accented row the span 0 to 4 would cut out `caf` and half of the
    // last letter. Such a row gets the cover check here and has its first span compared by columns
    // below.
    if (c.text.find('\xC3') == std::string::npos) {
      EXPECT_EQ(tokens(lines, c.text), c.want) << c.text;
    }
  }
  // The accented word: columns count characters.
  const Lines accented = tokenizar("caf\xC3\xA9 := 1", GO);
  // Four characters but five bytes: an end of 5 here would mean that the lexer counts bytes.
  EXPECT_EQ(accented[0].front(), (Span{0, 4, K::Identifier}));
}

TEST(TableLexer, BlockCommentsCarryOverLines) {
  // Four lines, with the comment opened on the first and closed on the last, so the open state has
  // to pass through a line with text and through an empty one.
  const std::string text = "a /* b\nc\n\nd */ e";
  const Lines lines = tokenizar(text, C);
  expect_cover(lines, text);
  EXPECT_EQ(tokens(lines, text, 0), (std::vector<Token>{{"a", K::Identifier}, {"/* b", K::Comment}}));
  // Compared as a raw span because this also fixes the columns: the whole line, 0 to 1, is comment
  // though it holds no delimiter.
  EXPECT_EQ(lines[1], (std::vector<Span>{{0, 1, K::Comment}}));
  EXPECT_EQ(lines[2], (std::vector<Span>{{0, 0, K::Comment}}));  // an empty line inside stays a comment
  // The comment ends right after its closer, and normal lexing resumes on the same line. The blank
  // between the two tokens is a `Plain` span, which `tokens` leaves out.
  EXPECT_EQ(tokens(lines, text, 3), (std::vector<Token>{{"d */", K::Comment}, {"e", K::Identifier}}));
  // An empty line with nothing open is one empty plain span.
  EXPECT_EQ(tokenizar("", C), (Lines{{Span{0, 0, K::Plain}}}));
}

TEST(TableLexer, TripleQuotedStringsSpanLinesWhereTheRecordAllows) {
  const std::string text = "x = \"\"\"a\nb\"\"\" y";
  for (const Lexico* lexico : {&SCALA, &DART, &NIM, &ELIXIR, &JULIA, &GRAPHQL, &GROOVY}) {
    const Lines lines = tokenizar(text, *lexico);
    EXPECT_EQ(tokens(lines, text, 0).back(), (Token{"\"\"\"a", K::String}));
    EXPECT_EQ(tokens(lines, text, 1).front(), (Token{"b\"\"\"", K::String}));
  }
  // The counterpart: in the C record three quotes open no long string, and nothing stays open past
  // the line break, so `b` starts the second line as an ordinary name.
  const Lines c = tokenizar(text, C);
  EXPECT_EQ(tokens(c, text, 1).front(), (Token{"b", K::Identifier}));
}

// Block openers that begin with a line-comment prefix still open a block comment.
TEST(TableLexer, BlockOpenersThatStartLikeLineComments) {
  struct Case {
    Language language;
    std::string text;
  };
  // Every text has the same shape: an opener, `a`, a line break, `b`, a blank, a closer of two
  // characters, and `x`. The checks below count on it, so a new row must keep to it.
  const std::vector<Case> cases = {
      {Language::Lua, "--[[ a\nb ]] x"},
      {Language::Julia, "#= a\nb =# x"},
      {Language::Nim, "#[ a\nb ]# x"},
      {Language::PowerShell, "<# a\nb #> x"},
      {Language::Haskell, "{- a\nb -} x"},
  };
  for (const Case& c : cases) {
    // Goes through `Highlighter` and not `tokenizar`, so the way from a `Language` to its comment
    // rules is tested as well.
    const Lines lines = Highlighter{c.language}.highlight(c.text);
    // The offset of the line break is the length of the first line, since the texts are ASCII: for
    // Lua `--[[ a` is six characters, giving one comment span from 0 to 6.
    EXPECT_EQ(lines[0], (std::vector<Span>{{0, c.text.find('\n'), K::Comment}})) << c.text;
    // The four characters after the line break are `b`, a blank and the closer, for instance `b
    // ]]`; only `x` after them is code again.
    EXPECT_EQ(tokens(lines, c.text, 1), (std::vector<Token>{{c.text.substr(c.text.find('\n') + 1, 4), K::Comment},
                                                            {"x", K::Identifier}}))
        << c.text;
  }
}

TEST(TableLexer, HelperRules) {
  // The search starts at index 1, so the match at 0 is passed over, and the result is an index
  // into the whole text, not one relative to the start.
  EXPECT_EQ(buscar(U"abcabc", 1, U"abc"), 3u);
  // An empty needle is never found, unlike with the standard string search, which would answer 0.
  EXPECT_EQ(buscar(U"abc", 0, U""), std::nullopt);
  EXPECT_EQ(buscar(U"abc", 2, U"bc"), std::nullopt);
  // A start past the end of the text is allowed and finds nothing.
  EXPECT_EQ(buscar(U"ab", 5, U"a"), std::nullopt);
  EXPECT_TRUE(inicio_ident(U'\u00E9', U""));
  // A digit cannot begin a word, yet it may continue one, as the check of `cuerpo_ident` with the
  // same character shows.
  EXPECT_FALSE(inicio_ident(U'1', U""));
  EXPECT_TRUE(inicio_ident(U'$', U"$"));
  EXPECT_TRUE(cuerpo_ident(U'1', C));
  EXPECT_TRUE(cuerpo_ident(U'$', SHELL));  // start characters count in the body too
  // The entries are in lower case, which the case-insensitive lookup below is tested against.
  const std::string_view list[] = {"select", "null"};
  EXPECT_TRUE(clasificar(true, U"SeLeCt", list));
  // Without the flag the word must match as written, so capitals miss the lower-case entry.
  EXPECT_FALSE(clasificar(false, U"SELECT", list));
  // Whole words only: a prefix of an entry does not count.
  EXPECT_FALSE(clasificar(true, U"selec", list));
}

// One row of the looser table, where tokens left out of `some` are allowed, so a row can show a
// language's typical kinds without spelling out its punctuation.
struct Sample {
  Language language;
  std::string text;
  std::vector<Token> some;  // tokens that must appear, in this order, with these kinds
};

// The wanted tokens appear among the line's tokens in the given order.
void expect_contains(const std::vector<Token>& got, const std::vector<Token>& want, const std::string& text) {
  // Moves forward only, which is what enforces the order: a wanted token that stands before the
  // previous match is reported missing.
  std::size_t at = 0;
  for (const Token& w : want) {
    while (at < got.size() && got[at] != w) ++at;
    // Checks without stopping the test. After a miss `at` stays at the end, so the wanted tokens
    // that follow are reported missing too; the first message is the one to read.
    EXPECT_LT(at, got.size()) << text << ": missing " << w.first;
  }
}

// No sample is for Rust or Python, the two languages that the tree cache tests show to have a
// parser.
TEST(TableLexer, EveryLanguageColoursItsSample) {
  const std::vector<Sample> samples = {
      {Language::Js, "const s = `x`; // c", {{"const", K::Keyword}, {"`x`", K::String}, {"// c", K::Comment}}},
      {Language::Ts, "let n: number = 5", {{"let", K::Keyword}, {"number", K::Type}, {"5", K::Constant}}},
      {Language::Go, "func main() { var x int = 1 }", {{"func", K::Keyword}, {"main", K::Function}, {"int", K::Type}, {"1", K::Constant}}},
      {Language::C, "int main(void) { return 0; } /* c */", {{"int", K::Type}, {"main", K::Function}, {"return", K::Keyword}, {"/* c */", K::Comment}}},
      {Language::Cpp, "auto p = nullptr;", {{"auto", K::Keyword}, {"nullptr", K::Constant}}},
      {Language::Java, "@Override public String name()", {{"@Override", K::Function}, {"public", K::Keyword}, {"String", K::Type}, {"name", K::Function}}},
      {Language::Kotlin, "fun main() { val x = \"k\" }", {{"fun", K::Keyword}, {"val", K::Keyword}, {"\"k\"", K::String}}},
      {Language::Ruby, "def save! @count = nil # c", {{"def", K::Keyword}, {"save!", K::Identifier}, {"@count", K::Identifier}, {"nil", K::Constant}, {"# c", K::Comment}}},
      {Language::Php, "function f($a) { echo 'x'; } # c", {{"function", K::Keyword}, {"f", K::Function}, {"$a", K::Identifier}, {"echo", K::Keyword}, {"'x'", K::String}, {"# c", K::Comment}}},
      {Language::Swift, "let x: Int = nil // c", {{"let", K::Keyword}, {"Int", K::Type}, {"nil", K::Constant}, {"// c", K::Comment}}},
      {Language::Lua, "local function f() return nil end -- c", {{"local", K::Keyword}, {"function", K::Keyword}, {"f", K::Function}, {"nil", K::Constant}, {"-- c", K::Comment}}},
      {Language::Zig, "pub fn main() void { const x: u8 = 1; }", {{"pub", K::Keyword}, {"main", K::Function}, {"void", K::Type}, {"u8", K::Type}, {"1", K::Constant}}},
      {Language::Haskell, "x' = Just 1 :: IO () -- c", {{"x'", K::Identifier}, {"Just", K::Constant}, {"IO", K::Type}, {"-- c", K::Comment}}},
      {Language::Shell, "if grep -q x \"$f\"; then echo $HOME; fi # c", {{"if", K::Keyword}, {"grep", K::Type}, {"\"$f\"", K::String}, {"echo", K::Type}, {"$HOME", K::Identifier}, {"# c", K::Comment}}},
      {Language::Sql, "SELECT id FROM t WHERE x = 'a' -- c", {{"SELECT", K::Keyword}, {"FROM", K::Keyword}, {"'a'", K::String}, {"-- c", K::Comment}}},
      {Language::Rhai, "let x = 40; fn f() { true }", {{"let", K::Keyword}, {"40", K::Constant}, {"fn", K::Keyword}, {"f", K::Function}, {"true", K::Constant}}},
      {Language::CSharp, "public class Foo { string s = null; }", {{"public", K::Keyword}, {"class", K::Keyword}, {"Foo", K::Type}, {"string", K::Type}, {"null", K::Constant}}},
      {Language::Scala, "def f(x: Int): Unit = None", {{"def", K::Keyword}, {"f", K::Function}, {"Int", K::Type}, {"Unit", K::Type}, {"None", K::Constant}}},
      {Language::Dart, "final x = 1.5; // c", {{"final", K::Keyword}, {"1.5", K::Constant}, {"// c", K::Comment}}},
      {Language::Nim, "proc f(x: int): string = discard", {{"proc", K::Keyword}, {"f", K::Function}, {"int", K::Type}, {"string", K::Type}, {"discard", K::Keyword}}},
      {Language::Elixir, "defmodule Foo do @moduledoc \"x\" end", {{"defmodule", K::Keyword}, {"Foo", K::Type}, {"@moduledoc", K::Function}, {"\"x\"", K::String}, {"end", K::Keyword}}},
      {Language::Erlang, "f(X) -> case X of ok -> true end. % c", {{"f", K::Function}, {"X", K::Type}, {"case", K::Keyword}, {"ok", K::Constant}, {"% c", K::Comment}}},
      {Language::Clojure, "(defn f [x] (if-let [y x] nil)) ; c", {{"defn", K::Keyword}, {"if-let", K::Keyword}, {"nil", K::Constant}, {"; c", K::Comment}}},
      {Language::R, "f <- function(x) { if (is.na(x)) TRUE else NULL } # c", {{"function", K::Keyword}, {"is.na", K::Function}, {"TRUE", K::Constant}, {"NULL", K::Constant}, {"# c", K::Comment}}},
      {Language::Perl, "my $x = @list; # c", {{"my", K::Keyword}, {"$x", K::Identifier}, {"@list", K::Identifier}, {"# c", K::Comment}}},
      {Language::Julia, "function f(x::Int64) return nothing end # c", {{"function", K::Keyword}, {"f", K::Function}, {"Int64", K::Type}, {"nothing", K::Constant}, {"# c", K::Comment}}},
      {Language::OCaml, "let x = Some 1 (* c *)", {{"let", K::Keyword}, {"Some", K::Constant}, {"1", K::Constant}, {"(* c *)", K::Comment}}},
      {Language::Elisp, "(defun f () (setq x nil)) ; c", {{"defun", K::Keyword}, {"setq", K::Keyword}, {"nil", K::Constant}, {"; c", K::Comment}}},
      {Language::VimScript, "let g:x = v:true \" c", {{"let", K::Keyword}, {"g:x", K::Identifier}, {"v:true", K::Constant}, {"\" c", K::Comment}}},
      {Language::Asm, "mov rax, 1 ; c", {{"mov", K::Keyword}, {"rax", K::Type}, {"1", K::Constant}, {"; c", K::Comment}}},
      {Language::PowerShell, "Function Get-X { $x = $TRUE } # c", {{"Function", K::Keyword}, {"Get-X", K::Identifier}, {"$TRUE", K::Constant}, {"# c", K::Comment}}},
      {Language::Batch, "@echo off", {{"echo", K::Keyword}, {"off", K::Constant}}},
      {Language::Make, ".PHONY: all # c", {{".PHONY", K::Keyword}, {"# c", K::Comment}}},
      {Language::CMake, "set(X ON) # c", {{"set", K::Keyword}, {"ON", K::Constant}, {"# c", K::Comment}}},
      {Language::Dockerfile, "from alpine AS base", {{"from", K::Keyword}, {"AS", K::Keyword}}},
      {Language::Nix, "let x = true; in x # c", {{"let", K::Keyword}, {"true", K::Constant}, {"in", K::Keyword}, {"# c", K::Comment}}},
      {Language::Terraform, "resource \"aws\" \"x\" { count = 1 }", {{"resource", K::Keyword}, {"\"aws\"", K::String}, {"count", K::Keyword}, {"1", K::Constant}}},
      {Language::Protobuf, "message Foo { string name = 1; }", {{"message", K::Keyword}, {"Foo", K::Type}, {"string", K::Type}, {"1", K::Constant}}},
      {Language::GraphQL, "type Query { id: ID @deprecated }", {{"type", K::Keyword}, {"Query", K::Type}, {"ID", K::Type}, {"@deprecated", K::Function}}},
      {Language::TeX, "\\section{Intro} % c", {{"\\section", K::Keyword}, {"% c", K::Comment}}},
      {Language::Groovy, "def x = \"s\" // c", {{"def", K::Keyword}, {"\"s\"", K::String}, {"// c", K::Comment}}},
      {Language::Crystal, "def empty? : Bool nil end", {{"def", K::Keyword}, {"empty?", K::Identifier}, {"Bool", K::Type}, {"nil", K::Constant}}},
  };
  for (const Sample& s : samples) {
    const Lines lines = Highlighter{s.language}.highlight(s.text);
    expect_cover(lines, s.text);
    expect_contains(tokens(lines, s.text), s.some, s.text);
  }
}

}  // namespace
