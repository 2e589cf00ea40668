/*
 * Overlays a partial style on a full one: fields set in the patch replace their counterparts and
 * the others keep their values, so of several patches the last one applied wins.
 */
#include "text/style.hpp"

namespace text {

void apply_patch(Style& s, const StylePatch& p) {
  if (p.families) s.families = *p.families;
  if (p.size) s.size = *p.size;
  if (p.line_height) s.line_height = *p.line_height;
  if (p.weight) s.weight = *p.weight;
  if (p.style) s.style = *p.style;
  if (p.width) s.width = *p.width;
  if (p.letter_spacing) s.letter_spacing = *p.letter_spacing;
  if (p.word_spacing) s.word_spacing = *p.word_spacing;
  if (p.underline) s.underline = *p.underline;
  if (p.strikethrough) s.strikethrough = *p.strikethrough;
  // Lists are replaced whole, not merged with the earlier entries.
  if (p.features) s.features = *p.features;
  if (p.variations) s.variations = *p.variations;
  if (p.brush) s.brush = *p.brush;
  if (p.overflow_wrap) s.overflow_wrap = *p.overflow_wrap;
}

}  // namespace text
