#include "support.hpp"

#include <text_editor_core/highlight/highlighter.hpp>
#include <text_editor_core/highlight/lines.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace quorvel_widget_text_editor::state;
using namespace quorvel_widget_text_editor::state::testing;
namespace hl = quorvel_widget_text_editor_core::highlight;
using hl::Language;
using K = hl::TokenKind;

// The kind at column `col` of editor line `line`.
std::optional<K> kind_at(const hl::Lines& lines, std::size_t line, std::size_t col) {
  if (line >= lines.size()) return std::nullopt;
  for (const hl::Span& s : lines[line])
    if (s.start <= col && col < s.end) return s.kind;
  return std::nullopt;
}

// One span list per editor line, each covering the line's columns without gaps.
void expect_cover_lines(const hl::Lines& lines, const EditorState& s) {
  ASSERT_EQ(lines.size(), s.line_count());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t at = 0;
    for (const hl::Span& span : lines[i]) {
      EXPECT_EQ(span.start, at) << "line " << i;
      at = span.end;
    }
    EXPECT_EQ(at, s.buffer.line_len_chars(i)) << "line " << i;
  }
}

// The spans of a new editor holding the text, its kept tree dropped again.
hl::Lines fresh(const std::string& text, Language language) {
  EditorState f = editor(text);
  hl::Lines lines = settled_spans(f, language);
  hl::invalidate_tree_cache(f.tree_owner, language);
  return lines;
}

TEST(HighlightedSpans, PlainTextAndTheCache) {
  EditorState s = editor("fn main() {}\n");
  EXPECT_TRUE(s.highlighted_spans(Language::Text).empty());
  const hl::Lines first = s.highlighted_spans(Language::Rust);
  EXPECT_EQ(first, hl::Highlighter{Language::Rust}.highlight(s.text()));
  ASSERT_TRUE(s.highlight_cache);
  EXPECT_EQ(s.highlight_cache->revision, s.revision);
  s.highlight_cache->spans = std::make_shared<const hl::Lines>();  // a cache hit hands back what is stored
  EXPECT_TRUE(s.highlighted_spans(Language::Rust).empty());
  EXPECT_FALSE(s.highlighted_spans(Language::Js).empty());  // another language recomputes
}

// After edits, the incremental result equals a fresh highlight of the new text, also when the
// editor switches languages between edits.
TEST(HighlightedSpans, EditsGiveTheFreshResult) {
  EditorState s = editor("fn main() {\n    let x = 1;\n}\n", caret(1, 14));
  struct Step {
    Language language;
    std::vector<quorvel_entrada::KeyEvent> keys;
  };
  const std::vector<Step> steps = {
      {Language::Rust, {typed("\""), typed("a")}},
      {Language::Rust, {named(NamedKey::Enter), typed("/"), typed("*")}},
      {Language::Python, {typed("x")}},
      {Language::Rust, {named(NamedKey::Backspace), named(NamedKey::Backspace)}},
      {Language::Js, {typed("y")}},
      {Language::Rust, {typed("z", ctrl())}},
  };
  (void)s.highlighted_spans(Language::Rust);
  for (const Step& st : steps) {
    for (const auto& key : st.keys) (void)s.apply_key(key);
    EXPECT_EQ(settled_spans(s, st.language), hl::Highlighter{st.language}.highlight(s.text())) << s.text();
    EXPECT_TRUE(s.pending_edits.empty());
  }
}

// The editor keeps the text its last highlight read and makes every change it tells the parser
// to that text too, so that a key copies nothing out of the buffer; a text set anew is read
// afresh, also one as long as the text before it.
TEST(HighlightedSpans, ATextSetAnewIsReadAfresh) {
  EditorState s = editor("fn a() {}\n", caret(0, 4));
  (void)s.highlighted_spans(Language::Rust);
  (void)s.apply_key(typed("x"));
  EXPECT_EQ(settled_spans(s, Language::Rust), hl::Highlighter{Language::Rust}.highlight(s.text()));
  s.set_text("// ax() {}\n");
  EXPECT_EQ(settled_spans(s, Language::Rust), hl::Highlighter{Language::Rust}.highlight(s.text()));
  (void)s.apply_key(typed("y"));
  EXPECT_EQ(settled_spans(s, Language::Rust), hl::Highlighter{Language::Rust}.highlight(s.text())) << s.text();
}

