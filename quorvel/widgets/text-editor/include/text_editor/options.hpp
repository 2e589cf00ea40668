// The fixed settings of one editor, given when it is made and never changed afterwards.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel_widget_text_editor::state {

struct EditorOptions {
  // Line-comment marker of comment toggling; borrowed, so it must outlive the editor (a
  // literal in practice).
  std::string_view comment_prefix{"//"};
  std::size_t indent_width{2};  // spaces of one indentation step
  std::size_t page_lines{12};   // lines moved by Page Up and Page Down
  bool use_spaces{true};        // false: indentation inserts one tab
  bool single_line{false};      // the text never gains a line break
  bool auto_pair{true};         // an opening bracket or quote also inserts its partner

  friend bool operator==(const EditorOptions&, const EditorOptions&) = default;
};

}  // namespace quorvel_widget_text_editor::state
