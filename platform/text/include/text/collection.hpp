// The font collection: every family the engine can draw with.
//
// It holds the system's fonts (enumerated through fontconfig; their files are read on first
// use), fonts registered from memory (referenced in place), a list of families for each
// generic family, and per-script fallback lists keyed by ISO 15924 code ("Latn", "Arab",
// "Zyyy" for Common) that are tried for characters the chosen families do not cover.
//
// Listing the system's fonts means starting fontconfig: reading its configuration and the
// installed fonts, milliseconds of work. A collection made with `SystemFonts::OnDemand` puts
// it off until a layout or a question needs something the fonts registered from memory cannot
// settle: a character none of the faces chosen so far covers, a family it does not hold, a
// generic family's system part, or a face that is not an exact match for the style asked
// (the system may have a closer one). Every answer is the one the collection would give had it
// listed them when it was made.
//
// Not thread-safe: one thread uses a collection (and the layouts it makes) at a time. Faces
// loaded for shaping are cached inside, so laying out takes the collection by reference.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/font.hpp"
#include "text/style.hpp"

namespace text {

// `Load`: list the system's fonts when the collection is made; `OnDemand`: at first need (see
// above); `Skip`: never.
enum class SystemFonts : std::uint8_t { Load, OnDemand, Skip };

// How many times this process started fontconfig and listed the installed fonts: 0 until a
// collection first needs them, then 1 (the list is shared by every collection).
[[nodiscard]] std::uint32_t system_font_listings();

class FontCollection {
public:
  explicit FontCollection(SystemFonts system = SystemFonts::Load);
  ~FontCollection();
  FontCollection(FontCollection&&) noexcept;
  FontCollection& operator=(FontCollection&&) noexcept;
  FontCollection(const FontCollection&) = delete;
  FontCollection& operator=(const FontCollection&) = delete;

  // Registers every face of a font file. Returns the names of the families that received a
  // face, in order and without duplicates; empty when the bytes are not a font.
  std::vector<std::string> register_font(std::shared_ptr<const FontData> data);

  // Whether the system's fonts are still to be listed (made `OnDemand`, not needed yet).
  [[nodiscard]] bool system_fonts_pending() const;
  // Lists them now (nothing unless pending).
  void list_system_fonts();

  // Family names, sorted, without duplicates. Lists the system's fonts when pending.
  [[nodiscard]] std::vector<std::string> family_names() const;
  // Whether a family of that name exists, ignoring ASCII case. Lists the system's fonts when
  // pending and no font registered from memory has that family.
  [[nodiscard]] bool has_family(std::string_view name) const;

  // Lists the system's fonts when pending and the generic family has a system part.
  [[nodiscard]] std::vector<std::string> generic_families(GenericFamily generic) const;
  void set_generic_families(GenericFamily generic, std::vector<std::string> families);
  // Puts families before the generic family's list, its system part included also while that
  // is still to be listed.
  void prepend_generic_families(GenericFamily generic, std::vector<std::string> families);

  // Whether the face `family` takes for the style covers every character of `text` and is one
  // the system's fonts cannot change (they are not pending, or it is an exact match registered
  // from memory). A family list that begins with such a family lays the whole text out in that
  // face whatever follows it in the list, so the rest of the list need not be known yet.
  [[nodiscard]] bool settles(std::string_view family, float weight, FontStyle style, float width,
                             std::string_view text) const;

  // `script` is a four-letter ISO 15924 code.
  [[nodiscard]] std::vector<std::string> fallback_families(std::string_view script) const;
  void set_fallback_families(std::string_view script, std::vector<std::string> families);
  void append_fallback_family(std::string_view script, std::string family);

  // For the engine's own sources.
  struct Impl;
  [[nodiscard]] Impl& impl() { return *impl_; }

private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace text
