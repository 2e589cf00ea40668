// The WAT lexer: one line at a time, no state carried between lines.
#include "text_editor_core/highlight/highlighter.hpp"
#include "text_editor_core/highlight/lines.hpp"

#include "text_chars.hpp"

#include <unicode/white_space.hpp>

#include <algorithm>
#include <initializer_list>
#include <string>

namespace quorvel_widget_text_editor_core::highlight {
namespace {

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

// Punctuation other than quotes, separators and brackets belongs to a word, so `local.get` and
// `br_if` each stay in one piece.
bool is_id_char(char32_t c) {
  if (is_ascii_letter(c) || is_digit(c)) return true;
  return text_chars::is_ascii_punctuation(c) && std::u32string_view(U"\"(),;[]{}").find(c) == std::u32string_view::npos;
}

// The letters a to f serve hexadecimal digits and also the exponent mark, so `0x1F` and `1.5e3`
// are each one run.
bool is_number_char(char32_t c) {
  return is_digit(c) || c == '.' || c == 'x' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_one_of(std::u32string_view s, std::initializer_list<std::u32string_view> words) {
  return std::find(words.begin(), words.end(), s) != words.end();
}

// The lists match whole words and come before the dot test: `i32` is a Type, while `i32.add` is in
// neither list and becomes a Function.
TokenKind word_kind(std::u32string_view w) {
  if (is_one_of(w, {U"module", U"func", U"param", U"result", U"local", U"export", U"import",
                    U"memory", U"data", U"table", U"elem", U"type", U"global", U"start",
                    U"block", U"loop", U"if", U"then", U"else", U"end", U"br", U"br_if",
                    U"br_table", U"return", U"call", U"call_indirect"}))
    return TokenKind::Keyword;
  if (is_one_of(w, {U"i32", U"i64", U"f32", U"f64", U"v128", U"funcref", U"externref",
                    U"anyref"}))
    return TokenKind::Type;
  if (w.find(U'.') != std::u32string_view::npos) return TokenKind::Function;
  return TokenKind::Identifier;
}

// Spans come out in order and touching, from 0 to the line's length. Each pass takes at least one
// character, because `end` starts at i + 1 and the runs begin on a character they accept; a new
// branch must keep that, or the loop stops advancing.
std::vector<Span> lex_line(std::u32string_view s) {
  std::vector<Span> spans;
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto run = [&](std::size_t j, auto pred) {
    while (j < n && pred(s[j])) ++j;
    return j;
  };
  while (i < n) {
    const char32_t c = s[i];
    std::size_t end = i + 1;
    // Stays for whatever no branch below claims, such as a comma or a minus with no digit after
    // it.
    TokenKind kind = TokenKind::Operator;
    if (unicode::is_white_space(c)) {
      end = run(i, [](char32_t x) { return unicode::is_white_space(x); });
      kind = TokenKind::Plain;
    } else if (c == '"') {
      end = i + 1;
      while (end < n && s[end] != '"') end += s[end] == '\\' ? 2 : 1;
      // Steps over the closing quote. An unclosed string has none, and a backslash ending the line
      // has already moved `end` past n, so the cap keeps the span inside the line.
      end = std::min(end + 1, n);
      kind = TokenKind::String;
    } else if (c == '$') {
      end = run(i + 1, is_id_char);
      // Names with a dollar sign skip word_kind, so `$func` is not taken for a keyword.
      kind = TokenKind::Identifier;
    } else if (c == '(' || c == ')') {
      kind = TokenKind::Punctuation;
    } else if (is_digit(c) || (c == '-' && i + 1 < n && is_digit(s[i + 1]))) {
      end = run(i + 1, is_number_char);
      kind = TokenKind::Constant;
    } else if (c == ';' && i + 1 < n && s[i + 1] == ';') {
      end = n;
      kind = TokenKind::Comment;
    } else if (is_ascii_letter(c) || c == '_') {
      end = run(i, is_id_char);
      kind = word_kind(s.substr(i, end - i));
    }
    spans.push_back(Span{.start = i, .end = end, .kind = kind});
    i = end;
  }
  return spans;
}

}  // namespace

Lines highlight_wat(std::string_view text) {
  Lines out;
  for (std::string_view line : iterate_lines(text)) {
    // Decoding first makes span positions count code points rather than bytes, the same unit as
    // the size given to fill_gaps.
    const std::u32string chars = text_chars::decode(line);
    out.push_back(fill_gaps(lex_line(chars), chars.size()));
  }
  return out;
}

}  // namespace quorvel_widget_text_editor_core::highlight
