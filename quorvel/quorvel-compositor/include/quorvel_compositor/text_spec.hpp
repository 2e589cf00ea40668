// The text of a view node: the string and every style setting the typesetter lays it out with.
// Copying duplicates every string and list.
#pragma once

#include "quorvel_text/typesetter.hpp"
#include "vector/brush.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_compositor {

struct TextSpec {
  std::string text;
  std::optional<std::string> family {};  // a family stack of the typesetter
  // Byte ranges drawn in their own colour instead of `color`.
  std::optional<std::vector<quorvel_text::ColourRun>> runs {};
  std::optional<std::vector<quorvel_text::TextSpan>> spans {};
  std::string font_features {};    // textual form, empty for none
  std::string font_variations {};  // textual form, empty for none
  std::optional<std::size_t> max_lines {};
  vector::Color color {};
  float size { 14 };
  float weight { 400 };
  float line_height { 1.2f };  // a multiple of `size`
  float letter_spacing { 0 };  // pixels
  float word_spacing { 0 };    // pixels
  float width { 100 };         // stretch in percent
  bool italic { false };
  bool ellipsis { false };     // text cut at `max_lines` ends with an ellipsis
  bool underline { false };
  bool strikethrough { false };
  bool no_wrap { false };
  bool break_anywhere { false };
  std::uint8_t align { 1 };    // 0 start, 1 centre, 2 end, 3 justified
};

}  // namespace quorvel_compositor
