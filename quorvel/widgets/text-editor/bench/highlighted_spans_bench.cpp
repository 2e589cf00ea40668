// The editor's path to colours: a key typed, then the spans of every line asked for again.
#include "text_editor/state.hpp"
#include "text_editor_core/highlight/tree_cache.hpp"

#include "parser_key.hpp"

#include <benchmark/benchmark.h>
#include <tree_sitter/api.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define HAVE_CALLGRIND 1
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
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

// The Rust functions again and again, at least `size` bytes of them.
std::string rust_functions(std::size_t size) {
  std::string text;
  while (text.size() < size) text += rust_source();
  return text;
}

// About 1 MB of Rust, with its breaks and errors as the arguments say.
std::string rust_1mb(std::int64_t breaks, std::int64_t errors) {
  return with_breaks(with_errors(rust_functions(1u << 20), errors), breaks);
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
class EditorKeys {
 public:
  explicit EditorKeys(const KeyPlace& place) : language_(place.language) {
    s_.set_text(place.text);
    benchmark::DoNotOptimize(s_.highlighted_spans(language_).data());
    s_.cursor.caret = place.caret;
    s_.cursor.anchor.reset();
    vp_.desplazamiento.fila = place.caret.line > 20 ? place.caret.line - 20 : 0;
  }
  // The tree and its rows go with the editor, so that the rows after this one keep no more
  // than theirs.
  ~EditorKeys() { quorvel_widget_text_editor_core::highlight::invalidate_tree_cache(s_.tree_owner, language_); }
  EditorKeys(const EditorKeys&) = delete;
  EditorKeys& operator=(const EditorKeys&) = delete;

  void key() {
    (void)s_.apply_key(typed_ ? keys_.second : keys_.first);
    typed_ = !typed_;
    const auto& spans = s_.highlighted_spans(language_);
    const geometria::Disposicion layout = s_.disposicion(metrics_);
    const geometria::VisibleRange rows = vp_.rango_visible(layout);
    for (std::size_t row = rows.first; row < rows.end && row < spans.size(); ++row) shown_ += spans[row].size();
    benchmark::DoNotOptimize(shown_);
  }

  // What a window does once the keys stop: it waits for the settling, then asks for the spans.
  bool settle() {
    namespace hl = quorvel_widget_text_editor_core::highlight;
    if (!hl::wait_for_settle(s_.tree_owner, language_, std::chrono::minutes(10))) return false;
    benchmark::DoNotOptimize(s_.highlighted_spans(language_).data());
    return true;
  }

 private:
  Language language_;
  EditorState s_;
  geometria::MetricasEditor metrics_{.font_size = 12.0f, .line_height = 16.8f, .char_width = 7.2f, .extra = 42.0f};
  geometria::Viewport vp_ = geometria::Viewport::por_lineas(50, metrics_);
  std::pair<quorvel_entrada::KeyEvent, quorvel_entrada::KeyEvent> keys_ = letter_and_backspace();
  bool typed_{false};
  std::size_t shown_{0};
};

void editor_keystroke(benchmark::State& state, const KeyPlace& place, const std::string& name) {
  EditorKeys keys(place);
  {
    const CountedKeys counted(state, name);
    for (auto _ : state) keys.key();
  }
  state.counters["bytes"] = static_cast<double>(place.text.size());
}

// The parser's own share of that keystroke, called directly: the same text and the same two
// keys at the same place, each told to the tree, reparsed, compared with the tree before for the
// ranges that changed, and the tree before let go. No editor can do a keystroke in less.
class ParserKeys {
 public:
  explicit ParserKeys(const KeyPlace& place) : text_(place.text) {
    EditorState s;
    s.set_text(text_);
    at_ = s.buffer.char_to_byte(s.buffer.pos_to_offset(place.caret.line, place.caret.col));
    const std::size_t line_start = text_.rfind('\n', at_ == 0 ? 0 : at_ - 1);
    row_ = static_cast<std::uint32_t>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(at_), '\n'));
    column_ = static_cast<std::uint32_t>(line_start == std::string::npos || at_ == 0 ? at_ : at_ - line_start - 1);
    parser_ = ts_parser_new();
    ts_parser_set_language(parser_, place.language == Language::Python ? tree_sitter_python() : tree_sitter_rust());
    refresh();
  }
  ~ParserKeys() {
    ts_tree_delete(tree_);
    ts_parser_delete(parser_);
  }
  ParserKeys(const ParserKeys&) = delete;
  ParserKeys& operator=(const ParserKeys&) = delete;

  // The tree of a fresh parse of the text in place of the incremental one (or of none), as an
  // editor's settling gives it.
  void refresh() {
    if (tree_) ts_tree_delete(tree_);
    tree_ = ts_parser_parse_string(parser_, nullptr, text_.data(), static_cast<std::uint32_t>(text_.size()));
  }

  void key() {
    parser_key::parse_key(parser_, tree_, text_, at_, row_, column_, "x", typed_);
    typed_ = !typed_;
  }

 private:
  std::string text_;
  std::size_t at_{0};
  std::uint32_t row_{0};
  std::uint32_t column_{0};
  TSParser* parser_{nullptr};
  TSTree* tree_{nullptr};
  bool typed_{false};
};

