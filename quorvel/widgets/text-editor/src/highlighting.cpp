// Highlight spans of the editor's lines, cached per revision and language.
#include "text_editor/state.hpp"

#include "line_breaks.hpp"

#include <text_editor_core/highlight/highlighter.hpp>
#include <text_editor_core/highlight/lines.hpp>

#include <rope/utf8.hpp>
#include <unicode/utf8.hpp>

#include <algorithm>
#include <string_view>

namespace quorvel_widget_text_editor::state {
namespace {

namespace hl = quorvel_widget_text_editor_core::highlight;
using hl::Span;

// A span in bytes of the whole text.
struct ByteSpan {
  std::size_t start;
  std::size_t end;
  hl::TokenKind kind;
};

// Walks a UTF-8 text forwards, turning ascending columns into byte offsets and back.
class Walker {
 public:
  explicit Walker(std::string_view text) : text_(text) {}
  std::size_t byte_of(std::size_t col) {
    while (col_ < col && byte_ < text_.size()) step();
    return byte_;
  }
  std::size_t col_of(std::size_t byte) {
    while (byte_ < byte && byte_ < text_.size()) step();
    return col_;
  }

 private:
  void step() {
    ++byte_;
    while (byte_ < text_.size() && unicode::utf8::is_continuation(text_[byte_])) ++byte_;
    ++col_;
  }

  std::string_view text_;
  std::size_t byte_{0};
  std::size_t col_{0};
};

// The highlighter's LF rows carried onto the buffer's lines, into `out`, for a text that also
// ends lines at the breaks `others` (a lone CR, VT, FF, NEL, U+2028 or U+2029, in order). A row
// holding none is one line, its spans as they are; a row holding some is cut after each, the
// break's characters staying on the line they end. `out` is filled in place, so a keystroke in
// a long file with one such break costs a copy of the spans into lists that have room already,
// and the cutting of the rows that hold a break.
void onto_lines(std::string_view text, const hl::Lines& rows, const std::vector<line_breaks::OtherBreak>& others,
                hl::Lines& out) {
  out.resize(rows.size() + others.size());
  std::size_t line = 0;
  std::size_t row = 0;        // the next row to carry
  std::size_t row_start = 0;  // where it starts
  auto copy_rows_to = [&](std::size_t end) {
    for (; row < end && row < rows.size(); ++row) out[line++].assign(rows[row].begin(), rows[row].end());
  };
  std::size_t next = 0;  // the first break not yet placed
  while (next < others.size()) {
    // The row that holds the break, found by counting the LFs before it: the rows before it are
    // lines as they are.
    const std::size_t at = others[next].at;
    const auto feeds = static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(row_start),
                                                           text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    copy_rows_to(row + feeds);
    if (feeds > 0) row_start = text.rfind('\n', at) + 1;
    // The row's text as the highlighter splits it: up to its LF, less a CR right before that.
    std::size_t row_end = text.find('\n', at);
    const std::size_t after = row_end == std::string_view::npos ? text.size() : row_end + 1;
    if (row_end == std::string_view::npos) row_end = text.size();
    if (row_end > row_start && row_end < text.size() && text[row_end - 1] == '\r') --row_end;
    const std::string_view row_text = text.substr(row_start, row_end - row_start);
    static const std::vector<Span> NO_SPANS;
    const std::vector<Span>& spans = row < rows.size() ? rows[row] : NO_SPANS;
    std::vector<ByteSpan> flat;
    Walker walk(row_text);
    for (const Span& s : spans) {
      const std::size_t a = walk.byte_of(s.start);
      const std::size_t b = walk.byte_of(s.end);
      if (a < b) flat.push_back(ByteSpan{a, b, s.kind});
    }
    std::size_t from = 0;   // the piece's first byte in the row
    std::size_t first = 0;  // the first span that may reach into it
    auto piece = [&](std::size_t to) {
      const std::string_view part = row_text.substr(from, to - from);
      Walker cols(part);
      std::vector<Span> cut;
      while (first < flat.size() && flat[first].end <= from) ++first;
      for (std::size_t k = first; k < flat.size() && flat[k].start < to; ++k) {
        const std::size_t ca = cols.col_of(std::max(flat[k].start, from) - from);
        const std::size_t cb = cols.col_of(std::min(flat[k].end, to) - from);
        if (ca < cb) cut.push_back(Span{.start = ca, .end = cb, .kind = flat[k].kind});
      }
      if (line < out.size()) out[line++] = hl::fill_gaps(cut, rope::utf8::count_chars(part));
      from = to;
    };
    while (next < others.size() && others[next].at < row_start + row_text.size()) {
      piece(others[next].at + others[next].len - row_start);
      ++next;
    }
    piece(row_text.size());
    ++row;
    row_start = after;
  }
  copy_rows_to(rows.size());
}

}  // namespace

const hl::Lines& EditorState::highlighted_spans(hl::Language language) const {
  static const hl::Lines NONE;
  if (language == hl::Language::Text) return NONE;
  if (highlight_cache && highlight_cache->spans && highlight_cache->revision == revision &&
      highlight_cache->language == language)
    return *highlight_cache->spans;
  // Let go of the last spans first: held by the kept rows alone, they are updated in place, and
  // lines carried over from them are filled again in place.
  std::shared_ptr<hl::Lines> carried;
  if (highlight_cache) {
    highlight_cache->spans.reset();
    carried = std::move(highlight_cache->carried);
    if (carried.use_count() > 1) carried.reset();
  }
  std::vector<InputEdit> edits;
  edits.swap(pending_edits);
  hl::apply_pending_edits(tree_owner, language, edits);
  // The drained edits never reach the kept trees of the other grammars, so those no longer
  // describe the text: drop them, and the next highlighting in that language parses afresh.
  if (!edits.empty())
    for (hl::Language other : {hl::Language::Rust, hl::Language::Python})
      if (other != language) hl::invalidate_tree_cache(tree_owner, other);
  const std::string whole = text();
  std::shared_ptr<const hl::Lines> rows = hl::Highlighter{language}.highlight_shared(whole, tree_owner);
  // The parser's rows are the buffer's lines unless a break other than LF or CR LF occurs.
  const std::vector<line_breaks::OtherBreak> others = line_breaks::breaks_besides_lf(whole);
  only_lf_breaks = others.empty();
  if (only_lf_breaks) {
    carried.reset();
  } else {
    if (!carried) carried = std::make_shared<hl::Lines>();
    onto_lines(whole, *rows, others, *carried);
    rows = carried;
  }
  highlight_cache =
      HighlightCache{.spans = std::move(rows), .revision = revision, .language = language, .carried = std::move(carried)};
  return *highlight_cache->spans;
}

}  // namespace quorvel_widget_text_editor::state
