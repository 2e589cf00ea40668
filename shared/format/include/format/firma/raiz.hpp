// A stored signed root; encoded only inside other records (the channel of `tipos::Canal`).
#pragma once

#include "format/codec.hpp"
#include "format/firma/concesion_capacidad.hpp"

#include <cstdint>

namespace format::firma {

struct RaizFirmada {
  std::uint64_t numero{0};
  std::array<std::uint8_t, 32> raiz{};
  Firma firma{};

  FORMAT_FIELDS(numero, raiz, firma)
  bool operator==(const RaizFirmada&) const = default;
};

}  // namespace format::firma
