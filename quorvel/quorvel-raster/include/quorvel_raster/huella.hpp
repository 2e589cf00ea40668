#pragma once
// Scene fingerprints: 64-bit values of an encoded scene's streams, so a frame or a layer whose
// content did not change can be skipped. A fixed seed makes equal input give equal values in
// every run. Hashing reads the streams in place and allocates nothing.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vector/encoding.hpp"
#include "vector/scene.hpp"

namespace quorvel_raster {

inline constexpr std::uint64_t FINGERPRINT_SEED = 0x71756f7276656c31ull;

// A running fingerprint (XXH3, 64 bits, seeded); fed whole words in a fixed order.
class Hasher {
public:
  Hasher();
  void bytes(std::span<const std::uint8_t> data);
  void u32(std::uint32_t v);
  void u64(std::uint64_t v);
  void len(std::size_t n) { u64(n); }
  [[nodiscard]] std::uint64_t finish() const;

private:
  alignas(64) unsigned char state_[640];
};

void hash_transform(Hasher& h, const vector::Transform& t);
// Every resource list, each preceded by its length; each patch by its kind.
void hash_resources(Hasher& h, const vector::Resources& r);

[[nodiscard]] std::uint64_t huella_escena(const vector::Encoding& e);
[[nodiscard]] inline std::uint64_t huella_escena(const vector::Scene& s) { return huella_escena(s.encoding()); }

using StreamFingerprint = std::pair<std::string_view, std::uint64_t>;
// "path_tags", "path_data", "draw_tags", "draw_data", "transforms", "resources", in that order.
[[nodiscard]] std::array<StreamFingerprint, 6> huella_por_tramo(const vector::Encoding& e);
[[nodiscard]] inline std::array<StreamFingerprint, 6> huella_por_tramo(const vector::Scene& s) {
  return huella_por_tramo(s.encoding());
}

// The path-data words as floats, bit for bit, in order (a copy, for diagnostics).
[[nodiscard]] std::vector<float> coords_de_paths(const vector::Encoding& e);

}  // namespace quorvel_raster
