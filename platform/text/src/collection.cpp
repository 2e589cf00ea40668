/*
 * Collects the faces text can be drawn with and picks the ones that serve a style. Faces come from
 * fontconfig's listing of installed fonts or from bytes registered in memory, and both pass
 * through `add_face`, which groups them by family name without regard to ASCII case. `chain` turns
 * a style's family list into faces by way of `faces_of` and `match`, and `load` opens a face with
 * HarfBuzz on its first call. The system listing may be put off: while `system_pending` is set,
 * answers it could alter are marked incomplete or refused. Changes to families or generics must
 * end in `changed`, since results are cached.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>
#include <hb-ot.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "ascii.hpp"
#include "collection_impl.hpp"
#include "utf8.hpp"

namespace text {

namespace {

// One face of the system, as fontconfig lists it. Enumerated once per process; the charsets
// stay alive for the whole run.
struct SystemFace {
  std::string family;
  std::string path;
  std::uint32_t index { 0 };
  float weight { 400 };
  int slant { 0 };
  float width { 100 };
  bool color { false };
  FcCharSet* charset { nullptr };
};

struct SystemFontList {
  std::vector<SystemFace> faces;
  // The families fontconfig prefers for each generic family, those installed, in its order.
  std::array<std::vector<std::string>, generic_family_count> generics;
};

// Goes from 0 to 1 when the process lists its fonts, even if fontconfig then fails to start,
// because the increment comes before `FcInit`.
std::atomic<std::uint32_t> listings { 0 };

// Copies the n-th value of a property, since the pattern owns the original string. An absent value
// gives an empty string, which callers take as "no such entry" or as the end of a list.
std::string pattern_string(FcPattern* p, const char* object, int n = 0) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, n, &s) == FcResultMatch && s) return reinterpret_cast<char*>(s);
  return {};
}

// fontconfig keeps weights on a scale of its own, so they are converted to the OpenType one that
// styles use: its 80 (regular) becomes 400 and its 200 (bold) becomes 700. A pattern without a
// plain number counts as 400.
float pattern_weight(FcPattern* p) {
  double w = 0;
  if (FcPatternGetDouble(p, FC_WEIGHT, 0, &w) == FcResultMatch) {
    return static_cast<float>(FcWeightToOpenTypeDouble(w));
  }
  int wi = 0;
  if (FcPatternGetInteger(p, FC_WEIGHT, 0, &wi) == FcResultMatch) {
    return static_cast<float>(FcWeightToOpenTypeDouble(wi));
  }
  return 400;
}

// A value held as a double is cut towards zero, so 87.5 reads as 87.
int pattern_int(FcPattern* p, const char* object, int fallback) {
  int v = 0;
  if (FcPatternGetInteger(p, object, 0, &v) == FcResultMatch) return v;
  double d = 0;
  if (FcPatternGetDouble(p, object, 0, &d) == FcResultMatch) return static_cast<int>(d);
  return fallback;
}

bool pattern_bool(FcPattern* p, const char* object) {
  FcBool b = FcFalse;
  return FcPatternGetBool(p, object, 0, &b) == FcResultMatch && b;
}

// The first caller does the listing while others wait in `call_once`. Afterwards the list is not
// modified, so collections on different threads can read it without a lock.
const SystemFontList& system_fonts() {
  static SystemFontList fonts;
  static std::once_flag once;
  std::call_once(once, [] {
    listings.fetch_add(1, std::memory_order_relaxed);
    // The lambda returns normally here, so `call_once` counts as done: the list stays empty for
    // the rest of the run and is not tried again.
    if (!FcInit()) return;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT,
                                            FC_WIDTH, FC_CHARSET, FC_COLOR, nullptr);
    FcFontSet* set = FcFontList(nullptr, all, objects);
    if (set) {
      for (int i = 0; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        // The low 16 bits give the face's place in its file, the high 16 bits the instance of a
        // variable font: 0x10002 is instance 1 of face 2 and is skipped, plain 2 is kept.
        const int index = pattern_int(p, FC_INDEX, 0);
        if ((index >> 16) != 0) continue;  // named instances of variable fonts
        SystemFace face;
        face.family = pattern_string(p, FC_FAMILY);
        face.path = pattern_string(p, FC_FILE);
        if (face.family.empty() || face.path.empty()) continue;
        face.index = static_cast<std::uint32_t>(index);
        face.weight = pattern_weight(p);
        face.slant = pattern_int(p, FC_SLANT, FC_SLANT_ROMAN);
        face.width = static_cast<float>(pattern_int(p, FC_WIDTH, FC_WIDTH_NORMAL));
        face.color = pattern_bool(p, FC_COLOR);
        FcCharSet* cs = nullptr;
        if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch && cs) {
          // Takes a reference of its own, because destroying the font set below releases the one
          // held by the pattern.
          face.charset = FcCharSetCopy(cs);
        }
        fonts.faces.push_back(std::move(face));
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    // Stable order, so fallbacks do not depend on the file system's listing order.
    std::stable_sort(fonts.faces.begin(), fonts.faces.end(), [](const SystemFace& a, const SystemFace& b) {
      return std::tie(a.family, a.path, a.index) < std::tie(b.family, b.path, b.index);
    });
    // Each family under the spelling of its first face, and whether any face has colour glyphs.
    struct Installed {
      std::string name;
      bool colour { false };
    };
    std::unordered_map<std::string, Installed> installed;
    for (const SystemFace& f : fonts.faces) {
      Installed& i = installed.try_emplace(lower_ascii(f.family), Installed { .name = f.family }).first->second;
      i.colour = i.colour || f.color;
    }
    for (std::size_t g = 0; g < generic_family_count; ++g) {
      std::string name(generic_family_name(static_cast<GenericFamily>(g)));
      FcPattern* pat = FcPatternCreate();
      FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
      // Applies the configuration's substitution rules without matching a font: the pattern's
      // single generic name grows into the ordered list of families preferred for it, which the
      // loop below reads by position.
      FcConfigSubstitute(nullptr, pat, FcMatchPattern);
      std::vector<std::string>& names = fonts.generics[g];
      for (int n = 0;; ++n) {
        std::string fam = pattern_string(pat, FC_FAMILY, n);
        if (fam.empty()) break;
        auto it = installed.find(lower_ascii(fam));
        // The configuration names many families that are not present; skipping them keeps the
        // order of the rest.
        if (it == installed.end()) continue;
        const Installed& entry = it->second;
        if (static_cast<GenericFamily>(g) == GenericFamily::Emoji) {
          // fontconfig appends the ordinary sans-serif list to every name; an emoji family is
          // one with colour glyphs or "emoji" in its name.
          if (!entry.colour && lower_ascii(entry.name).find("emoji") == std::string::npos) continue;
        }
        // The same family can turn up more than once, also under another case; only its first and
        // most preferred place counts.
        if (std::find(names.begin(), names.end(), entry.name) == names.end()) names.push_back(entry.name);
      }
      FcPatternDestroy(pat);
    }
  });
  return fonts;
}

// Font files shared by every collection of the process while any of them uses it.
std::shared_ptr<const FontData> read_font_file(const std::string& path) {
  // The lock is held while reading, so two threads asking for one file do not both read it. The
  // cache holds weak pointers: the bytes go away with their last user, and a later request finds
  // the expired entry, reads the file again and overwrites it. Failures are not stored here.
  static std::mutex mutex;
  static std::unordered_map<std::string, std::weak_ptr<const FontData>> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(path); it != cache.end()) {
    if (auto live = it->second.lock()) return live;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return nullptr;
  auto data = font_data_owned(std::move(bytes));
  cache[path] = data;
  return data;
}

// Distance by the CSS font matching order, lower being better; the steps of 1000 keep a less
// preferred direction behind a preferred one. For a desired 450, a face of 500 scores 50, one of
// 400 scores 1050 and one of 700 scores 2250. Below 400 lighter faces come first, above 500
// heavier ones: for 700, a face of 900 scores 200 and one of 600 scores 1100.
float weight_distance(float desired, float w) {
  if (desired >= 400 && desired <= 500) {
    if (w >= desired && w <= 500) return w - desired;
    if (w < desired) return 1000 + (desired - w);
    return 2000 + (w - desired);
  }
  if (desired < 400) return w <= desired ? desired - w : 1000 + (w - desired);
  return w >= desired ? w - desired : 1000 + (desired - w);
}

}  // namespace

// Charsets of system faces belong to the process-wide list, so only those marked as owned are
// released here.
FontCollection::Impl::~Impl() {
  for (FaceEntry& f : faces) {
    if (f.hb_font) hb_font_destroy(f.hb_font);
    if (f.hb_face) hb_face_destroy(f.hb_face);
    if (f.owns_charset && f.charset) FcCharSetDestroy(f.charset);
  }
}

// Drops results that a new face or family order could make wrong. References returned by `chain`
// die with the cache, so they must not be held across a call that ends here.
void FontCollection::Impl::changed() {
  ++generation;
  match_cache.clear();
  chain_cache.clear();
}

// Does not clear the caches itself: callers add a whole batch and then call `changed` once.
void FontCollection::Impl::add_face(FaceEntry face) {
  const std::string lower = lower_ascii(face.family);
  auto [it, inserted] = family_by_lower_name.try_emplace(lower, static_cast<std::uint32_t>(families.size()));
  if (inserted) families.push_back(FamilyEntry { .name = face.family, .faces = {} });
  FamilyEntry& family = families[it->second];
  // The id is the index the face will have after the `push_back` at the end. Until then
  // `faces[id]` does not exist, which is fine for the search below because the new id is not yet
  // in the family's list.
  const FaceId id = static_cast<FaceId>(faces.size());
  if (face.system) {
    // Listed after fonts were registered from memory: placed, and the family named, as if it
    // had been listed first (ties in `match` go to the later face of the family's list).
    auto first_from_memory = std::find_if(family.faces.begin(), family.faces.end(),
                                          [&](FaceId f) { return !faces[f].system; });
    // With one memory face M in the list, system face S1 goes in at the front and gives the family
    // its spelling. S2 then goes in before M but not at the front, so the list becomes S1, S2, M
    // and the name stays.
    if (first_from_memory == family.faces.begin()) family.name = face.family;  // its first system face
    family.faces.insert(first_from_memory, id);
  } else {
    family.faces.push_back(id);
  }
  faces.push_back(std::move(face));
}

// Runs at most once per collection, as the flag is cleared first. Existing face ids stay valid
// because faces are only appended, but cached chains are dropped at the end.
void FontCollection::Impl::list_system_fonts() {
  if (!system_pending) return;
  system_pending = false;
  const auto& sys = system_fonts();
  for (const SystemFace& s : sys.faces) {
    FaceEntry face;
    face.family = s.family;
    face.system = true;
    face.path = s.path;
    face.index = s.index;
    face.weight = s.weight;
    face.italic = s.slant == FC_SLANT_ITALIC;
    face.oblique = s.slant == FC_SLANT_OBLIQUE;
    face.width = s.width;
    face.color = s.color;
    // Borrowed from the process-wide list, which keeps it alive; ownership is not claimed here.
    face.charset = s.charset;
    add_face(std::move(face));
  }
  for (std::size_t g = 0; g < generic_family_count; ++g) {
    // A generic whose list was set outright has given up its system part and is left alone.
    // Otherwise the system's families go after those already there: with A prepended and B, C from
    // the system, the result is A, B, C.
    if (!generic_system_part[g]) continue;
    generic_system_part[g] = false;
    generics[g].insert(generics[g].end(), sys.generics[g].begin(), sys.generics[g].end());
  }
  changed();
}

std::optional<std::uint32_t> FontCollection::Impl::family_index(std::string_view name) const {
  auto it = family_by_lower_name.find(lower_ascii(name));
  if (it == family_by_lower_name.end()) return std::nullopt;
  return it->second;
}

// Picks the family's best face by comparing width, then style, then weight, so a nearer weight
// never makes up for a worse width. `family` must be a valid index into `families`; a family
// without faces gives `no_face`.
FaceId FontCollection::Impl::match(std::uint32_t family, float weight, FontStyle style, float width) {
  // Style takes the low two bits, width starts at bit 2, weight at bit 16 and the family at bit
  // 32. Weight and width are rounded, so requests that round to the same whole numbers share one
  // result.
  const std::uint64_t key = (std::uint64_t { family } << 32) ^
                            (static_cast<std::uint64_t>(std::lround(weight)) << 16) ^
                            (static_cast<std::uint64_t>(std::lround(width)) << 2) ^
                            static_cast<std::uint64_t>(style);
  if (auto it = match_cache.find(key); it != match_cache.end()) return it->second;
  const auto& candidates = families[family].faces;
  FaceId best = no_face;
  std::array<float, 3> best_score {};
  for (FaceId id : candidates) {
    const FaceEntry& f = faces[id];
    // Up to 100 percent narrower faces are preferred, above it wider ones; 500 is added for the
    // other direction. For a desired 90, a face of 75 scores 15 and one of 100 scores 510; for
    // 110, one of 125 scores 15 and one of 100 scores 510.
    const float width_score =
        f.width == width ? 0 : (width <= 100 ? (f.width < width ? width - f.width : 500 + f.width - width)
                                             : (f.width > width ? f.width - width : 500 + width - f.width));
    // Oblique is the middle choice both ways: it scores 1, between the exact style at 0 and the
    // opposite one at 2.
    float style_score = 0;
    if (style == FontStyle::Italic) style_score = f.italic ? 0 : (f.oblique ? 1 : 2);
    else style_score = (!f.italic && !f.oblique) ? 0 : (f.oblique ? 1 : 2);
    std::array<float, 3> score { width_score, style_score, weight_distance(weight, f.weight) };
    // Later registrations win ties, so a font added from memory is preferred to the same
    // face found on the system.
    if (best == no_face || score <= best_score) {
      best = id;
      best_score = score;
    }
  }
  match_cache.emplace(key, best);
  return best;
}

// Tells whether a match will survive the system listing. An exact hit scores zero in all three
// parts, so a system face can at best tie with it, and ties go to the memory face because it stays
// later in the family's list. Anything less exact could still be beaten.
bool FontCollection::Impl::settled(FaceId face, float weight, FontStyle style, float width) const {
  if (!system_pending) return true;
  const FaceEntry& f = faces[face];
  const bool upright = !f.italic && !f.oblique;
  return f.weight == weight && f.width == width && (style == FontStyle::Italic ? f.italic : upright);
}

// Resolves names in order and stops at the first one the system listing could still change, since
// going on would put later families ahead of it. If A is registered only at 700 and the style
// wants 400, the names A, B give an empty, incomplete chain while the listing is pending. Once it
// is done, unknown names are just skipped.
Chain FontCollection::Impl::faces_of(const std::vector<std::string>& names, const Style& style) {
  Chain out;
  for (const std::string& name : names) {
    auto fam = family_index(name);
    if (!fam) {
      if (system_pending) {
        out.complete = false;  // the system may have it
        break;
      }
      continue;
    }
    const FaceId f = match(*fam, style.weight, style.style, style.width);
    if (f == no_face) continue;
    if (!settled(f, style.weight, style.style, style.width)) {
      out.complete = false;
      break;
    }
    if (std::find(out.faces.begin(), out.faces.end(), f) == out.faces.end()) out.faces.push_back(f);
  }
  return out;
}

// The returned reference points into the cache and holds until the next `changed`.
const Chain& FontCollection::Impl::chain(const Style& style) {
  std::string key;
  for (const Family& f : style.families) {
    // A generic becomes one byte of at least 1, so it cannot be mistaken for the zero byte that
    // ends each entry. That terminator keeps the lists "ab", "c" and "a", "bc" apart.
    if (f.generic) key += static_cast<char>(1 + static_cast<int>(*f.generic));
    else key += f.name;
    key += '\0';
  }
  // Weight and width enter the key in eighths: 412.5 becomes 3300, so it does not share an entry
  // with 412.
  key += std::to_string(std::lround(style.weight * 8)) + ':' + std::to_string(std::lround(style.width * 8)) +
         ':' + std::to_string(static_cast<int>(style.style));
  if (auto it = chain_cache.find(key); it != chain_cache.end()) return it->second;
  std::vector<std::string> names;
  bool cut = false;  // a generic family's system part is still to come: nothing after it is known
  for (const Family& f : style.families) {
    if (f.generic) {
      const auto g = static_cast<std::size_t>(*f.generic);
      names.insert(names.end(), generics[g].begin(), generics[g].end());
      if (generic_system_part[g]) {
        cut = true;
        break;
      }
    } else {
      names.push_back(f.name);
    }
  }
  Chain c = faces_of(names, style);
  // `faces_of` sees only the names gathered before the cut and may call them complete, so the
  // missing rest has to be recorded here.
  if (cut) c.complete = false;
  return chain_cache.emplace(std::move(key), std::move(c)).first->second;
}

// Pays for the system listing only when nothing usable is known yet: an incomplete chain with a
// face is returned as it is, and so is an empty one that is complete. After listing, the chain
// must be looked up again because the first reference died with the cache.
const Chain& FontCollection::Impl::chain_with_a_face(const Style& style) {
  if (const Chain& c = chain(style); !c.faces.empty() || c.complete) return c;
  list_system_fonts();
  return chain(style);
}

// Answers from the charset alone, so the font file need not be loaded. A face without a charset,
// or one that failed to load, covers nothing.
bool FontCollection::Impl::covers(FaceId id, char32_t c) const {
  const FaceEntry& f = faces[id];
  if (f.broken || !f.charset) return false;
  return FcCharSetHasChar(f.charset, c);
}

bool FontCollection::Impl::load(FaceId id) {
  FaceEntry& f = faces[id];
  if (f.loaded) return !f.broken;
  // Set before the attempt, so a file that cannot be read is tried once and the face stays broken
  // from then on.
  f.loaded = true;
  // Faces registered from memory already carry their bytes; system faces read theirs only now.
  if (!f.data) f.data = read_font_file(f.path);
  if (!f.data) {
    f.broken = true;
    return false;
  }
  // The blob points at the bytes without copying them, so `f.data` must live as long as the
  // HarfBuzz face.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(f.data->bytes.data()),
                                   static_cast<unsigned>(f.data->bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  f.hb_face = hb_face_create(blob, f.index);
  hb_blob_destroy(blob);
  f.hb_font = hb_font_create(f.hb_face);
  // Metrics are stored as fractions of the em, to be multiplied by a font size. A new HarfBuzz
  // font is scaled to its units per em, so an ascender of 1600 at 2000 units gives 0.8. The lower
  // bound of 1 rules out a division by zero.
  const float upem = static_cast<float>(std::max(1u, hb_face_get_upem(f.hb_face)));
  hb_font_extents_t ext {};
  if (hb_font_get_h_extents(f.hb_font, &ext)) {
    f.metrics.ascent = static_cast<float>(ext.ascender) / upem;
    // HarfBuzz gives the descender as negative below the baseline; the sign is turned so that -400
    // at 2000 units is stored as 0.2.
    f.metrics.descent = static_cast<float>(-ext.descender) / upem;
  }
  auto metric = [&](hb_ot_metrics_tag_t tag, float& out) {
    hb_position_t v = 0;
    // Where the font's tables lack the value, HarfBuzz supplies an estimate, so there is no
    // failure to check.
    hb_ot_metrics_get_position_with_fallback(f.hb_font, tag, &v);
    out = static_cast<float>(v) / upem;
  };
  metric(HB_OT_METRICS_TAG_UNDERLINE_OFFSET, f.metrics.underline_offset);
  metric(HB_OT_METRICS_TAG_UNDERLINE_SIZE, f.metrics.underline_thickness);
  metric(HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, f.metrics.strikeout_offset);
  metric(HB_OT_METRICS_TAG_STRIKEOUT_SIZE, f.metrics.strikeout_thickness);
  f.variable = hb_ot_var_has_data(f.hb_face);
  if (f.variable) {
    hb_ot_var_axis_info_t info;
    f.has_wght = hb_ot_var_find_axis_info(f.hb_face, HB_OT_TAG_VAR_AXIS_WEIGHT, &info);
    f.has_wdth = hb_ot_var_find_axis_info(f.hb_face, HB_OT_TAG_VAR_AXIS_WIDTH, &info);
  }
  return true;
}

FontCollection::FontCollection(SystemFonts system) : impl_(std::make_unique<Impl>()) {
  if (system == SystemFonts::Skip) return;
  // Both are needed even when loading at once: `list_system_fonts` returns straight away unless a
  // listing is pending, and fills only those generics whose system part is outstanding.
  impl_->system_pending = true;
  impl_->generic_system_part.fill(true);
  if (system == SystemFonts::Load) impl_->list_system_fonts();
}

FontCollection::~FontCollection() = default;
FontCollection::FontCollection(FontCollection&&) noexcept = default;
FontCollection& FontCollection::operator=(FontCollection&&) noexcept = default;

// Adds each face of a font file or collection and returns the distinct family names, as spelled in
// the font. The faces share `data` instead of copying it. Null or empty data, or bytes FreeType
// cannot open, add nothing.
std::vector<std::string> FontCollection::register_font(std::shared_ptr<const FontData> data) {
  std::vector<std::string> added;
  if (!data || data->bytes.empty()) return added;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return added;
  // A guess that lets the loop open face 0, which then reports the real number. A face that fails
  // to open ends the loop, but those added before it stay.
  FT_Long count = 1;
  for (FT_Long i = 0; i < count; ++i) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, data->bytes.data(), static_cast<FT_Long>(data->bytes.size()), i, &face) != 0) {
      break;
    }
    count = face->num_faces;
    FcPattern* p = FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(""), static_cast<unsigned>(i), nullptr);
    if (p) {
      FaceEntry entry;
      entry.family = pattern_string(p, FC_FAMILY);
      entry.index = static_cast<std::uint32_t>(i);
      entry.weight = pattern_weight(p);
      const int slant = pattern_int(p, FC_SLANT, FC_SLANT_ROMAN);
      entry.italic = slant == FC_SLANT_ITALIC;
      entry.oblique = slant == FC_SLANT_OBLIQUE;
      entry.width = static_cast<float>(pattern_int(p, FC_WIDTH, FC_WIDTH_NORMAL));
      entry.color = pattern_bool(p, FC_COLOR);
      FcCharSet* cs = nullptr;
      if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch && cs) {
        // The pattern is destroyed below, so the entry takes its own reference and marks it for
        // release in the destructor.
        entry.charset = FcCharSetCopy(cs);
        entry.owns_charset = true;
      }
      entry.data = data;
      if (!entry.family.empty()) {
        if (std::find(added.begin(), added.end(), entry.family) == added.end()) added.push_back(entry.family);
        impl_->add_face(std::move(entry));
      } else if (entry.charset) {
        // A face without a family name is not added, so the destructor will never see this
        // reference.
        FcCharSetDestroy(entry.charset);
      }
      FcPatternDestroy(p);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  impl_->changed();
  return added;
}

std::uint32_t system_font_listings() { return listings.load(std::memory_order_relaxed); }

bool FontCollection::system_fonts_pending() const { return impl_->system_pending; }

void FontCollection::list_system_fonts() { impl_->list_system_fonts(); }

// Forces the listing, since the names would otherwise be incomplete. Although const, it changes
// the shared `Impl` and may drop cached chains. The set sorts the names.
std::vector<std::string> FontCollection::family_names() const {
  impl_->list_system_fonts();
  std::set<std::string> names;
  for (const FamilyEntry& f : impl_->families) names.insert(f.name);
  return { names.begin(), names.end() };
}

// Looks among the known families first, so a hit does not cost a system listing; only a miss has
// to wait for one.
bool FontCollection::has_family(std::string_view name) const {
  if (impl_->family_index(name)) return true;
  impl_->list_system_fonts();
  return impl_->family_index(name).has_value();
}

std::vector<std::string> FontCollection::generic_families(GenericFamily generic) const {
  const auto g = static_cast<std::size_t>(generic);
  if (impl_->generic_system_part[g]) impl_->list_system_fonts();
  return impl_->generics[g];
}

void FontCollection::set_generic_families(GenericFamily generic, std::vector<std::string> families) {
  const auto g = static_cast<std::size_t>(generic);
  impl_->generics[g] = std::move(families);
  // Keeps a later system listing from appending to the list just set.
  impl_->generic_system_part[g] = false;
  impl_->changed();
}

// Leaves the system part outstanding, so a later listing still adds its families behind these. Of
// two calls, the later one's families come first.
void FontCollection::prepend_generic_families(GenericFamily generic, std::vector<std::string> families) {
  auto& list = impl_->generics[static_cast<std::size_t>(generic)];
  list.insert(list.begin(), families.begin(), families.end());
  impl_->changed();
}

// True when `text` can be drawn with this one face whatever the system listing would bring: the
// family is known, its match is settled and the face covers the text. It does not trigger the
// listing. An empty text tests the face alone.
bool FontCollection::settles(std::string_view family, float weight, FontStyle style, float width,
                             std::string_view text) const {
  const auto fam = impl_->family_index(family);
  if (!fam) return false;
  const FaceId face = impl_->match(*fam, weight, style, width);
  if (face == no_face || !impl_->settled(face, weight, style, width)) return false;
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode_utf8(text, i);
    i += d.len;
    // These need no glyph of their own, so a face lacking them still qualifies.
    if (is_ignorable_for_coverage(d.cp) || is_newline(d.cp)) continue;
    if (!impl_->covers(face, d.cp)) return false;
  }
  return true;
}

std::vector<std::string> FontCollection::fallback_families(std::string_view script) const {
  auto it = impl_->fallbacks.find(make_tag(script));
  return it == impl_->fallbacks.end() ? std::vector<std::string> {} : it->second;
}

void FontCollection::set_fallback_families(std::string_view script, std::vector<std::string> families) {
  impl_->fallbacks[make_tag(script)] = std::move(families);
  impl_->changed();
}

// Starts a new list if the script has none yet; otherwise the family becomes the last choice, and
// duplicates are kept.
void FontCollection::append_fallback_family(std::string_view script, std::string family) {
  impl_->fallbacks[make_tag(script)].push_back(std::move(family));
  impl_->changed();
}

}  // namespace text