// The highlighter's rows end at LF only; the editor's lines also at CR, VT, FF, NEL, U+2028 and
// U+2029. Spans land on the editor line that holds their bytes.
TEST(HighlightedSpans, OtherLineBreaksKeepSpansOnTheirLines) {
  EditorState s = editor("let a = 1;\xE2\x80\xA8let s = \"\xC3\xA9\";\r\n/* c */\xE2\x80\xA9" "fn f() {}\n// d\xE2\x80\xA9x");
  ASSERT_EQ(s.line_count(), 6u);
  const hl::Lines rust = s.highlighted_spans(Language::Rust);
  expect_cover_lines(rust, s);
  EXPECT_EQ(kind_at(rust, 0, 0), K::Keyword);   // let
  EXPECT_EQ(kind_at(rust, 0, 8), K::Constant);  // 1
  EXPECT_EQ(kind_at(rust, 1, 0), K::Keyword);   // let
  EXPECT_EQ(kind_at(rust, 1, 9), K::String);    // the accented letter, in characters
  EXPECT_EQ(kind_at(rust, 1, 11), K::Punctuation);  // ;
  EXPECT_EQ(kind_at(rust, 2, 0), K::Comment);
  EXPECT_EQ(kind_at(rust, 3, 0), K::Keyword);   // fn
  EXPECT_EQ(kind_at(rust, 3, 3), K::Function);  // f
  // A line comment runs to the LF, as the grammar reads it, over the other breaks.
  EXPECT_EQ(kind_at(rust, 4, 0), K::Comment);
  EXPECT_EQ(kind_at(rust, 5, 0), K::Comment);

  EditorState js = editor("var a\fvar b\vx = 'q'\xC2\x85/* c */\rnull");
  ASSERT_EQ(js.line_count(), 5u);
  const hl::Lines lines = js.highlighted_spans(Language::Js);
  expect_cover_lines(lines, js);
  EXPECT_EQ(kind_at(lines, 1, 0), K::Keyword);
  EXPECT_EQ(kind_at(lines, 2, 4), K::String);
  EXPECT_EQ(kind_at(lines, 3, 0), K::Comment);
  EXPECT_EQ(kind_at(lines, 4, 0), K::Constant);
}

// Keys on one line of a multi-line string change the string's leaves; the spans of its other
// lines, an empty one among them, stay what a fresh highlight gives. In every kind of break.
TEST(HighlightedSpans, KeysInsideAStringGiveTheFreshResult) {
  for (const char* br : {"\n", "\r\n", "\xE2\x80\xA8"}) {
    const std::string b = br;
    SCOPED_TRACE(b == "\n" ? "LF" : b == "\r\n" ? "CR LF" : "U+2028");
    EditorState s = editor("x = \"\"\"a" + b + b + "b\"\"\"" + b + "y = 1" + b, caret(2, 0));
    (void)s.highlighted_spans(Language::Python);
    const std::vector<KeyEvent> keys = {typed("\\"), typed("t"), named(NamedKey::Backspace), named(NamedKey::Backspace),
                                        named(NamedKey::ArrowUp), typed("\\"), typed("n"), typed("z", ctrl())};
    for (std::size_t i = 0; i < keys.size(); ++i) {
      (void)s.apply_key(keys[i]);
      EXPECT_EQ(settled_spans(s, Language::Python), fresh(s.text(), Language::Python))
          << "key " << i;
    }
  }
}

// Where breaks other than LF part the parser's rows from the lines, the lines of the last
// highlight are kept and only those of the rows that changed are carried again: keys on a row
// that holds such a break, line feeds above and below one that move the kept lines, a break
// typed and one taken away, a key at two cursors at once, and an undo of several lines. Each
// gives the spans of a fresh highlight.
TEST(HighlightedSpans, KeptLinesFollowTheKeysAroundOtherBreaks) {
  const std::string text = "fn a() { let s = \"x\"; }\xE2\x80\xA8// c\n"
                           "fn b() {}\n"
                           "struct S;\fimpl S {}\r\n"
                           "fn c() { 1 }\n";
  EditorState s = editor(text, caret(0, 9));
  (void)s.highlighted_spans(Language::Rust);
  // Where the caret goes before the key; nothing keeps the cursors as the last key left them.
  const std::vector<std::pair<std::optional<Cursor>, KeyEvent>> keys = {
      {caret(0, 9), typed("x")},                   // on a row that holds a line separator
      {caret(1, 0), named(NamedKey::Backspace)},   // joins the line that a line separator ends
      {caret(0, 0), named(NamedKey::Enter)},       // the kept lines move down
      {caret(3, 3), named(NamedKey::Enter)},       // between the two other breaks
      {caret(5, 0), typed("\xE2\x80\xA9")},     // a new break the parser does not count
      {caret(5, 1), named(NamedKey::Backspace)},   // and away again
      {caret(6, 2), named(NamedKey::Enter)},       // below every other break
      {caret(2, 0), typed("y")},
      {caret(2, 0), named(NamedKey::ArrowDown, ctrl_alt())},  // a second cursor, then a key at both
      {std::nullopt, typed("z")},
      {std::nullopt, typed("z", ctrl())},
      {std::nullopt, typed("z", ctrl())},
      {caret(0, 0), named(NamedKey::Delete)},
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].first) s.cursor = *keys[i].first;
    (void)s.apply_key(keys[i].second);
    EXPECT_EQ(settled_spans(s, Language::Rust), fresh(s.text(), Language::Rust)) << "key " << i;
  }
}

