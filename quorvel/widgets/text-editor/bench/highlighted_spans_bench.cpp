// The editor's path to colours: a key typed, then the spans of every line asked for again.
#include "text_editor/state.hpp"

#include <benchmark/benchmark.h>
#include <tree_sitter/api.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define HAVE_CALLGRIND 1
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" const TSLanguage* tree_sitter_rust(void);
extern "C" const TSLanguage* tree_sitter_python(void);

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

// The shapes of the 1 MB text: LF, CR LF, or LF with one line separator in the first line (a
// break the parser does not count, so its rows and the editor's lines differ after it); or LF
// with a syntax error near the top, far from the keys, which the parser reads again on every key
// but which must not make the key cost more than elsewhere. From LF_BLOCK_COMMENTS on the text's
// line comments are block comments, so that it stays code whatever ends its lines, and every line
// ends in LF, or in CR, VT, FF, NEL, U+2028 or U+2029: one parser row for the whole text.
enum Breaks : std::int64_t {
  LF = 0,
  CR_LF = 1,
  LF_AND_ONE_LINE_SEPARATOR = 2,
  LF_AND_EARLY_ERROR = 3,
  LF_BLOCK_COMMENTS = 4,
  CR = 5,
  VT = 6,
  FF = 7,
  NEL = 8,
  LINE_SEPARATOR = 9,
  PARAGRAPH_SEPARATOR = 10,
};

// The break every line ends in, for the shapes from LF_BLOCK_COMMENTS on.
std::string_view break_of(std::int64_t breaks) {
  switch (breaks) {
    case CR: return "\r";
    case VT: return "\v";
    case FF: return "\f";
    case NEL: return "\xC2\x85";
    case LINE_SEPARATOR: return "\xE2\x80\xA8";
    case PARAGRAPH_SEPARATOR: return "\xE2\x80\xA9";
    default: return "\n";
  }
}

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
  if (breaks >= LF_BLOCK_COMMENTS) {
    const std::string_view br = break_of(breaks);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool comment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 2, "//") == 0) {
        out += "/*";
        ++i;
        comment = true;
      } else if (text[i] == '\n') {
        if (comment) out += " */";
        comment = false;
        out += br;
      } else {
        out += text[i];
      }
    }
    return out;
  }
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

// One line of Rust statements `length` bytes long, all in one function.
std::string one_long_line(std::size_t length) {
  std::string text = "fn f() { ";
  for (int i = 0; text.size() + 40 < length; ++i) text += "let v" + std::to_string(i) + " = call(a, \"s\\n\") + 2; ";
  text.append(length - 1 - text.size(), ' ');
  text += "}";
  return text;
}

// Where the benches type: the text, its language and the editor's caret there.
struct KeyPlace {
  std::string text;
  Pos caret;
  Language language = Language::Rust;
};

// Column 8 of the text's middle line, as the editor counts its lines.
Pos middle_line_caret(const std::string& text) {
  EditorState s;
  s.set_text(text);
  return Pos{.line = s.line_count() / 2, .col = 8};
}

// The middle line of the 1 MB text, column 8; on the long line, inside the name of the statement
// in its middle.
KeyPlace place_in_1mb(std::int64_t breaks, std::int64_t errors) {
  KeyPlace p{.text = rust_1mb(breaks, errors), .caret = {}};
  p.caret = middle_line_caret(p.text);
  return p;
}

KeyPlace place_in_long_line(std::size_t length) {
  KeyPlace p{.text = one_long_line(length), .caret = {}};
  p.caret = Pos{.line = 0, .col = p.text.find("let v", p.text.size() / 2) + 5};
  return p;
}

// Under callgrind started with --collect-atstart=no, the instructions of the keys alone: counting
// runs from the loop's start to its end and is then written out as a dump of its own, described
// by the benchmark's name and its number of keys (the dump's total over that number is the cost
// of one key). Without callgrind this does nothing.
class CountedKeys {
 public:
  CountedKeys(benchmark::State& state, std::string name) : state_(state), name_(std::move(name)) {
#ifdef HAVE_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
  }
  ~CountedKeys() {
#ifdef HAVE_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
    const std::string what = name_ + " keys=" + std::to_string(state_.iterations());
    CALLGRIND_DUMP_STATS_AT(what.c_str());
#endif
  }
  CountedKeys(const CountedKeys&) = delete;
  CountedKeys& operator=(const CountedKeys&) = delete;

 private:
  benchmark::State& state_;
  std::string name_;
};

