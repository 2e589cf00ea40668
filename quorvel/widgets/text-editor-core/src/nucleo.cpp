#include "text_editor_core/nucleo.hpp"

#include <fatal/fatal.hpp>
#include <rope/utf8.hpp>

namespace quorvel_widget_text_editor_core::buffer::nucleo {
namespace {

void require(bool in_range) {
  if (!in_range) fatal::fail("text index out of range");
}

}  // namespace

Nucleo Nucleo::from_str(std::string_view text) {
  // The rope checks what it is given, so valid text, the common case, goes in without a copy.
  auto r = rope::Rope::from_utf8(text);
  if (!r) r = rope::Rope::from_utf8(rope::utf8::to_valid(text));
  return r ? Nucleo(std::move(*r)) : Nucleo();
}

std::string Nucleo::line_string(std::size_t i) const {
  require(i < len_lines());
  return rope_.line(i);
}

// The break that ends every line but the last is no part of it, whatever its kind: a column
// counted in it would put a caret after the break while still on the line, where typed text
// lands on the next one (or, in a CR LF pair, between the CR and the LF).
std::size_t Nucleo::line_len_chars(std::size_t i) const { return line_span(i).len; }

rope::Rope::LineSpan Nucleo::line_span(std::size_t i) const {
  require(i < len_lines());
  return rope_.line_span(i);
}

std::vector<std::size_t> Nucleo::line_lens() const {
  std::vector<std::size_t> out;
  out.reserve(len_lines());
  for (std::size_t i = 0; i < len_lines(); ++i) out.push_back(line_len_chars(i));
  return out;
}

std::size_t Nucleo::char_to_byte(std::size_t c) const {
  require(c <= len_chars());
  return rope_.char_to_byte(c);
}

std::size_t Nucleo::char_to_line(std::size_t c) const {
  require(c <= len_chars());
  return rope_.char_to_line(c);
}

std::size_t Nucleo::line_to_byte(std::size_t l) const {
  require(l <= len_lines());
  return rope_.line_to_byte(l);
}

std::size_t Nucleo::line_to_char(std::size_t l) const {
  require(l <= len_lines());
  return rope_.line_to_char(l);
}

std::size_t Nucleo::char_to_feeds(std::size_t c) const {
  require(c <= len_chars());
  return rope_.char_to_feeds(c);
}

std::size_t Nucleo::feed_to_byte(std::size_t n) const {
  require(n <= len_feeds());
  return rope_.feed_to_byte(n);
}

std::string Nucleo::slice(std::size_t start, std::size_t end) const {
  require(start <= end && end <= len_chars());
  return rope_.slice(start, end);
}

void Nucleo::remove(std::size_t start, std::size_t end) {
  require(rope_.remove(start, end).has_value());
}

void Nucleo::insert(std::size_t c, std::string_view text) {
  require(c <= len_chars());
  auto done = rope::utf8::is_valid(text) ? rope_.insert(c, text)
                                         : rope_.insert(c, rope::utf8::to_valid(text));
  require(done.has_value());
}

char32_t Nucleo::char_at(std::size_t c) const {
  require(c < len_chars());
  return *rope_.char_at(c);
}

}  // namespace quorvel_widget_text_editor_core::buffer::nucleo
