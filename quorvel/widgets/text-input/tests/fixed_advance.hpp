// A measurer with a fixed advance per character that, like the typesetter's layout width,
// leaves out white space at the end of the text.
#pragma once

#include "text_input/medir.hpp"

#include <rope/utf8.hpp>
#include <unicode/white_space.hpp>

#include <string_view>

namespace quorvel_widget_text_input::testing {

inline float fixed_width(std::string_view text, float advance) {
  std::size_t n = rope::utf8::count_chars(unicode::trim_end(text));
  return static_cast<float>(n) * advance;
}

class FixedAdvance {
 public:
  explicit FixedAdvance(float advance = 10.0f)
      : scope_([advance](std::string_view t, const Metricas&) { return fixed_width(t, advance); }) {}

 private:
  ScopedMeasurer scope_;
};

}  // namespace quorvel_widget_text_input::testing
