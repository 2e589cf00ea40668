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
  bool system { false };     // listed from the system, not registered from memory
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
  std::vector<FaceId> faces;  // the system's first, then those registered from memory
};

// The faces of a family list for one style, in order. While the system's fonts are not listed,
// the list stops at the first entry they could change (a family the collection does not hold
// yet, a generic family whose system part is still to come, a family whose closest face is not
// an exact match); `complete` says whether nothing was left off.
struct Chain {
  std::vector<FaceId> faces;
  bool complete { true };
};

struct FontCollection::Impl {
  // Whether the system's fonts are still to be listed (`SystemFonts::OnDemand` until first need).
  bool system_pending { false };
  std::vector<FaceEntry> faces;
  std::vector<FamilyEntry> families;
  std::unordered_map<std::string, std::uint32_t> family_by_lower_name;
  std::array<std::vector<std::string>, generic_family_count> generics;
  // Per generic family: whether the system's list for it is still to be appended to `generics`.
  std::array<bool, generic_family_count> generic_system_part {};
  std::map<std::uint32_t, std::vector<std::string>> fallbacks;  // script tag -> families
  // Bumped whenever faces, generics or fallbacks change, so cached choices are dropped.
  std::uint64_t generation { 1 };
  std::unordered_map<std::uint64_t, FaceId> match_cache;
  std::unordered_map<std::string, Chain> chain_cache;

  Impl() = default;
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void changed();
  void add_face(FaceEntry face);
  // Takes in the system's fonts and the system's part of every generic family; nothing when
  // they were taken in already or the collection skips them.
  void list_system_fonts();
  [[nodiscard]] std::optional<std::uint32_t> family_index(std::string_view name) const;
  // The face of a family closest to the requested weight, style and width.
  [[nodiscard]] FaceId match(std::uint32_t family, float weight, FontStyle style, float width);
  // Whether `match` gave an answer the system's fonts cannot change: they are listed, or the
  // face is an exact match for the style (a system face can then only tie, and a face
  // registered from memory wins ties).
  [[nodiscard]] bool settled(FaceId face, float weight, FontStyle style, float width) const;
  // Faces of every family of the list, generic ones expanded, for one style; memoised.
  [[nodiscard]] const Chain& chain(const Style& style);
  // The chain of a style, with the system's fonts listed first when it is empty and incomplete:
  // for the one face a text without characters takes.
  [[nodiscard]] const Chain& chain_with_a_face(const Style& style);
  // Faces of the named families (a fallback list), for one style.
  [[nodiscard]] Chain faces_of(const std::vector<std::string>& names, const Style& style);
  // The first face `pred` accepts, taken in the order the collection would hold them had the
  // system's been listed first: the system's, then those registered from memory, each in the
  // order they came. `no_face` when it accepts none.
  template <class Pred>
  [[nodiscard]] FaceId first_in_listing_order(Pred&& pred) const {
    for (const bool system : { true, false }) {
      for (FaceId id = 0; id < faces.size(); ++id) {
        if (faces[id].system == system && pred(id)) return id;
      }
    }
    return no_face;
  }
  [[nodiscard]] bool covers(FaceId face, char32_t c) const;
  // Loads the face for shaping; false when its bytes cannot be had.
  bool load(FaceId face);
};

}  // namespace text
