// Indenting, dedenting and the auto-indenting line break.
#include "lines.hpp"
#include "text_editor_core/ops.hpp"

#include <rope/utf8.hpp>

#include <vector>

namespace quorvel_widget_text_editor_core {
namespace {

struct LineSpan {
  std::size_t first{0};
  std::size_t last{0};
};

// The lines from the smaller to the larger of the anchor's and the caret's, kept inside the text.
LineSpan selected_lines(const Buffer& b, const Cursor& c) {
  std::size_t a = c.anchor ? c.anchor->line : c.caret.line;
  std::size_t top = b.len_lines() - 1;
  return LineSpan{.first = std::min({a, c.caret.line, top}),
                  .last = std::min(std::max(a, c.caret.line), top)};
}

std::size_t sub_clamped(std::size_t col, std::size_t k, std::size_t len) {
  return std::min(col > k ? col - k : 0, len);
}

}  // namespace

std::string indent_str(bool use_spaces, std::size_t width) {
  return use_spaces ? std::string(width, ' ') : std::string("\t");
}

EditDelta indent_or_insert_tab(Buffer& b, Cursor& c, bool use_spaces, std::size_t width) {
  std::string unit = indent_str(use_spaces, width);
  if (!c.anchor || c.anchor->line == c.caret.line) return replace_selection(b, c, unit);

  Cursor before = c;
  LineSpan span = selected_lines(b, c);
  std::size_t from = lines::start(b, span.first);
  std::size_t to = lines::end_after(b, span.last);
  std::string removed = b.slice(from, to);
  // Bottom up, so the starts of the lines above stay where they were.
  for (std::size_t l = span.last + 1; l-- > span.first;) b.insert(lines::start(b, l), unit);
  std::size_t n = rope::utf8::count_chars(unit);
  std::string inserted = b.slice(from, to + n * (span.last - span.first + 1));
  c.anchor->col += n;
  c.caret.col += n;
  c.preferred_col = c.caret.col;
  return EditDelta{.cursor_before = before, .cursor_after = c, .removed = std::move(removed),
                   .inserted = std::move(inserted), .at = from};
}

EditDelta insert_newline_auto_indent(Buffer& b, Cursor& c) {
  std::string line = b.line(c.caret.line);
  std::size_t n = line.find_first_not_of(" \t");
  std::string text(1, '\n');
  text.append(line, 0, n == std::string::npos ? line.size() : n);
  return replace_selection(b, c, text);
}

std::optional<EditDelta> dedent(Buffer& b, Cursor& c, bool use_spaces, std::size_t width) {
  if (use_spaces && width == 0) return std::nullopt;
  LineSpan span = selected_lines(b, c);
  const auto& nuc = b.nucleo();

  std::vector<std::size_t> taken;
  std::size_t total = 0;
  for (std::size_t l = span.first; l <= span.last; ++l) {
    std::size_t s = lines::start(b, l), n = 0;
    auto is = [&](std::size_t i, char32_t ch) { return i < b.len_chars() && nuc.char_at(i) == ch; };
    if (use_spaces) {
      while (n < width && is(s + n, U' ')) ++n;
    } else if (is(s, U'\t')) {
      n = 1;
    }
    taken.push_back(n);
    total += n;
  }
  if (total == 0) return std::nullopt;

  Cursor before = c;
  std::size_t from = lines::start(b, span.first);
  std::size_t to = lines::end_after(b, span.last);
  std::string removed = span.first == span.last ? b.slice(from, from + total) : b.slice(from, to);
  // A line of blanks alone loses them all, which may bring its LF up to a lone CR: the CR that
  // keeps the two apart counts in what went in.
  std::string kept_apart;
  std::size_t added = 0;
  for (std::size_t l = span.last + 1; l-- > span.first;) {
    std::size_t s = lines::start(b, l);
    kept_apart = edit::write(b, s, s + taken[l - span.first], "").text;
    added += kept_apart.size();
  }
  std::string inserted = span.first == span.last ? kept_apart : b.slice(from, to - total + added);

  // One correction for the caret and the anchor alike: the average taken per line.
  std::size_t k = total / taken.size();
  c.caret.col = sub_clamped(c.caret.col, k, b.line_len_chars(c.caret.line));
  c.preferred_col = c.caret.col;
  if (c.anchor) c.anchor->col = sub_clamped(c.anchor->col, k, b.line_len_chars(c.anchor->line));
  return EditDelta{.cursor_before = before, .cursor_after = c, .removed = std::move(removed),
                   .inserted = std::move(inserted), .at = from};
}

}  // namespace quorvel_widget_text_editor_core
