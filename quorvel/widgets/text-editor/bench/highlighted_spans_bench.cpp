// The editor's path to colours: a key typed, then the spans of every line asked for again.
#include "text_editor/state.hpp"

#include <benchmark/benchmark.h>
#include <tree_sitter/api.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern "C" const TSLanguage* tree_sitter_rust(void);

namespace {

using namespace quorvel_widget_text_editor::state;
using quorvel_widget_text_editor_core::highlight::Language;
namespace geometria = quorvel_widget_text_editor::geometria;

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

// The line breaks of the 1 MB text: LF, CR LF, or LF with one line separator in the first line
// (a break the parser does not count, so its rows and the editor's lines differ after it); or LF
// with a syntax error near the top, far from the keys, which the parser reads again on every
// key but which must not make the key cost more than elsewhere.
enum Breaks : std::int64_t { LF = 0, CR_LF = 1, LF_AND_ONE_LINE_SEPARATOR = 2, LF_AND_EARLY_ERROR = 3 };

std::string with_breaks(std::string text, std::int64_t breaks) {
  if (breaks == CR_LF) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  }
  if (breaks == LF_AND_ONE_LINE_SEPARATOR) text.insert(text.find('\n'), "\xE2\x80\xA8");
  if (breaks == LF_AND_EARLY_ERROR) text.insert(text.find('\n') + 1, "fn broken() { let = 1; }\n");
  return text;
}

// The 1 MB Rust text with `errors` syntax errors spread evenly through its lines: a statement
// `let = 1;` put in front of line (k + 1/2) * lines / errors for each k, inside a function or
// between two.
std::string with_errors(const std::string& text, std::int64_t errors) {
  if (errors <= 0) return text;
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && i + 1 < text.size()) starts.push_back(i + 1);
  const auto n = static_cast<std::size_t>(errors);
  std::string out;
  out.reserve(text.size() + n * 10);
  std::size_t from = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t at = starts[std::min(starts.size() - 1, (2 * k + 1) * starts.size() / (2 * n))];
    out.append(text, from, at - from);
    out += "let = 1;\n";
    from = at;
  }
  out.append(text, from, std::string::npos);
  return out;
}

// About 1 MB of Rust, with its breaks and errors as the arguments say.
std::string rust_1mb(std::int64_t breaks, std::int64_t errors) {
  std::string text;
  while (text.size() < (1u << 20)) text += rust_source();
  return with_breaks(with_errors(text, errors), breaks);
}

// A keystroke in a buffer of about 1 MB of Rust: the key map, the incremental parse, the
// highlight of what changed, and the layout and spans of the rows a view shows. The arguments
// choose the text's line breaks or early error (`Breaks`) and how many syntax errors are spread
// through it; each costs as the LF file does, and no more than the parser alone on the same text
// (BM_ParserAloneKeystrokeIn1MBRust) allows.
void BM_EditorKeystrokeIn1MBRust(benchmark::State& state) {
  const std::string text = rust_1mb(state.range(0), state.range(1));
  EditorState s;
  s.set_text(text);
  benchmark::DoNotOptimize(s.highlighted_spans(Language::Rust).data());
  s.cursor.caret = Pos{.line = s.line_count() / 2, .col = 8};
  s.cursor.anchor.reset();
  const geometria::MetricasEditor m{.font_size = 12.0f, .line_height = 16.8f, .char_width = 7.2f, .extra = 42.0f};
  geometria::Viewport vp = geometria::Viewport::por_lineas(50, m);
  vp.desplazamiento.fila = s.line_count() / 2 - 20;
  const auto [letter, backspace] = letter_and_backspace();
  bool typed = false;
  std::size_t shown = 0;
  for (auto _ : state) {
    (void)s.apply_key(typed ? backspace : letter);
    typed = !typed;
    const auto& spans = s.highlighted_spans(Language::Rust);
    const geometria::Disposicion layout = s.disposicion(m);
    const geometria::VisibleRange rows = vp.rango_visible(layout);
    for (std::size_t row = rows.first; row < rows.end && row < spans.size(); ++row) shown += spans[row].size();
    benchmark::DoNotOptimize(shown);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_EditorKeystrokeIn1MBRust)
    ->ArgNames({"breaks", "errors"})
    ->Args({LF, 0})
    ->Args({CR_LF, 0})
    ->Args({LF_AND_ONE_LINE_SEPARATOR, 0})
    ->Args({LF_AND_EARLY_ERROR, 0})
    ->Args({LF, 4})
    ->Args({LF, 40})
    ->Args({LF, 400})
    ->Args({LF, 4000})
    ->Unit(benchmark::kMillisecond);

// A fresh highlight of the same 1 MB text with its errors: what a key would cost with no tree
// kept.
void BM_EditorSpansFromScratchIn1MBRust(benchmark::State& state) {
  EditorState s;
  s.set_text(rust_1mb(LF, state.range(0)));
  for (auto _ : state) {
    s.set_text(s.text());  // a new revision and no kept tree
    benchmark::DoNotOptimize(s.highlighted_spans(Language::Rust).data());
  }
}
BENCHMARK(BM_EditorSpansFromScratchIn1MBRust)->ArgName("errors")->Arg(4)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

// The parser's own share of that keystroke, called directly: the same text (LF breaks, the
// argument's number of errors) and the same two keys at the same place, each told to the tree,
// reparsed, compared with the tree before for the ranges that changed, and the tree before let
// go. No editor can do a keystroke in less.
void BM_ParserAloneKeystrokeIn1MBRust(benchmark::State& state) {
  std::string text = rust_1mb(LF, state.range(0));
  std::uint32_t rows = 0;
  for (char c : text) rows += c == '\n';
  const std::uint32_t row = (rows + 1) / 2;  // the editor bench's caret line
  std::size_t at = 0;
  for (std::uint32_t r = 0; r < row; ++r) at = text.find('\n', at) + 1;
  at += 8;
  TSParser* parser = ts_parser_new();
  ts_parser_set_language(parser, tree_sitter_rust());
  TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
  const auto start = static_cast<std::uint32_t>(at);
  bool typed = false;
  for (auto _ : state) {
    TSInputEdit e{.start_byte = start, .old_end_byte = start, .new_end_byte = start,
                  .start_point = {row, 8}, .old_end_point = {row, 8}, .new_end_point = {row, 8}};
    if (typed) {
      text.erase(at, 1);
      e.old_end_byte += 1;
      e.old_end_point.column += 1;
    } else {
      text.insert(at, 1, 'x');
      e.new_end_byte += 1;
      e.new_end_point.column += 1;
    }
    typed = !typed;
    ts_tree_edit(tree, &e);
    TSTree* next = ts_parser_parse_string(parser, tree, text.data(), static_cast<std::uint32_t>(text.size()));
    std::uint32_t count = 0;
    std::free(ts_tree_get_changed_ranges(tree, next, &count));
    ts_tree_delete(tree);
    tree = next;
    benchmark::DoNotOptimize(count);
  }
  ts_tree_delete(tree);
  ts_parser_delete(parser);
}
BENCHMARK(BM_ParserAloneKeystrokeIn1MBRust)->ArgName("errors")->Arg(0)->Arg(4)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
