#include "text_editor/text_filter.hpp"

#include <unicode/line_break.hpp>
#include <unicode/utf8.hpp>

namespace quorvel_widget_text_editor::filter {
namespace {

// Each character with its bytes; bytes that are no UTF-8 come as U+FFFD over their maximal
// invalid subpart, so they never swallow the character after them.
template <class F>
void for_each_char(std::string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) {
    const unicode::utf8::Decoded d = unicode::utf8::decode(text, i);
    f(d.cp, text.substr(i, d.len));
    i += d.len;
  }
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
    if (unicode::is_line_break(c)) {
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

}  // namespace quorvel_widget_text_editor::filter
