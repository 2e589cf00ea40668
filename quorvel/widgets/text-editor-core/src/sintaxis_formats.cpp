// The format lexers: JSON and RON over the table lexer, TOML/INI, YAML, Markdown, HTML/XML, CSS
// and Diff.
#include "text_editor_core/sintaxis/formats.hpp"

#include "text_editor_core/highlight/lines.hpp"

#include "text_chars.hpp"

#include <unicode/white_space.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <unicode/uchar.h>

namespace quorvel_widget_text_editor_core::sintaxis {
namespace {

using highlight::Span;
using highlight::TokenKind;
using K = TokenKind;
using Spans = std::vector<Span>;

bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The ASCII test comes first, so plain letters need no ICU property lookup.
bool is_letter(char32_t c) { return is_ascii_letter(c) || is_alphabetic(c); }
bool is_hex(char32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_space(char32_t c) { return unicode::is_white_space(c); }
bool holds(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

bool at(std::u32string_view s, std::size_t i, std::u32string_view what) {
  // The subtraction is reached only with i inside the text or at its end, so it cannot wrap. A
  // caller may therefore ask just past the last character, as marcado does with i + 1.
  return i <= s.size() && s.size() - i >= what.size() && s.substr(i, what.size()) == what;
}

// The end of a run of characters that satisfy `pred`, from `j`.
template <class Pred>
std::size_t run(std::u32string_view s, std::size_t j, Pred pred) {
  while (j < s.size() && pred(s[j])) ++j;
  return j;
}

// The end of a quoted string opened at `i`: through the next same quote, a backslash taking the
// character after it along; the line end when it is not closed.
std::size_t quoted_end(std::u32string_view s, std::size_t i) {
  // In `"a\"b"` the scan starts at 1, jumps from the backslash at 2 to 4 and stops on the quote at
  // 5, which gives 6.
  std::size_t j = i + 1;
  while (j < s.size() && s[j] != s[i]) j += s[j] == '\\' ? 2 : 1;
  // An unclosed string leaves j at the size, or one past it when the line ends in a backslash, so
  // the result has to be bounded.
  return std::min(j + 1, s.size());
}

// The index after `i` past spaces (the space character only).
std::size_t skip_spaces(std::u32string_view s, std::size_t i) { return run(s, i, [](char32_t c) { return c == ' '; }); }

// A comment from `i` through `closer`, or to the line end (staying open) without one.
std::size_t comment_through(std::u32string_view s, std::size_t i, std::u32string_view closer,
                            Spans& spans, bool& open) {
  // The search starts at i itself, so an opener that overlaps the closer can close at once: on
  // `<!-->` the closer is found at 2 and the comment ends at 5. With i inside the line the result
  // lies past i, which keeps the callers' loops moving.
  const std::size_t close = s.find(closer, i);
  open = close == std::u32string_view::npos;
  const std::size_t end = open ? s.size() : close + closer.size();
  spans.push_back(Span{.start = i, .end = end, .kind = K::Comment});
  return end;
}

// Runs `lex_line` over each line of the text, decoded.
Lines per_line(std::string_view text, const std::function<Spans(std::u32string_view)>& lex_line) {
  Lines out;
  for (std::string_view line : highlight::iterate_lines(text)) {
    // The lexer gets a view of `chars`, which lives for one turn of the loop; spans hold offsets,
    // so they outlast it. The offsets count decoded characters, not UTF-8 bytes. Lines are lexed
    // in order, which lets markdown, marcado and css carry state from one line to the next in
    // captured variables.
    const std::u32string chars = text_chars::decode(line);
    out.push_back(lex_line(chars));
  }
  return out;
}

// The table lexer's spans of kind `from` that stand before ":" (spaces between) become `Function`.
Lines keys_before_colon(std::string_view text, const Lexico& lexico, K from) {
  Lines lines = tokenizar(text, lexico);
  // Line i of the table lexer's result is read beside line i of the raw text, so both must split
  // the text alike.
  const std::vector<std::string_view> raw = highlight::iterate_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::u32string chars = text_chars::decode(raw[i]);
    for (Span& s : lines[i]) {
      if (s.kind != from) continue;
      // In `"a" : 1` the string ends at 3, the space is skipped and the colon at 4 turns the span
      // into Function. A string with no colon behind it keeps its kind.
      const std::size_t next = skip_spaces(chars, s.end);
      if (next < chars.size() && chars[next] == ':') s.kind = K::Function;
    }
  }
  return lines;
}

constexpr std::u32string_view SLASH_COMMENT[] = {U"//"};
constexpr std::string_view JSON_CONSTANTS[] = {"true", "false", "null"};
constexpr std::string_view RON_CONSTANTS[] = {"true", "false", "Some", "None"};

}  // namespace

namespace json {
constexpr Lexico JSON{.bloque = std::pair{std::u32string_view(U"/*"), std::u32string_view(U"*/")},
                      .constantes = JSON_CONSTANTS,
                      .linea = SLASH_COMMENT,
                      .comillas = U"\""};
// JSON keys are quoted, so it is the String spans that are looked at for a colon.
Lines tokenizar(std::string_view text) { return keys_before_colon(text, JSON, K::String); }
}  // namespace json

namespace ron {
constexpr Lexico RON{.bloque = std::pair{std::u32string_view(U"/*"), std::u32string_view(U"*/")},
                     .constantes = RON_CONSTANTS,
                     .linea = SLASH_COMMENT,
                     .comillas = U"\"'",
                     .mayuscula_tipo = true};
// RON field names are bare words, so Identifier spans are the candidates here; a quoted map key
// keeps the kind the table lexer gave it.
Lines tokenizar(std::string_view text) { return keys_before_colon(text, RON, K::Identifier); }
}  // namespace ron

// ---- TOML and INI

Spans valor_toml(std::u32string_view s, std::size_t i) {
  // Characters that no branch takes, such as spaces, get no span here; toml passes the collected
  // spans through fill_gaps. Each turn starts where the last one ended, so the spans come out
  // ascending and apart.
  Spans out;
  auto emit = [&](std::size_t a, std::size_t b, K k) { out.push_back(Span{.start = a, .end = b, .kind = k}); };
  while (i < s.size()) {
    const char32_t c = s[i];
    std::size_t j = i + 1;
    // Strings are taken whole before the `#` test, so a `#` between quotes does not begin a
    // comment.
    if (c == '"' || c == '\'') {
      j = quoted_end(s, i);
      emit(i, j, K::String);
    } else if (c == '#') {
      emit(i, s.size(), K::Comment);
      break;
    } else if (is_digit(c)) {
      // The wide set keeps a date and time together: `2024-01-02T10:00:00` is a single Constant.
      j = run(s, i, [](char32_t d) { return is_digit(d) || is_ascii_letter(d) || holds(U"+-.:", d); });
      emit(i, j, K::Constant);
    } else if (is_letter(c)) {
      j = run(s, i, [](char32_t d) { return is_letter(d) || is_digit(d) || d == '_' || d == '-'; });
      const std::u32string_view word = s.substr(i, j - i);
      emit(i, j, word == U"true" || word == U"false" ? K::Constant : K::Identifier);
    } else if (holds(U"[]{},", c)) {
      emit(i, j, K::Punctuation);
    }
    i = j;
  }
  return out;
}

Lines toml(std::string_view text, IniMode ini) {
  return per_line(text, [ini](std::u32string_view s) {
    const std::size_t first = run(s, 0, is_space);
    if (first == s.size()) return highlight::fill_gaps({}, s.size());
    Spans spans;
    const char32_t c = s[first];
    // A semicolon begins a comment in INI mode alone, and only as the first character that is not
    // white space.
    if (c == '#' || (ini == IniMode::Yes && c == ';')) {
      spans.push_back(Span{.start = first, .end = s.size(), .kind = K::Comment});
    } else if (c == '[') {
      // The header runs through the first `]`, or to the line end without one. What follows goes
      // through valor_toml, which colours a comment behind the header.
      const std::size_t close = s.find(U']', first);
      const std::size_t end = close == std::u32string_view::npos ? s.size() : close + 1;
      spans.push_back(Span{.start = first, .end = end, .kind = K::Type});
      for (const Span& v : valor_toml(s, end)) spans.push_back(v);
    } else if (const std::size_t k = s.find(U'='); k != std::u32string_view::npos) {
      // The first `=` splits the line, and the key's span takes everything before it, spaces
      // included: in `a = 1` the key is 0 to 2, the operator 2 to 3, and the value is read from 3.
      spans.push_back(Span{.start = 0, .end = k, .kind = K::Function});
      spans.push_back(Span{.start = k, .end = k + 1, .kind = K::Operator});
      for (const Span& v : valor_toml(s, k + 1)) spans.push_back(v);
    } else {
      // A line without `=`, such as one element of an array spread over several lines, is read as
      // values from its start.
      spans = valor_toml(s, 0);
    }
    return highlight::fill_gaps(spans, s.size());
  });
}

// ---- YAML

namespace {

bool yaml_constant(std::u32string_view w) {
  // Whole words are compared, so `nobody` does not match `no`.
  for (std::u32string_view c : {U"yes", U"no", U"on", U"off", U"true", U"false", U"null"})
    if (w == c) return true;
  return false;
}

void yaml_value(std::u32string_view s, std::size_t i, Spans& out) {
  auto emit = [&](std::size_t a, std::size_t b, K k) { out.push_back(Span{.start = a, .end = b, .kind = k}); };
  while (i < s.size()) {
    const char32_t c = s[i];
    std::size_t j = i + 1;
    if (c == '"' || c == '\'') {
      j = quoted_end(s, i);
      emit(i, j, K::String);
    } else if (c == '#' && (i == 0 || is_space(s[i - 1]))) {
      // A `#` needs white space before it to begin a comment, so `a#b` holds none; the `i == 0`
      // test keeps the look back inside the line.
      emit(i, s.size(), K::Comment);
      return;
    } else if (c == '&' || c == '*') {
      // The name may be empty: a lone `*` still gets a span of one character.
      j = run(s, i + 1, [](char32_t d) { return is_letter(d) || is_digit(d) || d == '_' || d == '-'; });
      emit(i, j, K::Type);
    } else if (is_digit(c)) {
      j = run(s, i, [](char32_t d) { return is_digit(d) || is_ascii_letter(d) || holds(U"-.:", d); });
      emit(i, j, K::Constant);
    } else if (is_letter(c)) {
      j = run(s, i, [](char32_t d) { return is_letter(d) || is_digit(d) || holds(U"-._", d); });
      // The run has already taken dashes, dots and underscores along, so `no-op` is compared as
      // one word and stays Plain.
      emit(i, j, yaml_constant(s.substr(i, j - i)) ? K::Constant : K::Plain);
    } else if (c == '~') {
      emit(i, j, K::Constant);
    }
    i = j;
  }
}

}  // namespace

Lines yaml(std::string_view text) {
  return per_line(text, [](std::u32string_view s) {
    Spans spans;
    std::size_t i = run(s, 0, is_space);
    if (i == s.size()) return highlight::fill_gaps({}, s.size());
    if (s[i] == '#') {
      spans.push_back(Span{.start = i, .end = s.size(), .kind = K::Comment});
      return highlight::fill_gaps(spans, s.size());
    }
    // A dash counts as a list marker when a space or the line end follows, so `- - a` gives two
    // markers. `-5` and `---` do not match and are left to the steps below.
    while (i < s.size() && s[i] == '-' && (i + 1 == s.size() || s[i + 1] == ' ')) {
      spans.push_back(Span{.start = i, .end = i + 1, .kind = K::Punctuation});
      i = skip_spaces(s, i + 1);
    }
    if (i < s.size()) {
      if (at(s, i, U"---") || at(s, i, U"...")) {
        spans.push_back(Span{.start = i, .end = s.size(), .kind = K::Punctuation});
      } else {
        for (std::size_t k = i; k < s.size(); ++k) {
          if (s[k] != ':' || !(k + 1 == s.size() || s[k + 1] == ' ' || s[k + 1] == '\t')) continue;
          spans.push_back(Span{.start = i, .end = k, .kind = K::Function});
          spans.push_back(Span{.start = k, .end = k + 1, .kind = K::Operator});
          i = k + 1;
          break;
        }
        yaml_value(s, i, spans);
      }
    }
    return highlight::fill_gaps(spans, s.size());
  });
}

// ---- Markdown

Lines markdown(std::string_view text) {
  // Captured by reference, so a fence opened on one line still holds on the next ones; without a
  // closing fence the rest of the text is coloured as String.
  bool fenced = false;
  return per_line(text, [&fenced](std::u32string_view s) -> Spans {
    const std::size_t n = s.size();
    const Span whole{.start = 0, .end = n, .kind = K::Plain};
    auto all = [&](K k) { return Spans{Span{.start = 0, .end = n, .kind = k}}; };
    const std::size_t first = run(s, 0, is_space);
    // This test stands before the one on `fenced`, or a closing fence would be taken for code and
    // the block would not end. The bound on first + 2 keeps both looks ahead inside the line.
    if (first + 2 < n && (s[first] == '`' || s[first] == '~') && s[first + 1] == s[first] &&
        s[first + 2] == s[first]) {
      fenced = !fenced;
      return all(K::Comment);
    }
    // Decided before the blank-line test, so blank lines within a fence are String too.
    if (fenced) return all(K::String);
    if (first == n) return Spans{whole};
    const char32_t c = s[first];
    if (c == '>') return all(K::Comment);
    if (c == '#') return all(K::Keyword);
    // Rules are tried before bullets, as `* * *` would otherwise start a list item: it has three
    // marks and nothing else but spaces. `--` has too few marks, and in `**a**` the `a` ends the
    // count.
    if (holds(U"*-=_", c)) {
      std::size_t marks = 0;
      bool only = true;
      for (std::size_t k = first; k < n && only; ++k) {
        marks += s[k] == c;
        only = s[k] == c || is_space(s[k]);
      }
      if (only && marks >= 3) return all(K::Punctuation);
    }
    Spans spans;
    std::size_t i = first;
    if (holds(U"*+-", c) && first + 1 < n && s[first + 1] == ' ') {
      spans.push_back(Span{.start = first, .end = first + 1, .kind = K::Punctuation});
      // Inline scanning starts behind the marker, so a `*` bullet is not read as opening emphasis.
      i = first + 1;
    } else if (is_digit(c)) {
      // For `12. x` the digits end at 2 and the marker's span is 0 to 3.
      const std::size_t d = run(s, first, is_digit);
      if (d < n && (s[d] == '.' || s[d] == ')')) {
        spans.push_back(Span{.start = first, .end = d + 1, .kind = K::Punctuation});
        i = d + 1;
      }
    }
    while (i < n) {
      const char32_t ch = s[i];
      std::size_t j = i + 1;
      if (ch == '*' || ch == '_') {
        // The closer must be as long as the opener: `**a**` looks for `**` from 2, finds it at 3
        // and gives one span from 0 to 5. With no closer on the line, the character gets no span
        // and the scan moves on by one.
        const std::size_t len = i + 1 < n && s[i + 1] == ch ? 2 : 1;
        const std::u32string needle(len, ch);
        const std::size_t close = s.find(needle, i + len);
        if (close != std::u32string_view::npos) {
          j = close + len;
          spans.push_back(Span{.start = i, .end = j, .kind = K::Type});
        }
      } else if (ch == '[') {
        const std::size_t close = s.find(U']', i + 1);
        if (close != std::u32string_view::npos) {
          j = close + 1;
          spans.push_back(Span{.start = i, .end = j, .kind = K::Function});
          // In `[a](b)` the label is 0 to 3 and the target 3 to 6. A target without `)` runs to
          // the line end, while a `[` without `]` gets no span.
          if (j < n && s[j] == '(') {
            const std::size_t paren = s.find(U')', j + 1);
            const std::size_t end = paren == std::u32string_view::npos ? n : paren + 1;
            spans.push_back(Span{.start = j, .end = end, .kind = K::String});
            j = end;
          }
        }
      } else if (ch == '`') {
        const std::size_t close = s.find(U'`', i + 1);
        // Unlike emphasis, a backtick without a partner takes the rest of the line.
        j = close == std::u32string_view::npos ? n : close + 1;
        spans.push_back(Span{.start = i, .end = j, .kind = K::String});
      } else if (ch == '|') {
        spans.push_back(Span{.start = i, .end = j, .kind = K::Punctuation});
      }
      i = j;
    }
    return highlight::fill_gaps(spans, n);
  });
}

// ---- HTML and XML

Lines marcado(std::string_view text) {
  // Both states outlive a line, so a comment or a tag may spread over several. The comment state
  // is tested first in the loop, and comment_through clears it once the closer is found.
  bool in_comment = false;
  bool in_tag = false;
  return per_line(text, [&](std::u32string_view s) {
    const std::size_t n = s.size();
    Spans spans;
    auto emit = [&](std::size_t a, std::size_t b, K k) { spans.push_back(Span{.start = a, .end = b, .kind = k}); };
    auto name_char = [](char32_t d) { return is_letter(d) || is_digit(d) || holds(U"-:_", d); };
    std::size_t i = 0;
    while (i < n) {
      const char32_t c = s[i];
      std::size_t j = i + 1;
      if (in_comment) {
        j = comment_through(s, i, U"-->", spans, in_comment);
      } else if (in_tag) {
        if (c == '"' || c == '\'') {
          // Quoted values are taken whole, so the `>` in `title="a>b"` does not end the tag.
          j = quoted_end(s, i);
          emit(i, j, K::String);
        } else if (c == '/' || c == '=') {
          emit(i, j, K::Operator);
        } else if (c == '>') {
          emit(i, j, K::Punctuation);
          in_tag = false;
        } else if (is_letter(c) || c == '_') {
          j = run(s, i, name_char);
          emit(i, j, K::Function);
        }
      } else if (c == '&') {
        const std::size_t semi = s.find(U';', i + 1);
        // The limit leaves at most ten characters between `&` and `;`, so an ampersand whose next
        // semicolon is far away gets no span. In `&amp;` the distance is 4.
        if (semi != std::u32string_view::npos && semi - i <= 11) {
          j = semi + 1;
          emit(i, j, K::Constant);
        }
      } else if (c == '<' && at(s, i + 1, U"!--")) {
        // This branch has to precede the plain `<` one, which also accepts a `!`. The turn itself
        // does not advance, but with the flag set the next one enters the comment branch, which
        // does.
        in_comment = true;
        j = i;  // the comment rule takes it from the "<"
      } else if (c == '<') {
        // In `</div>` the punctuation is 0 to 2 and the name 2 to 5; the tag state then lasts
        // until a `>` outside quotes.
        if (j < n && holds(U"/?!", s[j])) ++j;
        emit(i, j, K::Punctuation);
        const std::size_t name = run(s, j, name_char);
        // A `<` with no name behind it, as in `<>`, would otherwise add an empty span.
        if (name > j) emit(j, name, K::Keyword);
        j = name;
        in_tag = true;
      }
      i = j;
    }
    return highlight::fill_gaps(spans, n);
  });
}

// ---- CSS

Lines css(std::string_view text) {
  bool in_comment = false;
  // Tells whether the last brace was an opening one, not how deep the nesting is: after any `}`
  // names are coloured as selectors again, even inside an outer block. It carries over from line
  // to line.
  bool braces = false;
  return per_line(text, [&](std::u32string_view s) {
    const std::size_t n = s.size();
    Spans spans;
    auto emit = [&](std::size_t a, std::size_t b, K k) { spans.push_back(Span{.start = a, .end = b, .kind = k}); };
    std::size_t i = 0;
    while (i < n) {
      const char32_t c = s[i];
      std::size_t j = i + 1;
      if (in_comment) {
        j = comment_through(s, i, U"*/", spans, in_comment);
      } else if (at(s, i, U"/*")) {
        in_comment = true;
        j = i;  // the comment rule takes it from here, so "/*/" closes itself
      } else if (at(s, i, U"//")) {
        j = n;
        emit(i, j, K::Comment);
      } else if (c == '"' || c == '\'') {
        j = quoted_end(s, i);
        emit(i, j, K::String);
      } else if (c == '@') {
        j = run(s, i + 1, [](char32_t d) { return is_letter(d) || is_digit(d) || d == '-'; });
        emit(i, j, K::Keyword);
      } else if (c == '{' || c == '}') {
        braces = c == '{';
        emit(i, j, K::Punctuation);
      } else if (c == '#' && braces && j < n && is_hex(s[j])) {
        // Inside braces `#fff` is a Constant; outside them `#add` falls through to the name branch
        // below and is coloured as a selector.
        j = run(s, j, is_hex);
        emit(i, j, K::Constant);
      } else if (is_digit(c)) {
        // Units belong to the number, so `12px`, `1.5em` and `50%` are one span each.
        j = run(s, i, [](char32_t d) { return is_digit(d) || is_ascii_letter(d) || d == '%' || d == '.'; });
        emit(i, j, K::Constant);
      } else if (is_letter(c) || holds(U"#$-.", c)) {
        j = run(s, i + 1, [](char32_t d) { return is_letter(d) || is_digit(d) || holds(U"#$-._", d); });
        K kind = K::Type;
        if (braces) {
          // In `color: red` the first name ends at 5, where the colon makes it a Function; `red`
          // has no colon behind it and becomes an Identifier.
          const std::size_t next = skip_spaces(s, j);
          kind = next < n && s[next] == ':' ? K::Function : K::Identifier;
        }
        emit(i, j, kind);
      } else if (holds(U":;,", c)) {
        emit(i, j, K::Punctuation);
      }
      i = j;
    }
    return highlight::fill_gaps(spans, n);
  });
}

// ---- Diff

Lines diff(std::string_view text) {
  return per_line(text, [](std::u32string_view s) {
    K kind = K::Plain;
    // The order matters: the empty test protects the reads of s[0], and the three-character
    // headers come before the single signs, or `+++ b` would be coloured as an added line.
    if (s.empty()) kind = K::Plain;
    else if (at(s, 0, U"+++") || at(s, 0, U"---")) kind = K::Keyword;
    else if (at(s, 0, U"@@")) kind = K::Function;
    else if (s[0] == '+') kind = K::String;
    else if (s[0] == '-') kind = K::Constant;
    else if (at(s, 0, U"diff ") || at(s, 0, U"index ")) kind = K::Type;
    // One span covers the whole line, so there are no gaps to fill; an empty line gets a span of
    // no length.
    return Spans{Span{.start = 0, .end = s.size(), .kind = kind}};
  });
}

}  // namespace quorvel_widget_text_editor_core::sintaxis
