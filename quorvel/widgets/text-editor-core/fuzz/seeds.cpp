// Writes the seed corpora of the parse-depth fuzzers: the texts the scan once read otherwise than
// the grammar (depth_shapes.hpp), units of ordinary code, runs of open brackets, and what the fuzzers found. Run by hand when those change:
// text-editor-core-fuzz-seeds quorvel/widgets/text-editor-core/fuzz/corpus
#include "depth_shapes.hpp"

#include <format_fuzz/seeds.hpp>

#include <string>
#include <string_view>

namespace {

using depth_shapes::Language;

std::string_view fuzzer_of(Language language) { return language == Language::Rust ? "parse-depth-rust" : "parse-depth-python"; }

// The fuzzer's input for a prefix and a unit; `choice` its first byte (no context of its own,
// the generous bound, unless told).
std::string input(std::string_view prefix, std::string_view unit, char choice = '\0') {
  std::string out = {choice, static_cast<char>(prefix.size() & 0xFF), static_cast<char>(prefix.size() >> 8)};
  return out.append(prefix).append(unit);
}

struct Ordinary {
  Language language;
  const char* name;
  const char* prefix;
  const char* unit;
};

// Inputs the fuzzers found, as they found them: a cut of the text in the middle of a character,
// which aborted the parser library's lexer, and texts it parses slowly.
struct Found {
  Language language;
  const char* name;
  std::string_view input;
};

constexpr Found FOUND[] = {
    {Language::Rust, "rust-cut-in-a-character", std::string_view("\0\x11\0fn a()%{ let x: &'(\xD3 ", 24)},
    {Language::Python, "python-cut-in-a-character", std::string_view("-\0\0\xFB` if b\n", 11)},
    {Language::Rust, "rust-slow-unit", std::string_view("\0\x09\0fn a() \xB7\0f(r#\"{\"a\": [1]}\"#, b'x', c\"s\"); ", 44)},
    {Language::Python, "python-slow-unit", std::string_view("\0\x02\0{{\\\n", 7)},
    {Language::Rust, "rust-bytes-of-no-character-in-a-string", std::string_view("\0\x10\0fn a() { \"// \\n (\x96\x96\x96", 22)},
    // A million brackets cut short at the bound: the end of the text wraps them into one error
    // node in one step of the parser, which went on long past the bound.
    {Language::Python, "python-million-brackets-cut-late", std::string_view("\x80\x04\0x = [", 8)},
};

constexpr Ordinary ORDINARY[] = {
    {Language::Rust, "block-of-lets", "fn a() {\n", "    let s = \"(;\"; let c = '{';\n"},
    {Language::Rust, "raw-strings", "fn a() { ", "f(r#\"{\"a\": [1]}\"#, b'x', c\"s\"); "},
    {Language::Rust, "comments", "", "/* ( */ // {\n"},
    {Language::Rust, "lifetimes", "", "fn f<'a>(x: &'a str) -> &'a str { x }\n"},
    {Language::Python, "strings", "", "x = ('(', \"[\", '''{''', b'\\x41')\n"},
    {Language::Python, "f-strings", "", "y = f\"{a[0]:>{w}} {d['k']!r} {{\"\n"},
    {Language::Python, "blocks", "class C:\n", "    def m(self):\n        return [x for x in self if x]\n"},
};

// Runs of one open bracket, in a context that takes them; `choice` picks the bound (its bits 4 to
// 6) and 10^6 brackets in place of 10^5 (its top bit).
struct Brackets {
  Language language;
  const char* name;
  const char* prefix;
  const char* bracket;
  char choice;
};

constexpr Brackets BRACKETS[] = {
    {Language::Rust, "parentheses-whole", "fn a() { ", "(", '\x00'},
    {Language::Rust, "many-parentheses-halted", "fn a() { ", "(", '\x90'},
    {Language::Rust, "braces-halted", "fn a() ", "{", '\x30'},
    {Language::Rust, "many-brackets-whole", "fn a() { ", "[", '\x80'},
    {Language::Python, "parentheses-whole", "x = ", "(", '\x00'},
    {Language::Python, "many-parentheses-halted", "x = ", "(", '\xA0'},
    {Language::Python, "braces-halted", "x = ", "{", '\x40'},
    {Language::Python, "many-brackets-whole", "x = ", "[", '\x80'},
};

}  // namespace

int main(int argc, char** argv) {
  const format_fuzz::Seeds s(argc, argv);
  for (const depth_shapes::Shape& shape : depth_shapes::shapes())
    s.put(fuzzer_of(shape.language), shape.name, input(shape.prefix, shape.unit));
  for (const Ordinary& o : ORDINARY) s.put(fuzzer_of(o.language), o.name, input(o.prefix, o.unit));
  for (const Brackets& b : BRACKETS)
    s.put(fuzzer_of(b.language), std::string("brackets-") + b.name, input(b.prefix, b.bracket, b.choice));
  for (const Found& f : FOUND) s.put(fuzzer_of(f.language), f.name, std::string(f.input));
  // Brackets after a raw string's hashes with bytes among them, whose parse once halted long
  // past its bound.
  s.put(fuzzer_of(Language::Rust), "rust-brackets-after-hashes-halted-late",
        input("fn a() { r" + std::string(51, '#') + "c" + std::string(12, '#') + std::string("\0\x04\0#!\"\n(", 8) +
                  std::string(184, '#') + "\"a\"",
              "("));
  return 0;
}
