// Toggling line comments.
#include "lines.hpp"
#include "text_editor_core/chars.hpp"
#include "text_editor_core/ops.hpp"

#include <rope/utf8.hpp>

#include <vector>

namespace quorvel_widget_text_editor_core {
namespace {

// Bytes of the leading white space of a piece.
std::size_t leading_white(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c = rope::utf8::decode_at(s, i);
    if (!is_white_space(c)) break;
    std::string one;
    rope::utf8::append(one, c);
    i += one.size();
  }
  return i;
}

bool is_blank(std::string_view s) { return leading_white(s) == s.size(); }

// The region's lines first..last, each with its break (whatever its kind, so every line of
// the region is a piece of its own).
std::vector<std::string> pieces(const Buffer& b, std::size_t first, std::size_t last) {
  std::vector<std::string> out;
  for (std::size_t l = first; l <= last && l < b.len_lines(); ++l) out.push_back(b.line(l));
  return out;
}

}  // namespace

std::optional<EditDelta> toggle_line_comment(Buffer& b, Cursor& c, std::string_view prefix_in) {
  if (prefix_in.empty()) return std::nullopt;
  const std::string prefix_text = rope::utf8::to_valid(prefix_in);
  const std::string_view prefix = prefix_text;
  Range sel = c.selection_range(b);
  std::size_t first = b.char_to_line(sel.start);
  std::size_t last = sel.start < sel.end ? b.char_to_line(sel.end - 1) : first;
  std::size_t from = lines::start(b, first);
  std::string old = b.slice(from, lines::end_after(b, last));

  std::vector<std::string> parts = pieces(b, first, last);
  bool commented = true;
  for (std::string_view p : parts) {
    if (!is_blank(p) && p.substr(leading_white(p)).substr(0, prefix.size()) != prefix) {
      commented = false;
    }
  }
  std::string now;
  for (std::string_view p : parts) {
    if (is_blank(p)) {
      now += p;
      continue;
    }
    std::size_t ws = leading_white(p);
    std::string_view rest = p.substr(ws);
    std::string line(p.substr(0, ws));
    if (commented) {
      rest.remove_prefix(prefix.size());
      if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    } else {
      line += prefix;
      line += ' ';
    }
    line += rest;
    // A line that loses all but its LF must not join the lone CR of the line before.
    edit::append_line(now, line);
  }
  if (now == old) return std::nullopt;

  Cursor before = c;
  std::string inserted = lines::replace(b, from, rope::utf8::count_chars(old), now);
  std::size_t line = std::min(c.caret.line, b.len_lines() - 1);
  std::size_t col = std::min(c.caret.col, b.line_len_chars(line));
  c = Cursor{.caret = Pos{.line = line, .col = col}, .preferred_col = col};
  return EditDelta{.cursor_before = before, .cursor_after = c, .removed = std::move(old),
                   .inserted = std::move(inserted), .at = from};
}

}  // namespace quorvel_widget_text_editor_core
