/*
 * Answers questions about a text, and edits it, through `nucleo_`, which holds the characters.
 * Offsets and columns count characters, not bytes, and an offset past the end is clamped to it or
 * answered with an empty value. Lines and rows are separate counts: rows come from the line feeds
 * alone, lines from `nucleo_`'s own line calls, so an index of one must not be passed as the
 * other.
 */
#include "text_editor_core/buffer.hpp"

#include "text_editor_core/chars.hpp"

#include "text_chars.hpp"

#include <rope/utf8.hpp>

#include <algorithm>

namespace quorvel_widget_text_editor_core {

Buffer Buffer::from_str(std::string_view text) {
  Buffer b;
  b.set_text(text);
  return b;
}

void Buffer::set_text(std::string_view text) { nucleo_ = buffer::nucleo::Nucleo::from_str(text); }

std::string Buffer::line(std::size_t i) const {
  return i < len_lines() ? nucleo_.line_string(i) : std::string();
}

std::size_t Buffer::line_len_chars(std::size_t i) const {
  return i < len_lines() ? nucleo_.line_len_chars(i) : 0;
}

std::optional<char32_t> Buffer::char_at(std::size_t c) const {
  if (c >= len_chars()) return std::nullopt;
  return nucleo_.char_at(c);
}

bool Buffer::crlf_at(std::size_t c) const {
  return c + 1 < len_chars() && nucleo_.char_at(c) == U'\r' && nucleo_.char_at(c + 1) == U'\n';
}

std::size_t Buffer::char_to_byte(std::size_t c) const {
  return nucleo_.char_to_byte(std::min(c, len_chars()));
}

std::size_t Buffer::char_to_line(std::size_t c) const {
  return nucleo_.char_to_line(std::min(c, len_chars()));
}

std::size_t Buffer::char_to_row(std::size_t c) const {
  return nucleo_.char_to_feeds(std::min(c, len_chars()));
}

// A row past the last feed gives the byte offset of the text's end.
std::size_t Buffer::row_to_byte(std::size_t r) const {
  return r > nucleo_.len_feeds() ? nucleo_.char_to_byte(len_chars()) : nucleo_.feed_to_byte(r);
}

// `len_lines()` itself is let through, one past the last line's index, so that the end of a range
// of lines can be asked for.
std::size_t Buffer::line_to_byte(std::size_t l) const {
  return nucleo_.line_to_byte(std::min(l, len_lines()));
}

Pos Buffer::offset_to_pos(std::size_t c) const {
  c = std::min(c, len_chars());
  std::size_t line = nucleo_.char_to_line(c);
  // An offset between the CR and the LF of a pair is the line's end, as a column past it is.
  const rope::Rope::LineSpan span = nucleo_.line_span(line);
  // In `ab\r\n`, offset 3 lies 3 characters into a line of length 2, so the column becomes 2.
  return Pos{.line = line, .col = std::min(c - span.start, span.len)};
}

// Relies on the text having at least one line, as `pos_to_offset` does: `len_lines() - 1` would
// wrap at zero.
Pos Buffer::clamp(Pos p) const {
  const std::size_t line = std::min(p.line, len_lines() - 1);
  return Pos{.line = line, .col = std::min(p.col, nucleo_.line_len_chars(line))};
}

std::size_t Buffer::pos_to_offset(std::size_t line, std::size_t col) const {
  const rope::Rope::LineSpan span = nucleo_.line_span(std::min(line, len_lines() - 1));
  return span.start + std::min(col, span.len);
}

std::string Buffer::slice(std::size_t start, std::size_t end) const {
  std::size_t s = std::min(start, len_chars());
  std::size_t e = std::min(end, len_chars());
  // Raising the end to the start turns a reversed range into an empty slice.
  return nucleo_.slice(s, std::max(s, e));
}

void Buffer::insert(std::size_t c, std::string_view text) {
  nucleo_.insert(std::min(c, len_chars()), text);
}

void Buffer::erase(std::size_t start, std::size_t end) {
  std::size_t e = std::min(end, len_chars());
  // An empty or reversed range, or one that starts past the end, removes nothing.
  if (start < e) nucleo_.remove(start, e);
}

// Walks back from the column over word characters: for `foo.bar` and `col` 6 it stops after the
// dot, giving `start_col` 4 and the text `ba`. What follows the column is left out.
WordPrefix Buffer::current_word_prefix(std::size_t line, std::size_t col) const {
  std::u32string chars = text_chars::decode(this->line(line));
  // The line without its break, whatever its kind.
  chars.resize(std::min(chars.size(), line_len_chars(line)));
  std::size_t k = std::min(col, chars.size());
  std::size_t start = k;
  while (start > 0 && is_word_char(chars[start - 1])) --start;
  WordPrefix out{.start_col = start};
  for (std::size_t i = start; i < k; ++i) rope::utf8::append(out.text, chars[i]);
  return out;
}

}  // namespace quorvel_widget_text_editor_core
