// The table-driven lexer.
#include "text_editor_core/sintaxis/lexico.hpp"

#include "text_editor_core/chars.hpp"
#include "text_editor_core/highlight/lines.hpp"

#include "text_chars.hpp"

#include <unicode/white_space.hpp>

#include <algorithm>
#include <string>
#include <unicode/uchar.h>

namespace quorvel_widget_text_editor_core::sintaxis {
namespace {

using highlight::Span;
using highlight::TokenKind;

// The cast is needed because ICU takes a signed UChar32 while the lexer works in char32_t.
bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool holds(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// Only A to Z change, so a match that ignores case still tells É from é.
char32_t fold(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Needs at <= line.size(): the subtraction is unsigned and would wrap to a huge length otherwise.
// The lexer calls it only with an index inside the line.
bool starts_with_at(std::u32string_view line, std::size_t at, std::u32string_view prefix) {
  return line.size() - at >= prefix.size() && line.substr(at, prefix.size()) == prefix;
}

// What is left open at the end of a line.
struct Open {
  // Triple goes with quote, the character whose threefold run closes the string; the other two
  // states leave quote at 0.
  enum class What { Nothing, Comment, Triple } what{What::Nothing};
  char32_t quote{0};
};

// Lexes a single line. The Open it refers to belongs to the caller and outlives it, which is how
// an unclosed comment or triple string reaches the next line. Every step returns an index past the
// one it was given, so the loop in run ends.
class LineLexer {
 public:
  LineLexer(std::u32string_view line, const Lexico& lex, Open& open)
      : s_(line), lex_(lex), open_(open) {}

  std::vector<Span> run() {
    std::size_t i = 0;
    if (open_.what != Open::What::Nothing) {
      const bool comment = open_.what == Open::What::Comment;
      // bloque can be dereferenced unchecked because the Comment state is set only after a match
      // on its opener, and tokenizar keeps the same Lexico for all lines.
      const std::u32string closer =
          comment ? std::u32string(lex_.bloque->second) : std::u32string(3, open_.quote);
      const TokenKind kind = comment ? TokenKind::Comment : TokenKind::String;
      const std::optional<std::size_t> at = buscar(s_, 0, closer);
      // The whole line lies inside the open construct. open_ stays as it is, so the next line
      // resumes the same search.
      if (!at) return {Span{.start = 0, .end = s_.size(), .kind = kind}};
      i = *at + closer.size();
      emit(0, i, kind);
      open_ = Open{};
    }
    bool line_start = true;
    while (i < s_.size()) i = step(i, line_start);
    return highlight::fill_gaps(spans_, s_.size());
  }

 private:
  void emit(std::size_t from, std::size_t to, TokenKind kind) {
    spans_.push_back(Span{.start = from, .end = to, .kind = kind});
  }
  std::size_t end_of_line(std::size_t from, TokenKind kind) {
    emit(from, s_.size(), kind);
    return s_.size();
  }

  // One token from `i`; returns where the next starts.
  std::size_t step(std::size_t i, bool& line_start) {
    const std::size_t n = s_.size();
    const char32_t c = s_[i];
    // 1. White space.
    if (unicode::is_white_space(c)) {
      std::size_t j = i;
      while (j < n && unicode::is_white_space(s_[j])) ++j;
      emit(i, j, TokenKind::Plain);
      return j;
    }
    // 2-3. Comments. The block opener is tried first: some openers begin with a line prefix
    // ("--[[" and "--", "#=" and "#"), which would otherwise always win.
    if (lex_.bloque && starts_with_at(s_, i, lex_.bloque->first)) {
      const std::size_t after = i + lex_.bloque->first.size();
      if (const std::optional<std::size_t> at = buscar(s_, after, lex_.bloque->second)) {
        emit(i, *at + lex_.bloque->second.size(), TokenKind::Comment);
        return *at + lex_.bloque->second.size();
      }
      open_ = Open{.what = Open::What::Comment};
      return end_of_line(i, TokenKind::Comment);
    }
    for (std::u32string_view prefix : lex_.linea)
      if (starts_with_at(s_, i, prefix)) return end_of_line(i, TokenKind::Comment);
    // 4. Strings.
    if (holds(lex_.comillas, c)) {
      // Three quotes in a row are tested before the plain string, which would otherwise read the
      // first two as an empty string.
      if (lex_.triples && i + 2 < n && s_[i + 1] == c && s_[i + 2] == c) {
        const std::u32string three(3, c);
        if (const std::optional<std::size_t> at = buscar(s_, i + 3, three)) {
          emit(i, *at + 3, TokenKind::String);
          return *at + 3;
        }
        open_ = Open{.what = Open::What::Triple, .quote = c};
        return end_of_line(i, TokenKind::String);
      }
      std::size_t j = i + 1;
      while (j < n && s_[j] != c) j += s_[j] == '\\' ? 2 : 1;
      // Steps over the closing quote. The clamp covers an unclosed string, where j is already n,
      // and a backslash as last character, where the jump of two leaves j at n + 1. A plain string
      // thus ends with its line and never touches open_.
      j = std::min(j + 1, n);
      emit(i, j, TokenKind::String);
      return j;
    }
    // 5. Numbers.
    const bool dot_number = c == '.' && i + 1 < n && is_digit(s_[i + 1]) &&
                            (i == 0 || !(is_word_char(s_[i - 1])));
    // The dot in ".5" starts a number, but a dot straight after a word character does not.
    if (is_digit(c) || dot_number) {
      std::size_t j = i + 1;
      while (j < n) {
        const char32_t d = s_[j];
        // Two dots end the number, so "1..5" gives 1 first, while "1.5" stays whole.
        if (d == '.' && j + 1 < n && s_[j + 1] == '.') break;
        // Letters keep "0xFF" and "1e5" in one piece; a sign is not accepted, so "1e-5" splits at
        // the minus.
        if (!(is_digit(d) || is_ascii_letter(d) || d == '_' || d == '.')) break;
        ++j;
      }
      emit(i, j, TokenKind::Constant);
      return j;
    }
    // 6. Decorators.
    if (holds(lex_.decoradores, c) && i + 1 < n && inicio_ident(s_[i + 1], lex_.inicio_extra)) {
      const std::size_t j = body_end(i + 1);
      emit(i, j, TokenKind::Function);
      return j;
    }
    // 7. Directives: only while no word or symbol came before on the line.
    if (lex_.directivas && c == '#' && line_start) {
      line_start = false;
      std::size_t j = i + 1;
      while (j < n && is_ascii_letter(s_[j])) ++j;
      emit(i, j, TokenKind::Keyword);
      return j;
    }
    // 8. Words.
    line_start = false;
    if (inicio_ident(c, lex_.inicio_extra)) {
      const std::size_t j = body_end(i);
      emit(i, j, word_kind(s_.substr(i, j - i), j));
      return j;
    }
    // 9. Anything else, one character.
    emit(i, i + 1, holds(U"()[]{},;", c) ? TokenKind::Punctuation : TokenKind::Operator);
    return i + 1;
  }

  std::size_t body_end(std::size_t j) const {
    ++j;
    while (j < s_.size() && cuerpo_ident(s_[j], lex_)) ++j;
    return j;
  }

  // The order decides: the word lists win over a following parenthesis, and that wins over the
  // capital, so an unlisted "Foo (" is a Function. Only spaces are skipped before the parenthesis,
  // not tabs.
  TokenKind word_kind(std::u32string_view word, std::size_t after) const {
    if (clasificar(lex_.sin_caso, word, lex_.claves)) return TokenKind::Keyword;
    if (clasificar(lex_.sin_caso, word, lex_.tipos)) return TokenKind::Type;
    if (clasificar(lex_.sin_caso, word, lex_.constantes)) return TokenKind::Constant;
    while (after < s_.size() && s_[after] == ' ') ++after;
    if (after < s_.size() && s_[after] == '(') return TokenKind::Function;
    if (lex_.mayuscula_tipo && u_hasBinaryProperty(static_cast<UChar32>(word[0]), UCHAR_UPPERCASE))
      return TokenKind::Type;
    return TokenKind::Identifier;
  }

  std::u32string_view s_;
  const Lexico& lex_;
  Open& open_;
  std::vector<Span> spans_;
};

}  // namespace

std::optional<std::size_t> buscar(std::u32string_view line, std::size_t from,
                                  std::u32string_view needle) {
  // An empty needle would match at once at from; here it counts as not found.
  if (needle.empty() || from > line.size()) return std::nullopt;
  const std::size_t at = line.find(needle, from);
  if (at == std::u32string_view::npos) return std::nullopt;
  return at;
}

bool inicio_ident(char32_t c, std::u32string_view inicio_extra) {
  return c == '_' || is_alphabetic(c) || holds(inicio_extra, c);
}

bool cuerpo_ident(char32_t c, const Lexico& lexico) {
  return is_word_char(c) || holds(lexico.cuerpo_extra, c) || holds(lexico.inicio_extra, c);
}

bool clasificar(bool sin_caso, std::u32string_view word, std::span<const std::string_view> list) {
  for (std::string_view entry : list) {
    // Compares bytes in the entry with code points in the word, which agree for ASCII entries.
    if (entry.size() != word.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < word.size() && same; ++k) {
      // Going through unsigned char keeps a byte above 127 from being sign-extended into a huge
      // char32_t.
      const char32_t a = static_cast<unsigned char>(entry[k]);
      same = sin_caso ? fold(a) == fold(word[k]) : a == word[k];
    }
    if (same) return true;
  }
  return false;
}

Lines tokenizar(std::string_view text, const Lexico& lexico) {
  Lines out;
  // Declared outside the loop so that its state passes from line to line; lines must therefore be
  // lexed in order, from the first.
  Open open;
  for (std::string_view line : highlight::iterate_lines(text)) {
    // Decoded so that span offsets count code points, not bytes. The lexer keeps only a view, so
    // chars has to live until run returns.
    const std::u32string chars = text_chars::decode(line);
    out.push_back(LineLexer(chars, lexico, open).run());
  }
  return out;
}

}  // namespace quorvel_widget_text_editor_core::sintaxis
