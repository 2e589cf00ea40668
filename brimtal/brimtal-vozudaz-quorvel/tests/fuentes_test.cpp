// The typesetter starts fontconfig and lists the installed fonts only when a text needs a face
// its own fonts cannot settle. The game's first screen never does; and over every text the game
// and its widgets show, and texts in scripts and symbols those fonts lack, a typesetter that
// lists them at first need chooses the faces of one that listed them when it was made.
#include "apoyo.hpp"
#include "brimtal_vozudaz_quorvel/costado.hpp"
#include "brimtal_vozudaz_quorvel/juego.hpp"
#include "brimtal_vozudaz_quorvel/pantalla.hpp"

#include <quorvel_compositor/frame.hpp>
#include <quorvel_compositor/render/rango.hpp>
#include <quorvel_text/typesetter.hpp>
#include <quorvel_ui/app.hpp>
#include <text/collection.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace brimtal_vozudaz_quorvel;
using apoyo::enviar;
using quorvel_compositor::TextSpec;
namespace fs = std::filesystem;

class Fuentes : public apoyo::EnCarpeta {
 protected:
  Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
};

// One frame of the main window drawn as the runtime draws it: the view and the overlay built,
// laid out and painted. Returns the frame's texts with their settings.
std::vector<TextSpec> pintar(const Modelo& modelo, quorvel_text::Typesetter& ts) {
  namespace frame = quorvel_compositor::frame;
  quorvel_compositor::LayoutTree tree;
  quorvel_compositor::LayoutTree overlay_tree;
  quorvel_compositor::render::memo::MemoRegistry<Msg> memos;
  auto built = frame::build_frame<Msg>(
      {.view = [&modelo] { return Juego::view(modelo); },
       .overlay = [&modelo](float w, float h) { return Juego::view_overlay(modelo, w, h); }},
      {.width = quorvel_ui::MAIN_WINDOW_WIDTH, .height = quorvel_ui::MAIN_WINDOW_HEIGHT},
      {tree, overlay_tree, memos, ts, nullptr});
  EXPECT_TRUE(built);
  std::vector<TextSpec> textos;
  if (!built) return textos;
  vector::Scene scene;
  const auto pintar_lista = [&](const auto& mounted, const auto& layout) {
    quorvel_compositor::render::rango::paint_range(scene, mounted, layout, ts, std::nullopt, std::nullopt, 0,
                                                   mounted.nodes.size());
    for (const auto& n : mounted.nodes) {
      if (n.text) textos.push_back(*n.text);
    }
  };
  pintar_lista(built->mounted, built->layout);
  if (built->overlay) pintar_lista(built->overlay->mounted, built->overlay->layout);
  return textos;
}

// The screens of the game over a seeded run of the messages a player sends: moves, undo, ticks,
// the tabs, outfits, the panel, typing in the seed field, the level menu.
std::vector<TextSpec> textos_de_las_pantallas(quorvel_text::Typesetter& ts) {
  using quorvel_entrada::Character;
  using quorvel_entrada::KeyEvent;
  const auto letra = [](const char* c) {
    return msg::Campo{TextInputEvent{quorvel_widget_text_input::event::Key{KeyEvent{Character{c}, std::string(c), {}}}}};
  };
  const std::vector<Msg> mensajes{
      msg::Jugar{0}, msg::Jugar{1}, msg::Jugar{2}, msg::Jugar{3}, msg::Jugar{4}, msg::Jugar{5}, msg::Deshacer{},
      msg::Tic{}, msg::CambiarTraje{}, msg::Costado{}, msg::ElegirDiente{Diente::LaJugada},
      msg::ElegirDiente{Diente::ComoSeJuega}, msg::ElegirDiente{Diente::LosMundos}, msg::Foco{true}, msg::Foco{false},
      letra("7"), letra("x"), msg::AbrirNiveles{900, 400, 200}, msg::CerrarNiveles{}, msg::Vista{}};
  std::vector<TextSpec> todos;
  std::set<std::string> vistos;
  const auto juntar = [&](const Modelo& modelo) {
    for (TextSpec& t : pintar(modelo, ts)) {
      const std::string clave = t.text + '\0' + t.family.value_or("") + '\0' + std::to_string(t.weight) +
                                (t.italic ? "i" : "") + (t.spans ? "s" : "") + (t.runs ? "r" : "");
      if (vistos.insert(clave).second) todos.push_back(std::move(t));
    }
  };
  std::mt19937 azar(7);
  Modelo modelo = Modelo::nuevo(20250101, apoyo::jugador(), "textos.obj");
  juntar(modelo);
  for (int paso = 0; paso < 120; ++paso) {
    modelo = enviar(std::move(modelo), mensajes[azar() % mensajes.size()]);
    juntar(modelo);
  }
  return todos;
}