// In a text whose lines all end in a break the parser does not count, the parser's one row holds
// every line, and a key carries again only the lines around what it changed: a key on the last
// line, empty after the last break, typed and taken back (seed 4039608 of the random run shrank
// to this: the line that starts where the changed stretch ends kept the typed spans); keys at
// two carets on one line (seed 8015863); a break of the same kind typed and taken away.
TEST(HighlightedSpans, KeysOnTheOneRowOfTextsWithOtherBreaksGiveTheFreshResult) {
  for (const char* br : {"\v", "\r", "\xE2\x80\xA8"}) {
    const std::string b = br;
    EditorState s = editor("fn a() { let x = 1; }" + b + "// c" + b + "fn b() {}" + b, caret(3, 0));
    (void)s.highlighted_spans(Language::Rust);
    const std::vector<std::pair<std::optional<Cursor>, KeyEvent>> keys = {
        {caret(3, 0), typed("m")},
        {std::nullopt, typed("u")},
        {std::nullopt, named(NamedKey::Backspace)},
        {std::nullopt, named(NamedKey::Backspace)},
        {caret(0, 17), typed("2")},
        {caret(0, 13), named(NamedKey::ArrowDown, ctrl_alt())},
        {std::nullopt, named(NamedKey::Backspace, ctrl())},
        {caret(2, 5), typed(b)},
        {std::nullopt, named(NamedKey::Backspace)},
        {std::nullopt, typed("z", ctrl())},
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].first) s.cursor = *keys[i].first;
      (void)s.apply_key(keys[i].second);
      EXPECT_EQ(settled_spans(s, Language::Rust), fresh(s.text(), Language::Rust)) << "key " << i;
    }
  }
}

// One editor highlighted on two threads in turn, a key before each highlight: every highlight
// gives the spans of the text as it stands, whichever thread the keys' edits were handed to. The
// key on the second thread makes a name a number and keeps the length, so a tree that missed it
// would still read a name there.
TEST(HighlightedSpans, AnEditorHighlightedOnTwoThreadsGetsTheSpansOfItsText) {
  EditorState s = editor("fn a() { x }\n");
  (void)s.highlighted_spans(Language::Rust);
  // Where the caret goes before each key: far from the name, so that no edit touches it after
  // the first.
  const std::vector<std::pair<Cursor, KeyEvent>> keys = {{selection(Pos{0, 9}, Pos{0, 10}), typed("1")},
                                                         {caret(1, 0), typed(" ")},
                                                         {caret(1, 1), named(NamedKey::Backspace)},
                                                         {selection(Pos{0, 9}, Pos{0, 10}), typed("y")},
                                                         {caret(1, 0), typed(" ")}};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    s.cursor = keys[i].first;
    (void)s.apply_key(keys[i].second);
    hl::Lines got;
    const auto highlight = [&] { got = s.highlighted_spans(Language::Rust); };
    if (i % 2 == 0)
      std::thread(highlight).join();
    else
      highlight();
    EXPECT_EQ(got, fresh(s.text(), Language::Rust)) << "key " << i << ": " << s.text();
  }
}

// A wake-up that the settling thread calls, and a wait for it with a timeout.
struct Wakes {
  std::mutex mutex;
  std::condition_variable woken;
  int count = 0;