// A keystroke in an editor: the key map, the incremental parse, the highlight of what changed,
// and the layout and spans of the rows a view shows around the caret. The keys alternate an "x"
// typed at the caret and a Backspace.
void editor_keystroke(benchmark::State& state, const KeyPlace& place, const std::string& name) {
  EditorState s;
  s.set_text(place.text);
  benchmark::DoNotOptimize(s.highlighted_spans(place.language).data());
  s.cursor.caret = place.caret;
  s.cursor.anchor.reset();
  const geometria::MetricasEditor m{.font_size = 12.0f, .line_height = 16.8f, .char_width = 7.2f, .extra = 42.0f};
  geometria::Viewport vp = geometria::Viewport::por_lineas(50, m);
  vp.desplazamiento.fila = place.caret.line > 20 ? place.caret.line - 20 : 0;
  const auto [letter, backspace] = letter_and_backspace();
  bool typed = false;
  std::size_t shown = 0;
  {
    const CountedKeys counted(state, name);
    for (auto _ : state) {
      (void)s.apply_key(typed ? backspace : letter);
      typed = !typed;
      const auto& spans = s.highlighted_spans(place.language);
      const geometria::Disposicion layout = s.disposicion(m);
      const geometria::VisibleRange rows = vp.rango_visible(layout);
      for (std::size_t row = rows.first; row < rows.end && row < spans.size(); ++row) shown += spans[row].size();
      benchmark::DoNotOptimize(shown);
    }
  }
  state.counters["bytes"] = static_cast<double>(place.text.size());
}

