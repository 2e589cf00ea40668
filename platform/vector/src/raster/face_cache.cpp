/*
 * Turns font bytes into FreeType faces, glyph outlines or colour bitmaps, and A8 coverage masks,
 * keeping each for reuse. Control runs in that order: a face from get(), a glyph of that face,
 * then a mask drawn from the glyph's outline. Glyphs and masks live in maps inside their face and
 * are returned by reference, so emptying a map or dropping the face ends those references. Each
 * dropped face and each emptied mask map raises an eviction count. The run cache at the end stores
 * placed masks for whole glyph runs, and forgets them all when the count it is passed differs from
 * the last one it saw.
 */
#include "raster/face_cache.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <xxhash.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace vector::raster {

struct FaceCache::Face {
  std::uint64_t font_id { 0 };
  std::uint32_t index { 0 };
  std::vector<std::int16_t> coords;
  FontData font;  // keeps the bytes alive for FreeType
  FT_Face ft { nullptr };
  // For a face of fixed bitmaps this holds bitmap pixels per em instead, so 1 / em_units brings
  // either kind of glyph to a size of one em.
  double em_units { 1 };  // outline units per em
  std::unordered_map<std::uint32_t, GlyphImage> glyphs;
  struct KeyHash {
    std::size_t operator()(const MaskKey& k) const {
      std::uint64_t h = 0x9e3779b97f4a7c15ull;
      auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
      mix(k.glyph);
      mix(std::bit_cast<std::uint32_t>(k.pixel_size));
      for (float f : k.shape) mix(std::bit_cast<std::uint32_t>(f));
      // Both offsets are quarter pixel steps (see mask()); the shift keeps them apart while sub_y
      // is below 256.
      mix(std::uint64_t(k.sub_x) << 8 | k.sub_y);
      return static_cast<std::size_t>(h);
    }
  };
  std::unordered_map<MaskKey, GlyphMask, KeyHash> masks;

  // The destructor body runs before the members are destroyed, so FreeType closes the face while
  // `font` still exists.
  ~Face() {
    if (ft) {
      FT_Done_Face(ft);
    }
  }
};

// A capacity of 0 becomes 1: get() trims the list after inserting and then returns its front,
// which must still be there.
FaceCache::FaceCache(std::size_t capacity, std::size_t glyphs_per_face)
    : capacity_(capacity == 0 ? 1 : capacity), glyphs_per_face_(glyphs_per_face) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) == 0) {
    library_ = lib;
  }
}

FaceCache::~FaceCache() {
  // Faces go first, because FT_Done_FreeType destroys every face still open in the library and
  // ~Face would then close it a second time.
  lru_.clear();
  if (library_) {
    FT_Done_FreeType(static_cast<FT_Library>(library_));
  }
}