  std::function<void()> callback() {
    return [this] {
      std::lock_guard lock(mutex);
      ++count;
      woken.notify_all();
    };
  }
  bool wait_for(int n) {
    std::unique_lock lock(mutex);
    return woken.wait_for(lock, std::chrono::seconds(120), [&] { return count >= n; });
  }
};

// A comma typed into the annotated name gives an error the parser recovers from in two ways of
// one cost: the library's incremental parse keeps one, a fresh parse the other.
constexpr std::string_view TWO_RECOVERIES = "x:xy = None\nreturn True\n";

TEST(SettledSpans, AKeyShowsTheIncrementalParseAndTheIdleEditorIsWokenForTheFreshOne) {
  Wakes wakes;
  EditorState s = editor(TWO_RECOVERIES, caret(0, 3));
  s.settle_wake = wakes.callback();
  hl::IncrementalParse reference(Language::Python);
  (void)reference.parse(s.text());
  (void)s.highlighted_spans(Language::Python);
  ASSERT_EQ(s.apply_key(typed(",")), KeyOutcome::Changed);
  reference.edit(s.pending_edits);
  const hl::Lines incremental = reference.parse(s.text());
  const hl::Lines fresh_lines = fresh(s.text(), Language::Python);
  ASSERT_NE(incremental, fresh_lines) << "the library now reads both alike: find another text";
  EXPECT_EQ(s.highlighted_spans(Language::Python), incremental);
  EXPECT_TRUE(reference.matches_kept(s.tree_owner));
  // No key comes: the settling thread wakes the editor's window, whose next frame shows the
  // fresh parse.
  ASSERT_TRUE(wakes.wait_for(1));
  EXPECT_TRUE(hl::settle_ready(s.tree_owner, Language::Python));
  EXPECT_EQ(s.highlighted_spans(Language::Python), fresh_lines);
  EXPECT_TRUE(hl::kept_tree_is_fresh_parse(s.tree_owner, Language::Python, s.text()));
  EXPECT_FALSE(hl::settle_pending(s.tree_owner, Language::Python));
  EXPECT_EQ(wakes.count, 1);
}

