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

#include "quorvel_ui/eventloop/presenter.hpp"
#include "quorvel_ui/eventloop/recorte.hpp"

#include <quorvel_compositor/mounted.hpp>
#include <quorvel_raster/huella.hpp>
#include <quorvel_text/typesetter.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_ui {

[[nodiscard]] bool over_off();
[[nodiscard]] bool over_fullframe();
[[nodiscard]] bool over_nocache();
[[nodiscard]] bool over_debug();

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

struct OverOutcome {
  bool gpu_work { false };  // a composite was recorded
  bool hit { false };       // the scratch already held this scene
  double paint_us { 0 };
  double prepare_us { 0 };
  double render_us { 0 };
};

// Paints, renders (unless cached) and composites the over content of a W × H frame. The
// composite is recorded into `encoder` (none where the presenter has no GPU).
OverOutcome paso_over(OverLayerState& state, Presenter& presenter, gpu::CommandEncoder* encoder,
                      quorvel_text::Typesetter& typesetter, const OverTree& main, const std::optional<OverTree>& overlay,
                      std::uint32_t width, std::uint32_t height);

// The diagnostic pieces.
[[nodiscard]] std::string linea_recorte(const Recorte& crop, std::uint32_t width, std::uint32_t height);
// The names of the streams whose fingerprint changed, joined with ",", or "nada"; `last` takes
// the new fingerprints.
[[nodiscard]] std::string tramos_cambiados(std::array<std::uint64_t, 6>& last,
                                           const std::array<quorvel_raster::StreamFingerprint, 6>& now);
// The first six positions (up to the shorter list) whose coordinates differ, "[i] old→new"
// joined with " "; `last` takes the new list.
[[nodiscard]] std::string coords_cambiadas(std::vector<float>& last, std::vector<float> now);
[[nodiscard]] std::string linea_scratch(bool hit, std::uint32_t width, std::uint32_t height, bool reused,
                                        std::string_view streams, std::string_view coords);

}  // namespace quorvel_ui