// Searches from the most recently used face, matching font id, index and every variation
// coordinate. The pointer returned holds until later calls push that face off the end of the list;
// null means the face could not be opened.
FaceCache::Face* FaceCache::get(const FontData& font, std::span<const std::int16_t> coords) {
  for (auto it = lru_.begin(); it != lru_.end(); ++it) {
    Face& f = **it;
    if (f.font_id == font.id && f.index == font.index && f.coords.size() == coords.size() &&
        std::equal(coords.begin(), coords.end(), f.coords.begin())) {
      if (it != lru_.begin()) {
        // Splicing relinks the list node without moving the Face, so pointers to it stay valid.
        lru_.splice(lru_.begin(), lru_, it);
      }
      return lru_.front().get();
    }
  }
  if (!library_ || font.bytes.empty()) {
    return nullptr;
  }
  auto face = std::make_unique<Face>();
  face->font_id = font.id;
  face->index = font.index;
  face->coords.assign(coords.begin(), coords.end());
  face->font = font;
  if (FT_New_Memory_Face(static_cast<FT_Library>(library_), font.bytes.data(), static_cast<FT_Long>(font.bytes.size()),
          static_cast<FT_Long>(font.index), &face->ft) != 0) {
    // Leaves nothing for ~Face to close when the unfinished face is destroyed on return.
    face->ft = nullptr;
    return nullptr;
  }
  FT_Face ft = face->ft;
  if (!coords.empty() && FT_HAS_MULTIPLE_MASTERS(ft)) {
    std::vector<FT_Fixed> fixed(coords.size());
    for (std::size_t i = 0; i < coords.size(); ++i) {
      // For example 1.0 is 16384 in F2Dot14, and 16384 · 4 = 65536 is 1.0 in 16.16.
      fixed[i] = static_cast<FT_Fixed>(coords[i]) * 4;  // F2Dot14 → 16.16
    }
    FT_Set_Var_Blend_Coordinates(ft, static_cast<FT_UInt>(fixed.size()), fixed.data());
  }
  if (FT_IS_SCALABLE(ft) && ft->units_per_EM > 0) {
    // One pixel per font unit keeps outlines exact; hinting is off, so size changes nothing else.
    FT_Set_Char_Size(ft, 0, FT_F26Dot6(ft->units_per_EM) * 64, 72, 72);
    // Outline coordinates arrive in 1/64 pixel, hence the 64. With 1000 units per em, em_units is
    // 64000, and a point at 500 font units arrives as 32000, which scales to 0.5 em.
    face->em_units = ft->units_per_EM * 64.0;
  } else if (ft->num_fixed_sizes > 0) {
    // Takes the largest bitmap size the font offers.
    int best = 0;
    for (int i = 1; i < ft->num_fixed_sizes; ++i) {
      if (ft->available_sizes[i].y_ppem > ft->available_sizes[best].y_ppem) {
        best = i;
      }
    }
    FT_Select_Size(ft, best);
    // y_ppem is 26.6 pixels per em: bitmaps are measured in pixels.
    face->em_units = ft->available_sizes[best].y_ppem > 0 ? ft->available_sizes[best].y_ppem / 64.0 : 64.0;
  }
  // Inserted at the front before trimming, so what falls off the back is the least recently used
  // face, not this one.
  lru_.push_front(std::move(face));
  while (lru_.size() > capacity_) {
    lru_.pop_back();
    ++evictions_;
  }
  return lru_.front().get();
}

namespace {

// Carries the output list and scale through FreeType's untyped user pointer. The y coordinate is
// negated because FreeType's axis points up and the paths here point down.
struct Decompose {
  std::vector<Seg>* out;
  double scale;
  Seg seg(PathTag t, std::initializer_list<const FT_Vector*> pts) const {
    Seg s { t, {} };
    int i = 0;
    for (const FT_Vector* v : pts) {
      s.p[i++] = static_cast<float>(v->x * scale);
      s.p[i++] = static_cast<float>(-v->y * scale);
    }
    return s;
  }
};

// FreeType reports no end of contour, so each new contour closes the one before it; glyph() closes
// the last. Returning 0 tells FreeType to carry on.
int move_fn(const FT_Vector* to, void* u) {
  auto* d = static_cast<Decompose*>(u);
  if (!d->out->empty()) {
    d->out->push_back({ PathTag::Close, {} });
  }
  d->out->push_back(d->seg(PathTag::MoveTo, { to }));
  return 0;
}
int line_fn(const FT_Vector* to, void* u) {
  auto* d = static_cast<Decompose*>(u);
  d->out->push_back(d->seg(PathTag::LineTo, { to }));
  return 0;
}
int conic_fn(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* d = static_cast<Decompose*>(u);
  d->out->push_back(d->seg(PathTag::QuadTo, { c, to }));
  return 0;
}
int cubic_fn(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  auto* d = static_cast<Decompose*>(u);
  d->out->push_back(d->seg(PathTag::CubicTo, { c1, c2, to }));
  return 0;
}

// Copies a colour bitmap into a surface of its own, since FreeType reuses the glyph slot at the
// next load. Other pixel modes and empty bitmaps give null.
SurfacePtr bitmap_surface(const FT_Bitmap& bm) {
  if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) {
    return nullptr;
  }
  SurfacePtr surface = make_image_surface(CAIRO_FORMAT_ARGB32, int(bm.width), int(bm.rows));
  if (!surface) {
    return nullptr;
  }
  cairo_surface_t* s = surface.get();
  cairo_surface_flush(s);
  // FreeType's BGRA is premultiplied, byte order B, G, R, A: on a little-endian machine that is
  // exactly Cairo's ARGB32 word.
  unsigned char* dst = cairo_image_surface_get_data(s);
  const int dst_stride = cairo_image_surface_get_stride(s);
  const int src_pitch = bm.pitch;
  for (unsigned y = 0; y < bm.rows; ++y) {
    // A negative pitch means the rows are stored bottom up: with 3 rows, the top one starts at 2 ·
    // |pitch|.
    const unsigned char* src = src_pitch >= 0 ? bm.buffer + std::ptrdiff_t(y) * src_pitch
                                              : bm.buffer + std::ptrdiff_t(bm.rows - 1 - y) * -src_pitch;
    std::memcpy(dst + std::ptrdiff_t(y) * dst_stride, src, std::size_t(bm.width) * 4);
  }
  cairo_surface_mark_dirty(s);
  return surface;
}

}  // namespace

