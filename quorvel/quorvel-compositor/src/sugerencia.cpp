/*
 * Looks for subtrees that stay the same from frame to frame and suggests them as repaint
 * boundaries. On each frame observar hashes the candidate subtrees and compares them with the
 * previous frame's records, counting how long each has been still. The counts live in two maps
 * that swap roles after every frame, so observar has to be called once per frame for them to mean
 * frames.
 */
#include "quorvel_compositor/sugerencia.hpp"

#include "quorvel_compositor/render/cache.hpp"

#include <fmt/format.h>
#include <unicode/utf8.hpp>

#include <cmath>
#include <string_view>

namespace quorvel_compositor::sugerencia {

namespace {

// The first `n` characters of UTF-8 text (a character starts at every byte that is not a
// continuation byte, so broken text is cut without reading past its end).
std::string_view first_chars(std::string_view s, std::size_t n) { return s.substr(0, unicode::utf8::byte_of_char(s, n)); }

}  // namespace

DetectorBoundaries DetectorBoundaries::con(std::size_t min_nodes, std::uint32_t still_frames) {
  DetectorBoundaries d;
  d.min_nodes_ = min_nodes;
  d.still_frames_ = still_frames;
  return d;
}

// Forgets both frames, so every count starts again from 1.
void DetectorBoundaries::clear() {
  previous_.clear();
  current_.clear();
}

std::vector<SugerenciaBoundary> DetectorBoundaries::observar(NodeList nodes, const ComputedLayout& layout,
                                                             std::optional<std::size_t> hovered,
                                                             std::optional<std::size_t> drop_target) {
  std::vector<SugerenciaBoundary> out;
  // 1.
  current_.clear();
  // 2–3.
  std::vector<std::size_t> effects;
  std::vector<std::size_t> covered;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    while (!effects.empty() && effects.back() <= i) effects.pop_back();
    while (!covered.empty() && covered.back() <= i) covered.pop_back();
    const NodeCore& n = nodes[i];
    // Keeps the span at one node or more and within the list, whatever subtree_end says.
    const std::size_t e = std::min(std::max(n.subtree_end, i + 1), nodes.size());
    const bool boundary = n.rare_props().repaint_boundary.has_value();
    if (!covered.empty()) {
      // Nothing inside a boundary is suggested, whether it exists already or was suggested earlier
      // in this pass.
      if (boundary) covered.push_back(e);
    } else if (boundary) {
      covered.push_back(e);
    } else if (effects.empty() && e - i >= min_nodes_ && !(hovered && *hovered >= i && *hovered < e) &&
               !(drop_target && *drop_target >= i && *drop_target < e)) {
      bool cacheable = true;
      // A single uncacheable node rules out the whole span, though smaller spans inside it are
      // still tried.
      for (std::size_t k = i; cacheable && k < e; ++k) cacheable = !render::cache::is_uncacheable(nodes[k]);
      if (cacheable) {
        const Rect rect = layout.get(n.layout).value_or(Rect {});
        const std::uint64_t hash = render::cache::boundary_hash(nodes, i, e, layout, rect.x, rect.y);
        const Span span { i, e };
        const Seen* before = previous_.find(span);
        // With still_frames_ at 3, a span counts 1 when first seen and is suggested on the third
        // equal hash. A changed hash, or a frame in which the span was not a candidate, takes it
        // back to 1.
        const std::uint32_t still = before && before->hash == hash ? before->still + 1 : 1;
        current_.insert_or_assign(span, Seen { hash, still });
        if (still >= still_frames_) {
          SugerenciaBoundary s { std::nullopt, i, e - i, rect, still };
          for (std::size_t k = i; k < e; ++k) {
            if (nodes[k].text) {
              s.label = nodes[k].text->text;
              break;
            }
          }
          out.push_back(std::move(s));
          // Covers the descendants, so only the outermost still subtree is reported.
          covered.push_back(e);
        }
      }
    }
    // Added after the test above, so an effect node can itself be suggested but its descendants
    // cannot.
    if (render::cache::is_effect_node(n)) effects.push_back(e);
  }
  // 4.
  std::swap(previous_, current_);
  return out;
}

// Coordinates are rounded to whole numbers, and the label, if there is one, is cut to 28
// characters.
std::string describir(const SugerenciaBoundary& s) {
  const auto whole = [](float v) { return fmt::format("{:.0f}", v); };
  std::string label;
  if (s.label) label = fmt::format(" «{}»", first_chars(*s.label, 28));
  return fmt::format("  nodo {} · {} nodos · ({},{} {}×{}) · {} cuadros quieto{}", s.node, s.nodes, whole(s.rect.x),
                     whole(s.rect.y), whole(s.rect.w), whole(s.rect.h), s.still_frames, label);
}

}  // namespace quorvel_compositor::sugerencia
