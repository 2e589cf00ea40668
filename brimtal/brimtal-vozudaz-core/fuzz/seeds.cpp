// Writes the seed corpora of the game's file fuzzers from its own writers: score files of a
// few matches and history files with their changes. Run by hand when a writer changes:
// brimtal-vozudaz-core-fuzz-seeds brimtal/brimtal-vozudaz-core/fuzz/corpus
#include "brimtal_vozudaz_core/historial.hpp"
#include "brimtal_vozudaz_core/partida.hpp"
#include "brimtal_vozudaz_core/sesion.hpp"
#include "brimtal_vozudaz_core/generador.hpp"
#include "brimtal_vozudaz_core/vozudaz.hpp"
#include "clave_de_prueba.hpp"

#include <format_fuzz/seeds.hpp>

#include <cstdio>

#include <vector>

namespace {

using namespace brimtal_vozudaz_core;

// Builds every seed in memory and hands it to one `Seeds` writer under a fuzzer's name. Score
// seeds come from playing move lists through a signing session and encoding its log, some lists
// being fixed and one taken from the generator's own walks. History seeds come from lists of
// changes, each written twice: applied to a `Historial`, and encoded as the list itself. The
// generated walks are played and checked before the first seed is written.
std::vector<std::uint8_t> score(const fork_proof::Semilla& semilla, std::uint64_t vozudaz, const std::vector<Jugada>& jugadas) {
  auto sesion = Sesion::con_vozudaz(20260114, semilla, vozudaz);
  for (Jugada j : jugadas) (void)sesion.jugar(j);
  auto bytes = format::encode(PartidaFirmada::desde_log(sesion.dia, sesion.vozudaz, sesion.escritor.log()));
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

// The walk the generator accepted for each of the first `n` floors: played in turn, it wins
// them all.
std::vector<Jugada> soluciones(std::uint64_t vozudaz, std::uint32_t n) {
  // The walks are joined in floor order because a session plays them as one match. Each floor's
  // seed and level depend only on `vozudaz` and `piso`, so no earlier floor has to be played to
  // generate the next.
  std::vector<Jugada> jugadas;
  for (std::uint32_t piso = 0; piso < n; ++piso) {
    const auto& nivel = generador::nivel_de(generador::indice_de_nivel(vozudaz, piso));
    auto g = generador::generar_piso(generador::semilla_de_piso(vozudaz, piso), generador::LARGO_CAMINATA, nivel);
    // Stops the program with status 1, since a missing walk would leave the moves of later floors
    // to be played on the wrong board.
    if (!g) std::exit(1);
    jugadas.insert(jugadas.end(), g->jugadas.begin(), g->jugadas.end());
  }
  return jugadas;
}

}  // namespace

int main(int argc, char** argv) {
  const format_fuzz::Seeds s(argc, argv);
  const fork_proof::Semilla prueba = fuzz::clave_de_prueba();
  const std::vector<Jugada> unas = {Jugada::Arriba, Jugada::Izquierda, Jugada::Quieto, Jugada::Reiniciar, Jugada::Abajo};
  const std::vector<Jugada> tres_pisos = soluciones(fuzz::VOZUDAZ_DE_PRUEBA, 3);
  {
    auto sesion = Sesion::con_vozudaz(20260114, prueba, fuzz::VOZUDAZ_DE_PRUEBA);
    // The result of each move is dropped here, so the count of floors won below is what shows that
    // the walks still solve the engine's floors.
    for (Jugada j : tres_pisos) (void)sesion.jugar(j);
    if (sesion.motor.ganados != 3) {
      std::fprintf(stderr, "seeds: the generator's walks won %u floors, not 3\n", sesion.motor.ganados);
      return 1;
    }
  }
  for (const char* fuzzer : {"brimtal-score", "brimtal-score-resigned"}) {
    s.put(fuzzer, "sin-jugadas", score(prueba, fuzz::VOZUDAZ_DE_PRUEBA, {}));
    s.put(fuzzer, "jugadas", score(prueba, fuzz::VOZUDAZ_DE_PRUEBA, unas));
    s.put(fuzzer, "tres-pisos", score(prueba, fuzz::VOZUDAZ_DE_PRUEBA, tres_pisos));
  }
  // Goes to the plain target alone: the other fuzzer's mutator signs what it decodes with the test
  // key again, so a different signer would not last there.
  s.put("brimtal-score", "identidad-cero", score(fork_proof::Semilla{}, 0xE000000000000001, {Jugada::Derecha, Jugada::Derecha}));

  Historial h;
  std::vector<Cambio> cambios;
  for (std::uint64_t vozudaz : {0x10094E1FE38DEA28ULL, 0xE000000000000001ULL, 300ULL}) {
    const Piso piso = piso_de_juego(vozudaz, 0);
    cambios.push_back(Cambio::empezar(vozudaz, 20260114, piso));
    cambios.push_back(Cambio::reintento(vozudaz));
    cambios.push_back(Cambio::ganados(vozudaz, 3));
  }
  // The history fuzzer tries each input both as a history and as a list of changes, so the two
  // kinds of file share one corpus.
  s.put("brimtal-history", "vacio", Historial{}.codificar());
  for (const Cambio& c : cambios) h.aplicar(c);
  s.put("brimtal-history", "tres-mundos", h.codificar());
  s.put("brimtal-history", "cambios", Cambio::codificar(cambios));
  // A full history: as many worlds as it keeps, each with every count far from zero.
  Historial lleno;
  std::vector<Cambio> todos;
  // One floor serves every world below, which saves generating one per entry.
  const Piso piso = piso_de_juego(0x10094E1FE38DEA28ULL, 0);
  for (std::uint64_t i = 0; i < MAX_INTENTOS; ++i) {
    // The product wraps at 64 bits and the shift clears its top three bits, which the OR then
    // sets: `i` = 0 gives 0xE000000000000000 and `i` = 1 gives 0xF3C6EF372FE94F82.
    const std::uint64_t vozudaz = 0xE000000000000000ULL | (i * 0x9E3779B97F4A7C15ULL >> 3);
    todos.push_back(Cambio::empezar(vozudaz, 20260114 + static_cast<std::uint32_t>(i), piso));
    todos.push_back(Cambio::reintento(vozudaz));
    todos.push_back(Cambio::ganados(vozudaz, 1000 + static_cast<std::uint32_t>(i)));
  }
  for (const Cambio& c : todos) lleno.aplicar(c);
  s.put("brimtal-history", "doscientos-mundos", lleno.codificar());
  s.put("brimtal-history", "cambios-de-doscientos", Cambio::codificar(todos));
  return 0;
}