// A glyph that fails to load is cached as an empty image, so it is not tried again on each use. A
// full map is emptied whole, which ends the references given out earlier for this face.
const GlyphImage& FaceCache::glyph(Face& face, std::uint32_t glyph_id) {
  if (auto it = face.glyphs.find(glyph_id); it != face.glyphs.end()) {
    return it->second;
  }
  if (face.glyphs.size() >= glyphs_per_face_) {
    face.glyphs.clear();
  }
  GlyphImage img;
  FT_Face ft = face.ft;
  // Colour bitmaps are loaded only from faces without outlines; a scalable face is loaded as
  // unhinted outlines even if it also has colour.
  const bool color = FT_HAS_COLOR(ft) && !FT_IS_SCALABLE(ft);
  const FT_Int32 flags = color ? FT_LOAD_COLOR : (FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  if (FT_Load_Glyph(ft, glyph_id, flags) == 0) {
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      Decompose d { &img.outline, 1.0 / face.em_units };
      FT_Outline_Funcs funcs {};
      funcs.move_to = move_fn;
      funcs.line_to = line_fn;
      funcs.conic_to = conic_fn;
      funcs.cubic_to = cubic_fn;
      FT_Outline_Decompose(&slot->outline, &funcs, &d);
      if (!img.outline.empty()) {
        img.outline.push_back({ PathTag::Close, {} });
      }
    } else if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
      img.bitmap = bitmap_surface(slot->bitmap);
      img.bitmap_scale = 1.0 / face.em_units;
      img.bitmap_left = slot->bitmap_left * img.bitmap_scale;
      // FreeType measures bitmap_top upwards from the baseline: 96 pixels at 128 per em becomes
      // −0.75 em.
      img.bitmap_top = -slot->bitmap_top * img.bitmap_scale;
    }
  }
  return face.glyphs.emplace(glyph_id, std::move(img)).first->second;
}

// `glyph` is read only on a miss, so it must be the image of key.glyph from this same face.
// Outlines that are empty, not finite or too large get an empty mask, which is cached too.
const GlyphMask& FaceCache::mask(Face& face, const MaskKey& key, const GlyphImage& glyph) {
  if (auto it = face.masks.find(key); it != face.masks.end()) {
    return it->second;
  }
  if (face.masks.size() >= glyphs_per_face_) {
    face.masks.clear();
    ++evictions_;
  }
  GlyphMask m;
  const Affine shape { { key.shape[0], key.shape[1], key.shape[2], key.shape[3], 0, 0 } };
  // Applied right to left: ems to pixels, then the shape, then the offset, which therefore stays
  // in whole quarters of a device pixel; sub_x = 3 moves the glyph by 0.75.
  const Affine place = Affine::translate(key.sub_x / 4.0, key.sub_y / 4.0) * shape * Affine::scale(key.pixel_size);
  const Rect box = segs_bounds(glyph.outline, place);
  if (!glyph.outline.empty() && std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) &&
      std::isfinite(box.y1) && box.width() < 4096 && box.height() < 4096) {
    // Leaves a pixel of margin for antialiasing: a box from 0.3 to 7.2 gives left = −1 and w = 8 +
    // 1 + 1 = 10.
    m.left = static_cast<int>(std::floor(box.x0)) - 1;
    m.top = static_cast<int>(std::floor(box.y0)) - 1;
    m.w = static_cast<int>(std::ceil(box.x1)) + 1 - m.left;
    m.h = static_cast<int>(std::ceil(box.y1)) + 1 - m.top;
    const SurfacePtr s = make_image_surface(CAIRO_FORMAT_A8, m.w, m.h);
    if (s) {
      {
        const ContextPtr cr(cairo_create(s.get()));
        cairo_translate(cr.get(), -m.left, -m.top);
        if (append_path(cr.get(), glyph.outline, place)) {
          cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
          cairo_fill(cr.get());
        }
      }  // the context is finished before the pixels are read
      cairo_surface_flush(s.get());
    }
    if (s && cairo_surface_status(s.get()) == CAIRO_STATUS_SUCCESS) {
      const unsigned char* data = cairo_image_surface_get_data(s.get());
      const int stride = cairo_image_surface_get_stride(s.get());
      m.coverage.resize(std::size_t(m.w) * m.h);
      for (int y = 0; y < m.h; ++y) {
        // Rows are packed to w bytes, dropping Cairo's row padding, so row y starts at y · w.
        std::memcpy(m.coverage.data() + std::size_t(y) * m.w, data + std::ptrdiff_t(y) * stride, std::size_t(m.w));
      }
    } else {
      m = {};
    }
  }
  return face.masks.emplace(key, std::move(m)).first->second;
}

