// Settings strings are parsed one comma-separated entry at a time by HarfBuzz, which accepts
// the CSS forms ("'liga' 0", "\"wght\" 700") as well as its own ("liga=0", "-kern").
#include <hb.h>

#include "ascii.hpp"
#include "text/font.hpp"

namespace text {

std::vector<FontFeature> parse_features(std::string_view source) {
  std::vector<FontFeature> out;
  for_each_list_entry(source, [&](std::string_view entry) {
    hb_feature_t f;
    if (hb_feature_from_string(entry.data(), static_cast<int>(entry.size()), &f)) {
      out.push_back(FontFeature { .tag = f.tag, .value = f.value });
    }
  });
  return out;
}

std::vector<FontVariation> parse_variations(std::string_view source) {
  std::vector<FontVariation> out;
  for_each_list_entry(source, [&](std::string_view entry) {
    hb_variation_t v;
    if (hb_variation_from_string(entry.data(), static_cast<int>(entry.size()), &v)) {
      out.push_back(FontVariation { .tag = v.tag, .value = v.value });
    }
  });
  return out;
}

}  // namespace text
