/*
 * Drives the game's model without a window: key names become messages, messages update the model,
 * and the model's view is mounted and painted into plain pixels. The constructor redirects
 * environment variables and the working directory before it builds the model, and the destructor
 * puts them back. That state belongs to the whole process, so instances whose lifetimes overlap
 * must end in reverse order of creation. The free functions below work on the results, searching a
 * mount's nodes or comparing and measuring images.
 */
#include "espejo.hpp"

#include "brimtal_vozudaz_quorvel/arranque.hpp"
#include "brimtal_vozudaz_quorvel/juego.hpp"
#include "brimtal_vozudaz_quorvel/teclas.hpp"
#include "brimtal_vozudaz_quorvel/update.hpp"

#include <brimtal_vozudaz_cli/identidad.hpp>
#include <quorvel_compositor/render/hit.hpp>
#include <vector/rasterizer.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace e2e {

namespace bvq = brimtal_vozudaz_quorvel;

namespace {

// Table names are tried first, then "space", then any one-byte name, which stands for itself: "a"
// gives the character and the text "a". Length is counted in bytes, so a letter that UTF-8 encodes
// in two bytes throws like an unknown name.
quorvel_entrada::KeyEvent evento_de(const std::string& nombre) {
  using quorvel_entrada::NamedKey;
  static const std::vector<std::pair<std::string, NamedKey>> NOMBRADAS{
      {"Up", NamedKey::ArrowUp},       {"Down", NamedKey::ArrowDown}, {"Left", NamedKey::ArrowLeft},
      {"Right", NamedKey::ArrowRight}, {"Return", NamedKey::Enter},   {"Escape", NamedKey::Escape}};
  for (const auto& [n, k] : NOMBRADAS) {
    if (n == nombre) return {.key = k, .text = std::nullopt, .modifiers = {}};
  }
  if (nombre == "space") return {.key = NamedKey::Space, .text = " ", .modifiers = {}};
  if (nombre.size() == 1) return {.key = quorvel_entrada::Character{nombre}, .text = nombre, .modifiers = {}};
  throw std::invalid_argument("no key event for the xdotool name " + nombre);
}

}  // namespace

Espejo::Espejo(const std::vector<std::string>& args, const std::string& brimtal_id) : antes_(std::filesystem::current_path()) {
  // Records the old value before changing it, with nullopt for a variable that was not set, so
  // that the destructor can tell an empty variable from an absent one.
  const auto poner = [&](const char* nombre, std::optional<std::string> valor) {
    const char* viejo = std::getenv(nombre);
    entorno_.emplace_back(nombre, viejo ? std::optional<std::string>(viejo) : std::nullopt);
    if (valor) {
      ::setenv(nombre, valor->c_str(), 1);
    } else {
      ::unsetenv(nombre);
    }
  };
  poner("HOME", (dir_.path / "home").string());
  poner("XDG_DATA_HOME", (dir_.path / "datos").string());
  poner("BRIMTAL_ID", brimtal_id);
  poner("VESKA_ID", std::nullopt);
  poner("VESKA_PASSPHRASE", std::nullopt);
  std::filesystem::create_directories(dir_.path / "home");
  std::filesystem::current_path(dir_.path);

  std::vector<std::string> todos{"brimtal-vozudaz"};
  todos.insert(todos.end(), args.begin(), args.end());
  // Resolved only after the environment and directory are in place, so whatever it reads from them
  // is this instance's own.
  const auto jugador = brimtal_vozudaz_cli::identidad_con_origen();
  if (!jugador) throw std::runtime_error("the headless game resolved no player");
  modelo_ = std::make_unique<bvq::Modelo>(
      bvq::modelo_inicial(todos, jugador->first, static_cast<std::uint8_t>(jugador->second)));
}

