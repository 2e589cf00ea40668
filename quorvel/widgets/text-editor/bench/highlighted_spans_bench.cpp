// The editor's path to colours: a key typed, then the spans of every line asked for again.
#include "text_editor/state.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace {

using namespace text_editor;
using quorvel_widget_text_editor_core::highlight::Language;

// About 2,000 lines of Rust: small functions with loops, strings and comments.
std::string rust_source() {
  std::string text;
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    text += "// Sums the first values of table " + n + ".\n";
    text += "fn sum_" + n + "(values: &[i64], limit: usize) -> i64 {\n";
    text += "    let mut total = 0;\n";
    text += "    for (i, v) in values.iter().enumerate() {\n";
    text += "        if i >= limit { break; }\n";
    text += "        total += v * " + n + ";\n";
    text += "    }\n";
    text += "    println!(\"sum {} = {}\", \"" + n + "\", total);\n";
    text += "    total\n";
    text += "}\n";
  }
  return text;
}

// The two keys the edit benches alternate: an "x" typed, then taken back.
std::pair<quorvel_entrada::KeyEvent, quorvel_entrada::KeyEvent> letter_and_backspace() {
  return {quorvel_entrada::KeyEvent{.key = quorvel_entrada::Character{"x"}, .text = std::string("x"), .modifiers = {}},
          quorvel_entrada::KeyEvent{.key = quorvel_entrada::NamedKey::Backspace, .text = {}, .modifiers = {}}};
}

void BM_EditorSpansFromScratch(benchmark::State& state) {
  EditorState s;
  s.set_text(rust_source());
  for (auto _ : state) {
    s.set_text(s.text());  // a new revision and no kept tree
    benchmark::DoNotOptimize(s.highlighted_spans(Language::Rust).data());
  }
  state.counters["lines"] = static_cast<double>(s.line_count());
}
BENCHMARK(BM_EditorSpansFromScratch)->Unit(benchmark::kMillisecond);

void BM_EditorSpansAfterOneKey(benchmark::State& state) {
  EditorState s;
  s.set_text(rust_source());
  benchmark::DoNotOptimize(s.highlighted_spans(Language::Rust).data());
  s.cursor.caret = Pos{.line = s.line_count() / 2, .col = 8};
  s.cursor.anchor.reset();
  const auto [letter, backspace] = letter_and_backspace();
  bool typed = false;
  for (auto _ : state) {
    (void)s.apply_key(typed ? backspace : letter);
    typed = !typed;
    benchmark::DoNotOptimize(s.highlighted_spans(Language::Rust).data());
  }
}
BENCHMARK(BM_EditorSpansAfterOneKey)->Unit(benchmark::kMillisecond);

// A keystroke in a buffer of about 1 MB of Rust: the key map, the incremental parse, the
// highlight of what changed, and the layout and spans of the rows a view shows.
void BM_EditorKeystrokeIn1MBRust(benchmark::State& state) {
  std::string text;
  while (text.size() < (1u << 20)) text += rust_source();
  EditorState s;
  s.set_text(text);
  benchmark::DoNotOptimize(s.highlighted_spans(Language::Rust).data());
  s.cursor.caret = Pos{.line = s.line_count() / 2, .col = 8};
  s.cursor.anchor.reset();
  const quorvel_widget_text_editor_core::geometria::MetricasEditor m{.font_size = 12.0f, .line_height = 16.8f, .char_width = 7.2f, .extra = 42.0f};
  quorvel_widget_text_editor_core::geometria::Viewport vp = quorvel_widget_text_editor_core::geometria::Viewport::por_lineas(50, m);
  vp.desplazamiento.fila = s.line_count() / 2 - 20;
  const auto [letter, backspace] = letter_and_backspace();
  bool typed = false;
  std::size_t shown = 0;
  for (auto _ : state) {
    (void)s.apply_key(typed ? backspace : letter);
    typed = !typed;
    const auto& spans = s.highlighted_spans(Language::Rust);
    const quorvel_widget_text_editor_core::geometria::Disposicion layout = s.disposicion(m);
    const quorvel_widget_text_editor_core::geometria::VisibleRange rows = vp.rango_visible(layout);
    for (std::size_t row = rows.first; row < rows.end && row < spans.size(); ++row) shown += spans[row].size();
    benchmark::DoNotOptimize(shown);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_EditorKeystrokeIn1MBRust)->Unit(benchmark::kMillisecond);

}  // namespace
