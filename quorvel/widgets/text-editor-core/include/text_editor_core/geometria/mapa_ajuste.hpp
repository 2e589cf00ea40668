// The soft-wrap map of a text: for every line its first visual row, for every row its first
// column. Built once and never changed, it is shared read-only (by `std::shared_ptr<const>`)
// between the editor state and every layout made from it.
#pragma once

#include "text_editor_core/buffer.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace quorvel_widget_text_editor_core::geometria {

struct MapaAjuste;
using SharedWrapMap = std::shared_ptr<const MapaAjuste>;

struct MapaAjuste {
  // Start column of a filler row added by `con_piso`.
  static constexpr std::uint32_t FILLER = std::numeric_limits<std::uint32_t>::max();

  // One entry per line plus one: the first row of each line, then the total row count.
  std::vector<std::uint32_t> primera_fila{};
  // One entry per row: the column the row starts at, or `FILLER`.
  std::vector<std::uint32_t> inicio{};
  // Wrap width; the largest value for the identity map.
  std::size_t columnas{std::numeric_limits<std::size_t>::max()};
  std::size_t lineas{0};

  // The map of `line_count` lines wrapped at `columns`, with the given line lengths (lines past
  // the list count as short) and the buffer for the text of lines that need breaking. Nothing
  // when `columns` or `line_count` is 0, or when no line needed breaking.
  [[nodiscard]] static SharedWrapMap construir(std::size_t columns, std::size_t line_count,
                                                  std::span<const std::size_t> line_lengths,
                                                  const Buffer& buffer);
  // One row per line; nothing for 0 lines.
  [[nodiscard]] static SharedWrapMap identidad(std::size_t line_count);
  // `map` with filler rows added until every line has at least its minimum; `map` itself when
  // the list does not hold exactly one minimum per line.
  [[nodiscard]] static SharedWrapMap con_piso(const SharedWrapMap& map,
                                                 std::span<const std::size_t> min_rows);

  // The total row count.
  [[nodiscard]] std::size_t total_rows() const noexcept {
    return primera_fila.empty() ? 0 : primera_fila.back();
  }
};

}  // namespace quorvel_widget_text_editor_core::geometria