Espejo::~Espejo() {
  // The model goes first, while the environment and directory it ran under still hold.
  modelo_.reset();
  std::error_code ec;
  // The error_code form reports failure without throwing, which a destructor must not do.
  std::filesystem::current_path(antes_, ec);
  // Undone newest first, so if a name was recorded twice its oldest value is the one that stays.
  for (auto it = entorno_.rbegin(); it != entorno_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
}

// The model is moved through update and replaced by the result. The quit flag is dropped: a quit
// message ends nothing here.
void Espejo::enviar(const bvq::Msg& mensaje) {
  bool salir = false;
  *modelo_ = bvq::update(std::move(*modelo_), mensaje, salir);
  // The window takes in its saves' outcomes at the ticks after them; the twin waits for its own
  // at once, as the quit does, so that what it paints (the status line) describes its files as
  // they are once written, never a save still running behind it.
  modelo_->esperar_guardado();
}

std::optional<bvq::Msg> Espejo::mensaje_de(const std::string& nombre) const {
  return bvq::Juego::on_key(*modelo_, evento_de(nombre));
}

// A key that yields no message in the present state leaves the model untouched.
void Espejo::tecla(const std::string& nombre) {
  if (auto m = mensaje_de(nombre)) enviar(*m);
}

// Sends ticks until no turn, walk or animation is pending. The test comes before each tick, so a
// model already at rest gets none; after 90 ticks it returns even if something still moves.
void Espejo::reposar() {
  const auto quieto = [](const bvq::Modelo& m) {
    // The figure sits after the end and on a dead end, and stands otherwise.
    const bool sentarse = m.motor().terminada || !m.motor().avisos().empty();
    const bool sentado = sentarse ? m.sentado >= 1.0f : m.sentado <= 0.0f;
    const bool fundido = !m.motor().terminada || m.fundido >= bvq::FUNDIDO_MAX;
    return !m.turno && !m.paseo && m.festejo <= 0.0f && fundido && sentado;
  };
  // The longest of them, the celebration, is 48 ticks.
  for (int i = 0; i < 90 && !quieto(*modelo_); ++i) enviar(bvq::msg::Tic{});
}

// The closure reads the model through this, so the Espejo must outlive any use of it.
Montaje Espejo::montar(int ancho, int alto) const {
  return Montaje([this] { return bvq::Juego::view(*modelo_); }, static_cast<float>(ancho), static_cast<float>(alto));
}

std::optional<Montaje> Espejo::montar_menu(int ancho, int alto) const {
  const float w = static_cast<float>(ancho), h = static_cast<float>(alto);
  // Tested first because the closure below dereferences the overlay, which must still exist
  // whenever the closure runs.
  if (!bvq::Juego::view_overlay(*modelo_, w, h)) return std::nullopt;
  return Montaje([this, w, h] { return *bvq::Juego::view_overlay(*modelo_, w, h); }, w, h);
}

Imagen Espejo::pintar(int ancho, int alto) const {
  const Montaje m = montar(ancho, alto);
  vector::Scene scene;
  m.paint(scene);
  vector::Rasterizer r;
  vector::Pixmap px;
  Imagen out;
  const vector::RenderParams params{.base_color = {0, 0, 0, 1},
                                    .width = static_cast<std::uint32_t>(ancho),
                                    .height = static_cast<std::uint32_t>(alto)};
  // A failed render gives back the default image, not a partly filled one.
  if (!r.render(scene, params, px)) return out;
  out.ancho = ancho;
  out.alto = alto;
  out.px.reserve(static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto));
  // Opaque everywhere (the base is), so the premultiplied channels are the colour itself.
  for (std::size_t i = 0; i + 3 < px.data.size(); i += 4) out.px.push_back({px.data[i], px.data[i + 1], px.data[i + 2]});
  return out;
}

// Rounds outwards so partly covered pixels count: x 10.2 with width 5.5 gives 10 to 16, the end
// excluded. Clamping makes a rectangle wholly outside the image an empty region.
Region region_de(const quorvel_compositor::Rect& r, const Imagen& dentro) {
  return {std::clamp(static_cast<int>(std::floor(r.x)), 0, dentro.ancho),
          std::clamp(static_cast<int>(std::floor(r.y)), 0, dentro.alto),
          std::clamp(static_cast<int>(std::ceil(r.x + r.w)), 0, dentro.ancho),
          std::clamp(static_cast<int>(std::ceil(r.y + r.h)), 0, dentro.alto)};
}