// The parser's own share of that keystroke, called directly: the same text and the same two
// keys at the same place, each told to the tree, reparsed, compared with the tree before for the
// ranges that changed, and the tree before let go. No editor can do a keystroke in less.
void parser_alone_keystroke(benchmark::State& state, const KeyPlace& place, const std::string& name) {
  std::string text = place.text;
  EditorState s;
  s.set_text(text);
  const std::size_t at = s.buffer.char_to_byte(s.buffer.pos_to_offset(place.caret.line, place.caret.col));
  const std::size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
  const auto row = static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  const auto column = static_cast<std::uint32_t>(line_start == std::string::npos || at == 0 ? at : at - line_start - 1);
  TSParser* parser = ts_parser_new();
  ts_parser_set_language(parser, place.language == Language::Python ? tree_sitter_python() : tree_sitter_rust());
  TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
  const auto start = static_cast<std::uint32_t>(at);
  bool typed = false;
  {
    const CountedKeys counted(state, name);
    for (auto _ : state) {
      TSInputEdit e{.start_byte = start, .old_end_byte = start, .new_end_byte = start,
                    .start_point = {row, column}, .old_end_point = {row, column}, .new_end_point = {row, column}};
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
  }
  ts_tree_delete(tree);
  ts_parser_delete(parser);
  state.counters["bytes"] = static_cast<double>(place.text.size());
}

std::string shape_name(const benchmark::State& state) {
  return "breaks:" + std::to_string(state.range(0)) + "/errors:" + std::to_string(state.range(1));
}

// A keystroke in a buffer of about 1 MB of Rust. The arguments choose the text's line breaks or
// early error (`Breaks`) and how many syntax errors are spread through it; each costs as the LF
// file does, and no more than the parser alone on the same text (BM_ParserAloneKeystrokeIn1MBRust)
// allows.
void BM_EditorKeystrokeIn1MBRust(benchmark::State& state) {
  editor_keystroke(state, place_in_1mb(state.range(0), state.range(1)), "editor " + shape_name(state));
}
void BM_ParserAloneKeystrokeIn1MBRust(benchmark::State& state) {
  parser_alone_keystroke(state, place_in_1mb(state.range(0), state.range(1)), "parser " + shape_name(state));
}
// A fixed number of keys for every keystroke row when KEYSTROKE_BENCH_KEYS says so (under
// callgrind, where a run's length in time means little).
void fixed_keys(benchmark::internal::Benchmark* b) {
  if (const char* keys = std::getenv("KEYSTROKE_BENCH_KEYS")) b->Iterations(std::max<std::int64_t>(1, std::atoll(keys)));
  b->Unit(benchmark::kMillisecond);
}

// The rows of both: every shape without errors, then the LF text with errors.
void keystroke_rows(benchmark::internal::Benchmark* b) {
  b->ArgNames({"breaks", "errors"});
  for (std::int64_t breaks = LF; breaks <= PARAGRAPH_SEPARATOR; ++breaks) b->Args({breaks, 0});
  for (std::int64_t errors : {4, 40, 400, 4000}) b->Args({LF, errors});
  fixed_keys(b);
}
BENCHMARK(BM_EditorKeystrokeIn1MBRust)->Apply(keystroke_rows);
BENCHMARK(BM_ParserAloneKeystrokeIn1MBRust)->Apply(keystroke_rows);

// A keystroke on one long line of code, the whole text: the editor's and the parser's alone.
void BM_EditorKeystrokeInOneLongLine(benchmark::State& state) {
  editor_keystroke(state, place_in_long_line(static_cast<std::size_t>(state.range(0))), "editor long line");
}
void BM_ParserAloneKeystrokeInOneLongLine(benchmark::State& state) {
  parser_alone_keystroke(state, place_in_long_line(static_cast<std::size_t>(state.range(0))), "parser long line");
}
BENCHMARK(BM_EditorKeystrokeInOneLongLine)->ArgName("bytes")->Arg(950'000)->Apply(fixed_keys);
BENCHMARK(BM_ParserAloneKeystrokeInOneLongLine)->ArgName("bytes")->Arg(950'000)->Apply(fixed_keys);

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

// The shapes of text in which every key lands inside one big item, or after an opener that is
// never closed: 1 MB of Python methods inside one class and of Rust functions inside one `impl`,
// each with one syntax error in its first method; the 1 MB Rust text with an unclosed `{`, an
// unclosed raw string or an unclosed block comment on its second line.
enum Shape : std::int64_t { PYTHON_CLASS = 0, RUST_IMPL = 1, UNCLOSED_BRACE = 2, UNCLOSED_RAW_STRING = 3, UNCLOSED_COMMENT = 4 };

// About 1 MB of Python: one class of methods like the Rust text's functions, each line's code
// at column 8 or before, so that the keys type into a name and never into an indentation (a
// letter there ends the class, which no window can keep local).
std::string python_class_1mb() {
  std::string text = "class Table:\n";
  for (int i = 0; text.size() < (1u << 20); ++i) {
    const std::string n = std::to_string(i);
    text += "    # Sums the first values of table " + n + ".\n";
    text += "    def sum_" + n + "(self, values, limit):\n";
    if (i == 0) text += "        x = = 1\n";
    text += "        total = 0\n";
    text += "        count = min(len(values), limit)\n";
    text += "        total = sum(v * " + n + " for v in values[:count])\n";
    text += "        print(\"sum {} = {}\".format(\"" + n + "\", total))\n";
    text += "        return total\n";
  }
  return text;
}

// About 1 MB of Rust functions inside one `impl`, the first with a syntax error.
std::string rust_impl_1mb() {
  std::string text = "impl Table {\n";
  const std::string one = rust_source();
  while (text.size() < (1u << 20)) {
    for (std::size_t from = 0; from < one.size();) {
      const std::size_t end = one.find('\n', from) + 1;
      text += "    ";
      text.append(one, from, end - from);
      if (text.size() < 200 && one.compare(from, 3, "fn ") == 0) text += "        let = 1;\n";
      from = end;
    }
  }
  return text + "}\n";
}

// The text of a shape, with the caret at column 8 of its middle line.
KeyPlace place_in_shape(std::int64_t shape) {
  KeyPlace p;
  if (shape == PYTHON_CLASS) {
    p.text = python_class_1mb();
    p.language = Language::Python;
  } else if (shape == RUST_IMPL) {
    p.text = rust_impl_1mb();
  } else {
    p.text = rust_1mb(LF, 0);
    const char* line = shape == UNCLOSED_BRACE ? "fn broken() {\n" : shape == UNCLOSED_RAW_STRING ? "r#\"\n" : "/*\n";
    p.text.insert(p.text.find('\n') + 1, line);
  }
  p.caret = middle_line_caret(p.text);
  return p;
}

// A keystroke in each shape (`Shape`), the editor's and the parser's alone on the same text and
// keys: the editor's key costs what the parser's does.
void BM_EditorKeystrokeIn1MBShape(benchmark::State& state) {
  editor_keystroke(state, place_in_shape(state.range(0)), "editor shape:" + std::to_string(state.range(0)));
}
void BM_ParserAloneKeystrokeIn1MBShape(benchmark::State& state) {
  parser_alone_keystroke(state, place_in_shape(state.range(0)), "parser shape:" + std::to_string(state.range(0)));
}
void shape_rows(benchmark::internal::Benchmark* b) {
  b->ArgName("shape")->DenseRange(PYTHON_CLASS, UNCLOSED_COMMENT);
  fixed_keys(b);
}
BENCHMARK(BM_EditorKeystrokeIn1MBShape)->Apply(shape_rows);
BENCHMARK(BM_ParserAloneKeystrokeIn1MBShape)->Apply(shape_rows);

}  // namespace
