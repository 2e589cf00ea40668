// Pieces of a richer text field than the plain one: a caret that blinks and glides to its new
// place, and a diagnostic log of box widths that keep changing between frames.
#pragma once

#include <text_editor/state.hpp>

#include <atomic>
#include <cstdint>

namespace quorvel_widget_text_input::rico {

struct CaretEstilo {
  std::uint64_t retardo_ms{500};  // after activity the caret stays visible this long
  std::uint64_t periodo_ms{500};  // one visible or one hidden phase
  float tau_lejos{120.0f};        // glide time constant of long moves
  float distancia_ref{80.0f};     // a move this long or longer counts as long
  float tau_cerca{40.0f};         // glide time constant of very short moves
  bool parpadeo{true};
  bool persecucion{true};

  // Whether the caret shows at `now` when the last activity was at `since` (milliseconds).
  [[nodiscard]] bool visible_en(std::uint64_t now, std::uint64_t since) const;
};

struct CaretGlide {
  double x{0};
  double y{0};
  bool animating{false};

  friend bool operator==(const CaretGlide&, const CaretGlide&) = default;
};

// One step of the caret's glide towards (tx, ty): at most half the remaining distance, with a
// longer time constant for longer moves; a change of line, a jump or a style without glide
// lands on the target at once.
[[nodiscard]] CaretGlide perseguir(double tx, double ty, double cx, double cy, bool animating, float dt,
                                    const CaretEstilo& style, bool jump);

// Width changes seen by the jitter log in this process.
extern std::atomic<std::uint64_t> VECES;

// Appends "#n ancho a -> b" to "/tmp/quorvel-input-jitter.log" when a measured box width moved
// by a pixel or more; at most 200 lines per process. The file is written only when it is a
// regular file of the current user; failures are ignored.
void avisar_ancho_inestable(float previous, float next);

}  // namespace quorvel_widget_text_input::rico

namespace quorvel_widget_text_input {

// The target of a floating label: 1 when the field is focused or holds text, else 0.
[[nodiscard]] float float_target(bool focused, const quorvel_widget_text_editor::state::EditorState& editor);

}  // namespace quorvel_widget_text_input
