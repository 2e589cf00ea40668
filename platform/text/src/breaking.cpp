// Greedy line breaking over the shaped clusters. Without a maximum width only hard breaks
// (line feeds and the other mandatory breaks) end lines. With one, a line ends at the last
// break opportunity before the first cluster that would overflow; trailing white space never
// overflows. A word wider than the width stays whole unless its style allows breaking
// anywhere, in which case it is cut between clusters.
#include "layout_impl.hpp"

namespace text {

namespace {
// Widths within this of the maximum still fit: layouts measured at their own width must not
// wrap through rounding.
constexpr float fit_tolerance = 1e-3f;
}  // namespace

std::vector<LineSpan> break_lines(LayoutContext::Impl& ctx, std::string_view text, const std::vector<Style>& styles,
                                  const std::optional<float>& max_width) {
  std::vector<ShapedCluster>& clusters = ctx.shaped.clusters;
  const std::size_t n = clusters.size();
  if (max_width && n > 0 && ctx.segmentation_ready) {
    std::vector<std::uint8_t> opportunity(text.size() + 1, 0);
    for (std::int32_t b = ubrk_first(ctx.line_breaks); b != UBRK_DONE; b = ubrk_next(ctx.line_breaks)) {
      if (b >= 0 && static_cast<std::size_t>(b) <= text.size()) opportunity[static_cast<std::size_t>(b)] = 1;
    }
    for (ShapedCluster& c : clusters) c.break_before = opportunity[c.start] != 0;
  }

  std::vector<LineSpan> lines;
  std::size_t line_start = 0;
  std::size_t last_break = 0;  // cluster index of the latest opportunity in this line, 0 none
  float x = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const ShapedCluster& c = clusters[i];
    if (max_width && i > line_start) {
      if (c.break_before) last_break = i;
      if (!c.whitespace && x + c.advance > *max_width + fit_tolerance) {
        std::size_t cut = 0;
        BreakReason reason = BreakReason::Regular;
        if (last_break > line_start) {
          cut = last_break;
        } else if (styles[ctx.items[c.item].style].overflow_wrap == OverflowWrap::Anywhere) {
          cut = i;
          reason = BreakReason::Emergency;
        }
        if (cut > 0) {
          lines.push_back(LineSpan { line_start, cut, reason });
          line_start = cut;
          last_break = 0;
          x = 0;
          for (std::size_t k = cut; k < i; ++k) {
            if (k > cut && clusters[k].break_before) last_break = k;
            x += clusters[k].advance;
          }
        }
      }
    }
    x += c.advance;
    if (c.newline) {
      lines.push_back(LineSpan { line_start, i + 1, BreakReason::Explicit });
      line_start = i + 1;
      last_break = 0;
      x = 0;
    }
  }
  // The last line; after a final line break it is an empty line of its own.
  if (line_start < n || lines.empty() || lines.back().reason == BreakReason::Explicit) {
    lines.push_back(LineSpan { line_start, n, BreakReason::None });
  }
  return lines;
}

}  // namespace text
