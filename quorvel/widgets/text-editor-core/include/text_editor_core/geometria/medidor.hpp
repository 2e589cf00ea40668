// Measuring text for the editor: the contract, its monospace implementation, and the metrics a
// view hands in. Widths are logical pixels; columns count characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel_widget_text_editor_core::geometria {

class MedidorTexto {
 public:
  virtual ~MedidorTexto() = default;
  // Width of a whole text.
  [[nodiscard]] virtual float ancho(std::string_view text) const = 0;
  // x offset of the start of a column.
  [[nodiscard]] virtual float x_de_columna(std::string_view text, std::size_t column) const = 0;
  // The column nearest to an x offset.
  [[nodiscard]] virtual std::size_t columna_en_x(std::string_view text, float x) const = 0;

 protected:
  MedidorTexto() = default;
  MedidorTexto(const MedidorTexto&) = default;
  MedidorTexto& operator=(const MedidorTexto&) = default;
};

// Every character is `char_width` wide. `columna_en_x` ignores the text, so its column is
// not capped at the text's length; halves round up and the result saturates.
class Monoespaciada final : public MedidorTexto {
 public:
  explicit Monoespaciada(float char_width) : char_width_(char_width) {}

  [[nodiscard]] float ancho(std::string_view text) const override;
  [[nodiscard]] float x_de_columna(std::string_view text, std::size_t column) const override;
  [[nodiscard]] std::size_t columna_en_x(std::string_view text, float x) const override;

  [[nodiscard]] float char_width() const noexcept { return char_width_; }

 private:
  float char_width_;
};

struct MetricasEditor {
  float font_size{0.0f};
  float line_height{0.0f};
  float char_width{0.0f};
  // Carried for the views; nothing in the geometry reads it.
  float extra{0.0f};

  friend bool operator==(const MetricasEditor&, const MetricasEditor&) = default;
};

}  // namespace quorvel_widget_text_editor_core::geometria
