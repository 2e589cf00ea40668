// The gradient wobble: three slow sine waves of co-prime periods, so the sum rarely repeats.
#include <cmath>

#include "pyrn_config/config.hpp"
#include "pyrn_config/deriva.hpp"
#include "pyrn_config/reloj.hpp"

namespace pyrn_config {
namespace {

constexpr double TAU = 6.283185307179586;

struct Wave {
  double period;     // seconds
  double phase;      // radians
  double amplitude;  // degrees
};

// The amplitudes add up to about 35.73 degrees, which bounds the sum; paso_del_giro relies on that
// range.
constexpr Wave WAVES[] = {
    {1091.0, 0.0, 17.865819812991607},
    {1699.0, 2.0, 10.918000996828203},
    {2609.0, 4.0, 6.9478188161634025},
};

}  // namespace

float giro_continuo(double t) noexcept {
  double suma = 0.0;
  for (const Wave& wave : WAVES) {
    // Only the fraction of a turn goes to the sine, which keeps its argument small however large t
    // grows.
    const double x = t / wave.period;
    suma += wave.amplitude * std::sin(TAU * (x - std::trunc(x)) + wave.phase);
  }
  return static_cast<float>(suma);
}

// Rounds to half degrees: at t = 0 the waves add up to about 4.67, which becomes 4.5.
float giro_del_gradiente(double t) noexcept { return std::round(giro_continuo(t) * 2.0f) / 2.0f; }

float giro_del_gradiente_con(const PyrnConfig& config) {
  return giro_del_gradiente(reloj::tiempo_del_gradiente(config));
}

float giro_continuo_con(const PyrnConfig& config) {
  return giro_continuo(reloj::tiempo_del_gradiente(config));
}

// Loads the configuration on each call; callers that already hold one can use
// giro_del_gradiente_con.
float giro_del_gradiente_ahora() { return giro_del_gradiente_con(PyrnConfig::load()); }

}  // namespace pyrn_config
