// The over-layer step of a full frame: over painters and subtrees marked `over`, of the main
// tree and of the overlay, are painted into a scene of their own cropped to their box, that
// scene is rendered into a scratch target kept between frames, and the scratch is laid over
// the frame's main intermediate after the GPU passes. An unchanged scene (same fingerprint,
// same scratch size) is not rendered again, only composited.
//
// Switches, each read once (on when set to any valid text, empty too): QUORVEL_OVER_OFF draws
// no over content, QUORVEL_OVER_FULLFRAME never crops, QUORVEL_OVER_NOCACHE renders the scratch
// in every frame, QUORVEL_DEBUG_OVER writes two "[over] …" lines per frame. UI thread only.
#pragma once

#include "quorvel_ui/eventloop/detail/presenter.hpp"
#include "quorvel_ui/eventloop/detail/crop.hpp"

#include <quorvel_compositor/mounted.hpp>
#include <quorvel_raster/huella.hpp>
#include <quorvel_text/typesetter.hpp>
#include <vector/scene.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel_ui {

// The size of the presenter's scratch target.
struct OverScratch {
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
};

// What the step keeps between frames.
struct OverLayerState {
  std::optional<OverScratch> over_scratch {};    // none until a frame first needs one
  std::optional<std::uint64_t> over_fingerprint {};  // of the scene last rendered into the scratch
  std::array<std::uint64_t, 6> over_stream_hashes {};  // for the diagnostic line only
  std::vector<float> over_path_coords {};              // for the diagnostic line only

  // A rebuilt GPU stack has no scratch: the next frame with over content makes one.
  void forget_scratch() {
    over_scratch.reset();
    over_fingerprint.reset();
  }
};

// One tree's lists for the step.
struct OverTree {
  quorvel_compositor::NodeList nodes;
  const quorvel_compositor::ComputedLayout& layout;
  std::optional<std::size_t> hovered {};
  std::optional<std::size_t> drop_target {};
};

// Whether either tree has over content to draw (none while QUORVEL_OVER_OFF is set).
[[nodiscard]] bool over_present(const OverTree& main, const std::optional<OverTree>& overlay);

// The over content of a W × H frame, painted relative to the corner of its crop.
struct OverPainted {
  vector::Scene scene {};
  Crop area {};
};
// Paints the over content into a scene of its own; none when nothing was painted.
[[nodiscard]] std::optional<OverPainted> paint_over(quorvel_text::Typesetter& typesetter, const OverTree& main,
                                                    const std::optional<OverTree>& overlay, std::uint32_t width,
                                                    std::uint32_t height);

// The scratch target sized for the painted content, and whether it already holds that scene.
struct OverScratchFit {
  std::uint32_t width { 1 };
  std::uint32_t height { 1 };
  std::optional<std::uint64_t> fingerprint {};  // none under QUORVEL_OVER_NOCACHE
  bool hit { false };
};
[[nodiscard]] OverScratchFit fit_over_scratch(OverLayerState& state, Presenter& presenter, const OverPainted& painted);

// Renders the scene into the scratch unless it already holds it; a failed render is written and
// the scratch counts as holding nothing. The caller composites the scratch either way: a stale
// scratch beats no over content.
void render_over_scratch(OverLayerState& state, Presenter& presenter, const OverPainted& painted,
                         const OverScratchFit& fit);

// What the step did in one frame, with the time of each of its stages.
struct OverOutcome {
  bool gpu_work { false };  // a composite was recorded
  bool hit { false };       // the scratch already held this scene
  double paint_us { 0 };
  double prepare_us { 0 };
  double render_us { 0 };
};

}  // namespace quorvel_ui
