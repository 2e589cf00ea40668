/*
 * Times text layout of a short label and of a 400-byte paragraph, both through one routine that
 * shares fonts and a layout context built once.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "text/collection.hpp"
#include "text/embedded.hpp"
#include "text/layout.hpp"

namespace {

struct Setup {
  text::FontCollection fonts;
  text::LayoutContext context;
  Setup() {
    (void)fonts.register_font(text::font_data_in_place(text::embedded::inter_regular()));
    (void)fonts.register_font(text::font_data_in_place(text::embedded::dejavu_sans()));
    // The present families are read back and put after Inter, since the list is then set as a
    // whole.
    std::vector<std::string> sans { "Inter" };
    for (auto& f : fonts.generic_families(text::GenericFamily::SansSerif)) sans.push_back(f);
    fonts.set_generic_families(text::GenericFamily::SansSerif, sans);
    fonts.append_fallback_family("Zyyy", "DejaVu Sans");
  }
};

// Built on the first call, which `run` makes before its loop, so font registration stays out of
// the timings.
Setup& setup() {
  static Setup s;
  return s;
}

void run(benchmark::State& state, const std::string& s, float width) {
  Setup& k = setup();
  text::LayoutOptions options;
  options.max_width = width;
  text::RangedStyles styles;
  styles.defaults.size = 14;
  for (auto _ : state) {
    text::Layout l = text::layout(k.context, k.fonts, s, styles, options);
    benchmark::DoNotOptimize(l);
  }
}

void BM_Label20(benchmark::State& state) { run(state, "Settings and options", 200); }

void BM_Paragraph400(benchmark::State& state) {
  std::string p;
  const std::string sentence = "The quick brown fox jumps over the lazy dog, and then it rests. ";
  while (p.size() < 400) p += sentence;
  // Seven 64-byte sentences make 448 bytes; the cut leaves six and "The quick brown ".
  p.resize(400);
  run(state, p, 320);
}

}  // namespace

BENCHMARK(BM_Label20);
BENCHMARK(BM_Paragraph400);
