// Scrolling: the scroll position over a layout's visible rows and the viewport that keeps a
// row in view, says which rows to draw and turns a pointer point into a text position.
//
// Heights are `Disposicion::alto_fila` pixels per row. A viewport whose `alto` is 0 or less
// counts as 200 rows high. The text is drawn 10 pixels from the left and 7 from the top.
#pragma once

#include "text_editor_core/buffer.hpp"
#include "text_editor_core/geometria/disposicion.hpp"
#include "text_editor_core/geometria/medidor.hpp"
#include "text_editor_core/pos.hpp"

#include <cstddef>

namespace quorvel_widget_text_editor_core::geometria {

struct Desplazamiento {
  std::size_t fila{0};  // first visible row
  float resto{0.0f};    // pixels of that row scrolled off
  float x{0.0f};        // horizontal scroll in pixels

  friend bool operator==(const Desplazamiento&, const Desplazamiento&) = default;

  // The position of document offset `y` (floored at 0; not a number counts as 0).
  [[nodiscard]] static Desplazamiento desde_y(float y, float x, const Disposicion& layout) noexcept;
  [[nodiscard]] float y_documento(const Disposicion& layout) const noexcept;
  // The same offset re-derived, so `fila` lies on a visible row.
  [[nodiscard]] Desplazamiento normalizar(const Disposicion& layout) const noexcept;
};

// Rows to draw: [first, end) shifted by `offset` pixels.
struct VisibleRange {
  std::size_t first{0};
  std::size_t end{0};
  float offset{0.0f};

  friend bool operator==(const VisibleRange&, const VisibleRange&) = default;
};

struct Viewport {
  Desplazamiento desplazamiento{};
  float margen{0.0f};  // rows kept between the caret row and the edges
  float ancho{0.0f};
  float alto{0.0f};
  MetricasEditor metricas{};

  // At the top, no margin, no width, as high as `line_count` lines (at least one).
  [[nodiscard]] static Viewport por_lineas(std::size_t line_count, const MetricasEditor& metricas);

  [[nodiscard]] float max_y(const Disposicion& layout) const noexcept;
  [[nodiscard]] std::size_t filas_completas(const Disposicion& layout) const noexcept;
  [[nodiscard]] std::size_t filas_a_materializar(const Disposicion& layout) const noexcept;
  [[nodiscard]] VisibleRange rango_visible(const Disposicion& layout) const noexcept;
  // Scrolled by `dy` pixels, kept within [0, max_y].
  [[nodiscard]] Desplazamiento desplazar_y(const Disposicion& layout, float dy) const noexcept;
  // The nearest scroll position that shows `row` with `margen` rows around it.
  [[nodiscard]] Desplazamiento asegurar_fila_visible(const Disposicion& layout,
                                                     std::size_t row) const noexcept;
  // The text position under the point (x, y) of the viewport.
  [[nodiscard]] Pos pos_en(const Disposicion& layout, const Buffer& buffer,
                           const MedidorTexto& medidor, float x, float y) const;

 private:
  // The visible height in pixels.
  [[nodiscard]] float visible_height(const Disposicion& layout) const noexcept;
};

}  // namespace quorvel_widget_text_editor_core::geometria
