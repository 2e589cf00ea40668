// The dotted-name rule shared by grant patterns and errand names.
#pragma once

#include <string_view>

namespace format {

// True when `text` has a dot and its first dot is neither its first nor its last byte
// (namespace.member; later dots and a final dot after a member are allowed).
[[nodiscard]] inline bool nombre_punteado(std::string_view text) {
  const std::size_t dot = text.find('.');
  return dot != std::string_view::npos && dot != 0 && dot != text.size() - 1;
}

}  // namespace format
