/*
 * Supports selection in plain text: lays the text out, cuts byte ranges from it and keeps
 * selection ends on cluster boundaries. The selected text is also published process-wide, behind a
 * mutex, for reading from other threads.
 */
#include "quorvel_ui/selection.hpp"

#include <text/clusters.hpp>
#include <unicode/utf8.hpp>

#include <mutex>

namespace quorvel_ui {
namespace {

std::mutex g_mutex;
std::optional<std::string> g_text;

}  // namespace

quorvel_compositor::render::text_layout::PlacedText build_selectable_layout(quorvel_text::Typesetter& typesetter,
                                                                            const quorvel_compositor::TextSpec& spec,
                                                                            const quorvel_layout::Rect& rect) {
  return quorvel_compositor::render::text_layout::place_plain_text(typesetter, spec, rect);
}

bool is_plain_text(const std::optional<quorvel_compositor::TextSpec>& spec) { return spec && !spec->runs && !spec->spans; }

std::optional<std::string> text_of_range(const std::string& text, ::text::ByteRange range) {
  // Together these two tests also keep `start` inside the text, so the boundary checks get offsets
  // in range.
  if (range.end < range.start || range.end > text.size()) return std::nullopt;
  // In "año" the ñ takes bytes 1 and 2, so the range 0 to 2 would split it and gives none.
  if (!unicode::utf8::is_boundary(text, range.start) || !unicode::utf8::is_boundary(text, range.end))
    return std::nullopt;
  return text.substr(range.start, range.end - range.start);
}

// Anchor and focus are adjusted separately, so their direction is not normalised; the result tells
// whether either one moved.
bool clamp_to_text(::text::Selection& range, const std::string& text) {
  bool moved = false;
  for (::text::Position* end : { &range.anchor, &range.focus }) {
    const std::size_t at = ::text::cluster_boundary_at_or_before(text, end->index);
    if (at != end->index) {
      end->index = at;
      moved = true;
    }
  }
  return moved;
}

void publicar_seleccion(std::optional<std::string> text) {
  std::lock_guard lock(g_mutex);
  g_text = std::move(text);
}

std::optional<std::string> texto_seleccionado() {
  std::lock_guard lock(g_mutex);
  // An empty published text reads the same as no selection.
  if (!g_text || g_text->empty()) return std::nullopt;
  return g_text;
}

}  // namespace quorvel_ui
