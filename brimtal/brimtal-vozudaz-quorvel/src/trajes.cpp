/*
 * Keeps a fixed table of three looks, each joining its texts to a theme found by name, and hands
 * them out by a wrapping index.
 */
#include "brimtal_vozudaz_quorvel/figuras.hpp"

#include <fatal/fatal.hpp>

namespace brimtal_vozudaz_quorvel::figuras {

namespace {

quorvel_theme::Theme tema(std::string_view nombre) {
  auto t = quorvel_theme::Theme::by_name(nombre);
  // The dereference below needs a value, so an unknown name goes to fatal::fail first.
  if (!t) fatal::fail("brimtal: falta el tema de un traje");
  return *t;
}

const std::array<Traje, 3>& tabla() {
  // Built on the first call, so the themes are looked up then; returned references stay valid
  // afterwards.
  static const std::array<Traje, 3> trajes{{
      {"kay",
       "kay pacha · el mundo del medio",
       {"vos — solo empujas, no golpeas", "la tropa — te sigue, y se arrea",
        "vellon — la lana que se aquieta, pared para siempre"},
       tema("Tarnu"),
       2.0},
      {"hanan",
       "hanan pacha · lo alto",
       {"vos — solo empujas, no golpeas", "la bandada — te sigue, y se arrea",
        "vellon — se apila donde cae y ya no se mueve"},
       tema("Aurora"),
       6.0},
      {"uku",
       "uku pacha · lo de abajo",
       {"vos — solo empujas, no golpeas", "lo que repta — te sigue, y se arrea", "vellon — queda hundido donde cayo"},
       tema("Sunset"),
       1.0},
  }};
  return trajes;
}

}  // namespace

const Traje& TablaTrajes::operator[](std::size_t i) const { return tabla()[i % size()]; }

}  // namespace brimtal_vozudaz_quorvel::figuras
