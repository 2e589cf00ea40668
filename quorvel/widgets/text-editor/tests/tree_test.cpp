// Parser edits queued by the editor, replayed on a real syntax tree, must give the tree a fresh
// parse of the new text gives.
#include "support.hpp"

#include <text_editor_core/clipboard.hpp>

#include <tree_sitter/api.h>

#include <gtest/gtest.h>

#include <memory>

extern "C" const TSLanguage* tree_sitter_rust();

namespace {

using namespace quorvel_widget_text_editor::state;
using namespace quorvel_widget_text_editor::state::testing;
using quorvel_widget_text_editor_core::MemClipboard;

// unique_ptr calls the deleter only for a non-null pointer, so a failed parse needs no check here.
struct TreeDel {
  void operator()(TSTree* t) const { ts_tree_delete(t); }
};
struct ParserDel {
  void operator()(TSParser* p) const { ts_parser_delete(p); }
};
using Tree = std::unique_ptr<TSTree, TreeDel>;

// One parser serves both sides of the comparison. With `old` null it parses from scratch;
// otherwise tree-sitter reuses subtrees of `old`, which must already carry the edits leading to
// `text`.
class RustParser {
 public:
  RustParser() : p_(ts_parser_new()) { ts_parser_set_language(p_.get(), tree_sitter_rust()); }
  Tree parse(const std::string& text, const TSTree* old = nullptr) {
    return Tree(ts_parser_parse_string(p_.get(), old, text.data(), static_cast<uint32_t>(text.size())));
  }

 private:
  std::unique_ptr<TSParser, ParserDel> p_;
};

// The string shows node kinds and nesting, not byte offsets, so equal strings mean equal
// structure. ts_node_string allocates it with malloc, hence the copy and the free.
std::string sexp(const TSTree* t) {
  char* s = ts_node_string(ts_tree_root_node(t));
  std::string out(s);
  free(s);
  return out;
}

// tree-sitter counts columns in bytes from the start of the row, not in characters.
TSPoint point(InputPoint p) { return TSPoint{static_cast<uint32_t>(p.row), static_cast<uint32_t>(p.column)}; }

// Parses `before`, replays the queued edits onto that tree and reparses the editor's text.
std::string replayed(RustParser& parser, const std::string& before, const EditorState& s) {
  Tree tree = parser.parse(before);
  // Order matters: each edit is read in the coordinates left by the edits before it.
  for (const InputEdit& e : s.pending_edits) {
    TSInputEdit ts{static_cast<uint32_t>(e.start_byte), static_cast<uint32_t>(e.old_end_byte),
                   static_cast<uint32_t>(e.new_end_byte), point(e.start_point), point(e.old_end_point),
                   point(e.new_end_point)};
    ts_tree_edit(tree.get(), &ts);
  }
  return sexp(parser.parse(s.text(), tree.get()).get());
}

TEST(ParserEditsOnATree, EveryKindOfChangeKeepsTheTreeInStep) {
  const std::string before = "fn main() {\n    let x = 1;\n}\n";
  // Shared by all steps; paste comes first, so it inserts this text before the cut step uses the
  // same clipboard.
  MemClipboard clip("fn f() {}\n");
  struct Step {
    const char* name;
    std::function<void(EditorState&)> act;
  };
  const Step steps[] = {
      {"paste", [&](EditorState& s) {
         s.cursor = caret(0, 0);
         ASSERT_EQ(s.apply_key_with_clipboard(typed("v", ctrl()), clip), KeyOutcome::Changed);
       }},
      {"cut", [&](EditorState& s) {
         s.cursor = selection({1, 4}, {1, 14});
         ASSERT_EQ(s.apply_key_with_clipboard(typed("x", ctrl()), clip), KeyOutcome::Changed);
       }},
      {"pair", [&](EditorState& s) {
         s.cursor = caret(1, 14);
         ASSERT_EQ(s.apply_key(typed("(")), KeyOutcome::Changed);
       }},
      {"typing at two carets", [&](EditorState& s) {
         // The carets stand before "x" and before "main", so one key changes two rows.
         s.cursor = caret(1, 8);
         s.add_cursor_at(0, 3);
         ASSERT_EQ(s.apply_key(typed("z")), KeyOutcome::Changed);
       }},
      {"undo", [&](EditorState& s) {
         s.cursor = caret(1, 14);
         ASSERT_EQ(s.apply_key(named(NamedKey::Enter)), KeyOutcome::Changed);
         ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
       }},
      {"redo", [&](EditorState& s) {
         s.cursor = caret(1, 14);
         ASSERT_EQ(s.apply_key(named(NamedKey::Backspace)), KeyOutcome::Changed);
         ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
         ASSERT_EQ(s.apply_key(typed("y", ctrl())), KeyOutcome::Changed);
       }},
  };
  RustParser parser;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    // Each step gets a new editor, so its queue starts from `before`, the text that `replayed`
    // parses first.
    EditorState s = editor(before);
    s.highlight_cache = HighlightCache{.language = quorvel_widget_text_editor_core::highlight::Language::Rust};
    st.act(s);
    // With an empty queue the old tree would be reused unedited, and the comparison would say
    // nothing about the edits.
    ASSERT_FALSE(s.pending_edits.empty());
    EXPECT_EQ(replayed(parser, before, s), sexp(parser.parse(s.text()).get()));
  }
}

}  // namespace
