// Writes the seed corpora of the game's file fuzzers from its own writers: score files of a
// few matches and history files with their changes. Run by hand when a writer changes:
// brimtal-vozudaz-core-fuzz-seeds brimtal/brimtal-vozudaz-core/fuzz/corpus
#include "brimtal_vozudaz_core/historial.hpp"
#include "brimtal_vozudaz_core/partida.hpp"
#include "brimtal_vozudaz_core/sesion.hpp"
#include "brimtal_vozudaz_core/vozudaz.hpp"

#include <format_fuzz/seeds.hpp>

#include <vector>

namespace {

using namespace brimtal_vozudaz_core;

std::vector<std::uint8_t> score(std::uint8_t identidad, std::uint64_t vozudaz, const std::vector<Jugada>& jugadas) {
  fork_proof::Semilla semilla{};
  semilla.fill(identidad);
  auto sesion = Sesion::con_vozudaz(20260114, semilla, vozudaz);
  for (Jugada j : jugadas) (void)sesion.jugar(j);
  auto bytes = format::encode(PartidaFirmada::desde_log(sesion.dia, sesion.vozudaz, sesion.escritor.log()));
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

}  // namespace

int main(int argc, char** argv) {
  const format_fuzz::Seeds s(argc, argv);
  s.put("brimtal-score", "sin-jugadas", score(7, 0x10094E1FE38DEA28, {}));
  s.put("brimtal-score", "jugadas",
        score(7, 0x10094E1FE38DEA28, {Jugada::Arriba, Jugada::Izquierda, Jugada::Quieto, Jugada::Reiniciar, Jugada::Abajo}));
  s.put("brimtal-score", "identidad-cero", score(0, 0xE000000000000001, {Jugada::Derecha, Jugada::Derecha}));

  Historial h;
  std::vector<Cambio> cambios;
  for (std::uint64_t vozudaz : {0x10094E1FE38DEA28ULL, 0xE000000000000001ULL, 300ULL}) {
    const Piso piso = piso_de_juego(vozudaz, 0);
    cambios.push_back(Cambio::empezar(vozudaz, 20260114, piso));
    cambios.push_back(Cambio::reintento(vozudaz));
    cambios.push_back(Cambio::ganados(vozudaz, 3));
  }
  s.put("brimtal-history", "vacio", Historial{}.codificar());
  for (const Cambio& c : cambios) h.aplicar(c);
  s.put("brimtal-history", "tres-mundos", h.codificar());
  s.put("brimtal-history", "cambios", Cambio::codificar(cambios));
  return 0;
}
