// Highlight spans of the editor's lines, cached per revision and language.
#include "text_editor/state.hpp"

#include "line_breaks.hpp"

#include <text_editor_core/highlight/highlighter.hpp>
#include <text_editor_core/highlight/lines.hpp>

#include <unicode/utf8.hpp>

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

// The highlighter's LF rows carried onto the buffer's lines through byte offsets, so a text
// with CR, VT, FF, NEL, U+2028 or U+2029 breaks gets each span on the line that holds it.
std::vector<std::vector<Span>> onto_lines(const Buffer& buffer, std::string_view text, const hl::Lines& rows) {
  std::vector<ByteSpan> flat;
  const std::vector<std::string_view> raw = hl::iterate_lines(text);
  for (std::size_t r = 0; r < raw.size() && r < rows.size(); ++r) {
    const std::size_t base = static_cast<std::size_t>(raw[r].data() - text.data());
    Walker walk(raw[r]);
    for (const Span& s : rows[r]) {
      const std::size_t a = walk.byte_of(s.start);
      const std::size_t b = walk.byte_of(s.end);
      if (a < b) flat.push_back(ByteSpan{base + a, base + b, s.kind});
    }
  }
  std::vector<std::vector<Span>> out(buffer.len_lines());
  std::size_t next = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t from = buffer.line_to_byte(i);
    const std::size_t len = buffer.line_len_chars(i);
    std::string line = buffer.line(i);
    Walker walk(line);
    const std::size_t to = from + walk.byte_of(len);
    Walker cols(line);
    std::vector<Span> spans;
    while (next < flat.size() && flat[next].end <= from) ++next;
    for (std::size_t k = next; k < flat.size() && flat[k].start < to; ++k) {
      const std::size_t a = std::max(flat[k].start, from) - from;
      const std::size_t b = std::min(flat[k].end, to) - from;
      const std::size_t ca = cols.col_of(a);
      const std::size_t cb = cols.col_of(b);
      if (ca < cb) spans.push_back(Span{.start = ca, .end = cb, .kind = flat[k].kind});
    }
    out[i] = hl::fill_gaps(spans, len);
  }
  return out;
}

}  // namespace

const hl::Lines& EditorState::highlighted_spans(hl::Language language) const {
  static const hl::Lines NONE;
  if (language == hl::Language::Text) return NONE;
  if (highlight_cache && highlight_cache->spans && highlight_cache->revision == revision &&
      highlight_cache->language == language)
    return *highlight_cache->spans;
  // Let go of the last spans first: held by the kept rows alone, they are updated in place.
  if (highlight_cache) highlight_cache->spans.reset();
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
  only_lf_breaks = !line_breaks::any_besides_lf(whole);
  if (!only_lf_breaks || whole.find('\r') != std::string::npos) rows = std::make_shared<const hl::Lines>(onto_lines(buffer, whole, *rows));
  highlight_cache = HighlightCache{.spans = std::move(rows), .revision = revision, .language = language};
  return *highlight_cache->spans;
}

}  // namespace quorvel_widget_text_editor::state
