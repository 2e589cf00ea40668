/*
 * Computes 64-bit XXH3 fingerprints of an encoded scene, either one for the whole or one per named
 * stream, and reads path data back as floats. Everything goes through a streaming hasher that sees
 * only a run of bytes, so the order of the feeds is part of the result. Lists of plain records go
 * in as raw memory, while patches and glyph runs are fed field by field because which fields count
 * depends on the record.
 */
#include "quorvel_raster/huella.hpp"

#include <bit>
#include <cstring>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace quorvel_raster {

namespace {
// The hasher keeps xxHash's state in `state_` and reaches it through casts, so a state that
// outgrows these bounds must stop the build.
static_assert(sizeof(XXH3_state_t) <= 640 && alignof(XXH3_state_t) <= 64);

template <class T>
std::span<const std::uint8_t> as_bytes(const std::vector<T>& v) {
  return { reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(T) };
}

// A list of padding-free records: its length, then its elements.
template <class T>
void feed_list(Hasher& h, const std::vector<T>& v) {
  // The length marks where a list ends: without it, {1, 2} then {3} would hash like {1} then {2,
  // 3} when the elements have the same width.
  h.len(v.size());
  h.bytes(as_bytes(v));
}
}  // namespace

Hasher::Hasher() {
  auto* st = reinterpret_cast<XXH3_state_t*>(state_);
  // The seeded reset compares against the seed already in the state, so raw storage has to be
  // initialised first.
  XXH3_INITSTATE(st);
  XXH3_64bits_reset_withSeed(st, FINGERPRINT_SEED);
}

void Hasher::bytes(std::span<const std::uint8_t> data) {
  // An empty span may carry a null pointer, and it adds nothing to the hash.
  if (!data.empty()) {
    XXH3_64bits_update(reinterpret_cast<XXH3_state_t*>(state_), data.data(), data.size());
  }
}

void Hasher::u32(std::uint32_t v) {
  std::uint8_t b[4];
  // Copied in the machine's own byte order, so fingerprints match only between machines of the
  // same endianness.
  std::memcpy(b, &v, 4);
  bytes(b);
}

void Hasher::u64(std::uint64_t v) {
  std::uint8_t b[8];
  std::memcpy(b, &v, 8);
  bytes(b);
}

// The digest leaves the state untouched, so more data can be fed afterwards.
std::uint64_t Hasher::finish() const {
  return XXH3_64bits_digest(reinterpret_cast<const XXH3_state_t*>(state_));
}

// These records have no padding, so a list of them is hashed as its bytes: the same words in
// the same order as feeding each field.
static_assert(sizeof(vector::Transform) == 24);
static_assert(sizeof(vector::Style) == 8);
static_assert(sizeof(vector::Glyph) == 12);
static_assert(sizeof(vector::ColorStop) == 20);

void hash_transform(Hasher& h, const vector::Transform& t) {
  h.bytes({ reinterpret_cast<const std::uint8_t*>(t.m.data()), sizeof(t.m) });
}

