#include "text_editor_core/highlight/highlighter.hpp"
#include "text_editor_core/highlight/lines.hpp"
#include "text_editor_core/highlight/span.hpp"
#include "text_editor_core/highlight/tree_cache.hpp"

#include "bounded_parse.hpp"
#include "grammars.hpp"
#include "settle.hpp"
#include "syntax_tree.hpp"

#include "depth_shapes.hpp"
#include "ordinary_texts.hpp"
#include "parser_edits.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace quorvel_widget_text_editor_core::highlight;

// Every named node kind of a tree and every field name met, walking with a tree cursor.
struct Walk {
  std::multiset<std::string> kinds;
  std::set<std::string> fields;
};

Walk walk(const TSTree* tree) {
  Walk out;
  TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree));
  bool more = true;
  while (more) {
    TSNode node = ts_tree_cursor_current_node(&cursor);
    if (ts_node_is_named(node)) out.kinds.insert(ts_node_type(node));
    if (const char* field = ts_tree_cursor_current_field_name(&cursor)) out.fields.insert(field);
    if (ts_tree_cursor_goto_first_child(&cursor)) continue;
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        more = false;
        break;
      }
    }
  }
  ts_tree_cursor_delete(&cursor);
  return out;
}

std::string sexp(const TSTree* tree) {
  char* s = ts_node_string(ts_tree_root_node(tree));
  std::string out(s);
  free(s);
  return out;
}

using parser_edits::replace;

// The owner's tree of the text once the fresh parse that settles an incremental one is taken.
const TSTree* settled_parse(const TreeOwner& owner, Language language, const std::string& text) {
  (void)parse_cached(owner, language, text);
  EXPECT_TRUE(wait_for_settle(owner, language, std::chrono::seconds(120)));
  return parse_cached(owner, language, text);
}

std::string fresh_parse(Language language, const std::string& text) {
  ParserPtr parser = make_ts_parser(language);
  TreePtr tree(ts_parser_parse_string(parser.get(), nullptr, text.data(),
                                      static_cast<std::uint32_t>(text.size())));
  return sexp(tree.get());
}

// Parses `text` for an owner, replaces [at, at + old_len) by `with`, tells the owner's tree and
// parses again: the tree must be a fresh parse's of the new text.
void expect_edit_parses_as_fresh(Language language, std::string text, std::size_t at, std::size_t old_len,
                                 const std::string& with) {
  TreeOwner owner;
  ASSERT_NE(parse_cached(owner, language, text), nullptr);
  const InputEdit edit = replace(text, at, old_len, with);
  apply_pending_edits(owner, language, std::span(&edit, 1));
  EXPECT_EQ(sexp(settled_parse(owner, language, text)), fresh_parse(language, text)) << text;
}

// One edit of a text, for the tables below: [at, at + old_len) replaced by `with`.
struct OneEdit {
  std::string text;
  std::size_t at, old_len;
  std::string with;
};

void expect_edits_parse_as_fresh(Language language, std::span<const OneEdit> cases) {
  for (const OneEdit& c : cases) expect_edit_parses_as_fresh(language, c.text, c.at, c.old_len, c.with);
}

TEST(TreeCache, ParsersOnlyForRustAndPython) {
  for (std::size_t i = 0; i < LANGUAGE_COUNT; ++i) {
    auto l = static_cast<Language>(i);
    ParserPtr p = make_ts_parser(l);
    EXPECT_EQ(p != nullptr, l == Language::Rust || l == Language::Python) << rotulo(l);
  }
  EXPECT_EQ(ts_language_version(grammar_of(Language::Rust)), 14u);
  EXPECT_EQ(ts_language_version(grammar_of(Language::Python)), 14u);
  TreeOwner owner;
  EXPECT_EQ(parse_cached(owner, Language::Go, "package main"), nullptr);
  EXPECT_FALSE(has_cached_tree(owner, Language::Go));
}

// The languages with a grammar are those of the records, each once; a language's string nodes
// are its own grammar's (a language without a record had the Python grammar's taken for it).
TEST(TreeCache, EachGrammarLanguageHasOneRecordWithItsOwnStringNodes) {
  const std::span<const Language> listed = tree_sitter_languages();
  for (std::size_t i = 0; i < LANGUAGE_COUNT; ++i) {
    const auto l = static_cast<Language>(i);
    const GrammarRecord* record = grammar_record(l);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), l), record ? 1 : 0) << rotulo(l);
    EXPECT_EQ(make_ts_parser(l) != nullptr, record != nullptr) << rotulo(l);
    if (record) {
      EXPECT_EQ(record->language, l);
    }
  }
  EXPECT_EQ(listed.size(), grammar_records().size());
  const GrammarRecord* rust = grammar_record(Language::Rust);
  const GrammarRecord* python = grammar_record(Language::Python);
  ASSERT_TRUE(rust && python);
  EXPECT_TRUE(rust->is_string_node("raw_string_literal"));
  EXPECT_FALSE(rust->is_string_node("string"));
  EXPECT_TRUE(python->is_string_node("string_content"));
  EXPECT_FALSE(python->is_string_node("string_literal"));
  EXPECT_EQ(grammar_record(Language::Go), nullptr);
}

TEST(TreeCache, ParsesRustAndPython) {
  TreeOwner owner;
  const TSTree* rust = parse_cached(owner, Language::Rust,
                                    "// hi\nfn main() {\n    let x: u32 = 1;\n    println!(\"{}\", x);\n}\n");
  ASSERT_NE(rust, nullptr);
  Walk r = walk(rust);
  EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(rust)));
  for (const char* kind : {"source_file", "line_comment", "function_item", "identifier",
                           "parameters", "block", "let_declaration", "primitive_type",
                           "integer_literal", "macro_invocation", "string_literal"})
    EXPECT_TRUE(r.kinds.count(kind)) << kind;
  EXPECT_TRUE(r.fields.count("name"));
  EXPECT_TRUE(r.fields.count("body"));

  const TSTree* py = parse_cached(owner, Language::Python,
                                  "import os\n\n@dec\ndef f(a):\n    return 'x' # c\n");
  ASSERT_NE(py, nullptr);
  Walk p = walk(py);
  for (const char* kind : {"module", "import_statement", "decorated_definition", "decorator",
                           "function_definition", "identifier", "parameters", "return_statement",
                           "string", "comment"})
    EXPECT_TRUE(p.kinds.count(kind)) << kind;
  EXPECT_TRUE(p.fields.count("name"));
  EXPECT_TRUE(has_cached_tree(owner, Language::Rust));
  EXPECT_TRUE(has_cached_tree(owner, Language::Python));
}

TEST(TreeCache, IncrementalParseMatchesAFreshOne) {
  struct Case {
    Language language;
    std::string text;
    std::size_t at, old_len;
    std::string with;
  };
  const Case cases[] = {
      {Language::Rust, "fn a() {\n    let x = 1;\n}\n", 21, 1, "foo(2, 3)"},
      {Language::Rust, "fn a() {}\nfn b() {}\n", 10, 9, ""},          // a function removed
      {Language::Rust, "fn a() {}\n", 0, 0, "/* é */\nstruct S;\n"},  // multi-byte text in front
      {Language::Python, "def f():\n    return 1\n", 20, 1, "[1,\n 2]"},
      {Language::Python, "x = 1\n", 6, 0, "if x:\n    y = 'q'\n"},
  };
  for (const Case& c : cases) {
    TreeOwner owner;
    std::string text = c.text;
    ASSERT_NE(parse_cached(owner, c.language, text), nullptr);
    const InputEdit edit = replace(text, c.at, c.old_len, c.with);
    apply_pending_edits(owner, c.language, std::span(&edit, 1));
    const TSTree* tree = parse_cached(owner, c.language, text);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(sexp(tree), fresh_parse(c.language, text)) << text;
  }
}

// Edits among the items of one class, `impl` or block: with an error in another item, an error
// the edit makes, and errors that reach past the list around them (a method's `:` or a
// function's `}` taken away, a bracket left open). Once settled, the tree is a fresh parse's.
TEST(TreeCache, EditsInsideOneBigItemParseAsFresh) {
  std::string python = "class C:\n";
  std::string rust = "mod m {\n    impl S {\n";
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i);
    python += "    def f" + n + "(self, a):\n" + (i == 0 ? "        x = = 1\n" : "") + "        y = a + " + n + "\n        return y\n";
    rust += "        fn f" + n + "(&self) -> u8 {\n" + (i == 0 ? "            let = 1;\n" : "") + "            let y = " + n + ";\n            y\n        }\n";
  }
  rust += "    }\n}\n";
  struct Case {
    Language language;
    std::string text;
    std::string at;  // the edit starts where this text first stands
    std::size_t old_len;
    std::string with;
  };
  const Case cases[] = {
      {Language::Python, python, "a + 3", 0, "x"},
      {Language::Python, python, "return y\n    def f4", 0, "if "},
      {Language::Python, python, "(self, a):\n        y = a + 2", 10, ""},
      {Language::Python, python, "        y = a + 3", 8, "x    "},
      {Language::Rust, rust, "= 3;", 0, "x"},
      {Language::Rust, rust, "y = 3;", 0, "xif "},
      {Language::Rust, rust, "}\n        fn f4", 1, ""},
      {Language::Rust, rust, "fn f2", 0, "fn broken() {\n"},
      {Language::Rust, rust, "y = 4", 0, "/* "},
      {Language::Rust, rust, "y = 1", 0, "r#\""},
  };
  for (const Case& c : cases) {
    const std::size_t at = c.text.find(c.at);
    ASSERT_NE(at, std::string::npos) << c.at;
    expect_edit_parses_as_fresh(c.language, c.text, at, c.old_len, c.with);
  }
}

