// `text_width` through a thread-local typesetter, created on first use in each thread.
#include "fatal/fatal.hpp"
#include "quorvel_text/typesetter.hpp"

#include <quorvel_wire_escena/medida.hpp>

namespace quorvel_text {

namespace {

// Trivially destructible, so it can still be read while the thread's other locals are torn
// down.
thread_local bool measure_ts_gone = false;

// The destructor body runs before the typesetter member is destroyed, so the flag is already set
// while that teardown goes on.
struct MeasureSlot {
  std::optional<Typesetter> typesetter;
  bool borrowed { false };
  ~MeasureSlot() { measure_ts_gone = true; }
};

thread_local MeasureSlot measure_ts;

// Marks the slot as in use for one scope and clears the mark on exit, also when a layout throws.
// Copying is deleted because a second copy would clear the mark early.
struct Borrow {
  MeasureSlot& slot;
  explicit Borrow(MeasureSlot& s) : slot(s) { slot.borrowed = true; }
  ~Borrow() { slot.borrowed = false; }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;
};

}  // namespace

// A request with ranges goes through layout_spans, which is not cached; one without goes through
// layout_clamped and its cache. Both give back a shared layout, of which only the width and height
// are used. Brushes are left at their defaults because colour does not enter the result.
std::pair<float, float> Typesetter::medir_peticion(const quorvel_wire_escena::PeticionMedida& p,
                                                   std::optional<float> max_width) {
  const std::optional<std::string_view> family =
      p.familia ? std::optional<std::string_view>(*p.familia) : std::nullopt;
  PlainLayout l;
  if (p.rangos) {
    std::vector<TextSpan> spans;
    spans.reserve(p.rangos->size());
    for (const auto& r : *p.rangos) {
      spans.push_back(TextSpan{.family = r.familia,
                               .size = r.tamano,
                               .weight = r.peso,
                               .brush = std::nullopt,
                               .italic = r.cursiva,
                               .underline = r.subrayado,
                               .strikethrough = r.tachado,
                               .start = r.inicio,
                               .end = r.fin});
    }
    l = layout_spans(p.texto, p.tamano, RunBrush{}, p.peso, p.alto_linea, p.cursiva, family, p.subrayado, p.tachado,
                     spans, max_width, p.alineacion);
  } else {
    l = layout_clamped(p.texto, p.tamano, max_width, p.alineacion, p.alto_linea, p.cursiva, family, p.peso,
                       p.subrayado, p.tachado, p.espaciado_letras, p.espaciado_palabras, p.romper_donde_sea,
                       p.rasgos, p.variaciones, p.ancho, p.max_lineas, p.elipsis);
  }
  return {l->width, l->height};
}

float text_width_with(Typesetter& typesetter, std::string_view text, float size) {
  if (text.empty()) return 0;
  return typesetter.layout(text, size, std::nullopt, 0, 1.2f, false, std::nullopt, 400.0f, false, false, 0, 0)->width;
}

float text_width(std::string_view text, float size) { return text_width_in(text, size, std::nullopt); }

float text_width_in(std::string_view text, float size, std::optional<std::string_view> family) {
  if (text.empty()) return 0;
  // Must come before measure_ts is touched: a text measured from another thread-local's destructor
  // could otherwise reach a slot that is already destroyed.
  if (measure_ts_gone) fatal::fail("quorvel-text: MEASURE_TS used after the thread's locals were destroyed");
  MeasureSlot& slot = measure_ts;
  // Stops a nested call on the same thread from using the typesetter in the middle of a layout.
  if (slot.borrowed) fatal::fail("quorvel-text: MEASURE_TS borrowed twice");
  Borrow borrow(slot);
  if (!slot.typesetter) slot.typesetter.emplace();
  return slot.typesetter->layout(text, size, std::nullopt, 0, 1.2f, false, family, 400.0f, false, false, 0, 0)->width;
}

}  // namespace quorvel_text