namespace {

// Hashes raw bytes, so padding would let equal keys hash differently; the asserts rule it out. The
// key's hash seeds that of the glyphs, so both count.
std::uint64_t run_hash(const RunKey& key, std::span<const Glyph> glyphs) {
  static_assert(sizeof(RunKey) == sizeof(std::uintptr_t) + 13 * sizeof(double), "RunKey has no padding");
  static_assert(sizeof(Glyph) == 12, "Glyph has no padding");
  return XXH3_64bits_withSeed(glyphs.data(), glyphs.size_bytes(), XXH3_64bits(&key, sizeof key));
}

// Bit for bit: a position that is equal as a number but not in its bits (0 and −0) is simply
// drawn afresh.
bool same_run(const RunKey& a, std::span<const Glyph> ga, const RunKey& b, std::span<const Glyph> gb) {
  return std::memcmp(&a, &b, sizeof a) == 0 && ga.size() == gb.size() &&
         (ga.empty() || std::memcmp(ga.data(), gb.data(), ga.size_bytes()) == 0);
}

}  // namespace

// Any difference in the count empties the cache, so callers must pass the current count to both
// find and store.
void RunMaskCache::drop_if_stale(std::uint64_t evictions) {
  if (evictions == evictions_) return;
  runs_.clear();
  glyphs_ = 0;
  evictions_ = evictions;
}

const std::vector<PlacedMask>* RunMaskCache::find(const RunKey& key, std::span<const Glyph> glyphs,
    std::uint64_t evictions) {
  drop_if_stale(evictions);
  if (runs_.empty()) return nullptr;
  const auto [first, last] = runs_.equal_range(run_hash(key, glyphs));
  for (auto it = first; it != last; ++it) {
    // Different runs can share a hash, so the full key and glyphs decide.
    if (same_run(it->second.key, it->second.glyphs, key, glyphs)) return &it->second.placed;
  }
  return nullptr;
}

void RunMaskCache::store(const RunKey& key, std::span<const Glyph> glyphs, std::vector<PlacedMask> placed,
    std::uint64_t evictions) {
  drop_if_stale(evictions);
  // Such a run would exceed the glyph limit even in an empty cache, so it is not kept and the
  // stored runs are spared.
  if (glyphs.size() > MAX_GLYPHS) return;
  // Passing either limit clears everything at once, and glyphs_ restarts with the map so that it
  // stays the sum over stored runs.
  if (runs_.size() >= MAX_RUNS || glyphs_ + glyphs.size() > MAX_GLYPHS) {
    runs_.clear();
    glyphs_ = 0;
  }
  glyphs_ += glyphs.size();
  runs_.emplace(run_hash(key, glyphs), Entry { key, { glyphs.begin(), glyphs.end() }, std::move(placed) });
}

}  // namespace vector::raster