TEST(TreeCache, TwoEditorsOfOneLanguageKeepTheirOwnTrees) {
  TreeOwner first, second;
  std::string a = "fn a() { 1 }\n";
  std::string b = "struct B { x: u8 }\n";
  ASSERT_NE(parse_cached(first, Language::Rust, a), nullptr);
  ASSERT_NE(parse_cached(second, Language::Rust, b), nullptr);
  // The first editor's edit reaches only its own tree; the second parses against its own.
  const InputEdit edit = replace(a, 9, 1, "2 + 3");
  apply_pending_edits(first, Language::Rust, std::span(&edit, 1));
  EXPECT_EQ(sexp(settled_parse(second, Language::Rust, b)), fresh_parse(Language::Rust, b));
  EXPECT_EQ(sexp(settled_parse(first, Language::Rust, a)), fresh_parse(Language::Rust, a));

  invalidate_tree_cache(first, Language::Rust);
  EXPECT_FALSE(has_cached_tree(first, Language::Rust));
  EXPECT_TRUE(has_cached_tree(second, Language::Rust));
  invalidate_tree_cache(Language::Rust);
  EXPECT_FALSE(has_cached_tree(second, Language::Rust));
}

TEST(TreeCache, CopiesAndMovesOfAnOwner) {
  TreeOwner original;
  ASSERT_NE(parse_cached(original, Language::Python, "x = 1\n"), nullptr);
  TreeOwner copy = original;
  EXPECT_NE(copy.id(), original.id());
  EXPECT_FALSE(has_cached_tree(copy, Language::Python));
  const std::uint64_t id = original.id();
  TreeOwner moved = std::move(original);
  EXPECT_EQ(moved.id(), id);
  EXPECT_TRUE(has_cached_tree(moved, Language::Python));
  EXPECT_NE(original.id(), id);  // NOLINT: the moved-from owner gets a fresh identity
  copy = moved;
  EXPECT_NE(copy.id(), moved.id());
}

TEST(TreeCache, NothingToDo) {
  TreeOwner owner;
  invalidate_tree_cache(owner, Language::Rust);  // no tree: nothing happens
  const InputEdit edit{.start_byte = 0, .old_end_byte = 0, .new_end_byte = 1};
  apply_pending_edits(owner, Language::Rust, std::span(&edit, 1));
  EXPECT_FALSE(has_cached_tree(owner, Language::Rust));
  ASSERT_NE(parse_cached(owner, Language::Rust, "fn a() {}"), nullptr);
  apply_pending_edits(owner, Language::Rust, {});
  EXPECT_TRUE(has_cached_tree(owner, Language::Rust));
}

TEST(TreeCache, EditsThatDoNotFitTheTextDropTheTree) {
  TreeOwner owner;
  ASSERT_NE(parse_cached(owner, Language::Rust, "fn a() {}"), nullptr);
  const InputEdit past_end{.start_byte = 5, .old_end_byte = 50, .new_end_byte = 6};
  apply_pending_edits(owner, Language::Rust, std::span(&past_end, 1));
  EXPECT_FALSE(has_cached_tree(owner, Language::Rust));

  ASSERT_NE(parse_cached(owner, Language::Rust, "fn a() {}"), nullptr);
  const InputEdit backwards{.start_byte = 5, .old_end_byte = 4, .new_end_byte = 6};
  apply_pending_edits(owner, Language::Rust, std::span(&backwards, 1));
  EXPECT_FALSE(has_cached_tree(owner, Language::Rust));
}

TEST(TreeCache, AMissedEditOfTheLengthParsesAfresh) {
  TreeOwner owner;
  ASSERT_NE(parse_cached(owner, Language::Rust, "fn a() {}\n"), nullptr);
  const std::string changed = "struct Longer;\nfn a() {}\n";
  EXPECT_EQ(sexp(settled_parse(owner, Language::Rust, changed)), fresh_parse(Language::Rust, changed));
}

// What the random-edit run of seed 2615480 over the Rust sample shrank to. The parser read the
// string opened after `&` to the end of the text before giving up on it; the tokens it took in
// its place (`t`, `}`) keep only their own short reach. Typing `\"` at the end, past all of
// them, lets a fresh parse read the string to the end; the incremental parse must read it
// again too, and not keep the block as it was. In a second text the same edit comes twice, a
// second time before the error, once more where no error comes before it, and last with an
// error of another kind between the string and the edit.
// Then what random edits of raw strings and Python's long strings shrank to: a scan whose opener
// the error holds in no token, only among the characters it skipped (`r"`, and `r#"` with the
// `"#` pasted five lines below it), and a long string `'''` or `"""` that is not the last opener
// before the edit, a `"` or `'` coming after it. Last what a fuzzer feeding several edits between
// parses found: `>b"` typed at the start makes a string that ends inside the next item, and the
// parser's own incremental parse, given the items after it whole, closes the block at `'}` where
// a fresh parse runs on to the last `}`; typed at once or key by key.
TEST(TreeCache, AnEditPastAnUnclosedStringReadsTheStringAgain) {
  struct Case {
    Language language;
    std::string text;
    std::vector<std::pair<std::size_t, std::string>> inserts;  // in order, each at a byte of the text as it is then
  };
  const Case cases[] = {
      {Language::Rust, "{&\"t} ", {{6, "\\\""}}},
      {Language::Rust, "fn a() {}\n{&\"t} \nfn b() {}\n", {{26, "\\\""}, {3, "\\\""}}},
      {Language::Rust, "fn a() { 1 }\n{&\"t} ", {{5, "x"}}},
      // With an error of another kind between the string and the edit.
      {Language::Rust, "{&\"t} \nfn a() { let = 1; }\n", {{27, "\\\""}}},
      {Language::Rust, "{;r\"e=;}\n{1}\n{2}\n{3}\n{4}\n{5}\n", {{26, "\"#"}}},
      {Language::Rust, "fn a() {\n    let s = r#\"e=;\n}\nfn b() {}\nfn c() {}\nfn d() { 1 }\n", {{59, "\"#"}}},
      {Language::Python, "class C:\n def f(:\n  '''\nn x\n\"", {{29, "'"}}},
      {Language::Python, "class C:\n def f(:\n  \"\"\"\nn x\n'", {{29, "\""}}},
      {Language::Rust, "struct;\"{\"\"&'}::w(*/());;}", {{0, ">b\""}}},
      {Language::Rust, "struct;\"{\"\"&'}::w(*/());;}", {{0, ">"}, {1, "b"}, {2, "\""}}},
  };
  for (const Case& c : cases) {
    TreeOwner owner;
    std::string text = c.text;
    ASSERT_NE(parse_cached(owner, c.language, text), nullptr);
    std::vector<InputEdit> edits;
    for (const auto& [at, with] : c.inserts) edits.push_back(replace(text, at, 0, with));
    apply_pending_edits(owner, c.language, edits);
    EXPECT_EQ(sexp(settled_parse(owner, c.language, text)), fresh_parse(c.language, text)) << text;
  }
}

// What the random-edit run of seed 35218003 over the Rust sample shrank to (key 54, Enter). The
// line break moves the `}` out of the comment, in front of an item that holds an error; a fresh
// parse takes that item into one error with the brace, and the incremental parse must not take
// the item over as it was. The same with the error's item before the edit, and with both.
TEST(TreeCache, AnItemHoldingAnErrorIsParsedAgainAfterAnEditBeforeIt) {
  const OneEdit cases[] = {
      {"//}\nimpl S{fn' \"f({}}", 2, 0, "\n"},
      {"impl S{fn' \"f({}}\n//}\n", 20, 0, "\n"},
      {"impl S{fn' \"f({}}\n//}\nimpl S{fn' \"f({}}", 20, 0, "\n"},
  };
  expect_edits_parse_as_fresh(Language::Rust, cases);
}

// What the random-edit run of seed 27396240 over the Rust sample shrank to (key 39, `/*` typed).
// The edit makes a new error, and the parser's recovery from it takes in nodes before the edit
// that the old tree held without errors: reused as they were, `S` stays a type where a fresh
// parse reads a name, and a string stays whole inside the error.
TEST(TreeCache, ANewErrorThatTakesInNodesBeforeTheEditBuildsThemAgain) {
  const OneEdit cases[] = {
      {"impl S<e//\n>", 11, 0, "/*"},
      {"\"\"/*/*;\n,*/*/;\n", 6, 4, "/*"},
  };
  expect_edits_parse_as_fresh(Language::Rust, cases);
}

// What the random-edit run of seed 83626851 over the Python sample shrank to (key 4, Backspace).
// `class ,   def f(a):` recovers in two ways of one cost, an error `class ,` before a function
// or a class whose name is the error `, def`; the parser carries both on as one to the end of the
// function, and a fresh parse chooses the first. Taking over the class after the function whole
// kept the two apart, and the incremental parse chose the second. The same with the edit inside
// the function, before the error, and making the error in a text that had none.
TEST(TreeCache, AnErrorRecoveredTwoWaysOfOneCostEndsAsAFreshParseChooses) {
  const std::string function = "def f(a):\n    1\n    2\n    3\nclass C:\n    2\n";
  const OneEdit cases[] = {
      {"class ,    " + function, 10, 1, ""},
      {"class ,   " + function, 30, 0, "y"},
      {"x = 1\nclass ,   " + function, 0, 0, "y"},
      {function, 0, 0, "class ,   "},
  };
  expect_edits_parse_as_fresh(Language::Python, cases);
}

