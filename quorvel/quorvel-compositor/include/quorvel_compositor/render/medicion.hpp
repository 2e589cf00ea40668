// Text-leaf measurement for the layout engine, the painter's layer limit and the layer probe.
//
// The probe is a diagnostic: when the environment switch QUORVEL_DEBUG_CAPAS is on (any valid
// text but "0"), or the marker "/tmp/quorvel-capas" exists, the painter reports per-tree layer
// counts and a summary line is written once a second to standard error and appended to
// "/tmp/quorvel-capas.txt". The files in /tmp are trusted only when they are regular files
// owned by this user. Every failure of the probe is silent. Thread-safe: its state sits
// behind its own locks.
#pragma once

#include "quorvel_compositor/mounted.hpp"

#include "quorvel_layout/layout_tree.hpp"
#include "quorvel_text/typesetter.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_compositor::render::medicion {

// The size of one text leaf. The maximum line width is none with `no_wrap`; else the known
// width + 1 (the painter wraps at the node's width + 1 too), else a definite available width,
// 0 under min-content and none under max-content. Without a maximum the width counts trailing
// white space.
[[nodiscard]] quorvel_layout::MeasuredSize measure_text_node(quorvel_text::Typesetter& typesetter, const TextMeasure& m,
                                                             quorvel_layout::KnownSize known,
                                                             quorvel_layout::AvailableSize available);

// The most blend or opacity layers the painter keeps open at once (4 unless changed).
[[nodiscard]] std::size_t max_capas();
// A count of 0 is ignored.
void set_max_capas(std::size_t n);

// One tree shape seen by the probe within the current second.
struct Forma {
  std::uint64_t nodes { 0 };
  std::uint64_t times { 0 };
  std::uint64_t img_drawn { 0 };
  std::uint64_t img_total { 0 };
  std::uint64_t depth { 0 };
};

// "40n×2 img 3/4 prof 2 | 12n×1 img 0/0 prof 1": most painted shape first (stable).
[[nodiscard]] std::string summary_line(std::vector<Forma> formas, std::uint64_t peak);

// The probe's state. The process has one (`sonda_capas_activa`, `reportar_capas`); tests make
// their own with a clock, paths and an output of their choosing.
class LayerProbe {
 public:
  struct Options {
    bool switch_on { false };
    std::string marker_path { "/tmp/quorvel-capas" };
    std::string append_path { "/tmp/quorvel-capas.txt" };
    std::function<std::chrono::steady_clock::time_point()> now { [] { return std::chrono::steady_clock::now(); } };
    std::function<void(const std::string&)> write_line {};  // standard error through the diagnostic writer
  };
  explicit LayerProbe(Options options);

  // Whether the probe is on: the switch, or the marker, looked up at most once a second.
  [[nodiscard]] bool active();
  // Records one painted tree and writes the summary when a second has passed since the last.
  void report(std::uint64_t depth, std::uint64_t drawn, std::uint64_t total, std::uint64_t nodes);

 private:
  Options options_;
  std::mutex marker_lock_;
  std::optional<std::pair<bool, std::chrono::steady_clock::time_point>> marker_ {};
  std::mutex formas_lock_;
  std::vector<Forma> formas_ {};
  std::uint64_t peak_ { 0 };
  std::optional<std::chrono::steady_clock::time_point> t0_ {};
  std::uint64_t last_ms_ { 0 };
};

// Whether the marker counts: `lstat` shows a regular file owned by the effective user.
[[nodiscard]] bool marker_present(const std::string& path);
// Appends `line` and a line break to `path`, created 0600 when missing, without following a
// link, and only when it is a regular file owned by the effective user; it never waits on a
// FIFO. Errors are dropped.
void append_line_safely(const std::string& path, const std::string& line);

[[nodiscard]] bool sonda_capas_activa();
void reportar_capas(std::uint64_t depth, std::uint64_t drawn, std::uint64_t total, std::uint64_t nodes);

}  // namespace quorvel_compositor::render::medicion
