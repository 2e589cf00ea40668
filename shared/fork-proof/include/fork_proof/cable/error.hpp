// The one error of the signed log's wire forms: a text saying what went wrong.
#pragma once

#include <format/error.hpp>

#include <string>

namespace fork_proof::cable {

struct ErrorCable {
  std::string texto;

  // The codec's own description of a failed encode or decode.
  [[nodiscard]] static ErrorCable de(format::Error error);

  // "(de)serializacion compacta: " followed by `texto`.
  [[nodiscard]] std::string mostrar() const;

  bool operator==(const ErrorCable&) const = default;
};

}  // namespace fork_proof::cable