// What the random-edit run of seed 137668315 over the Rust sample shrank to (key 23, `{` typed
// and paired). The old tree holds `_` reduced to an expression with the `(` after the comment
// in view; with `{}` typed in front of the `(` a fresh parse reads `_` as the name of a struct,
// and the incremental parse must too, not keep `_` an expression and make an error of it. The
// same with two comments between, and with the edit inside a comment, which brings new tokens
// after it.
TEST(TreeCache, AnEditAfterCommentsReadsTheTokenBeforeThemAgain) {
  const OneEdit cases[] = {
      {"_//\n();\n", 4, 0, "{}"},
      {"_ //a\n //b\n ();\n", 12, 0, "{}"},
      {"_ /* aaaa */ ();\n", 10, 0, "*/{}/*"},
      {"_ //aaaa\n ();\n", 8, 0, "\n{}//"},
  };
  expect_edits_parse_as_fresh(Language::Rust, cases);
}

TEST(TreeCache, OldTreesMakeRoom) {
  std::vector<std::unique_ptr<TreeOwner>> owners;
  for (std::size_t i = 0; i <= MAX_KEPT_TREES; ++i) {
    owners.push_back(std::make_unique<TreeOwner>());
    ASSERT_NE(parse_cached(*owners.back(), Language::Python, "x = 1\n"), nullptr);
  }
  EXPECT_FALSE(has_cached_tree(*owners.front(), Language::Python));
  EXPECT_TRUE(has_cached_tree(*owners[1], Language::Python));
  EXPECT_TRUE(has_cached_tree(*owners.back(), Language::Python));
  invalidate_tree_cache(Language::Python);
}

TEST(TreeCache, EachThreadHasItsOwnCache) {
  TreeOwner owner;
  ASSERT_NE(parse_cached(owner, Language::Rust, "fn a() {}"), nullptr);
  bool seen_elsewhere = true;
  std::thread([&] { seen_elsewhere = has_cached_tree(owner, Language::Rust); }).join();
  EXPECT_FALSE(seen_elsewhere);
  EXPECT_TRUE(has_cached_tree(owner, Language::Rust));
}

// One owner parsed on two threads, with the edits told on whichever thread parses next: each
// thread's tree must describe the owner's text, not the one it last parsed there. The edit told
// on the second thread turns the name `x` into the number `1`, keeping the length; the first
// thread's tree, told only the edit after it, would take `x` over as it was. Invalidating on one
// thread, and edits told for one language only, leave no tree elsewhere in step either.
TEST(TreeCache, AnOwnerParsedOnTwoThreadsNeverParsesAgainstAnOlderText) {
  TreeOwner owner;
  std::string text = "fn a() { x }\n";
  ASSERT_NE(parse_cached(owner, Language::Rust, text), nullptr);
  const auto on_other_thread = [&](auto&& f) { std::thread(f).join(); };
  const InputEdit to_number = replace(text, text.find('x'), 1, "1");
  on_other_thread([&] {
    apply_pending_edits(owner, Language::Rust, std::span(&to_number, 1));
    ASSERT_NE(parse_cached(owner, Language::Rust, text), nullptr);
  });
  const InputEdit space = replace(text, text.size(), 0, " ");
  apply_pending_edits(owner, Language::Rust, std::span(&space, 1));
  EXPECT_EQ(sexp(settled_parse(owner, Language::Rust, text)), fresh_parse(Language::Rust, text));

  // Dropped on another thread after the text was replaced by one of the same length.
  text = "fn b() { y }\n";
  on_other_thread([&] { invalidate_tree_cache(owner, Language::Rust); });
  EXPECT_EQ(sexp(settled_parse(owner, Language::Rust, text)), fresh_parse(Language::Rust, text));

  // Python told of nothing while Rust is told of an edit leaves the Python tree in step.
  std::string py = "x = 1\n";
  ASSERT_NE(parse_cached(owner, Language::Python, py), nullptr);
  const InputEdit rust_edit = replace(text, text.find('y'), 1, "2");
  apply_pending_edits(owner, Language::Rust, std::span(&rust_edit, 1));
  EXPECT_TRUE(has_cached_tree(owner, Language::Python));
  EXPECT_EQ(sexp(settled_parse(owner, Language::Rust, text)), fresh_parse(Language::Rust, text));
}

}  // namespace

namespace {

// The S-expression of a fresh parse of `text` with the thread's pooled parser.
std::string fresh_tree(Language language, const std::string& text) {
  TreePtr tree(ts_parser_parse_string(pooled_parser(language), nullptr, text.data(),
                                      static_cast<std::uint32_t>(text.size())));
  char* s = ts_node_string(ts_tree_root_node(tree.get()));
  std::string out(s);
  free(s);
  return out;
}

// A parse that ends inside an f-string must not change how the next text parses: the parser
// is shared by every parse on the thread, and its scanner starts each one anew.
TEST(TreeCache, AParseEndingInsideAnFStringLeavesTheNextParseAlone) {
  for (const std::string text : {"if a:\n    b\nc\n", "def f():\n    x = 1\ny = 2\n"}) {
    std::string clean;
    std::thread([&] { clean = fresh_tree(Language::Python, text); }).join();
    for (const std::string before : {"x = f\"{a", "f'{", "f\"\"\"{x", "y = f\"a{b}\""}) {
      std::string got;
      std::thread([&] {
        (void)fresh_tree(Language::Python, before);
        got = fresh_tree(Language::Python, text);
      }).join();
      EXPECT_EQ(got, clean) << "after \"" << before << "\": " << text;
    }
  }
}

// An owner that goes away while its settling is queued is never woken for it. The settling
// thread takes jobs in order: the first one's snapshot holds it until the second is queued and
// its owner gone, and once a third is done, the second is behind it.
TEST(TreeCache, AnOwnerGoneWhileItsSettlingIsQueuedIsNotWoken) {
  const std::string text = "fn a( {\n";
  const auto edited = [&](const TreeOwner& owner, const SettleHooks& hooks) {
    std::string t = text;
    ASSERT_NE(parse_cached(owner, Language::Rust, t), nullptr);
    const InputEdit e = replace(t, 3, 0, "b");
    apply_pending_edits(owner, Language::Rust, std::span(&e, 1));
    ASSERT_NE(parse_kept(owner, Language::Rust, t, &hooks).tree, nullptr);
    EXPECT_TRUE(settle_pending(owner, Language::Rust));
  };
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int woken_first = 0, woken_gone = 0, woken_last = 0;
  const auto wake = [&](int& count) {
    return [&] {
      std::lock_guard lock(mutex);
      ++count;
      changed.notify_all();
    };
  };
  TreeOwner first;
  edited(first, SettleHooks{.text = [&] {
                              std::unique_lock lock(mutex);
                              changed.wait(lock, [&] { return release; });
                              return std::string("fn ab( {\n");
                            },
                            .wake = wake(woken_first)});
  {
    TreeOwner gone;
    edited(gone, SettleHooks{.text = {}, .wake = wake(woken_gone)});
  }
  TreeOwner last;
  edited(last, SettleHooks{.text = {}, .wake = wake(woken_last)});
  {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(120), [&] { return woken_last == 1; }));
  EXPECT_EQ(woken_first, 1);
  EXPECT_EQ(woken_gone, 0);
}

// Two carets far apart type one key: the later caret's edit is told first. What each wrote is
// marked written, moved along by the other, and none of the text between them.
TEST(TreeCache, EditsAtTwoCaretsMarkOnlyWhatEachWrote) {
  const TreeOwner owner;
  std::string text;
  for (int i = 0; i < 200; ++i) text += "let v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  text = "fn f() {\n" + text + "}\n";
  ASSERT_NE(parse_cached(owner, Language::Rust, text), nullptr);
  const std::size_t late = text.find("v190");
  const std::size_t early = text.find("v10 ");
  const InputEdit second = replace(text, late + 1, 0, "x");
  const InputEdit first = replace(text, early + 1, 0, "x");
  const std::array edits{second, first};
  apply_pending_edits(owner, Language::Rust, edits);
  const Parsed parsed = parse_kept(owner, Language::Rust, text);
  ASSERT_TRUE(parsed.incremental);
  ASSERT_EQ(parsed.written.size(), 2u);
  std::vector<std::pair<std::size_t, std::size_t>> written;
  for (const Touched& t : parsed.written) written.emplace_back(t.start, t.end);
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written[0], std::make_pair(early + 1, early + 2));
  EXPECT_EQ(written[1], std::make_pair(late + 2, late + 3));  // moved on by the earlier caret's key
}