// A long text opened within its budget shows the rows around the caret coloured and every other
// row plain, as long as it is; those are owed, and the idle editor is woken to colour them on
// the calls after the opening, until the spans are a fresh highlight's.
TEST(SettledSpans, ALongTextOpensColouredAroundTheCaretAndColoursTheRestOnTheCallsAfter) {
  const BudgetFor ample(std::chrono::hours(1));
  std::string items;
  for (int i = 0; i < 3'000; ++i) items += "struct S" + std::to_string(i) + " { a: u8, b: Vec<u8> }\n";
  EditorState s = editor(items, caret(0, 0));
  Wakes wakes;
  s.settle_wake = wakes.callback();
  const hl::Lines opened = s.highlighted_spans(Language::Rust);
  const hl::Lines whole = hl::Highlighter{Language::Rust}.highlight(s.text());
  const hl::Lines plain = hl::plain_lines(s.text());
  ASSERT_EQ(opened.size(), whole.size());
  EXPECT_GT(hl::rows_owed(s.tree_owner, Language::Rust), 0u);
  EXPECT_GE(wakes.count, 1);
  EXPECT_EQ(opened.front(), whole.front());
  EXPECT_EQ(opened[opened.size() - 2], plain[plain.size() - 2]);
  EXPECT_NE(plain[plain.size() - 2], whole[whole.size() - 2]);
  for (int i = 0; i < 100 && hl::rows_owed(s.tree_owner, Language::Rust) > 0; ++i)
    (void)s.highlighted_spans(Language::Rust);
  EXPECT_EQ(hl::rows_owed(s.tree_owner, Language::Rust), 0u);
  EXPECT_TRUE(s.highlighted_spans(Language::Rust) == whole);
}

// With no budget at all, opening a text and every key hand their parse to the settling thread:
// the text opens plain (it never had colours), the key keeps the last colours but on the row it
// wrote, and the idle editor is woken each time the parse is done, whose next frame shows the
// fresh spans.
TEST(SettledSpans, TheIdleEditorIsWokenOnceAParsePastItsBudgetIsDone) {
  const BudgetFor none(std::chrono::nanoseconds(0));
  std::string items;
  for (int i = 0; i < 2'000; ++i) items += "struct S { a: u8, b: Vec<u8> }\n";
  EditorState s = editor(items, caret(0, 0));
  Wakes wakes;
  s.settle_wake = wakes.callback();
  EXPECT_TRUE(s.highlighted_spans(Language::Rust) == hl::plain_lines(s.text()));
  ASSERT_TRUE(hl::parse_handed_off(s.tree_owner, Language::Rust));
  ASSERT_TRUE(wakes.wait_for(1));
  const hl::Lines opened = s.highlighted_spans(Language::Rust);
  EXPECT_TRUE(opened == hl::Highlighter{Language::Rust}.highlight(s.text()));
  EXPECT_FALSE(hl::settle_pending(s.tree_owner, Language::Rust));
  ASSERT_EQ(s.apply_key(typed("f")), KeyOutcome::Changed);
  const hl::Lines typed_f = s.highlighted_spans(Language::Rust);
  ASSERT_TRUE(hl::parse_handed_off(s.tree_owner, Language::Rust));
  ASSERT_EQ(typed_f.size(), opened.size());
  EXPECT_TRUE(std::equal(typed_f.begin() + 1, typed_f.end(), opened.begin() + 1));
  EXPECT_NE(typed_f[0], hl::plain_lines(s.text())[0]);
  ASSERT_TRUE(wakes.wait_for(2));
  EXPECT_EQ(settled_spans(s, Language::Rust), fresh(s.text(), Language::Rust));
  EXPECT_TRUE(hl::kept_tree_is_fresh_parse(s.tree_owner, Language::Rust, s.text()));
}

// A settled parse is taken only for the text it read: a key after it is done drops it, and the
// key's spans are the incremental parse against the tree the editor had, not against the settled
// one; that key's own settling follows.
TEST(SettledSpans, AKeyAfterTheSettlingIsDoneDropsItAndParsesAgainstTheKeptTree) {
  EditorState s = editor(TWO_RECOVERIES, caret(0, 3));
  hl::IncrementalParse reference(Language::Python);
  (void)reference.parse(s.text());
  (void)s.highlighted_spans(Language::Python);
  ASSERT_EQ(s.apply_key(typed(",")), KeyOutcome::Changed);
  reference.edit(s.pending_edits);
  (void)reference.parse(s.text());
  (void)s.highlighted_spans(Language::Python);
  ASSERT_TRUE(hl::wait_for_settle(s.tree_owner, Language::Python, std::chrono::seconds(120)));
  ASSERT_TRUE(hl::settle_ready(s.tree_owner, Language::Python));
  ASSERT_EQ(s.apply_key(typed("z")), KeyOutcome::Changed);
  reference.edit(s.pending_edits);
  const hl::Lines incremental = reference.parse(s.text());
  EXPECT_EQ(s.highlighted_spans(Language::Python), incremental);
  EXPECT_TRUE(reference.matches_kept(s.tree_owner));
  EXPECT_EQ(settled_spans(s, Language::Python), fresh(s.text(), Language::Python));
}

// Keys faster than the settling: each key cancels the one before, and the spans once the keys
// stop are the fresh parse's of the last text.
TEST(SettledSpans, KeysFasterThanTheSettlingEndInTheFreshSpansOfTheLastText) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "fn f" + std::to_string(i) + "() { let s = \"a\"; }\n";
  text.insert(0, "fn broken( {\n");
  EditorState s = editor(text, caret(1000, 9));
  Wakes wakes;
  s.settle_wake = wakes.callback();
  (void)s.highlighted_spans(Language::Rust);
  for (const char* key : {"\"", "x", "(", "\"", "{"}) {
    ASSERT_EQ(s.apply_key(typed(key)), KeyOutcome::Changed);
    (void)s.highlighted_spans(Language::Rust);
  }
  EXPECT_EQ(settled_spans(s, Language::Rust), fresh(s.text(), Language::Rust));
  EXPECT_TRUE(hl::kept_tree_is_fresh_parse(s.tree_owner, Language::Rust, s.text()));
}

// A quote typed into a text with unclosed strings, where the library's incremental parse reads
// the text otherwise than a fresh parse: right after the key the spans are the incremental
// parse's, and once settled a fresh parse's, and so is the tree the next key parses against.
// Found by a search over short texts of string openers, closers and comments.
TEST(SettledSpans, AQuoteTypedAmongUnclosedStringsSettlesToTheFreshParse) {
  EditorOptions options;
  options.auto_pair = false;
  EditorState s = editor("/**/b\"\n\"; let s = \"let s = \"/*((let t = */)fn a() { ", caret(1, 34), options);
  hl::IncrementalParse reference(Language::Rust);
  (void)reference.parse(s.text());
  (void)s.highlighted_spans(Language::Rust);
  ASSERT_EQ(s.apply_key(typed("\"")), KeyOutcome::Changed);
  ASSERT_EQ(s.text(), "/**/b\"\n\"; let s = \"let s = \"/*((let t = *\"/)fn a() { ");
  reference.edit(s.pending_edits);
  EXPECT_EQ(s.highlighted_spans(Language::Rust), reference.parse(s.text()));
  EXPECT_TRUE(reference.matches_kept(s.tree_owner));
  EXPECT_FALSE(hl::kept_tree_is_fresh_parse(s.tree_owner, Language::Rust, s.text()))
      << "the library now reads both alike: find another text";
  EXPECT_EQ(settled_spans(s, Language::Rust), fresh(s.text(), Language::Rust));
  EXPECT_TRUE(hl::kept_tree_is_fresh_parse(s.tree_owner, Language::Rust, s.text()));
}

TEST(Replace, AllAndNext) {
  EditorState s = editor("a b a B", caret(0, 0));
  const std::uint64_t before = s.revision;
  EXPECT_EQ(s.reemplazar_todo({.text = "", .case_sensitive = false}, "x"), 0u);
  EXPECT_EQ(s.reemplazar_todo({.text = "q", .case_sensitive = false}, "x"), 0u);
  EXPECT_EQ(s.revision, before);
  EXPECT_EQ(s.reemplazar_todo({.text = "b", .case_sensitive = false}, "cc"), 2u);
  EXPECT_EQ(s.text(), "a cc a cc");
  EXPECT_EQ(s.revision, before + 1);
  (void)s.apply_key(typed("z", ctrl()));  // one undo step
  EXPECT_EQ(s.text(), "a b a B");

  s.cursor = caret(0, 1);
  EXPECT_FALSE(s.reemplazar_siguiente({.text = "", .case_sensitive = false}, "x"));
  EXPECT_TRUE(s.reemplazar_siguiente({.text = "a", .case_sensitive = true}, "x"));
  EXPECT_EQ(s.text(), "a b x B");  // the next match from the caret
  EXPECT_TRUE(s.reemplazar_siguiente({.text = "a", .case_sensitive = true}, "x"));
  EXPECT_EQ(s.text(), "x b x B");  // wraps around
  EXPECT_FALSE(s.reemplazar_siguiente({.text = "a", .case_sensitive = true}, "x"));
}

}  // namespace