Region toda(const Imagen& imagen) { return {0, 0, imagen.ancho, imagen.alto}; }

// A pixel differs when any one channel is off by more than the tolerance: with 2, red 10 against
// 12 passes and 10 against 13 counts. Images of unequal size count as wholly different, whatever
// the region.
Diferencia diferencia(const Imagen& a, const Imagen& b, Region donde, int tolerancia) {
  if (a.ancho != b.ancho || a.alto != b.alto) {
    return {.pixeles = static_cast<std::size_t>(std::max(a.px.size(), b.px.size())), .caja = toda(a)};
  }
  Diferencia d;
  // Starts inside out so the first differing pixel sets every edge: for a region 0,0 to 10,10 it
  // begins as 10,10,0,0, and pixel 3,4 makes it 3,4,4,5.
  d.caja = {donde.x1, donde.y1, donde.x0, donde.y0};
  for (int y = donde.y0; y < donde.y1; ++y) {
    for (int x = donde.x0; x < donde.x1; ++x) {
      const Pixel p = a.en(x, y), q = b.en(x, y);
      if (std::abs(p.r - q.r) <= tolerancia && std::abs(p.g - q.g) <= tolerancia && std::abs(p.b - q.b) <= tolerancia) {
        continue;
      }
      ++d.pixeles;
      d.caja = {std::min(d.caja.x0, x), std::min(d.caja.y0, y), std::max(d.caja.x1, x + 1), std::max(d.caja.y1, y + 1)};
    }
  }
  // With no difference the box is still inside out, so it is cleared.
  if (d.pixeles == 0) d.caja = {};
  return d;
}

std::vector<std::string> textos_en(const Montaje& m, Region donde) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const auto& n = m.node(i);
    const auto r = m.rect(i);
    if (!n.text || !r) continue;
    // Strict comparisons: a text that only touches the region's edge is left out, one that
    // overlaps it partly is kept whole.
    if (r->x < donde.x1 && r->x + r->w > donde.x0 && r->y < donde.y1 && r->y + r->h > donde.y0) out.push_back(n.text->text);
  }
  return out;
}

// Recognised by its positional click handler, not by a name; the first node with one wins.
std::optional<std::size_t> tablero(const Montaje& m) {
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (m.node(i).rare().on_click_at) return i;
  }
  return std::nullopt;
}

// The value is the next text node after the label in node order, wherever it sits on screen.
std::optional<std::size_t> valor_de(const Montaje& m, std::string_view etiqueta) {
  const auto i = m.find_text(etiqueta);
  if (!i) return std::nullopt;
  for (std::size_t j = *i + 1; j < m.size(); ++j) {
    if (m.node(j).text) return j;
  }
  return std::nullopt;
}

// Samples every 8 pixels from 2,2, row by row, for a point that neither hovers nor clicks. A free
// gap narrower than the step can be missed, so nullopt does not prove there is none.
std::optional<std::pair<int, int>> punto_quieto(const Montaje& m, int ancho, int alto) {
  namespace hit = quorvel_compositor::render::hit;
  for (int y = 2; y < alto; y += 8) {
    for (int x = 2; x < ancho; x += 8) {
      const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
      if (!hit::hit_test_hover(m.mounted().list(), m.layout(), fx, fy) && !m.clickable_at(fx, fy)) {
        return std::pair{x, y};
      }
    }
  }
  return std::nullopt;
}

// Counts exact colours, each packed into one integer: 18, 52, 86 becomes 0x123456. On a tie the
// smallest packed value wins, as the map is ordered and max_element keeps the first maximum.
Pixel color_dominante(const Imagen& imagen) {
  std::map<std::uint32_t, std::size_t> cuenta;
  for (const Pixel& p : imagen.px) ++cuenta[(std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b];
  const auto mayor = std::max_element(cuenta.begin(), cuenta.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
  if (mayor == cuenta.end()) return {};
  const std::uint32_t c = mayor->first;
  return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
}

}  // namespace e2e