// The settling thread is idle only once the fresh parse asked for has waited out its pause and
// run: the text source was read, and the result waits to be taken.
TEST(TreeCache, TheSettlingThreadIsIdleOnceTheFreshParseAskedForIsDone) {
  const TreeOwner owner;
  std::string text = "fn a( {\n";
  ASSERT_NE(parse_cached(owner, Language::Rust, text), nullptr);
  const InputEdit e = replace(text, 3, 0, "b");
  apply_pending_edits(owner, Language::Rust, std::span(&e, 1));
  std::atomic<int> read{0};
  const SettleHooks hooks{.text = [&] {
                            ++read;
                            return text;
                          },
                          .wake = {}};
  ASSERT_NE(parse_kept(owner, Language::Rust, text, &hooks).tree, nullptr);
  ASSERT_TRUE(settle_pending(owner, Language::Rust));
  ASSERT_TRUE(wait_for_settling_idle(std::chrono::seconds(120)));
  EXPECT_EQ(read.load(), 1);
  EXPECT_TRUE(settle_ready(owner, Language::Rust));
  EXPECT_TRUE(parse_kept(owner, Language::Rust, text, &hooks).settled);
}

// The library's frees, watched for one block: whether it was freed, and whether on the thread
// that set the watch. The allocator set for a scope forwards to the standard one, so blocks
// allocated before or after it are freed alike; set and put back while the settling thread idles.
class WatchedFree {
 public:
  explicit WatchedFree(const void* block) {
    EXPECT_TRUE(wait_for_settling_idle(std::chrono::seconds(120)));
    here_ = std::this_thread::get_id();
    freed_ = false;
    freed_here_ = false;
    watched_ = block;
    ts_set_allocator([](std::size_t n) { return std::malloc(n); },
                     [](std::size_t n, std::size_t size) { return std::calloc(n, size); },
                     [](void* block, std::size_t n) { return std::realloc(block, n); }, &watched_free);
  }
  WatchedFree(const WatchedFree&) = delete;
  WatchedFree& operator=(const WatchedFree&) = delete;
  ~WatchedFree() {
    EXPECT_TRUE(wait_for_settling_idle(std::chrono::seconds(120)));
    ts_set_allocator(nullptr, nullptr, nullptr, nullptr);
    watched_ = nullptr;
  }
  [[nodiscard]] bool freed() const { return freed_.load(); }
  [[nodiscard]] bool freed_here() const { return freed_here_.load(); }

 private:
  static void watched_free(void* block) {
    if (block && block == watched_.load()) {
      freed_here_ = std::this_thread::get_id() == here_;
      freed_ = true;
    }
    std::free(block);
  }
  static inline std::atomic<const void*> watched_{nullptr};
  static inline std::atomic<bool> freed_{false};
  static inline std::atomic<bool> freed_here_{false};
  static inline std::thread::id here_{};
};

// A key's parse leaves the tree it parsed against to the settling thread to free: of a tree whose
// error the key moves (a call opened in front of thousands of arguments), the key's tree takes
// over nothing, and freeing the old one would cost the key as much as its parse.
TEST(TreeCache, AKeyLeavesTheTreeItParsedAgainstToTheSettlingThreadToFree) {
  const TreeOwner owner;
  std::string text = depth_shapes::repeated("a", "1j", 2'000);
  ASSERT_NE(parse_cached(owner, Language::Python, text), nullptr);
  // The call opened: a tree with an error, which the settling thread (started now, as an editor's
  // opening starts it) settles.
  const InputEdit open = replace(text, 1, 0, "(");
  apply_pending_edits(owner, Language::Python, std::span(&open, 1));
  const TSTree* before = settled_parse(owner, Language::Python, text);
  ASSERT_NE(before, nullptr);
  const WatchedFree watch(before);
  const InputEdit close = replace(text, 1, 1, "");
  apply_pending_edits(owner, Language::Python, std::span(&close, 1));
  ASSERT_NE(parse_cached(owner, Language::Python, text), nullptr);
  EXPECT_FALSE(watch.freed_here());
  EXPECT_TRUE(wait_for_settling_idle(std::chrono::seconds(120)));
  EXPECT_TRUE(watch.freed());
  EXPECT_FALSE(watch.freed_here());
}

// Sets the parse limits for a scope, and puts the ones before back after it.
class LimitsFor {
 public:
  explicit LimitsFor(ParseLimits limits) : before_(parse_limits()) { set_parse_limits(limits); }
  LimitsFor(const LimitsFor&) = delete;
  LimitsFor& operator=(const LimitsFor&) = delete;
  ~LimitsFor() { set_parse_limits(before_); }

 private:
  ParseLimits before_;
};

// A parse that gives up (here a bound of no time at all) leaves the text its last colours, plain
// only where it never had any, and a settling that gives up too is no longer pending; the next
// key asks again, and once a parse succeeds the text is coloured as a fresh highlight colours it
// and the keys after it are incremental parses again.
TEST(TreeCache, ATextAParseGaveUpOnKeepsItsColoursAndTheNextPauseAsksAgain) {
  const Highlighter rust{Language::Rust};
  std::string text = depth_shapes::repeated("", "struct S { a: u8, b: Vec<u8> }\n", 2'000);
  const auto key = [&](const TreeOwner& owner, std::size_t at, std::size_t removed, const std::string& inserted) {
    const InputEdit e = replace(text, at, removed, inserted);
    apply_pending_edits(owner, Language::Rust, std::span(&e, 1));
    return *rust.highlight_shared(text, owner);
  };
  {
    const TreeOwner never_coloured;
    const LimitsFor none(ParseLimits{.key_budget = KEY_PARSE_BUDGET, .give_up = std::chrono::nanoseconds(0)});
    EXPECT_TRUE(*rust.highlight_shared(text, never_coloured) == plain_lines(text));
    EXPECT_TRUE(parse_gave_up(never_coloured, Language::Rust));
    EXPECT_FALSE(settle_pending(never_coloured, Language::Rust));
  }
  const TreeOwner owner;
  const Lines before = *rust.highlight_shared(text, owner);
  ASSERT_TRUE(before == rust.highlight(text));
  {
    const LimitsFor none(ParseLimits{.key_budget = KEY_PARSE_BUDGET, .give_up = std::chrono::nanoseconds(0)});
    const Lines typo = key(owner, 0, 0, "f");
    EXPECT_TRUE(parse_gave_up(owner, Language::Rust));
    ASSERT_EQ(typo.size(), before.size());
    EXPECT_TRUE(std::equal(typo.begin() + 1, typo.end(), before.begin() + 1));  // the rows the key did not write
    EXPECT_NE(typo[0], plain_lines(text)[0]);
    ASSERT_TRUE(settle_pending(owner, Language::Rust));  // the key asks a fresh parse of the settling
    ASSERT_TRUE(wait_for_settle(owner, Language::Rust, std::chrono::minutes(2)));
    EXPECT_FALSE(settle_pending(owner, Language::Rust));  // it gave up too
    EXPECT_TRUE(*rust.highlight_shared(text, owner) == typo);
  }
  const Lines mended = key(owner, 0, 1, "");
  EXPECT_TRUE(std::equal(mended.begin() + 1, mended.end(), before.begin() + 1));
  EXPECT_TRUE(settle_pending(owner, Language::Rust));  // asked again
  ASSERT_TRUE(wait_for_settle(owner, Language::Rust, std::chrono::minutes(2)));
  EXPECT_TRUE(*rust.highlight_shared(text, owner) == rust.highlight(text));
  EXPECT_FALSE(parse_gave_up(owner, Language::Rust));
  EXPECT_TRUE(kept_tree_is_fresh_parse(owner, Language::Rust, text));
  const Lines typed = key(owner, 12, 0, "x");
  EXPECT_TRUE(typed == rust.highlight(text));
  EXPECT_FALSE(settle_pending(owner, Language::Rust));  // an incremental parse with no error in sight
}

// The path down to a byte, one child at a time over every child: what the quicker descent must
// give, in texts where the library's cursor move to a byte stops short (a comment ending at the
// byte) or lands on the wrong child (a Python string holding escapes), in long lists and at errors.
std::vector<TSNode> path_by_every_child(TSNode root, std::uint32_t start, std::uint32_t end) {
  std::vector<TSNode> path{root};
  for (;;) {
    const TSNode node = path.back();
    bool stepped = false;
    for (std::uint32_t i = 0; i < ts_node_child_count(node); ++i) {
      const TSNode child = ts_node_child(node, i);
      if (ts_node_end_byte(child) <= start) continue;
      if (ts_node_start_byte(child) <= start && ts_node_end_byte(child) >= end) {
        path.push_back(child);
        stepped = true;
      }
      break;
    }
    if (!stepped) return path;
  }
}

// Row starts whose moves wait to be read, against starts moved at once: keys typed on one row
// and on rows before and after it, shortening and lengthening, rows changed in between, read
// one by one and searched by byte.
TEST(TreeCache, RowStartsMovedLaterReadAsStartsMovedAtOnce) {
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    std::mt19937_64 rng(seed);
    std::vector<std::size_t> plain{0};
    const std::size_t rows = 1 + rng() % 40;
    while (plain.size() < rows) plain.push_back(plain.back() + 1 + rng() % 30);
    RowStarts lazy(plain);
    for (int step = 0; step < 60; ++step) {
      const std::size_t row = 1 + rng() % plain.size();  // the first row starts at 0 for good
      switch (rng() % 4) {
        case 0:
        case 1: {  // a key on the row before `row`: every row from it moves
          const std::size_t room = row >= plain.size() ? 3 : plain[row] - plain[row - 1];
          const std::size_t by = rng() % 2 ? 1 + rng() % 5 : std::size_t{0} - std::min<std::size_t>(room - 1, 1 + rng() % 3);
          for (std::size_t i = row; i < plain.size(); ++i) plain[i] += by;
          lazy.move_from(row, by);
          break;
        }
        case 2:  // a row read again where it starts
          if (row < plain.size() && plain[row] > plain[row - 1] + 1) {
            plain[row] -= 1;
            lazy.set(row, plain[row]);
          }
          break;
        default:  // the rows themselves change: a row split in two
          if (row < plain.size() && plain[row] > plain[row - 1] + 1) {
            std::vector<std::size_t>& settled = lazy.settled();
            ASSERT_EQ(settled, plain) << "seed " << seed << " step " << step;
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(row), plain[row - 1] + 1);
            settled = plain;
          }
      }
      ASSERT_EQ(lazy.size(), plain.size());
      for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(lazy[i], plain[i]) << "seed " << seed << " step " << step << " row " << i;
      const std::size_t byte = rng() % (plain.back() + 2);
      EXPECT_EQ(lazy.first_past(byte),
                static_cast<std::size_t>(std::upper_bound(plain.begin(), plain.end(), byte) - plain.begin()));
    }
  }
}

