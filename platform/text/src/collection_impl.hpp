// Internals of the font collection shared by the engine's sources.
#pragma once

#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "text/collection.hpp"
#include "text/style.hpp"

namespace text {

using FaceId = std::uint32_t;
inline constexpr FaceId no_face = 0xFFFFFFFFu;

// Per-em metrics read once from the face.
struct FaceMetrics {
  float ascent { 0.8f };
  float descent { 0.2f };
  float underline_offset { -0.1f };
  float underline_thickness { 0.05f };
  float strikeout_offset { 0.3f };
  float strikeout_thickness { 0.05f };
};

struct FaceEntry {
  std::string family;
  std::string path;          // system faces: the file, read on first use
  std::uint32_t index { 0 };
  float weight { 400 };
  bool italic { false };
  bool oblique { false };
  float width { 100 };
  bool color { false };
  FcCharSet* charset { nullptr };
  bool owns_charset { false };
  std::shared_ptr<const FontData> data;
  hb_face_t* hb_face { nullptr };
  hb_font_t* hb_font { nullptr };
  bool loaded { false };
  bool broken { false };     // the file could not be read
  bool variable { false };
  bool has_wght { false };
  bool has_wdth { false };
  FaceMetrics metrics {};
};

struct FamilyEntry {
  std::string name;
  std::vector<FaceId> faces;
};

struct FontCollection::Impl {
  std::vector<FaceEntry> faces;
  std::vector<FamilyEntry> families;
  std::unordered_map<std::string, std::uint32_t> family_by_lower_name;
  std::array<std::vector<std::string>, generic_family_count> generics;
  std::map<std::uint32_t, std::vector<std::string>> fallbacks;  // script tag -> families
  // Bumped whenever faces, generics or fallbacks change, so cached choices are dropped.
  std::uint64_t generation { 1 };
  std::unordered_map<std::uint64_t, FaceId> match_cache;
  std::unordered_map<std::string, std::vector<FaceId>> chain_cache;

  Impl() = default;
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void changed();
  void add_face(FaceEntry face);
  [[nodiscard]] std::optional<std::uint32_t> family_index(std::string_view name) const;
  // The face of a family closest to the requested weight, style and width.
  [[nodiscard]] FaceId match(std::uint32_t family, float weight, FontStyle style, float width);
  // Faces of every family of the list, generic ones expanded, for one style; memoised.
  [[nodiscard]] const std::vector<FaceId>& chain(const Style& style);
  // Faces of the fallback list of a script (and of the families given), for one style.
  [[nodiscard]] std::vector<FaceId> faces_of(const std::vector<std::string>& names, const Style& style);
  [[nodiscard]] bool covers(FaceId face, char32_t c) const;
  // Loads the face for shaping; false when its bytes cannot be had.
  bool load(FaceId face);
};

}  // namespace text
