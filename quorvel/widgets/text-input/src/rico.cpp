/*
 * Decides whether a blinking caret shows, moves it toward its target, and logs width changes.
 * Times and positions come in as arguments, so nothing here reads a clock or remembers a caret;
 * the position that perseguir returns is the starting point of the next step. The log's line
 * numbers and its limit both come from an atomic counter.
 */
#include "text_input/rico.hpp"

#include "jitter_log.hpp"

#include <quorvel_hal/aviso.hpp>

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace quorvel_widget_text_input::rico {

std::atomic<std::uint64_t> VECES{0};

namespace {

constexpr const char* JITTER_LOG = "/tmp/quorvel-input-jitter.log";

}  // namespace

void append_private(const char* path, const std::string& line) { quorvel_hal::aviso::append_to_private_file(path, line); }

void note_width_change(const char* path, std::atomic<std::uint64_t>& counter, float previous, float next) {
  if (!(previous > 1.0f) || !(std::abs(previous - next) >= 1.0f)) return;
  // Takes a distinct number per change, even across threads: 0 to 199 are written, later ones
  // return.
  std::uint64_t n = counter.fetch_add(1);
  if (n > 199) return;
  append_private(path, fmt::format("#{} ancho {:.1f} -> {:.1f}\n", n, previous, next));
}

bool CaretEstilo::visible_en(std::uint64_t now, std::uint64_t since) const {
  if (!parpadeo) return true;
  // Unsigned subtraction would wrap if since were later than now.
  std::uint64_t e = now > since ? now - since : 0;
  if (e < retardo_ms) return true;
  return ((e - retardo_ms) / std::max<std::uint64_t>(periodo_ms, 1)) % 2 == 0;
}

CaretGlide perseguir(double tx, double ty, double cx, double cy, bool animating, float dt, const CaretEstilo& style,
                      bool jump) {
  CaretGlide target{.x = tx, .y = ty, .animating = false};
  // Tiny moves at rest, jumps and line changes go straight to the target.
  if ((!animating && std::abs(tx - cx) < 0.5) || jump || std::abs(ty - cy) > 0.5 || !style.persecucion) {
    return target;
  }
  double ratio = std::min(std::abs(tx - cx) / std::max<double>(style.distancia_ref, 1.0), 1.0);
  double tau = style.tau_cerca + (static_cast<double>(style.tau_lejos) - style.tau_cerca) * ratio;
  // The cap of 0.5 keeps one long frame from finishing the whole move.
  double k = std::min(1.0 - std::exp(-static_cast<double>(dt) / std::max(tau, 1.0)), 0.5);
  CaretGlide out{.x = cx + (tx - cx) * k, .y = cy + (ty - cy) * k, .animating = true};
  if (std::abs(tx - out.x) < 0.5 && std::abs(ty - out.y) < 0.5) return target;
  return out;
}

void avisar_ancho_inestable(float previous, float next) { note_width_change(JITTER_LOG, VECES, previous, next); }

}  // namespace quorvel_widget_text_input::rico

namespace quorvel_widget_text_input {

float float_target(bool focused, const quorvel_widget_text_editor::state::EditorState& editor) {
  return focused || !editor.is_empty() ? 1.0f : 0.0f;
}

}  // namespace quorvel_widget_text_input
