#include "text_editor/text_filter.hpp"

#include <rope/utf8.hpp>

namespace text_editor::filter {
namespace {

std::size_t seq_len(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

template <class F>
void for_each_char(std::string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = seq_len(static_cast<unsigned char>(text[i]));
    f(rope::utf8::decode_at(text, i), text.substr(i, n));
    i += n;
  }
}

bool is_line_break(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

bool has_control(std::string_view text) {
  bool found = false;
  for_each_char(text, [&](char32_t c, std::string_view) { found = found || is_control(c); });
  return found;
}

std::string breaks_to_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](char32_t c, std::string_view bytes) {
    if (is_line_break(c)) {
      out += ' ';
    } else {
      out += bytes;
    }
  });
  return out;
}

std::string without_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](char32_t c, std::string_view bytes) {
    if (!is_control(c)) out += bytes;
  });
  return out;
}

}  // namespace text_editor::filter
