// Unicode White_Space over UTF-8 text, as the header grammar needs it.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace veska_core::desafio::espacios {

// Position and byte length of the first White_Space character; length 0 when there is none.
[[nodiscard]] std::pair<std::size_t, std::size_t> primer_espacio(std::string_view text);

}  // namespace veska_core::desafio::espacios
