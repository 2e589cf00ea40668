// Font data, font references, family lists and OpenType feature/variation settings.
//
// A `FontData` is the bytes of one font file plus a process-unique id. The bytes are either
// referenced in place (fonts linked into the program) or owned by the record (files read from
// disk); either way a `std::shared_ptr<const FontData>` keeps them alive for every run that
// draws with them, so renderers can key their glyph caches on `id` and `index`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace text {

struct FontData {
  std::uint64_t id { 0 };
  std::span<const std::uint8_t> bytes;
  std::vector<std::uint8_t> owned;  // backing store when the bytes were read from a file
};

// Wraps bytes that outlive the program's use of them (embedded data); nothing is copied.
[[nodiscard]] std::shared_ptr<const FontData> font_data_in_place(std::span<const std::uint8_t> bytes);
// Takes ownership of the bytes.
[[nodiscard]] std::shared_ptr<const FontData> font_data_owned(std::vector<std::uint8_t> bytes);

// One face of a font file: what a glyph run needs to find its outlines.
struct Font {
  std::shared_ptr<const FontData> data;
  std::uint32_t index { 0 };  // face index inside a collection file
};

enum class GenericFamily : std::uint8_t {
  Serif,
  SansSerif,
  Monospace,
  Cursive,
  Fantasy,
  SystemUi,
  Emoji,
  Math,
};
inline constexpr std::size_t generic_family_count = 8;

// The CSS keyword of a generic family ("sans-serif", "emoji", ...).
[[nodiscard]] std::string_view generic_family_name(GenericFamily family);

// One entry of a family list: a named family or a generic one.
struct Family {
  std::string name;                        // empty for a generic family
  std::optional<GenericFamily> generic;
  bool operator==(const Family&) const = default;
};
using FamilyList = std::vector<Family>;

// Parses a CSS-like family list: names separated by commas, optionally quoted, generic
// keywords recognised case-insensitively when unquoted. Empty entries are skipped.
[[nodiscard]] FamilyList parse_family_list(std::string_view source);

struct FontFeature {
  std::uint32_t tag { 0 };
  std::uint32_t value { 1 };
  bool operator==(const FontFeature&) const = default;
};
struct FontVariation {
  std::uint32_t tag { 0 };
  float value { 0 };
  bool operator==(const FontVariation&) const = default;
};

// CSS-like `font-feature-settings` ("'liga' 0, \"tnum\"", "zero", "ss01 on"); entries that do
// not parse are skipped.
[[nodiscard]] std::vector<FontFeature> parse_features(std::string_view source);
// CSS-like `font-variation-settings` ("'wght' 650, 'wdth' 80"); entries that do not parse are
// skipped.
[[nodiscard]] std::vector<FontVariation> parse_variations(std::string_view source);

// Four-letter OpenType tag from text ("wght"); shorter text is padded with blanks.
[[nodiscard]] constexpr std::uint32_t make_tag(std::string_view s) {
  std::uint32_t t = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    t = (t << 8) | static_cast<std::uint8_t>(i < s.size() ? s[i] : ' ');
  }
  return t;
}

}  // namespace text
