// The `cuota` section: carried and written as it stands; this library gives it no meaning.
#pragma once

#include <cstdint>
#include <string>

namespace pyrn_config {

struct CuotaSettings {
  std::string certificador_bin;
  std::uint64_t historias{0};

  bool operator==(const CuotaSettings&) const = default;
};

}  // namespace pyrn_config
