#include "text_editor_core/plegado.hpp"

#include <unicode/line_break.hpp>
#include <unicode/utf8.hpp>

#include <algorithm>
#include <utility>

namespace quorvel_widget_text_editor_core {
namespace {

constexpr std::size_t TAB_WIDTH = 4;

// The width of line i; nothing for a blank line, and `missing` set when there is no line i.
std::optional<std::size_t> width_of(std::size_t count, const LineAccessor& line, std::size_t i,
                                    bool& missing) {
  missing = true;
  if (i >= count) return std::nullopt;
  std::optional<std::string> text = line(i);
  if (!text) return std::nullopt;
  missing = false;
  return sangria(*text);
}

}  // namespace

LineAccessor lines_of(const Buffer& buffer) {
  return [&buffer](std::size_t i) -> std::optional<std::string> {
    if (i >= buffer.len_lines()) return std::nullopt;
    return buffer.line(i);
  };
}

std::optional<std::size_t> sangria(std::string_view line) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    switch (line[i]) {
      case '\t': width = width / TAB_WIDTH * TAB_WIDTH + TAB_WIDTH; break;
      case ' ': ++width; break;
      default:
        // The line's break, whatever its kind, ends a blank line as the text's end does.
        if (unicode::is_line_break(unicode::utf8::decode(line, i).cp)) return std::nullopt;
        return width;
    }
  }
  return std::nullopt;
}

std::optional<Plegable> plegable_desde(std::size_t count, const LineAccessor& line,
                                       std::size_t a) {
  // 1. The header's width.
  bool missing = false;
  const std::optional<std::size_t> w = width_of(count, line, a, missing);
  if (!w) return std::nullopt;
  // 2. Every deeper non-blank line that follows, blank lines passed over.
  std::optional<std::size_t> end;
  for (std::size_t i = a + 1; i < count; ++i) {
    const std::optional<std::size_t> wi = width_of(count, line, i, missing);
    if (missing) break;
    if (!wi) continue;
    if (*wi <= *w) break;
    end = i;
  }
  // 3. A region only when at least one deeper line was passed.
  if (!end) return std::nullopt;
  return Plegable{.start = a, .end = *end};
}

bool hay_plegable_en(std::size_t count, const LineAccessor& line, std::size_t a) {
  bool missing = false;
  const std::optional<std::size_t> w = width_of(count, line, a, missing);
  if (!w) return false;
  for (std::size_t i = a + 1; i < count; ++i) {
    const std::optional<std::size_t> wi = width_of(count, line, i, missing);
    if (missing) return false;
    if (wi) return *wi > *w;
  }
  return false;
}

std::vector<Plegable> plegables(std::span<const std::string> lines) {
  std::vector<Plegable> out;
  std::vector<std::pair<std::size_t, std::size_t>> open;  // (line, width)
  std::size_t prev = 0;
  auto close = [&](std::size_t line) {
    if (line < prev) out.push_back(Plegable{.start = line, .end = prev});
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::optional<std::size_t> w = sangria(lines[i]);
    if (!w) continue;
    while (!open.empty() && open.back().second >= *w) {
      close(open.back().first);
      open.pop_back();
    }
    open.emplace_back(i, *w);
    prev = i;
  }
  while (!open.empty()) {
    close(open.back().first);
    open.pop_back();
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Plegable& a, const Plegable& b) { return a.start < b.start; });
  return out;
}

std::vector<std::size_t> cadena_de_bloques(std::size_t count, const LineAccessor& line,
                                           std::size_t top, std::size_t max) {
  std::vector<std::size_t> chain;
  // 1. The first non-blank line at or after `top`.
  bool missing = false;
  std::optional<std::size_t> w;
  for (std::size_t i = top; i < count && i - top < max; ++i) {
    w = width_of(count, line, i, missing);
    if (missing) break;
    if (w) break;
  }
  if (!w) return chain;
  // 2. Upwards, each line shallower than the last one taken, until a line of width 0.
  const std::size_t lowest = top > max ? top - max : 0;
  for (std::size_t i = top; i > lowest && *w > 0;) {
    --i;
    const std::optional<std::size_t> wi = width_of(count, line, i, missing);
    if (missing) break;
    if (!wi || *wi >= *w) continue;
    chain.push_back(i);
    w = wi;
  }
  // 3. Outermost first.
  std::reverse(chain.begin(), chain.end());
  return chain;
}

std::optional<Plegable> plegable_en(std::span<const Plegable> regions, std::size_t line) {
  auto it = std::find_if(regions.begin(), regions.end(),
                         [&](const Plegable& r) { return r.start == line; });
  if (it == regions.end()) return std::nullopt;
  return *it;
}

}  // namespace quorvel_widget_text_editor_core
