/*
 * Gives access to four fonts linked into the program as byte arrays, each returned as a span that
 * pairs an array with its size symbol. Nothing is copied, and the arrays have static storage, so
 * the spans stay valid for the program's whole run.
 */
#include "text/embedded.hpp"

extern "C" {
// The arrays are declared without a bound, so `sizeof` cannot give their length and the separate
// size symbols are needed.
extern const unsigned char text_font_inter_regular[];
extern const unsigned long text_font_inter_regular_size;
extern const unsigned char text_font_dejavu_sans[];
extern const unsigned long text_font_dejavu_sans_size;
extern const unsigned char text_font_liberation_mono_regular[];
extern const unsigned long text_font_liberation_mono_regular_size;
extern const unsigned char text_font_liberation_mono_bold[];
extern const unsigned long text_font_liberation_mono_bold_size;
}

namespace text::embedded {

std::span<const std::uint8_t> inter_regular() {
  return { text_font_inter_regular, text_font_inter_regular_size };
}
std::span<const std::uint8_t> dejavu_sans() {
  return { text_font_dejavu_sans, text_font_dejavu_sans_size };
}
std::span<const std::uint8_t> liberation_mono_regular() {
  return { text_font_liberation_mono_regular, text_font_liberation_mono_regular_size };
}
std::span<const std::uint8_t> liberation_mono_bold() {
  return { text_font_liberation_mono_bold, text_font_liberation_mono_bold_size };
}

}  // namespace text::embedded