TEST(TreeCache, ThePathToAnyByteIsTheOneAWalkOverEveryChildFinds) {
  std::string list = "let v = [";
  for (int i = 0; i < 300; ++i) list += std::to_string(i) + ", ";
  list += "];\n";
  const struct {
    Language language;
    std::string text;
  } cases[] = {
      {Language::Rust, "fn a() { /* c */ let x = 1; // d\n  b(x, \"s\\n\\t\") }\n"},
      {Language::Rust, list},
      {Language::Rust, "fn a() { let = ; ) } struct { \"open\n"},
      {Language::Python, "s = 'a\\nb\\'c' + \"\"\"x\\\\y\"\"\" # c\nf'{s!r}\\n'\n"},
      {Language::Python, "def f(:\n  return [1, 2\n"},
  };
  for (const auto& c : cases) {
    ParserPtr parser = make_ts_parser(c.language);
    TreePtr tree(ts_parser_parse_string(parser.get(), nullptr, c.text.data(), static_cast<std::uint32_t>(c.text.size())));
    const TSNode root = ts_tree_root_node(tree.get());
    for (std::uint32_t at = 0; at <= c.text.size(); ++at)
      for (const std::uint32_t to : {at, at + 1, at + 3}) {
        const std::vector<TSNode> quick = path_to(root, at, to);
        const std::vector<TSNode> every = path_by_every_child(root, at, to);
        ASSERT_EQ(quick.size(), every.size()) << c.text << " at " << at << " to " << to;
        for (std::size_t i = 0; i < quick.size(); ++i) EXPECT_TRUE(ts_node_eq(quick[i], every[i])) << c.text << " at " << at;
      }
  }
}

}  // namespace

namespace {

// The owner's spans once nothing is pending any more: a parse finished off the key taken, the
// fresh parse it may ask for after it, and every row owed off screen coloured.
Lines settled_lines(const Highlighter& h, const TreeOwner& owner, const std::string& text, const SettleHooks& hooks) {
  Lines lines = *h.highlight_shared(text, owner, nullptr, &hooks);
  for (int round = 0; round < 10'000 && (settle_pending(owner, h.language) || rows_owed(owner, h.language) > 0);
       ++round) {
    if (settle_pending(owner, h.language)) {
      EXPECT_TRUE(wait_for_settle(owner, h.language, std::chrono::minutes(2)));
    }
    lines = *h.highlight_shared(text, owner, nullptr, &hooks);
  }
  EXPECT_FALSE(settle_pending(owner, h.language));
  EXPECT_EQ(rows_owed(owner, h.language), 0u);
  return lines;
}

}  // namespace

// The ordinary and crafted texts open coloured: parsed within the give-up bound, the fresh
// highlight is not plain, and an owner's opening with no budget at all hands its parse off and
// takes it. Their key with no budget halts on the key and is finished off it: the lines keep
// their colours meanwhile (the row the key wrote coloured off the kept tree), and once taken
// and settled they are a fresh highlight's.
TEST(TreeCache, TheTablesTextsOpenColouredAndTheirKeyIsFinishedOffTheKey) {
  for (const auto make : ordinary_texts::makers(ordinary_texts::Sizes::Everyday)) {
    ordinary_texts::Text t = make();
    SCOPED_TRACE(t.name);
    const Highlighter h{t.language};
    const Lines fresh = h.highlight(t.text);
    ASSERT_NE(fresh, plain_lines(t.text));
    const TreeOwner owner;
    const SettleHooks no_budget{.text = {}, .wake = {}, .budget = std::chrono::nanoseconds(0)};
    // A text the library reads in fewer steps than it calls back after is parsed on the spot.
    const Lines first = *h.highlight_shared(t.text, owner, nullptr, &no_budget);
    EXPECT_TRUE(first == (parse_handed_off(owner, t.language) ? plain_lines(t.text) : fresh));
    const Lines opened = settled_lines(h, owner, t.text, no_budget);
    EXPECT_TRUE(opened == fresh);
    EXPECT_FALSE(parse_gave_up(owner, t.language));
    const InputEdit e = replace(t.text, t.key_at, 0, t.key);
    apply_pending_edits(owner, t.language, std::span(&e, 1));
    const Lines keyed = *h.highlight_shared(t.text, owner, nullptr, &no_budget);
    ASSERT_EQ(keyed.size(), opened.size());  // the keys add no line
    const std::size_t row = e.start_point.row;
    EXPECT_TRUE(std::equal(keyed.begin(), keyed.begin() + static_cast<std::ptrdiff_t>(row), opened.begin()));
    EXPECT_TRUE(std::equal(keyed.begin() + static_cast<std::ptrdiff_t>(row + 1), keyed.end(),
                           opened.begin() + static_cast<std::ptrdiff_t>(row + 1)));
    EXPECT_NE(keyed, plain_lines(t.text));
    EXPECT_TRUE(settled_lines(h, owner, t.text, no_budget) == h.highlight(t.text));
    EXPECT_FALSE(parse_gave_up(owner, t.language));
  }
}

namespace {

// Stops a thread for `STALL` early in its first parse while it stands, as a suspended process or
// a page read from a slow disk would: on the thread that made it, or on any other (the settling
// thread). Made and dropped while the settling thread is idle, as the probe asks.
class StallFirstParse {
 public:
  static constexpr std::chrono::milliseconds STALL{800};
  enum class On { ThisThread, OtherThread };

  explicit StallFirstParse(On on) {
    EXPECT_TRUE(wait_for_settling_idle(std::chrono::minutes(2)));
    set_parse_probe([this, on, here = std::this_thread::get_id()] {
      if ((std::this_thread::get_id() == here) != (on == On::ThisThread) || stalled_.exchange(true)) return;
      std::this_thread::sleep_for(STALL);
    });
  }
  StallFirstParse(const StallFirstParse&) = delete;
  StallFirstParse& operator=(const StallFirstParse&) = delete;
  ~StallFirstParse() {
    EXPECT_TRUE(wait_for_settling_idle(std::chrono::minutes(2)));
    set_parse_probe({});
  }

  [[nodiscard]] bool stalled() const { return stalled_.load(); }

 private:
  std::atomic<bool> stalled_{false};
};

// A window's wake-ups, counted and waited for as its event loop waits for its next event.
class Wakes {
 public:
  [[nodiscard]] std::function<void()> hook() {
    return [this] {
      {
        const std::lock_guard lock(mutex_);
        ++count_;
      }
      changed_.notify_all();
    };
  }
  // Whether a wake-up came within `timeout`; it is taken.
  bool wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return count_ > 0; })) return false;
    --count_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_{0};
};

}  // namespace

// The process stopped for most of a second early in the parse of a text being opened: on the
// caller's thread, the parse halts (its budget of real time spent) and is finished on the
// settling thread, which wakes the window; the one highlight the wake-up asks for shows the text
// coloured, with no key and nothing left to settle. On the settling thread, the parse goes on
// once the thread runs again: a stopped thread spends none of its processor time, which alone
// counts towards giving up, here set below the stop.
TEST(TreeCache, ATextOpenedWhileTheProcessStopsEarlyInItsParseEndsColouredUnasked) {
  const ordinary_texts::Text t = ordinary_texts::rust_30k();
  const Highlighter rust{Language::Rust};
  const Lines fresh = rust.highlight(t.text);
  ASSERT_NE(fresh, plain_lines(t.text));
  for (const auto on : {StallFirstParse::On::ThisThread, StallFirstParse::On::OtherThread}) {
    SCOPED_TRACE(on == StallFirstParse::On::ThisThread ? "stopped on the caller's thread" : "stopped on the settling thread");
    const bool here = on == StallFirstParse::On::ThisThread;
    // Passed during the stop, were it counted; some six times the parse's own processor time in
    // a sanitized debug build.
    const LimitsFor limits(ParseLimits{.key_budget = KEY_PARSE_BUDGET, .give_up = StallFirstParse::STALL * 3 / 4});
    const StallFirstParse stall(on);
    Wakes wakes;
    const TreeOwner owner;
    // Without a stall on this thread the opening is sure to halt only with no budget at all.
    const SettleHooks hooks{.text = {},
                            .wake = wakes.hook(),
                            .budget = here ? std::chrono::nanoseconds(KEY_PARSE_BUDGET) : std::chrono::nanoseconds(0),
                            .on_screen = RowWindow{.first = 0, .count = 50}};
    (void)rust.highlight_shared(t.text, owner, nullptr, &hooks);
    ASSERT_TRUE(parse_handed_off(owner, Language::Rust));
    if (here) {
      EXPECT_TRUE(stall.stalled());
    }
    ASSERT_TRUE(wakes.wait(std::chrono::minutes(2)));
    EXPECT_TRUE(stall.stalled());
    const Lines shown = *rust.highlight_shared(t.text, owner, nullptr, &hooks);
    EXPECT_TRUE(shown == fresh);
    EXPECT_FALSE(parse_gave_up(owner, Language::Rust));
    EXPECT_FALSE(parse_handed_off(owner, Language::Rust));
    EXPECT_FALSE(settle_pending(owner, Language::Rust));
    EXPECT_EQ(rows_owed(owner, Language::Rust), 0u);
  }
}

