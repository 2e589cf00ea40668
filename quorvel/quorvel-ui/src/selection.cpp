#include "quorvel_ui/selection.hpp"

#include <unicode/utf8.hpp>

#include <mutex>

namespace quorvel_ui {
namespace {

std::mutex g_mutex;
std::optional<std::string> g_text;

}  // namespace

quorvel_text::PlainLayout build_selectable_layout(quorvel_text::Typesetter& typesetter,
                                                  const quorvel_compositor::TextSpec& spec, float max_width) {
  std::optional<std::string_view> family;
  if (spec.family) family = *spec.family;
  std::optional<std::uint32_t> lines;
  if (spec.max_lines) lines = static_cast<std::uint32_t>(*spec.max_lines);
  std::optional<float> width;
  if (!spec.no_wrap) width = max_width;
  return typesetter.layout_clamped(spec.text, spec.size, width, spec.align, spec.line_height, spec.italic, family,
                                   spec.weight, spec.underline, spec.strikethrough, spec.letter_spacing,
                                   spec.word_spacing, spec.break_anywhere, spec.font_features, spec.font_variations,
                                   spec.width, lines, spec.ellipsis);
}

bool is_plain_text(const std::optional<quorvel_compositor::TextSpec>& spec) { return spec && !spec->runs && !spec->spans; }

std::optional<std::string> text_of_range(const std::string& text, ::text::ByteRange range) {
  if (range.end < range.start || range.end > text.size()) return std::nullopt;
  if (!unicode::utf8::is_boundary(text, range.start) || !unicode::utf8::is_boundary(text, range.end))
    return std::nullopt;
  return text.substr(range.start, range.end - range.start);
}

void publicar_seleccion(std::optional<std::string> text) {
  std::lock_guard lock(g_mutex);
  g_text = std::move(text);
}

std::optional<std::string> texto_seleccionado() {
  std::lock_guard lock(g_mutex);
  if (!g_text || g_text->empty()) return std::nullopt;
  return g_text;
}

}  // namespace quorvel_ui
