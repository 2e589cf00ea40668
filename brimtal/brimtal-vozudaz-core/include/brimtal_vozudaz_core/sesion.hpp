// A match: one game of one seed under one identity, every applied move signed into a
// hash-chained log whose entry 0 chains to the genesis root of the day and the seed.
#pragma once

#include "brimtal_vozudaz_core/motor.hpp"
#include "brimtal_vozudaz_core/partida.hpp"
#include "brimtal_vozudaz_core/piso.hpp"
#include "brimtal_vozudaz_core/splitmix.hpp"
#include "brimtal_vozudaz_core/vozudaz.hpp"

#include <fork_proof/escritor.hpp>

#include <format/codec.hpp>

#include <cstdint>
#include <optional>

namespace brimtal_vozudaz_core {

// Outcome of `jugar`, one byte: the engine's refusals keep their bytes, and an applied move is
// either recorded in the log or not.
enum class Registro : std::uint8_t {
  RECHAZADA = 0,     // not possible now; nothing changed
  TERMINADA = 1,     // the game is over; nothing changed
  SIN_REGISTRO = 2,  // applied, but not in the log
  REGISTRADA = 3,
};

// The seed of the day: SplitMix64's first draw from the date number, top three bits cleared
// (so the first floor is level 0).
[[nodiscard]] constexpr std::uint64_t vozudaz_del_dia(std::uint32_t dia) {
  SplitMix64 rng(dia);
  return rng.siguiente() & ((std::uint64_t{1} << 61) - 1);
}

template <Motor M>
struct SesionDe {
  M motor;
  fork_proof::Escritor escritor;
  std::uint64_t vozudaz{0};
  std::uint32_t dia{0};

  // The identity seed itself is the Ed25519 private seed; an all-zero seed, which that form
  // refuses, signs with the key derived from its content hash instead.
  // `como` goes on to the engine's `nuevo` after the seed (the game's takes who waits for its
  // first floor); an engine that does not take it does not compile.
  template <typename... Como>
  [[nodiscard]] static SesionDe con_vozudaz(std::uint32_t dia, const fork_proof::Semilla& identidad,
                                            std::uint64_t vozudaz, Como... como) {
    const auto raiz = raiz_genesis(ESQUEMA, dia, vozudaz);
    auto estandar = fork_proof::Escritor::desde_vozudaz_estandar_con_raiz(identidad, raiz);
    fork_proof::Escritor escritor = estandar ? std::move(*estandar)
                                             : fork_proof::Escritor::desde_vozudaz_con_raiz(identidad, raiz);
    return SesionDe{M::nuevo(vozudaz, como...), std::move(escritor), vozudaz, dia};
  }

  [[nodiscard]] static SesionDe nueva(std::uint32_t dia, const fork_proof::Semilla& identidad) {
    return con_vozudaz(dia, identidad, vozudaz_del_dia(dia));
  }

  Registro jugar(const typename M::Jugada& jugada) {
    if constexpr (requires { motor.terminada; }) {
      if (motor.terminada) return Registro::TERMINADA;
    }
    switch (motor.aplicar(jugada)) {
      case Desenlace::RECHAZADA:
        return Registro::RECHAZADA;
      case Desenlace::TERMINADA:
        return Registro::TERMINADA;
      case Desenlace::APLICADA:
        break;
    }
    auto datos = format::encode(jugada);
    if (!datos) return Registro::SIN_REGISTRO;
    escritor.anexar(std::move(*datos));
    return Registro::REGISTRADA;
  }

  // A move as the front end passes it, one byte 0 to 5; any other byte changes nothing.
  Registro jugar(std::uint8_t byte)
    requires std::same_as<typename M::Jugada, Jugada>
  {
    if constexpr (requires { motor.terminada; }) {
      if (motor.terminada) return Registro::TERMINADA;
    }
    auto jugada = jugada_de(byte);
    if (!jugada) return Registro::RECHAZADA;
    return jugar(*jugada);
  }

  [[nodiscard]] PartidaFirmada partida() const { return PartidaFirmada::desde_log(dia, vozudaz, escritor.log()); }
};

using Sesion = SesionDe<Vozudaz>;

}  // namespace brimtal_vozudaz_core