// Python lines joined inside brackets: every step of the library's parse lexes on over all the
// joined lines after it, so its callback comes seldom. A key with no budget halts all the same,
// its parse cut short and its tree not taken, and is finished off the key to a fresh parse's
// colours.
TEST(TreeCache, AKeyIntoLinesJoinedInsideBracketsHaltsAndIsFinishedOffTheKey) {
  std::string text = depth_shapes::repeated("{{", "\\\n", 8'000);
  const Highlighter python{Language::Python};
  const TreeOwner owner;
  const SettleHooks no_budget{.text = {}, .wake = {}, .budget = std::chrono::nanoseconds(0)};
  ASSERT_TRUE(settled_lines(python, owner, text, no_budget) == python.highlight(text));
  const InputEdit e = replace(text, 2, 0, "x");
  apply_pending_edits(owner, Language::Python, std::span(&e, 1));
  (void)python.highlight_shared(text, owner, nullptr, &no_budget);
  EXPECT_TRUE(parse_handed_off(owner, Language::Python));
  EXPECT_TRUE(settled_lines(python, owner, text, no_budget) == python.highlight(text));
  EXPECT_FALSE(parse_gave_up(owner, Language::Python));
  EXPECT_TRUE(kept_tree_is_fresh_parse(owner, Language::Python, text));
}

namespace {

// A snapshot of the text that the settling thread, once it reads it, waits in until the test lets
// it go: keys told after a parse is handed off then come while it runs. Its state outlives the
// test, for a settling still waiting when an assertion ends it.
class HeldSnapshot {
 public:
  // Hooks that hand a key's parse off at once and read the text held.
  [[nodiscard]] SettleHooks hooks(std::optional<RowWindow> on_screen = std::nullopt) const {
    return SettleHooks{.text = [state = state_] {
                         std::unique_lock lock(state->mutex);
                         state->changed.wait(lock, [&] { return state->released; });
                         return state->text;
                       },
                       .wake = {},
                       .budget = std::chrono::nanoseconds(0),
                       .on_screen = on_screen};
  }
  void hold(std::string text) {
    const std::lock_guard lock(state_->mutex);
    state_->text = std::move(text);
  }
  void let_go() {
    const std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }
  HeldSnapshot() = default;
  HeldSnapshot(const HeldSnapshot&) = delete;
  HeldSnapshot& operator=(const HeldSnapshot&) = delete;
  ~HeldSnapshot() { let_go(); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool released{false};
    std::string text;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

// Keys while a parse handed off runs are kept for its tree: once it is taken, told them and
// parsed, the spans are what the library's incremental parse of the same keys gives, and once
// settled a fresh highlight's.
TEST(TreeCache, KeysWhileAParseIsFinishedOffTheKeyReachItsTree) {
  std::string text = ordinary_texts::rust_module(40'000);
  const Highlighter rust{Language::Rust};
  const TreeOwner owner;
  ASSERT_NE(parse_cached(owner, Language::Rust, text), nullptr);
  HeldSnapshot held;
  const SettleHooks held_hooks = held.hooks();
  const std::size_t at = text.find("fn ", text.size() / 2);
  InputEdit e = replace(text, at, 0, "x");
  held.hold(text);
  apply_pending_edits(owner, Language::Rust, std::span(&e, 1));
  (void)rust.highlight_shared(text, owner, nullptr, &held_hooks);
  ASSERT_TRUE(parse_handed_off(owner, Language::Rust));
  for (const char* key : {"y", "z"}) {
    e = replace(text, at + 1, 0, key);
    apply_pending_edits(owner, Language::Rust, std::span(&e, 1));
    const SettleHooks copy_hooks{.text = {}, .wake = {}, .budget = std::chrono::nanoseconds(0)};
    (void)rust.highlight_shared(text, owner, nullptr, &copy_hooks);
    EXPECT_TRUE(parse_handed_off(owner, Language::Rust));  // the same one, still running
  }
  held.let_go();
  ASSERT_TRUE(wait_for_settle(owner, Language::Rust, std::chrono::minutes(2)));
  const SettleHooks ample{.text = {}, .wake = {}, .budget = std::chrono::hours(1)};
  (void)rust.highlight_shared(text, owner, nullptr, &ample);
  EXPECT_FALSE(parse_handed_off(owner, Language::Rust));
  EXPECT_TRUE(settled_lines(rust, owner, text, ample) == rust.highlight(text));
  EXPECT_TRUE(kept_tree_is_fresh_parse(owner, Language::Rust, text));
}

namespace {

// A settled Rust module whose rows a screen of ten rows at the top shows, and ten of its
// functions far below the screen commented out by a key (two edits, told at once): the colours
// of a hundred rows no edit wrote change.
struct CommentedOut {
  std::string text = ordinary_texts::rust_module(40'000);
  Highlighter rust{Language::Rust};
  TreeOwner owner;
  RowWindow top{.first = 0, .count = 10};
  SettleHooks ample{.text = {}, .wake = {}, .budget = std::chrono::hours(1), .on_screen = top};
  SettleHooks no_budget{.text = {}, .wake = {}, .budget = std::chrono::nanoseconds(0), .on_screen = top};

  CommentedOut() { EXPECT_TRUE(settled_lines(rust, owner, text, ample) == rust.highlight(text)); }

  [[nodiscard]] std::vector<InputEdit> comment_out() {
    const std::size_t from = text.find("fn sum_60(");
    const std::size_t to = text.find("// Sums the first values of table 70.");
    return {replace(text, to, 0, "*/"), replace(text, from, 0, "/*")};
  }

  // The rows once the parse handed off is taken and every row owed is coloured, against a fresh
  // highlight's.
  void expect_fresh_once_owed_are_coloured() {
    (void)rust.highlight_shared(text, owner, nullptr, &ample);
    for (int i = 0; i < 100 && rows_owed(owner, Language::Rust) > 0; ++i)
      (void)rust.highlight_shared(text, owner, nullptr, &ample);
    EXPECT_EQ(rows_owed(owner, Language::Rust), 0u);
    EXPECT_FALSE(parse_handed_off(owner, Language::Rust));
    EXPECT_TRUE(*rust.highlight_shared(text, owner, nullptr, &ample) == rust.highlight(text));
  }
};

}  // namespace

// A key's parse finished on the settling thread brings its tree alone, never a second set of the
// text's rows (for a long text, hundreds of megabytes beside the kept ones): once it is taken the
// kept rows are coloured again in place where it changed them, those off the screen on the
// highlights after it, and they are a fresh highlight's.
TEST(TreeCache, AParseFinishedOffTheKeyColoursTheKeptRowsAgainInPlace) {
  CommentedOut t;
  const Lines* rows = t.rust.highlight_shared(t.text, t.owner, nullptr, &t.ample).get();
  apply_pending_edits(t.owner, Language::Rust, t.comment_out());
  (void)t.rust.highlight_shared(t.text, t.owner, nullptr, &t.no_budget);
  ASSERT_TRUE(parse_handed_off(t.owner, Language::Rust));
  ASSERT_TRUE(wait_for_settle(t.owner, Language::Rust, std::chrono::minutes(2)));
  EXPECT_EQ(t.rust.highlight_shared(t.text, t.owner, nullptr, &t.no_budget).get(), rows);
  t.expect_fresh_once_owed_are_coloured();
  EXPECT_FALSE(settle_pending(t.owner, Language::Rust));
  EXPECT_TRUE(kept_tree_is_fresh_parse(t.owner, Language::Rust, t.text));
}

// The rows such a parse changed are those of the text it read: keys made while it ran, which
// add rows above them and take one away below, move them along before they are coloured again.
TEST(TreeCache, RowsAParseFinishedOffTheKeyChangedMoveWithTheKeysMadeMeanwhile) {
  CommentedOut t;
  HeldSnapshot held;
  const SettleHooks held_hooks = held.hooks(t.top);
  const std::vector<InputEdit> edits = t.comment_out();
  held.hold(t.text);
  apply_pending_edits(t.owner, Language::Rust, edits);
  (void)t.rust.highlight_shared(t.text, t.owner, nullptr, &held_hooks);
  ASSERT_TRUE(parse_handed_off(t.owner, Language::Rust));
  const std::size_t below = t.text.find("    total\n}\n", t.text.find("fn sum_80("));
  const std::vector<InputEdit> meanwhile = {replace(t.text, below, 10, ""), replace(t.text, 0, 0, "\n\n")};
  apply_pending_edits(t.owner, Language::Rust, meanwhile);
  (void)t.rust.highlight_shared(t.text, t.owner, nullptr, &t.no_budget);
  EXPECT_TRUE(parse_handed_off(t.owner, Language::Rust));  // the same one, still running
  held.let_go();
  ASSERT_TRUE(wait_for_settle(t.owner, Language::Rust, std::chrono::minutes(2)));
  t.expect_fresh_once_owed_are_coloured();
}

// An owner destroyed, or assigned over by a copy or a move, drops its trees and rows on this
// thread at once and cancels its settlings, whose wake-up never runs after that.
TEST(TreeCache, AnOwnerGoneOrAssignedOverDropsItsTreesAndSettlingsAtOnce) {
  const std::string text = "fn a( {\n" + ordinary_texts::rust_module(20'000);
  std::atomic<int> woken{0};
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  // A settling that waits in its snapshot until the owner is gone: its wake-up would come after.
  const auto held = [&] {
    return SettleHooks{.text = [&] {
                         std::unique_lock lock(mutex);
                         changed.wait(lock, [&] { return release; });
                         return text;
                       },
                       .wake = [&] { ++woken; },
                       .budget = std::chrono::nanoseconds(0)};
  };
  const auto open = [&](const TreeOwner& owner) {
    const SettleHooks hooks = held();
    (void)Highlighter{Language::Rust}.highlight_shared(text, owner, nullptr, &hooks);
    EXPECT_TRUE(settle_pending(owner, Language::Rust));
  };
  const std::size_t before = kept_tree_count();
  enum class Way { Destroyed, CopiedOver, MovedOver };
  for (const Way way : {Way::Destroyed, Way::CopiedOver, Way::MovedOver}) {
    SCOPED_TRACE(static_cast<int>(way));
    {
      TreeOwner owner;
      open(owner);
      ASSERT_EQ(kept_tree_count(), before + 1);
      if (way == Way::CopiedOver) {
        const TreeOwner other;
        owner = other;
        EXPECT_EQ(kept_tree_count(), before);
      } else if (way == Way::MovedOver) {
        TreeOwner other;
        owner = std::move(other);
        EXPECT_EQ(kept_tree_count(), before);
      }
    }
    EXPECT_EQ(kept_tree_count(), before);
  }
  {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }
  ASSERT_TRUE(wait_for_settling_idle(std::chrono::minutes(2)));
  EXPECT_EQ(woken.load(), 0);
}

// A key whose change reaches every row (a comment opened at the top that a `*/` at the end
// closes) colours at once only the rows on the caller's screen, with their margin; the others
// keep their last colours and are owed, coloured a share at a time on the highlights after it
// (the caller woken for each), those scrolled onto the screen first. Once none is owed the
// spans are a fresh highlight's.
TEST(TreeCache, RowsAChangeReachesOffScreenAreColouredAfterTheKey) {
  std::string text = ordinary_texts::rust_module(400'000) + "// */\n";
  const Highlighter rust{Language::Rust};
  const TreeOwner owner;
  std::atomic<int> woken{0};
  SettleHooks hooks{.text = {}, .wake = [&] { ++woken; }, .budget = std::chrono::hours(1),
                    .on_screen = RowWindow{.first = 0, .count = 40}};
  // The text as opened, its rows off screen coloured on the highlights after the opening.
  Lines before = *rust.highlight_shared(text, owner, nullptr, &hooks);
  for (int i = 0; i < 1'000 && rows_owed(owner, Language::Rust) > 0; ++i)
    before = *rust.highlight_shared(text, owner, nullptr, &hooks);
  ASSERT_EQ(rows_owed(owner, Language::Rust), 0u);
  const InputEdit e = replace(text, 0, 0, "/*");
  apply_pending_edits(owner, Language::Rust, std::span(&e, 1));
  const Lines fresh = rust.highlight(text);
  const Lines keyed = *rust.highlight_shared(text, owner, nullptr, &hooks);
  ASSERT_EQ(keyed.size(), fresh.size());
  const std::size_t screen_end = 40 + ON_SCREEN_MARGIN;
  EXPECT_TRUE(std::equal(keyed.begin(), keyed.begin() + screen_end, fresh.begin()));
  EXPECT_TRUE(std::equal(keyed.begin() + screen_end, keyed.end() - 2, before.begin() + screen_end));
  EXPECT_EQ(rows_owed(owner, Language::Rust), keyed.size() - screen_end - 1);  // all but the closing row
  EXPECT_GT(woken.load(), 0);
  // Scrolled far down: the rows there are coloured on the next highlight.
  const std::size_t far = keyed.size() / 2;
  hooks.on_screen = RowWindow{.first = far, .count = 40};
  const Lines scrolled = *rust.highlight_shared(text, owner, nullptr, &hooks);
  EXPECT_TRUE(std::equal(scrolled.begin() + far, scrolled.begin() + far + 40, fresh.begin() + far));
  std::size_t highlights = 0;
  while (rows_owed(owner, Language::Rust) > 0 && highlights < keyed.size()) {
    const std::size_t owed = rows_owed(owner, Language::Rust);
    (void)rust.highlight_shared(text, owner, nullptr, &hooks);
    ASSERT_LT(rows_owed(owner, Language::Rust), owed);
    ++highlights;
  }
  EXPECT_GT(highlights, 1u);  // a share at a time
  EXPECT_TRUE(*rust.highlight_shared(text, owner, nullptr, &hooks) == fresh);
}

// A text parsed afresh within its budget (opened, replaced) has the rows on the caller's screen,
// with their margin, coloured at once; every other row is plain over its characters and owed,
// coloured a share at a time on the highlights after it (the caller woken for each), and then
// the spans are a fresh highlight's.
TEST(TreeCache, AFreshParseColoursTheRowsOnScreenAndOwesTheRest) {
  const std::string text = ordinary_texts::rust_module(200'000);
  const Highlighter rust{Language::Rust};
  const Lines fresh = rust.highlight(text);
  const Lines plain = plain_lines(text);
  const std::size_t far = fresh.size() / 2;
  const TreeOwner owner;
  std::atomic<int> woken{0};
  const SettleHooks hooks{.text = {}, .wake = [&] { ++woken; }, .budget = std::chrono::hours(1),
                          .on_screen = RowWindow{.first = far, .count = 40}};
  const Lines opened = *rust.highlight_shared(text, owner, nullptr, &hooks);
  ASSERT_EQ(opened.size(), fresh.size());
  const std::size_t from = far - ON_SCREEN_MARGIN;
  const std::size_t to = far + 40 + ON_SCREEN_MARGIN;
  EXPECT_TRUE(std::equal(opened.begin() + from, opened.begin() + to, fresh.begin() + from));
  EXPECT_TRUE(std::equal(opened.begin(), opened.begin() + from, plain.begin()));
  EXPECT_TRUE(std::equal(opened.begin() + to, opened.end(), plain.begin() + to));
  EXPECT_EQ(rows_owed(owner, Language::Rust), fresh.size() - (to - from));
  EXPECT_GT(woken.load(), 0);
  std::size_t highlights = 0;
  while (rows_owed(owner, Language::Rust) > 0 && highlights < fresh.size()) {
    (void)rust.highlight_shared(text, owner, nullptr, &hooks);
    ++highlights;
  }
  EXPECT_GT(highlights, 1u);  // a share at a time
  EXPECT_TRUE(*rust.highlight_shared(text, owner, nullptr, &hooks) == fresh);
}

// A text opened past its budget is plain, every row as long as it is, until its parse, finished
// on the settling thread, is taken. A key meanwhile fills its rows plain again in place (a
// character of two bytes: a row's length is counted in characters); once the parse is taken,
// told the key, the spans are a fresh highlight's.
TEST(TreeCache, AKeyWhileTheOpeningIsFinishedKeepsItsRowsPlainAsLongAsTheyAre) {
  std::string text = ordinary_texts::rust_module(40'000);
  const std::string opened = text;
  const Highlighter rust{Language::Rust};
  const TreeOwner owner;
  // The settling thread holds the opening's parse until the key has been highlighted.
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  struct Release {
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& release;
    ~Release() {
      {
        const std::lock_guard lock(mutex);
        release = true;
      }
      changed.notify_all();
    }
  };
  SettleHooks hooks{.text = [&, opened] {
                      std::unique_lock lock(mutex);
                      changed.wait(lock, [&] { return release; });
                      return opened;
                    },
                    .wake = {},
                    .budget = std::chrono::nanoseconds(0),
                    .on_screen = RowWindow{.first = 0, .count = 40}};
  {
    const Release let_go{mutex, changed, release};
    RedoneRows redone;
    EXPECT_TRUE(*rust.highlight_shared(text, owner, &redone, &hooks) == plain_lines(text));
    EXPECT_TRUE(redone.all);
    ASSERT_TRUE(parse_handed_off(owner, Language::Rust));
    const InputEdit e = replace(text, text.find("// Sums", text.size() / 2) + 3, 0, "\u00e9");
    apply_pending_edits(owner, Language::Rust, std::span(&e, 1));
    const std::shared_ptr<const Lines> keyed = rust.highlight_shared(text, owner, &redone, &hooks);
    EXPECT_TRUE(*keyed == plain_lines(text));
    EXPECT_TRUE(redone.all);
    ASSERT_TRUE(parse_handed_off(owner, Language::Rust));
  }
  // The key told since is parsed on the highlight that takes the opening's parse.
  hooks.budget = std::chrono::hours(1);
  ASSERT_TRUE(wait_for_settle(owner, Language::Rust, std::chrono::minutes(2)));
  for (int i = 0; i < 1'000 && (settle_pending(owner, Language::Rust) || rows_owed(owner, Language::Rust) > 0 ||
                                parse_handed_off(owner, Language::Rust));
       ++i) {
    (void)rust.highlight_shared(text, owner, nullptr, &hooks);
    (void)wait_for_settle(owner, Language::Rust, std::chrono::minutes(2));
  }
  EXPECT_TRUE(*rust.highlight_shared(text, owner, nullptr, &hooks) == rust.highlight(text));
  EXPECT_FALSE(parse_handed_off(owner, Language::Rust));
}

// A settling that the next key cancels once it has started was work thrown away, and the pause
// before the next one grows; once one finishes and is taken, the pause is the short one again.
TEST(TreeCache, SettlingsCancelledOnceStartedLengthenThePauseUntilOneFinishes) {
  std::string text = "fn broken( {\n" + ordinary_texts::rust_module(20'000);
  const TreeOwner owner;
  ASSERT_NE(parse_cached(owner, Language::Rust, text), nullptr);
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool release = false;
  const SettleHooks held{.text = [&] {
                           std::unique_lock lock(mutex);
                           started = true;
                           changed.notify_all();
                           changed.wait(lock, [&] { return release; });
                           return text;
                         },
                         .wake = {}};
  const auto key = [&](const SettleHooks* hooks) {
    const InputEdit e = replace(text, 3, 0, "x");
    apply_pending_edits(owner, Language::Rust, std::span(&e, 1));
    ASSERT_NE(parse_kept(owner, Language::Rust, text, hooks).tree, nullptr);
  };
  key(&held);
  ASSERT_TRUE(settle_pending(owner, Language::Rust));
  EXPECT_EQ(settlings_wasted(owner, Language::Rust), 0u);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return started; }));
  }
  key(nullptr);  // cancels the settling under way
  EXPECT_EQ(settlings_wasted(owner, Language::Rust), 1u);
  {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }
  ASSERT_TRUE(settle_pending(owner, Language::Rust));
  ASSERT_TRUE(wait_for_settle(owner, Language::Rust, std::chrono::minutes(2)));
  EXPECT_TRUE(parse_kept(owner, Language::Rust, text).settled);
  EXPECT_EQ(settlings_wasted(owner, Language::Rust), 0u);
}

// The pause before a settling, from the gap between the last two parses, the settlings thrown
// away since one finished and how long the last one took: keys at a steady pace that a settling
// would outlast start none, and one that fits between them starts after the short pause.
TEST(TreeCache, TheSettlingPauseWaitsOutKeysThatASettlingWouldOutlast) {
  using std::chrono::milliseconds;
  struct Case {
    std::optional<milliseconds> gap;
    unsigned wasted;
    std::optional<milliseconds> took;
    milliseconds pause;
  };
  const Case cases[] = {
      {std::nullopt, 0, std::nullopt, SETTLE_PAUSE},      // a text's first parse
      {milliseconds(1), 0, std::nullopt, SETTLE_PAUSE_LEAST},
      {milliseconds(20), 0, std::nullopt, milliseconds(40)},
      {milliseconds(1'000), 0, std::nullopt, SETTLE_PAUSE},
      {milliseconds(1'000), 1, std::nullopt, 2 * SETTLE_PAUSE},
      {milliseconds(1'000), 5, std::nullopt, SETTLE_PAUSE_MOST},
      {milliseconds(1'000), 200, std::nullopt, SETTLE_PAUSE_MOST},
      // Fits between two keys 150 ms apart: it starts after the short pause.
      {milliseconds(150), 0, milliseconds(60), SETTLE_PAUSE},
      // Would outlast the next key: it waits for that key to be half a gap late.
      {milliseconds(150), 0, milliseconds(400), milliseconds(225)},
      {milliseconds(150), 1, milliseconds(60), milliseconds(225)},
      {milliseconds(150), 3, milliseconds(400), SETTLE_PAUSE_MOST},
      {milliseconds(400), 0, milliseconds(400), SETTLE_PAUSE_MOST},
      // Keys seldom enough for it: the short pause again.
      {milliseconds(2'000), 0, milliseconds(400), SETTLE_PAUSE},
      {std::nullopt, 0, milliseconds(400), SETTLE_PAUSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gap " << (c.gap ? c.gap->count() : -1) << " ms, wasted " << c.wasted
                                    << ", took " << (c.took ? c.took->count() : -1) << " ms");
    std::optional<std::chrono::steady_clock::duration> gap;
    std::optional<std::chrono::steady_clock::duration> took;
    if (c.gap) gap = *c.gap;
    if (c.took) took = *c.took;
    EXPECT_EQ(settle_pause(gap, c.wasted, took), std::chrono::steady_clock::duration(c.pause));
  }
}

// Where the text holds an error, the rows off screen that a key's change reaches wait for the
// settling asked after it, which brings every row: the highlights before it colour none of them
// and wake no one for them, and once it is taken none is owed and the spans are a fresh
// highlight's.
TEST(TreeCache, RowsOwedOffScreenWaitForTheSettlingThatBringsThemAll) {
  std::string text = ordinary_texts::rust_module(200'000) + "// */\nfn broken( {\n";
  const Highlighter rust{Language::Rust};
  std::atomic<int> woken{0};
  // The settling waits in its snapshot until let go.
  HeldSnapshot held;
  const TreeOwner owner;
  SettleHooks hooks = held.hooks(RowWindow{.first = 0, .count = 40});
  hooks.wake = [&] { ++woken; };
  hooks.budget = std::chrono::hours(1);
  // From scratch: nothing to settle, and the rows off screen that the opening owes coloured.
  (void)settled_lines(rust, owner, text, hooks);
  ASSERT_FALSE(settle_pending(owner, Language::Rust));
  woken = 0;
  const InputEdit e = replace(text, 0, 0, "/*");
  held.hold(text);
  apply_pending_edits(owner, Language::Rust, std::span(&e, 1));
  const Lines keyed = *rust.highlight_shared(text, owner, nullptr, &hooks);
  ASSERT_TRUE(settle_pending(owner, Language::Rust));
  const std::size_t owed = rows_owed(owner, Language::Rust);
  ASSERT_GT(owed, OWED_ROWS_PER_HIGHLIGHT);
  for (int i = 0; i < 3; ++i) {
    const Lines again = *rust.highlight_shared(text, owner, nullptr, &hooks);
    EXPECT_EQ(rows_owed(owner, Language::Rust), owed);
    EXPECT_TRUE(again == keyed);
  }
  EXPECT_EQ(woken.load(), 0);
  held.let_go();
  ASSERT_TRUE(wait_for_settle(owner, Language::Rust, std::chrono::minutes(2)));
  EXPECT_EQ(woken.load(), 1);
  EXPECT_TRUE(*rust.highlight_shared(text, owner, nullptr, &hooks) == rust.highlight(text));
  EXPECT_EQ(rows_owed(owner, Language::Rust), 0u);
  EXPECT_FALSE(settle_pending(owner, Language::Rust));
}

namespace {

// A settling left alone looks at its stop flag many times while it colours the text and is woken
// once done; one cancelled at its first look ends there, unwoken, with no rows coloured after.
TEST(TreeCache, ASettlingCancelledWhileItColoursTheTextEndsAtItsNextLook) {
  const std::string text = ordinary_texts::rust_module(400'000);
  ASSERT_TRUE(settle::wait_idle(std::chrono::minutes(2)));  // no other test's settling meets the probe
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t looks = 0;
  bool hold = false;
  bool release = false;
  settle::set_stop_probe([&] {
    std::unique_lock lock(mutex);
    ++looks;
    changed.notify_all();
    if (hold) changed.wait(lock, [&] { return release; });
  });
  // Whatever fails, the settling thread is let go and the probe taken away.
  struct Cleanup {
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& release;
    ~Cleanup() {
      {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
      }
      EXPECT_TRUE(settle::wait_idle(std::chrono::minutes(2)));
      settle::set_stop_probe({});
    }
  } cleanup{mutex, changed, release};
  constexpr std::uint64_t OWNER = 0x5e771eULL;

  std::atomic<bool> woken{false};
  settle::Ticket whole = settle::start(Language::Rust, [&] { return text; }, OWNER, [&] { woken = true; },
                                       std::chrono::milliseconds(0));
  ASSERT_TRUE(whole.wait(std::chrono::minutes(2)));
  ASSERT_TRUE(whole.ready());
  EXPECT_TRUE(woken.load());
  std::size_t full_walk = 0;
  {
    std::lock_guard lock(mutex);
    full_walk = looks;
    looks = 0;
    hold = true;
  }
  ASSERT_GT(full_walk, 4u);
  const std::optional<settle::Result> done = whole.take();
  ASSERT_TRUE(done && done->spans);
  EXPECT_EQ(done->spans->size(), done->memos.size());

  woken = false;
  settle::Ticket cancelled = settle::start(Language::Rust, [&] { return text; }, OWNER, [&] { woken = true; },
                                           std::chrono::milliseconds(0));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return looks > 0; }));
  }
  ASSERT_TRUE(cancelled.started());
  cancelled.cancel();
  {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }
  ASSERT_TRUE(settle::wait_idle(std::chrono::minutes(2)));
  std::lock_guard lock(mutex);
  EXPECT_EQ(looks, 1u);
  EXPECT_FALSE(woken.load());
}

}  // namespace