namespace {

// An editor destroyed, or assigned over, drops its trees and rows and cancels its settlings at
// once: the thread keeps no tree of it, and its wake-up never runs after that.
TEST(SettledSpans, AnEditorGoneOrAssignedOverDropsItsTreesAndSettlingsAtOnce) {
  const BudgetFor ample(std::chrono::hours(1));
  std::string text = "fn broken( {\n";
  for (int i = 0; i < 3'000; ++i) text += "fn f" + std::to_string(i) + "() { let s = \"a\"; }\n";
  const std::size_t before = hl::kept_tree_count();
  // Set once the editor is gone: a wake-up that sees it came too late.
  std::atomic<bool> gone{false};
  std::atomic<int> late{0};
  const auto with_settling = [&] {
    gone = false;
    EditorState s = editor(text, caret(1, 3));
    s.settle_wake = [&] {
      if (gone) ++late;
    };
    (void)settled_spans(s, Language::Rust);
    // A key whose fresh parse waits its pause; the editor goes before it is done.
    EXPECT_EQ(s.apply_key(typed("x")), KeyOutcome::Changed);
    (void)s.highlighted_spans(Language::Rust);
    EXPECT_TRUE(hl::settle_pending(s.tree_owner, Language::Rust));
    EXPECT_EQ(hl::kept_tree_count(), before + 1);
    return s;
  };
  { EditorState destroyed = with_settling(); }
  gone = true;
  EXPECT_EQ(hl::kept_tree_count(), before);
  EditorState assigned = with_settling();
  assigned = EditorState{};
  gone = true;
  EXPECT_EQ(hl::kept_tree_count(), before);
  EditorState moved_over = with_settling();
  moved_over = editor("fn a() {}\n");
  gone = true;
  EXPECT_EQ(hl::kept_tree_count(), before);
  ASSERT_TRUE(hl::wait_for_settling_idle(std::chrono::minutes(2)));
  EXPECT_EQ(late.load(), 0);
}

}  // namespace