void parser_alone_keystroke(benchmark::State& state, const KeyPlace& place, const std::string& name) {
  ParserKeys keys(place);
  {
    const CountedKeys counted(state, name);
    for (auto _ : state) keys.key();
  }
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

// About `size` bytes of Python, with a syntax error in the first method when asked: one class
// of methods like the Rust text's functions, each line's code
// at column 8 or before, so that the keys type into a name and never into an indentation (a
// letter there ends the class, which no window can keep local).
std::string python_class(std::size_t size, bool error_in_first_method) {
  std::string text = "class Table:\n";
  for (int i = 0; text.size() < size; ++i) {
    const std::string n = std::to_string(i);
    text += "    # Sums the first values of table " + n + ".\n";
    text += "    def sum_" + n + "(self, values, limit):\n";
    if (i == 0 && error_in_first_method) text += "        x = = 1\n";
    text += "        total = 0\n";
    text += "        count = min(len(values), limit)\n";
    text += "        total = sum(v * " + n + " for v in values[:count])\n";
    text += "        print(\"sum {} = {}\".format(\"" + n + "\", total))\n";
    text += "        return total\n";
  }
  return text;
}

std::string python_class_1mb() { return python_class(1u << 20, true); }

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

// ---- Keys near one syntax error
//
// The texts below each hold one syntax error, and the keys land a few lines above it, on it, a
// few lines below it, or in the middle of the text, far from it. Where the tree holds an error a
// key asks the settling thread for a fresh parse, so the editor's key must still cost what the
// parser's incremental parse does, wherever it lands; and the text must settle after the last
// key in about one fresh parse. Every text is ASCII, so its byte offsets are the editor's
// character offsets.

enum ErrorShape : int {
  PY_CLASS_100K,
  PY_CLASS_1M,
  RUST_MATCH_1M,
  PY_DICT_1M,
  RUST_ARRAY_1M,
  UNCLOSED_COMMENT_1M,
  UNCLOSED_RAW_STRING_256K,
  NESTED_CLOSURES_1M,
  CR_LINE_COMMENTS,
  VT_LINE_COMMENTS,
  FF_LINE_COMMENTS,
  CR_BLOCK_COMMENTS,
  VT_BLOCK_COMMENTS,
  FF_BLOCK_COMMENTS,
  ERROR_SHAPE_COUNT,
};

constexpr std::array<std::string_view, ERROR_SHAPE_COUNT> ERROR_SHAPE_NAMES{
    "py_class_100k",      "py_class_1m",       "rust_match_1m",     "py_dict_1m",        "rust_array_1m",
    "unclosed_comment_1m", "raw_string_256k",  "nested_closures_1m", "cr_line_comments", "vt_line_comments",
    "ff_line_comments",   "cr_block_comments", "vt_block_comments", "ff_block_comments",
};

enum KeyNear : int { BEFORE_ERROR, AT_ERROR, AFTER_ERROR, FAR_FROM_ERROR, KEY_NEAR_COUNT };
constexpr std::array<std::string_view, KEY_NEAR_COUNT> KEY_NEAR_NAMES{"before", "at", "after", "far"};

// About 1 MB of one item: `head`, the lines `entry` gives for 0, 1, 2 and on, then `tail`.
template <class Entry>
std::string one_item_1mb(std::string head, const Entry& entry, std::string_view tail) {
  for (int i = 0; head.size() < (1u << 20); ++i) head += entry(std::to_string(i));
  return head += tail;
}

// One function: a `match` of `N => f(N, "a"),` arms.
std::string rust_match_1mb() {
  return one_item_1mb("fn table(n: u32) -> u32 {\n    match n {\n",
                      [](const std::string& n) { return "        " + n + " => f(" + n + ", \"a\"),\n"; },
                      "        _ => 0,\n    }\n}\n");
}

// One Python dict literal.
std::string python_dict_1mb() {
  return one_item_1mb("D = {\n", [](const std::string& n) { return "    \"key_" + n + "\": " + n + ",\n"; }, "}\n");
}

// One Rust array literal.
std::string rust_array_1mb() {
  return one_item_1mb("static TABLE: &[(u32, &str)] = &[\n",
                      [](const std::string& n) { return "    (" + n + ", \"a" + n + "\"),\n"; }, "];\n");
}

// Functions of 50 closures nested in one another, about 1 MB of them.
std::string nested_closures_1mb() {
  constexpr int DEPTH = 50;
  std::string text;
  for (int k = 0; text.size() < (1u << 20); ++k) {
    text += "fn nested_" + std::to_string(k) + "() -> i64 {\n";
    for (int d = 0; d < DEPTH; ++d) {
      const std::string pad(4 * (2 * d + 1), ' ');
      const std::string n = std::to_string(d);
      text += pad + "let f" + n + " = |a: i64| -> i64 {\n";
      text += pad + "    let b" + n + " = a + " + n + ";\n";
    }
    text.append(4 * (2 * DEPTH), ' ');
    text += "b" + std::to_string(DEPTH - 1) + "\n";
    for (int d = DEPTH - 1; d >= 0; --d) {
      const std::string pad(4 * (2 * d + 1), ' ');
      const std::string outer = std::to_string(d - 1);
      text += pad + "};\n" + pad;
      if (d == 0) text += "f0(" + std::to_string(k) + ")\n";
      else text += "b" + outer + " + f" + std::to_string(d) + "(b" + outer + ")\n";
    }
    text += "}\n";
  }
  return text;
}

// The 1 MB Rust text with its line comments, every LF replaced by `br`.
std::string with_lone_breaks(std::string text, std::string_view br) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') out += br;
    else out += c;
  }
  return out;
}

