#include "text_editor_core/highlight/highlighter.hpp"
#include "text_editor_core/highlight/lines.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace quorvel_widget_text_editor_core::highlight;

// About 2,000 lines of ordinary Rust: functions, structs, matches, strings and comments.
std::string rust_file() {
  std::string text;
  for (int i = 0; i < 125; ++i) {
    const std::string n = std::to_string(i);
    text += "/// Holds the pieces of item " + n + ".\n";
    text += "#[derive(Debug, Clone)]\n";
    text += "pub struct Item" + n + "<'a> {\n";
    text += "    name: &'a str,\n";
    text += "    count: u32,\n";
    text += "}\n\n";
    text += "impl<'a> Item" + n + "<'a> {\n";
    text += "    pub fn total(&self, extra: u32) -> Option<u32> {\n";
    text += "        // a comment with caf\u00e9\n";
    text += "        let v = vec![1, 2, 3];\n";
    text += "        match self.count.checked_add(extra) {\n";
    text += "            Some(x) if x > 10 => Some(x * 2),\n";
    text += "            _ => { println!(\"none {}\", self.name); None }\n";
    text += "        }\n";
    text += "    }\n}\n";
  }
  return text;
}

void BM_HighlightRustFromScratch(benchmark::State& state) {
  const std::string text = rust_file();
  const Highlighter h{Language::Rust};
  Lines cache;
  for (auto _ : state) {
    cache = h.highlight(text);
    benchmark::DoNotOptimize(cache.data());
  }
  state.counters["lines"] = static_cast<double>(iterate_lines(text).size());
}
BENCHMARK(BM_HighlightRustFromScratch)->Unit(benchmark::kMillisecond);

// One character typed in the middle of the file, the kept tree told, then highlighted again;
// like an editor, the bench holds the last result until the text changes, then lets go of it
// so the kept rows are updated in place.
void BM_HighlightRustAfterOneCharEdit(benchmark::State& state) {
  std::string text;
  for (std::int64_t i = 0; i < state.range(0); ++i) text += rust_file();
  const Highlighter h{Language::Rust};
  TreeOwner owner;
  benchmark::DoNotOptimize(h.highlight(text, owner));
  const std::size_t at = text.find("count: u32", text.size() / 2) + 5;
  std::size_t row = 0, line_start = 0;
  for (std::size_t i = 0; i < at; ++i)
    if (text[i] == '\n') ++row, line_start = i + 1;
  bool inserted = false;
  std::shared_ptr<const Lines> cache;
  for (auto _ : state) {
    cache.reset();
    InputEdit e{.start_byte = at, .start_point = TextPoint{row, at - line_start}};
    if (!inserted) {
      text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), 'x');
      e.old_end_byte = at;
      e.new_end_byte = at + 1;
    } else {
      text.erase(at, 1);
      e.old_end_byte = at + 1;
      e.new_end_byte = at;
    }
    e.old_end_point = TextPoint{row, e.old_end_byte - line_start};
    e.new_end_point = TextPoint{row, e.new_end_byte - line_start};
    inserted = !inserted;
    apply_pending_edits(owner, Language::Rust, std::span(&e, 1));
    cache = h.highlight_shared(text, owner);
    benchmark::DoNotOptimize(cache->data());
  }
}
// The file once (about 2,000 lines), and repeated to about 1 MB.
BENCHMARK(BM_HighlightRustAfterOneCharEdit)->Arg(1)->Arg(14)->Unit(benchmark::kMillisecond);

// One line of Rust statements `state.range(0)` characters long, highlighted from scratch: the
// cost must grow with the line's length, not with its square.
void BM_HighlightRustLongLine(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  std::string text = "fn f() { ";
  for (int i = 0; text.size() + 40 < length; ++i) text += "let v" + std::to_string(i) + " = call(a, \"s\\n\") + 2; ";
  text.append(length - 1 - text.size(), ' ');
  text += "}";
  const Highlighter h{Language::Rust};
  Lines cache;
  for (auto _ : state) {
    cache = h.highlight(text);
    benchmark::DoNotOptimize(cache.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HighlightRustLongLine)->Arg(160'000)->Arg(640'000)->Unit(benchmark::kMillisecond);

}  // namespace