// The string literals of the sources under `carpeta`: the texts a screen or a widget may show
// (and others, which do no harm here).
void literales(const fs::path& carpeta, std::set<std::string>& out) {
  for (const auto& entrada : fs::recursive_directory_iterator(carpeta)) {
    const auto ext = entrada.path().extension();
    if (!entrada.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
    std::ifstream in(entrada.path(), std::ios::binary);
    const std::string fuente((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t i = 0; i < fuente.size(); ++i) {
      if (fuente[i] != '"' || (i > 0 && (fuente[i - 1] == '\'' || fuente[i - 1] == '\\'))) continue;
      std::string s;
      std::size_t j = i + 1;
      for (; j < fuente.size() && fuente[j] != '"' && fuente[j] != '\n'; ++j) {
        if (fuente[j] == '\\' && j + 1 < fuente.size()) {
          ++j;
          if (fuente[j] == 'n') s += '\n';
          else if (fuente[j] == 't') s += '\t';
          else s += fuente[j];
          continue;
        }
        s += fuente[j];
      }
      if (j < fuente.size() && fuente[j] == '"' && !s.empty()) out.insert(s);
      i = j;
    }
  }
}

// Texts with characters the game's own fonts lack, or that only some of them have.
const std::vector<std::string>& textos_ajenos() {
  static const std::vector<std::string> t{
      "漢字とかなとカナ", "한국어 텍스트", "简体中文 · 繁體中文", "🎲🙂👍🏽✨", "👩‍👩‍👧 🇪🇸 ⌚", "مرحبا بالعالم",
      "שלום עולם", "नमस्ते दुनिया", "สวัสดีชาวโลก", "∮ ⊕ ≠ ∀x∈ℝ", "┌─┐ │ └─┘ ░▒▓", "e\u0301 a\u0308 n\u0303",
      "\u00ad\u200b\u2060", "\xff\xfe no es utf-8", "semilla 漢 · 12345 · ✓ ✗", "mixed عربي and Latin",
      "\ue000\uf8ff", "\u2028linea\u2029", "tab\tnl\n", "",
  };
  return t;
}

// What a laid-out text is drawn with: per run, its text range, font file and face, synthesis
// and glyphs.
struct Tramo {
  std::size_t desde, hasta;
  const void* fuente;
  std::size_t bytes;
  std::uint32_t cara;
  text::Synthesis sintesis;
  std::vector<std::uint32_t> glifos;
  bool operator==(const Tramo&) const = default;
};

std::vector<Tramo> tramos(const text::Layout& l) {
  std::vector<Tramo> out;
  for (const text::Line& line : l.lines) {
    for (const text::Run& r : line.runs) {
      Tramo t{r.text_start, r.text_end, r.font.data ? r.font.data->bytes.data() : nullptr,
              r.font.data ? r.font.data->bytes.size() : 0, r.font.index, r.synthesis, {}};
      for (const text::Glyph& g : r.glyphs) t.glifos.push_back(g.id);
      out.push_back(std::move(t));
    }
  }
  return out;
}

void PrintTo(const Tramo& t, std::ostream* os) {
  *os << "[" << t.desde << "," << t.hasta << ") face " << t.cara << " of a font of " << t.bytes << " bytes at "
      << t.fuente << (t.sintesis.embolden ? ", emboldened" : "") << ", " << t.glifos.size() << " glyphs";
}

std::string describir(const std::vector<Tramo>& ts) {
  std::string s;
  for (const Tramo& t : ts) {
    s += "[" + std::to_string(t.desde) + "," + std::to_string(t.hasta) + ") face " + std::to_string(t.cara) + " of " +
         std::to_string(t.bytes) + " bytes" + (t.sintesis.embolden ? " bold" : "") + "; ";
  }
  return s;
}

// The layouts a painter makes of one text: plain (clamped, as a text node), with ranges when
// it has them, with coloured runs when it has them.
std::vector<std::vector<Tramo>> disponer(quorvel_text::Typesetter& ts, const TextSpec& t) {
  const std::optional<std::string_view> family = t.family ? std::optional<std::string_view>(*t.family) : std::nullopt;
  std::vector<std::vector<Tramo>> out;
  out.push_back(tramos(*ts.layout_clamped(t.text, t.size, 180.0f, t.align, t.line_height, t.italic, family, t.weight,
                                          t.underline, t.strikethrough, t.letter_spacing, t.word_spacing,
                                          t.break_anywhere, t.font_features, t.font_variations, t.width,
                                          std::uint32_t{2}, true)));
  out.push_back(tramos(*ts.layout(t.text, t.size, std::nullopt, t.align, t.line_height, t.italic, family, t.weight,
                                  t.underline, t.strikethrough, t.letter_spacing, t.word_spacing)));
  if (t.spans) {
    out.push_back(tramos(*ts.layout_spans(t.text, t.size, {}, t.weight, t.line_height, t.italic, family, t.underline,
                                          t.strikethrough, *t.spans, std::nullopt, t.align)));
  }
  if (t.runs) {
    out.push_back(tramos(*ts.layout_runs(t.text, t.size, {}, *t.runs, t.align, t.line_height, t.weight, t.underline,
                                         t.strikethrough, family)));
  }
  return out;
}

// Starting the game and drawing its first screen, view and overlay, lists no system font: run in
// a process of its own, since the list, once made, serves the whole process.
TEST_F(Fuentes, TheFirstScreenIsDrawnWithoutListingTheSystemFonts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        quorvel_text::Typesetter ts;
        const auto textos = pintar(m, ts);
        const std::uint32_t listados = text::system_font_listings();
        std::fprintf(stderr, "%zu texts, %u listings, pending %d\n", textos.size(), listados,
                     ts.fonts().system_fonts_pending() ? 1 : 0);
        std::exit(!textos.empty() && listados == 0 && ts.fonts().system_fonts_pending() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Over the game's texts, the sources' literals and the foreign texts, each in its own settings and
// in others that make the typesetter reach for a system font (another weight, italic, the
// monospace stack, generic and absent families), in a seeded order: every layout of a typesetter
// that lists the system's fonts at first need is drawn with the faces of one that listed them at
// once, before and after the list is made.
TEST_F(Fuentes, FacesChosenWithTheListPutOffAreThoseChosenWithItMadeAtOnce) {
  quorvel_text::Typesetter temprano(text::SystemFonts::Load);
  std::vector<TextSpec> casos = textos_de_las_pantallas(temprano);
  ASSERT_GT(casos.size(), 20u);
  const std::size_t del_juego = casos.size();
  std::set<std::string> escritos;
  for (const char* carpeta : {"brimtal/brimtal-vozudaz-quorvel/src", "brimtal/brimtal-vozudaz-cli/src",
                              "quorvel/widgets"}) {
    literales(fs::path(CODIGO) / carpeta, escritos);
  }
  ASSERT_GT(escritos.size(), 100u);
  for (const std::string& s : escritos) casos.push_back(TextSpec{.text = s});
  for (const std::string& s : textos_ajenos()) casos.push_back(TextSpec{.text = s});

  // The typesetter as it was set up before DejaVu Sans followed Inter in the sans-serif list:
  // Inter, then the system's list. Where that list begins with DejaVu Sans the two choose the
  // same faces.
  std::optional<quorvel_text::Typesetter> antes;
  {
    antes.emplace(text::SystemFonts::Load);
    auto sans = antes->font_context_mut().generic_families(text::GenericFamily::SansSerif);
    ASSERT_GE(sans.size(), 2u);
    ASSERT_EQ(sans[1], "DejaVu Sans");
    if (sans.size() > 2 && sans[2] == "DejaVu Sans") {
      sans.erase(sans.begin() + 1);
      antes->font_context_mut().set_generic_families(text::GenericFamily::SansSerif, sans);
    } else {
      antes.reset();
      std::fprintf(stderr, "the system's sans-serif list does not begin with DejaVu Sans: no comparison with it\n");
    }
  }

  // The game's texts first, in their own settings.
  {
    quorvel_text::Typesetter tardio;
    for (std::size_t i = 0; i < del_juego; ++i) {
      SCOPED_TRACE(testing::Message() << "text \"" << casos[i].text << "\"");
      const auto esperado = disponer(temprano, casos[i]);
      ASSERT_EQ(disponer(tardio, casos[i]), esperado);
      if (antes) {
        ASSERT_EQ(disponer(*antes, casos[i]), esperado);
      }
    }
    EXPECT_TRUE(tardio.fonts().system_fonts_pending()) << "a text of the game's screens needed the system's fonts";
  }

  const std::vector<std::optional<std::string>> familias{
      std::nullopt, "Liberation Mono", "liberation mono", "monospace", "serif", "sans-serif", "emoji",
      "Inter", "DejaVu Sans", "No Such Family", "No Such Family, Liberation Mono", "Liberation Mono, serif"};
  const std::vector<float> pesos{400, 700, 300, 500};
  for (const std::uint32_t semilla : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    std::mt19937 azar(semilla);
    quorvel_text::Typesetter tardio;
    bool listado_en_medio = false;
    for (int paso = 0; paso < 300; ++paso) {
      TextSpec t = casos[azar() % casos.size()];
      // Half the cases keep their own settings, so the order in which the list is needed varies.
      if (azar() % 2 == 0) {
        t.family = familias[azar() % familias.size()];
        t.weight = pesos[azar() % pesos.size()];
        t.italic = azar() % 4 == 0;
        if (azar() % 8 == 0) t.width = 75;
        if (azar() % 4 == 0 && !t.text.empty()) {
          quorvel_text::TextSpan tramo;
          tramo.family = familias[azar() % familias.size()];
          tramo.weight = pesos[azar() % pesos.size()];
          tramo.italic = azar() % 2 == 0;
          tramo.end = t.text.size() / 2 + 1;
          t.spans = std::vector<quorvel_text::TextSpan>{tramo};
        }
      }
      const bool pendiente = tardio.fonts().system_fonts_pending();
      SCOPED_TRACE(testing::Message() << "seed " << semilla << ", step " << paso << ", text \"" << t.text
                                      << "\", family " << t.family.value_or("(none)") << ", weight " << t.weight
                                      << (t.italic ? ", italic" : ""));
      const auto esperado = disponer(temprano, t);
      const auto puesto_aparte = disponer(tardio, t);
      ASSERT_EQ(puesto_aparte, esperado) << (pendiente ? "list not yet made" : "list made")
                                         << "\nput off: " << describir(puesto_aparte.front())
                                         << "\nat once: " << describir(esperado.front());
      if (antes) {
        const auto de_antes = disponer(*antes, t);
        ASSERT_EQ(de_antes, esperado) << "before: " << describir(de_antes.front())
                                      << "\nnow: " << describir(esperado.front());
      }
      listado_en_medio = listado_en_medio || (pendiente && !tardio.fonts().system_fonts_pending());
    }
    EXPECT_TRUE(listado_en_medio) << "seed " << semilla << ": the list was never made in the middle of the run";
  }
}

}  // namespace
