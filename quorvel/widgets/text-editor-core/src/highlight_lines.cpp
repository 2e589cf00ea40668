/*
 * Splits text into lines and builds, for each, spans that cover it in character columns. The plain
 * fill gives a line one span, while the gap filling completes the spans a highlighter found. Two
 * further helpers classify a token by its spelling alone. Lines end at LF, a CR right before it is
 * left out, and text after the last LF counts as a line even when empty.
 */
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

// Compares characters with bytes in the piece at byte 0 and the one right after it; the counts
// differ once a character takes several bytes.
bool all_ascii(const SplitText& text) noexcept {
  const std::string_view head = text.piece_at(0);
  const std::string_view tail = text.piece_at(head.size());
  return char_count(head) == head.size() && char_count(tail) == tail.size();
}

std::vector<std::vector<Span>> plain_lines(std::string_view text) {
  std::vector<std::vector<Span>> out;
  fill_plain_lines(text, out);
  return out;
}

void fill_plain_lines(const SplitText& text, std::vector<std::vector<Span>>& out) {
  std::size_t lines = 1;
  text.each('\n', [&](std::size_t) { ++lines; });
  // Sized before the fill, since `put` writes by index; rows already in `out` are overwritten in
  // place.
  out.resize(lines);
  // In ASCII text, the usual, no line's characters need counting.
  const bool ascii = all_ascii(text);
  std::size_t line = 0;
  std::size_t from = 0;
  // The line [from, to), less a CR right before its LF.
  const auto put = [&](std::size_t to, bool at_lf) {
    // `to > from` stops an empty line from looking at bytes before its start. A CR ending the text
    // without an LF stays counted.
    if (at_lf && to > from && text[to - 1] == '\r') --to;
    const std::size_t chars = ascii ? to - from : char_count(text.substr(from, to - from));
    out[line++].assign(1, Span{.start = 0, .end = chars, .kind = TokenKind::Plain});
  };
  text.each('\n', [&](std::size_t lf) {
    put(lf, true);
    from = lf + 1;
  });
  put(text.size(), false);
}

// Needs `spans` sorted by start. Where two overlap the earlier wins: [2,5) and [4,7) in a line of
// 9 become plain [0,2), [2,5), [5,7) and plain [7,9). Spans reaching past `line_len` are not cut.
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

// Nothing unless all of `kind` is ASCII punctuation: "->" is punctuation, "+=" an operator, "fn"
// neither.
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
  // Four bytes hold the longest UTF-8 character; the cut may split a later one, so the piece is
  // made valid before decoding.
  const std::string valid = rope::utf8::to_valid(text.substr(0, std::min<std::size_t>(4, text.size())));
  return u_hasBinaryProperty(static_cast<UChar32>(rope::utf8::decode_at(valid, 0)), UCHAR_UPPERCASE);
}

}  // namespace quorvel_widget_text_editor_core::highlight
