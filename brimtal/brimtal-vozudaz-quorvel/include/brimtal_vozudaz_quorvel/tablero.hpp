// The isometric board: a small 3D scene of flat-shaded boxes painted by one callback.
//
// The view copies what it paints out of the model into a snapshot (`Instantanea`), so the
// callback never touches the model. `escena_del_tablero` turns a snapshot and the node's
// rectangle into the faces, sorted back to front, and the texts and veil drawn over them;
// the paint callback only draws that list.
#pragma once

#include "brimtal_vozudaz_quorvel/camara.hpp"
#include "brimtal_vozudaz_quorvel/figuras.hpp"
#include "brimtal_vozudaz_quorvel/modelo.hpp"
#include "brimtal_vozudaz_quorvel/mosaico.hpp"
#include "brimtal_vozudaz_quorvel/msg.hpp"
#include "brimtal_vozudaz_quorvel/turno.hpp"

#include <quorvel_compositor/view.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brimtal_vozudaz_quorvel::iso {

using figuras::Cara;
using vector::Color;

struct Instantanea {
  std::vector<brimtal_vozudaz_core::Enemigo> enemigos;
  std::vector<brimtal_vozudaz_core::Pista> pistas_filas;
  std::vector<brimtal_vozudaz_core::Pista> pistas_columnas;
  brimtal_vozudaz_core::Resonancia resonancia;
  std::optional<turno::Turno> turno;
  mosaico::Dibujo mosaico;
  Camara camara;
  Color bg_app, bg_panel, bg_panel_alt, fg_text, fg_muted, fg_placeholder, border, accent;
  double desorden{0};
  std::optional<turno::Paseo> paseo;
  float salto{0};  // seconds since the last move beyond five, at least 0
  float festejo{0};
  float sentado{0};
  float fundido{0};
  brimtal_vozudaz_core::Pos reposo;

  [[nodiscard]] static Instantanea de(const Modelo& modelo);
  bool operator==(const Instantanea&) const = default;
};

// A text centred on a point (the painter measures it).
struct Rotulo {
  std::string texto;
  double x{0};
  double y{0};
  float tamano{14};
  Color color;
};
// A rectangle filled over everything before it.
struct Velo {
  vector::Rect rect;
  Color color;
};
using Encima = std::variant<Rotulo, Velo>;

struct Escena {
  std::vector<Cara> caras;     // back to front
  std::vector<Encima> encima;  // in painting order, after the faces
};

[[nodiscard]] Escena escena_del_tablero(const Instantanea& foto, quorvel_compositor::PaintRect rect);
void pintar(vector::Scene& scene, quorvel_text::Typesetter& typesetter, const Escena& escena);

// A fingerprint of every bit of the snapshot that the drawing reads, the figures taken where
// they are drawn (not the turn's or the walk's state behind that): snapshots that draw alike
// may share a value, so the board memo rebuilds (and draws again) only when what it paints may
// have changed.
[[nodiscard]] std::uint64_t huella(const Instantanea& foto);

// The memo key of the board, unique within the game's frame.
inline constexpr std::uint64_t MEMO_TABLERO = 0x7461626c65726fULL;

// The board view: fills its parent, paints the snapshot, and turns clicks into `Tocar`, drags
// into `Arrastrar` and wheel turns into `Rueda`. The board is a memo keyed by the snapshot's
// fingerprint, and its painter keeps the drawing it made for its rectangle: while nothing
// moves (the 30 Hz tick) the compositor reuses the node and the drawing is appended again.
// The drawing lives in the memo's node, owned by the compositor beside its typesetter.
[[nodiscard]] quorvel_compositor::View<Msg> tablero_iso(const Modelo& modelo);

}  // namespace brimtal_vozudaz_quorvel::iso
