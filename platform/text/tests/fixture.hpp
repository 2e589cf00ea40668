// A collection made only of the embedded fonts (plus the system's colour emoji font when
// present), so results do not depend on what else is installed.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>

#include "text/collection.hpp"
#include "text/embedded.hpp"
#include "text/layout.hpp"

namespace text_test {

// Where this file is absent, `emoji` stays null and no emoji family is set.
inline constexpr const char* emoji_font_path = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// The collection and the layout context live as long as the fixture, so successive calls to `lay`
// reuse both.
struct Fonts {
  text::FontCollection collection { text::SystemFonts::Skip };
  text::LayoutContext context;
  std::shared_ptr<const text::FontData> inter = text::font_data_in_place(text::embedded::inter_regular());
  std::shared_ptr<const text::FontData> dejavu = text::font_data_in_place(text::embedded::dejavu_sans());
  std::shared_ptr<const text::FontData> mono = text::font_data_in_place(text::embedded::liberation_mono_regular());
  std::shared_ptr<const text::FontData> mono_bold = text::font_data_in_place(text::embedded::liberation_mono_bold());
  std::shared_ptr<const text::FontData> emoji;

  Fonts() {
    (void)collection.register_font(inter);
    (void)collection.register_font(dejavu);
    (void)collection.register_font(mono);
    (void)collection.register_font(mono_bold);
    std::ifstream in(emoji_font_path, std::ios::binary);
    if (in) {
      // The extra parentheses around the first iterator keep this from being read as a function
      // declaration.
      emoji = text::font_data_owned(
          std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
      (void)collection.register_font(emoji);
      collection.set_generic_families(text::GenericFamily::Emoji, { "Noto Color Emoji" });
    }
    // Inter stands alone here, so DejaVu Sans comes in only by name or through the fallback list
    // below.
    collection.set_generic_families(text::GenericFamily::SansSerif, { "Inter" });
    collection.set_generic_families(text::GenericFamily::Monospace, { "Liberation Mono" });
    collection.append_fallback_family("Zyyy", "DejaVu Sans");
  }

  // Without a maximum width the lines are aligned within the widest of them, so a test of
  // alignment against a fixed container has to pass one.
  text::Layout lay(std::string_view s, std::optional<float> max_width = std::nullopt,
                   text::Alignment alignment = text::Alignment::Start, text::RangedStyles styles = {}) {
    text::LayoutOptions options;
    options.max_width = max_width;
    options.alignment = alignment;
    return text::layout(context, collection, s, styles, options);
  }
};

// Text of each line, for readable expectations.
inline std::vector<std::string> line_texts(const text::Layout& l, std::string_view s) {
  std::vector<std::string> out;
  // `s` must be the text that was laid out, since lines hold byte offsets into it. A line's range
  // runs to the end of its last cluster, so trailing white space is part of the result.
  for (const auto& line : l.lines) out.emplace_back(s.substr(line.text_start, line.text_end - line.text_start));
  return out;
}

}  // namespace text_test
