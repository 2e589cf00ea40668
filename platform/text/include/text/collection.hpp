// The font collection: every family the engine can draw with.
//
// It holds the system's fonts (enumerated through fontconfig; their files are read on first
// use), fonts registered from memory (referenced in place), a list of families for each
// generic family, and per-script fallback lists keyed by ISO 15924 code ("Latn", "Arab",
// "Zyyy" for Common) that are tried for characters the chosen families do not cover.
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

namespace text {

enum class SystemFonts : std::uint8_t { Load, Skip };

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

  // Family names, sorted, without duplicates.
  [[nodiscard]] std::vector<std::string> family_names() const;
  // Whether a family of that name exists, ignoring ASCII case.
  [[nodiscard]] bool has_family(std::string_view name) const;

  [[nodiscard]] std::vector<std::string> generic_families(GenericFamily generic) const;
  void set_generic_families(GenericFamily generic, std::vector<std::string> families);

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