// Puts `error` on a line of its own in front of the first line from `from_line` on whose code
// starts with `prefix`, indented as that line is.
std::string with_error_line(const std::string& text, std::size_t from_line, std::string_view prefix, std::string_view error) {
  std::size_t start = 0;
  for (std::size_t line = 0; start < text.size(); ++line) {
    const std::size_t end = text.find('\n', start);
    const std::size_t code = text.find_first_not_of(' ', start);
    if (line >= from_line && code != std::string::npos && text.compare(code, prefix.size(), prefix) == 0) {
      std::string out = text.substr(0, start);
      out.append(code - start, ' ');
      out += error;
      out += '\n';
      out.append(text, start, std::string::npos);
      return out;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return text + std::string(error) + "\n";
}

std::size_t line_count_of(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// The text of a shape, with its error a tenth of the way in (on the second line for the raw
// string), and the byte the key at the error goes in front of: after the first letter of
// `marker`, a word of the erroneous line.
struct ErrorText {
  std::string text;
  std::size_t at{0};
  Language language = Language::Rust;
};

// How a shape's text is made: its text without the error, and the erroneous line put in front
// of the first line starting with `prefix` from a tenth of the way in (or from the second line).
struct ErrorRecipe {
  std::string base;
  Language language = Language::Rust;
  std::string_view prefix;
  std::string_view error;
  std::string_view marker;
  bool second_line = false;
};

ErrorRecipe error_recipe(int shape) {
  switch (shape) {
    case PY_CLASS_100K: return {python_class(100u << 10, false), Language::Python, "total = 0", "value = = 1", "value"};
    case PY_CLASS_1M: return {python_class(1u << 20, false), Language::Python, "total = 0", "value = = 1", "value"};
    case RUST_MATCH_1M: return {rust_match_1mb(), Language::Rust, "", "999999 => f(999999, , \"a\"),", "f("};
    case PY_DICT_1M: return {python_dict_1mb(), Language::Python, "\"key_", "\"broken\": : 1,", "broken"};
    case RUST_ARRAY_1M: return {rust_array_1mb(), Language::Rust, "(", "(999999, , \"broken\"),", "broken"};
    case UNCLOSED_COMMENT_1M: return {rust_1mb(LF, 0), Language::Rust, "let mut total", "/* never closed", "never"};
    case UNCLOSED_RAW_STRING_256K:
      return {"// Constants and sums of the tables.\n" + rust_functions(256u << 10), Language::Rust, "",
              "const R: &str = r#\"not closed", "not", true};
    case NESTED_CLOSURES_1M: return {nested_closures_1mb(), Language::Rust, "let b25 ", "let value = = 1;", "value"};
    default: return {rust_functions(1u << 20), Language::Rust, "let mut total", "let value = = 1;", "value"};
  }
}

ErrorText error_text(int shape) {
  const ErrorRecipe r = error_recipe(shape);
  ErrorText t{.text = with_error_line(r.base, r.second_line ? 1 : line_count_of(r.base) / 10, r.prefix, r.error),
              .language = r.language};
  if (shape >= CR_LINE_COMMENTS) {
    const std::int64_t breaks[] = {CR, VT, FF};
    const std::int64_t br = breaks[(shape - CR_LINE_COMMENTS) % 3];
    t.text = shape < CR_BLOCK_COMMENTS ? with_lone_breaks(t.text, break_of(br)) : with_breaks(t.text, br);
  }
  t.at = t.text.find(r.error) + r.error.find(r.marker) + 1;
  return t;
}

// The column after the first letter of the line's first word that is not a keyword (a name, or
// a word of a comment or string), so that a typed letter mends or breaks no more than that
// word; nothing when the line has none.
std::optional<std::size_t> key_column(std::string_view line) {
  static constexpr std::array<std::string_view, 27> KEYWORDS{
      "let", "mut",    "fn",   "for",  "in",    "if",   "else",  "break", "return", "match", "const", "static", "pub", "impl",
      "use", "struct", "enum", "while", "loop", "as",   "def",   "class", "elif",   "not",   "and",   "or",     "lambda"};
  const auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  for (std::size_t i = 0; i < line.size();) {
    if (!word_char(line[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && word_char(line[end])) ++end;
    const std::string_view word = line.substr(i, end - i);
    if (std::isdigit(static_cast<unsigned char>(word[0])) == 0 &&
        std::find(KEYWORDS.begin(), KEYWORDS.end(), word) == KEYWORDS.end())
      return i + 1;
    i = end;
  }
  return std::nullopt;
}

// The caret for a key at `near` in the shape's text, as the editor counts lines and columns:
// on the error; three lines above or below it; or on the text's middle line. Off the error,
// the key goes into the line's first word, or the first word of a line further down.
KeyPlace place_near_error(const ErrorText& t, int near) {
  EditorState s;
  s.set_text(t.text);
  const Pos error = s.buffer.offset_to_pos(t.at);
  KeyPlace p{.text = t.text, .caret = error, .language = t.language};
  if (near == AT_ERROR) return p;
  std::size_t line = near == BEFORE_ERROR ? (error.line > 3 ? error.line - 3 : 0)
                     : near == AFTER_ERROR ? error.line + 3
                                           : s.line_count() / 2;
  for (; line < s.line_count(); ++line) {
    if (const auto col = key_column(s.buffer.line(line))) {
      p.caret = Pos{.line = line, .col = *col};
      return p;
    }
  }
  return p;
}

// The shape's text, built once for all the rows of the shape, which run one after another.
const ErrorText& cached_error_text(int shape) {
  static std::optional<std::pair<int, ErrorText>> cached;
  if (!cached || cached->first != shape) cached.emplace(shape, error_text(shape));
  return cached->second;
}

std::string near_error_name(int shape, int near) {
  return std::string(ERROR_SHAPE_NAMES[static_cast<std::size_t>(shape)]) + "/" +
         std::string(KEY_NEAR_NAMES[static_cast<std::size_t>(near)]);
}

void BM_EditorKeystrokeNearError(benchmark::State& state, int shape, int near) {
  const KeyPlace place = place_near_error(cached_error_text(shape), near);
  editor_keystroke(state, place, "editor near-error " + near_error_name(shape, near));
}
void BM_ParserAloneKeystrokeNearError(benchmark::State& state, int shape, int near) {
  const KeyPlace place = place_near_error(cached_error_text(shape), near);
  parser_alone_keystroke(state, place, "parser near-error " + near_error_name(shape, near));
}

// Alternating wall rounds of the two, on the same text at the same place: a key of the editor,
// then the same key of the parser alone, each timed, so that both meet the machine as it is at
// that moment (a shared machine runs at one speed for seconds, then at another, and rows run
// one after the other, or their repetitions, see different ones). The editor's settling starts
// once the text has stood still for twice the time between its last two parses (here a pair of
// keys), at most SETTLE_PAUSE: where a parser key ends well within that, it never runs beside
// either key. Where keys take longer (two keys of the parser first, untimed, take nine tenths of
// SETTLE_PAUSE each or more), it would run beside the parser's: there each round is the parser's
// key, then the editor's, then a wait, untimed, until the settling thread is idle, so that
// neither key runs beside it, and each comes after work on data other than its own (the
// parser's after the settling's fresh parse, the editor's after the parser's key); `waited`
// says so. Elsewhere, rows where more than a quarter of the parser's keys take that long all
// the same are skipped, and the separate rows above are the ones to compare; `late` counts the
// parser's keys that did in the rows kept. The row's time is the editor's a key; the counters
// give both a key and `ratio`, the editor's time over the parser's.
void BM_AlternatingKeystrokeNearError(benchmark::State& state, int shape, int near) {
  namespace hl = quorvel_widget_text_editor_core::highlight;
  const KeyPlace place = place_near_error(cached_error_text(shape), near);
  EditorKeys editor(place);
  ParserKeys parser(place);
  double editor_seconds = 0;
  double parser_seconds = 0;
  std::int64_t late = 0;
  // The seconds `f` takes.
  const auto timed = [](auto&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double probe = timed([&] {
    parser.key();
    parser.key();  // the text as it was
  });
  const bool wait = probe * 10 >= std::chrono::duration<double>(hl::SETTLE_PAUSE).count() * 9 * 2;
  for (auto _ : state) {
    if (wait) {
      const double p = timed([&] { parser.key(); });
      const double e = timed([&] { editor.key(); });
      parser_seconds += p;
      editor_seconds += e;
      state.SetIterationTime(e);
      // As a window woken by the settling: the settled spans taken, and what they replace freed.
      // The parser's next key, too, starts from a fresh parse of its text: the library's
      // incremental parse costs more against some fresh trees than against the incremental
      // ones of the keys before (a 1 MB Python dict: 150 ms a key against 92), and both keys are to
      // start from the same.
      if (!editor.settle() || !hl::wait_for_settling_idle(std::chrono::minutes(10))) {
        state.SkipWithError("the settling thread was not idle within 10 minutes");
        return;
      }
      parser.refresh();
      continue;
    }
    const double e = timed([&] { editor.key(); });
    const double p = timed([&] { parser.key(); });
    if (p * 10 >= std::chrono::duration<double>(hl::SETTLE_PAUSE).count() * 9) ++late;
    editor_seconds += e;
    parser_seconds += p;
    state.SetIterationTime(e);
  }
  const auto keys = static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
  if (!wait && static_cast<double>(late) * 4 > keys) {
    state.SkipWithError("keys this slow would run beside the editor's settling: compare the separate rows");
    return;
  }
  state.counters["editor_ms"] = editor_seconds * 1e3 / keys;
  state.counters["parser_ms"] = parser_seconds * 1e3 / keys;
  state.counters["ratio"] = parser_seconds > 0 ? editor_seconds / parser_seconds : 0;
  state.counters["late"] = static_cast<double>(late);
  state.counters["waited"] = wait ? 1 : 0;
  state.counters["bytes"] = static_cast<double>(place.text.size());
}

// From the last key to the settled spans: a key typed (an "x", then a Backspace), the spans
// asked for at once, then, once the settling thread is done, asked for again, which takes the
// fresh parse's spans. The counters say in how many of the keys a fresh parse was asked for,
// and whether the kept tree after the last of them is the fresh parse of the text.
void BM_EditorSettleAfterKey(benchmark::State& state, int shape) {
  namespace hl = quorvel_widget_text_editor_core::highlight;
  const KeyPlace place = place_near_error(cached_error_text(shape), AT_ERROR);
  EditorState s;
  s.set_text(place.text);
  benchmark::DoNotOptimize(s.highlighted_spans(place.language).data());
  if (!hl::wait_for_settle(s.tree_owner, place.language, std::chrono::minutes(10))) {
    state.SkipWithError("the first highlight did not settle in 10 minutes");
    return;
  }
  benchmark::DoNotOptimize(s.highlighted_spans(place.language).data());
  s.cursor.caret = place.caret;
  s.cursor.anchor.reset();
  const auto [letter, backspace] = letter_and_backspace();
  bool typed = false;
  std::int64_t asked = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    (void)s.apply_key(typed ? backspace : letter);
    typed = !typed;
    benchmark::DoNotOptimize(s.highlighted_spans(place.language).data());
    if (hl::settle_pending(s.tree_owner, place.language)) ++asked;
    if (!hl::wait_for_settle(s.tree_owner, place.language, std::chrono::minutes(10))) {
      state.SkipWithError("the spans did not settle in 10 minutes");
      break;
    }
    benchmark::DoNotOptimize(s.highlighted_spans(place.language).data());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["asked"] = static_cast<double>(asked) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
  state.counters["fresh"] = hl::kept_tree_is_fresh_parse(s.tree_owner, place.language, s.text()) ? 1 : 0;
  state.counters["bytes"] = static_cast<double>(place.text.size());
  hl::invalidate_tree_cache(s.tree_owner, place.language);
}

// Its peer: one parse of the same text from scratch.
void BM_FreshParse(benchmark::State& state, int shape) {
  const ErrorText& t = cached_error_text(shape);
  TSParser* parser = ts_parser_new();
  ts_parser_set_language(parser, t.language == Language::Python ? tree_sitter_python() : tree_sitter_rust());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TSTree* tree = ts_parser_parse_string(parser, nullptr, t.text.data(), static_cast<std::uint32_t>(t.text.size()));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ts_tree_delete(tree);
  }
  ts_parser_delete(parser);
  state.counters["bytes"] = static_cast<double>(t.text.size());
}

// Each editor row beside its parser row, shape by shape, so that a run of all of them holds
// the two on the same text next to each other.
const bool near_error_rows = [] {
  for (int shape = 0; shape < ERROR_SHAPE_COUNT; ++shape) {
    for (int near = 0; near < KEY_NEAR_COUNT; ++near) {
      const std::string name = near_error_name(shape, near);
      benchmark::RegisterBenchmark(("BM_EditorKeystrokeNearError/" + name).c_str(), BM_EditorKeystrokeNearError, shape, near)
          ->Apply(fixed_keys);
      benchmark::RegisterBenchmark(("BM_ParserAloneKeystrokeNearError/" + name).c_str(), BM_ParserAloneKeystrokeNearError, shape, near)
          ->Apply(fixed_keys);
      benchmark::RegisterBenchmark(("BM_AlternatingKeystrokeNearError/" + name).c_str(), BM_AlternatingKeystrokeNearError, shape, near)
          ->UseManualTime()
          ->Apply(fixed_keys);
    }
    const std::string name(ERROR_SHAPE_NAMES[static_cast<std::size_t>(shape)]);
    benchmark::RegisterBenchmark(("BM_EditorSettleAfterKey/" + name).c_str(), BM_EditorSettleAfterKey, shape)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_FreshParse/" + name).c_str(), BM_FreshParse, shape)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
