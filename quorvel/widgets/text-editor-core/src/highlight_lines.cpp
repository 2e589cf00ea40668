#include "text_editor_core/highlight/lines.hpp"

#include "text_chars.hpp"

#include <rope/utf8.hpp>
#include <algorithm>
#include <unicode/uchar.h>

namespace quorvel_widget_text_editor_core::highlight {

std::vector<std::string_view> iterate_lines(std::string_view text) {
  // Counting the breaks first costs far less than growing the vector row by row: a long file
  // has tens of thousands of rows, and this runs on every highlight.
  std::vector<std::string_view> out;
  out.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t from = 0;
  while (true) {
    const std::size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) {
      out.push_back(text.substr(from));
      return out;
    }
    std::string_view line = text.substr(from, lf - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    from = lf + 1;
  }
}

std::size_t char_count(std::string_view text) noexcept { return rope::utf8::count_chars(text); }

std::vector<std::vector<Span>> plain_lines(std::string_view text) {
  std::vector<std::vector<Span>> out;
  for (std::string_view line : iterate_lines(text))
    out.push_back({Span{.start = 0, .end = char_count(line), .kind = TokenKind::Plain}});
  return out;
}

std::vector<Span> fill_gaps(const std::vector<Span>& spans, std::size_t line_len) {
  if (spans.empty()) return {Span{.start = 0, .end = line_len, .kind = TokenKind::Plain}};
  std::vector<Span> out;
  out.reserve(spans.size() * 2);
  std::size_t at = 0;
  for (const Span& s : spans) {
    if (at < s.start) {
      out.push_back(Span{.start = at, .end = s.start, .kind = TokenKind::Plain});
      at = s.start;
    }
    if (at < s.end) {
      out.push_back(Span{.start = at, .end = s.end, .kind = s.kind});
      at = s.end;
    }
  }
  if (at < line_len) out.push_back(Span{.start = at, .end = line_len, .kind = TokenKind::Plain});
  return out;
}

std::optional<TokenKind> simbolo(std::string_view kind) {
  if (kind.empty()) return std::nullopt;
  for (char c : kind)
    if (!text_chars::is_ascii_punctuation(static_cast<unsigned char>(c))) return std::nullopt;
  if (kind.size() == 1 && std::string_view("#(),.:;[]{}").find(kind[0]) != std::string_view::npos)
    return TokenKind::Punctuation;
  if (kind == "::" || kind == "->" || kind == "=>") return TokenKind::Punctuation;
  return TokenKind::Operator;
}

bool empieza_en_mayuscula(std::string_view text) {
  if (text.empty()) return false;
  const std::string valid = rope::utf8::to_valid(text.substr(0, std::min<std::size_t>(4, text.size())));
  return u_hasBinaryProperty(static_cast<UChar32>(rope::utf8::decode_at(valid, 0)), UCHAR_UPPERCASE);
}

}  // namespace quorvel_widget_text_editor_core::highlight
