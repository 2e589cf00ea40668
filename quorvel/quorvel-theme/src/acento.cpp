// The gradient accent and screen span shared by all surfaces of the process. Each value is its
// own atomic cell: a reader racing a publisher may mix old and new stops, which is harmless.
#include "quorvel_theme/theme.hpp"

#include <algorithm>
#include <atomic>

namespace quorvel_theme {
namespace {

std::atomic<bool> ACENTO_ENCENDIDO{false};
std::array<std::atomic<std::uint32_t>, 5> ACENTO_PARADA{};
std::atomic<bool> TRAMO_ENCENDIDO{false};
std::atomic<float> TRAMO_DESDE{0.0f};
std::atomic<float> TRAMO_ANCHO{0.0f};

std::uint32_t channel(float c) {
  return static_cast<std::uint32_t>(std::clamp(c * 255.0f + 0.5f, 0.0f, 255.0f));
}

std::uint32_t pack(Color c) {
  return channel(c.r) << 24 | channel(c.g) << 16 | channel(c.b) << 8 | channel(c.a);
}

Color unpack(std::uint32_t v) {
  return Color::rgba8(std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
}

}  // namespace

void publicar_acento_gradiente(const std::optional<std::vector<Color>>& stops) {
  if (!stops || stops->size() != 5) {
    ACENTO_ENCENDIDO.store(false);
    return;
  }
  for (std::size_t i = 0; i < 5; ++i) ACENTO_PARADA[i].store(pack((*stops)[i]));
  ACENTO_ENCENDIDO.store(true);  // the switch last, after the stops
}

std::optional<std::array<Color, 5>> acento_gradiente_vigente() {
  if (!ACENTO_ENCENDIDO.load()) return std::nullopt;
  std::array<Color, 5> out;
  for (std::size_t i = 0; i < 5; ++i) out[i] = unpack(ACENTO_PARADA[i].load());
  return out;
}

std::optional<std::array<Color, 5>> relleno_activo(Color base) {
  auto stops = acento_gradiente_vigente();
  if (!stops) return std::nullopt;
  for (Color& s : *stops) s = Color{(s.r + base.r) / 2, (s.g + base.g) / 2, (s.b + base.b) / 2, base.a};
  return stops;
}

void fijar_tramo_de_pantalla(std::optional<std::pair<float, float>> span) {
  if (!span || !(span->second > 0)) {
    TRAMO_ENCENDIDO.store(false);
    return;
  }
  TRAMO_DESDE.store(span->first);
  TRAMO_ANCHO.store(span->second);
  TRAMO_ENCENDIDO.store(true);
}

std::optional<std::pair<std::pair<double, double>, std::pair<double, double>>> puntas_en_superficie() {
  if (!TRAMO_ENCENDIDO.load()) return std::nullopt;
  const double desde = TRAMO_DESDE.load();
  const double ancho = TRAMO_ANCHO.load();
  return std::pair{std::pair{-desde, 0.0}, std::pair{ancho - desde, 0.0}};
}

}  // namespace quorvel_theme
