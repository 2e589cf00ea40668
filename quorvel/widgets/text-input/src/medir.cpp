/*
 * Measures text and finds the column under an x coordinate. Widths come either from the library's
 * free function or from a typesetter passed in by the caller, and on both routes a measurer
 * installed on the current thread takes precedence. Prefix widths on both routes go through
 * prefix_rule, so trailing white space counts the same way, and the column search is built on
 * those prefix widths. Functions without a metrics argument use the default metrics.
 */
#include "text_input/medir.hpp"

#include "text_input/area.hpp"

#include <quorvel_text/typesetter.hpp>

#include <algorithm>
#include <rope/utf8.hpp>
#include <unicode/white_space.hpp>

namespace quorvel_widget_text_input {
namespace {

// Points into the innermost live ScopedMeasurer of this thread and owns nothing; null selects the
// real measurement.
thread_local const ScopedMeasurer::Width* override_width = nullptr;

const Metricas& default_metrics() {
  static const Metricas m{};
  return m;
}

float layout_width(quorvel_text::Typesetter& ts, std::string_view text, const Metricas& m) {
  if (text.empty()) return 0.0f;
  std::optional<std::string_view> family;
  if (m.familia) family = *m.familia;
  return ts.layout(text, m.tamano, std::nullopt, 0, 1.2f, false, family, 400.0f, false, false, 0, 0)->width;
}

}  // namespace

// The previous measurer is saved so that scopes can nest. They must end in reverse order and on
// the thread that opened them, or the pointer would be left on a destroyed object.
ScopedMeasurer::ScopedMeasurer(Width width) : width_(std::move(width)), previous_(override_width) {
  override_width = &width_;
}

ScopedMeasurer::~ScopedMeasurer() { override_width = previous_; }

float medir_crudo(std::string_view text, const Metricas& m) {
  if (override_width) return (*override_width)(text, m);
  std::optional<std::string_view> family;
  if (m.familia) family = *m.familia;
  return quorvel_text::text_width_in(text, m.tamano, family);
}

float ancho_con_ts(quorvel_text::Typesetter& typesetter, std::string_view text) {
  return area::medir_con(typesetter, text, default_metrics());
}

namespace {

// The first `cols` characters measured by `width`; a prefix ending in white space is measured
// with a digit after it, less the digit, since layout widths leave trailing white space out.
template <class Width>
float prefix_rule(std::string_view text, std::size_t cols, Width&& width) {
  if (cols == 0) return 0.0f;
  std::string_view prefix = text.substr(0, rope::utf8::byte_of_char(text, cols));
  if (prefix.empty()) return 0.0f;
  // The last character may take several bytes, so its start is looked up before decoding.
  const std::size_t last = rope::utf8::char_start(prefix, prefix.size() - 1);
  if (unicode::is_white_space(rope::utf8::decode_at(prefix, last))) {
    std::string probe(prefix);
    probe += '0';
    // For "ab " this is the width of "ab 0" less that of "0", which leaves the space counted.
    return width(std::string_view(probe)) - width(std::string_view("0"));
  }
  return width(prefix);
}

}  // namespace

float prefix_width_m(std::string_view text, std::size_t cols, const Metricas& m) {
  return prefix_rule(text, cols, [&](std::string_view t) { return medir_crudo(t, m); });
}

float frame_prefix_width(quorvel_text::Typesetter& typesetter, std::string_view text, std::size_t cols) {
  return area::measure_prefix(typesetter, text, cols, default_metrics());
}

float area::medir_con(quorvel_text::Typesetter& typesetter, std::string_view text, const Metricas& m) {
  if (override_width) return (*override_width)(text, m);
  return layout_width(typesetter, text, m);
}

float area::measure_prefix(quorvel_text::Typesetter& typesetter, std::string_view text, std::size_t cols,
                           const Metricas& m) {
  return prefix_rule(text, cols, [&](std::string_view t) { return area::medir_con(typesetter, t, m); });
}

float prefix_width(std::string_view text, std::size_t cols) {
  return prefix_width_m(text, cols, default_metrics());
}

std::size_t col_from_x_pad_m(std::string_view text, float x, float pad, const Metricas& m) {
  std::size_t n = rope::utf8::count_chars(text);
  float a = std::max(x - pad, 0.0f);
  // An x at or left of the pad gives column 0, and written this way the test also catches NaN.
  if (!(a > 0.0f) || n == 0) return 0;
  // Smallest column whose prefix is wider than a.
  std::size_t lo = 1, hi = n + 1;
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (prefix_width_m(text, mid, m) > a) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (lo > n) return n;
  std::size_t c = lo;
  float left = prefix_width_m(text, c - 1, m);
  float right = prefix_width_m(text, c, m);
  // The nearer edge of the character wins. With 8 px characters, pad 10 and x = 31, a is 21 and c
  // is 3; the middle of 16 and 24 is 20, so the result is 3, while x = 29 gives 2.
  return a < (left + right) / 2.0f ? c - 1 : c;
}

}  // namespace quorvel_widget_text_input
