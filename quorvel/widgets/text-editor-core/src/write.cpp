#include "write.hpp"

#include <rope/utf8.hpp>

#include <algorithm>

namespace quorvel_widget_text_editor_core::edit {

Written write(Buffer& b, std::size_t start, std::size_t end, std::string_view text) {
  const std::size_t len = b.len_chars();
  const std::size_t s = std::min(start, len);
  const std::size_t e = std::max(s, std::min(end, len));
  auto is = [&](std::size_t i, char32_t ch) { return i < len && b.nucleo().char_at(i) == ch; };
  // A break is whole when it is a lone CR or an LF of its own, or when the edit writes it; the
  // half of a CR LF pair that the edit parts (only a replacement by offsets can) is not, and
  // pairs again with what it meets.
  const bool cr_before = s > 0 && is(s - 1, U'\r') && !is(s, U'\n');
  const bool lf_after = is(e, U'\n') && !(e > 0 && is(e - 1, U'\r'));
  const bool before_text = !text.empty() && cr_before && text.front() == '\n';
  const bool after_text = lf_after && (text.empty() ? cr_before : text.back() == '\r');
  Written out;
  out.text.reserve(text.size() + 2);
  if (before_text) out.text.push_back('\r');
  out.text.append(text);
  if (after_text) out.text.push_back('\r');
  b.erase(s, e);
  if (!out.text.empty()) b.insert(s, out.text);
  out.text_end = s + (before_text ? 1 : 0) + rope::utf8::count_chars(text);
  return out;
}

}  // namespace quorvel_widget_text_editor_core::edit