namespace {

void hash_style(Hasher& h, const vector::Style& s) {
  h.u32(s.flags_and_miter);
  h.u32(s.line_width);
}

// The kind goes first and decides which fields follow, so fields that mean nothing for that kind
// cannot change the hash. A new kind needs its own case here.
void hash_patch(Hasher& h, const vector::Patch& p) {
  h.u32(static_cast<std::uint32_t>(p.kind));
  switch (p.kind) {
  case vector::PatchKind::Ramp:
    h.u32(p.draw_data_offset);
    h.u32(p.stops_begin);
    h.u32(p.stops_end);
    h.u32(static_cast<std::uint32_t>(p.extend));
    break;
  case vector::PatchKind::GlyphRun: h.u32(p.glyph_run); break;
  case vector::PatchKind::Image:
    h.u32(p.draw_data_offset);
    // Only the identity of the image is hashed, not its pixels: new content under the same id
    // gives the same fingerprint.
    h.u64(p.image_id);
    h.u32(static_cast<std::uint32_t>(p.format));
    h.u32(static_cast<std::uint32_t>(p.alpha_type));
    h.u32(p.width);
    h.u32(p.height);
    break;
  }
}

void hash_run(Hasher& h, const vector::GlyphRunRecord& r) {
  h.u64(r.font_id);
  h.u32(r.font_index);
  hash_transform(h, r.transform);
  // The presence flag keeps a run without a glyph transform distinct from one that has it, and
  // keeps the two layouts from running together.
  h.u32(r.glyph_transform ? 1 : 0);
  if (r.glyph_transform) {
    hash_transform(h, *r.glyph_transform);
  }
  // Floats are hashed by bit pattern, so 0.0 and -0.0 count as different.
  h.u32(std::bit_cast<std::uint32_t>(r.font_size));
  h.u32(r.hint ? 1 : 0);
  hash_style(h, r.style);
  h.u32(std::bit_cast<std::uint32_t>(r.embolden));
  h.u32(r.glyphs_begin);
  h.u32(r.glyphs_end);
  h.u32(r.coords_begin);
  h.u32(r.coords_end);
}

// Must test the same lists that `hash_resources` feeds.
bool resources_empty(const vector::Resources& r) {
  return r.patches.empty() && r.color_stops.empty() && r.glyphs.empty() && r.glyph_runs.empty() &&
      r.normalized_coords.empty();
}

}  // namespace

void hash_resources(Hasher& h, const vector::Resources& r) {
  h.len(r.patches.size());
  for (const auto& p : r.patches) hash_patch(h, p);
  feed_list(h, r.color_stops);
  feed_list(h, r.glyphs);
  h.len(r.glyph_runs.size());
  for (const auto& run : r.glyph_runs) hash_run(h, run);
  feed_list(h, r.normalized_coords);
}

std::uint64_t huella_escena(const vector::Encoding& e) {
  Hasher h;
  feed_list(h, e.path_tags);
  feed_list(h, e.path_data);
  feed_list(h, e.draw_tags);
  feed_list(h, e.draw_data);
  feed_list(h, e.transforms);
  feed_list(h, e.styles);
  hash_resources(h, e.resources);
  for (std::uint32_t c : { e.n_paths, e.n_path_segments, e.n_clips, e.n_open_clips, e.flags }) {
    h.u32(c);
  }
  return h.finish();
}

std::array<StreamFingerprint, 6> huella_por_tramo(const vector::Encoding& e) {
  auto of = [](auto feed) {
    Hasher h;
    feed(h);
    return h.finish();
  };
  // Each entry starts from a fresh hasher, so a change in one stream leaves the other entries
  // alone. Lists fed here alone need no length, and an empty one gives the digest of no input.
  return { {
      { "path_tags", of([&](Hasher& h) { h.bytes(as_bytes(e.path_tags)); }) },
      { "path_data", of([&](Hasher& h) { h.bytes(as_bytes(e.path_data)); }) },
      { "draw_tags", of([&](Hasher& h) { h.bytes(as_bytes(e.draw_tags)); }) },
      { "draw_data", of([&](Hasher& h) { h.bytes(as_bytes(e.draw_data)); }) },
      { "transforms", of([&](Hasher& h) { h.bytes(as_bytes(e.transforms)); }) },
      // An empty resources part is an empty stream like the others.
      { "resources", of([&](Hasher& h) { if (!resources_empty(e.resources)) hash_resources(h, e.resources); }) },
  } };
}

std::vector<float> coords_de_paths(const vector::Encoding& e) {
  std::vector<float> out;
  out.reserve(e.path_data.size());
  for (std::uint32_t w : e.path_data) {
    // The word's bits are taken as a float, not its value converted: 0x3F800000 becomes 1.0.
    out.push_back(std::bit_cast<float>(w));
  }
  return out;
}

}  // namespace quorvel_raster
