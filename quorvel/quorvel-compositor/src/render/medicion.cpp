/*
 * Measures text leaves for the layout engine and gathers statistics on layer nesting per reported
 * tree. Measuring turns the known or available width into a wrap limit, lays the text out and
 * returns its size. The statistics live in one process-wide probe: reports accumulate by node
 * count until one arrives at least a second after the last summary, which writes a line and
 * empties the list. Reporting does not check whether the probe is active, so that question belongs
 * to the caller. The activity check and the reports take separate locks.
 */
#include "quorvel_compositor/render/medicion.hpp"

#include "quorvel_hal/aviso.hpp"
#include "quorvel_hal/environment.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace quorvel_compositor::render::medicion {

quorvel_layout::MeasuredSize measure_text_node(quorvel_text::Typesetter& typesetter, const TextMeasure& m,
                                               quorvel_layout::KnownSize known,
                                               quorvel_layout::AvailableSize available) {
  // 1. The widest a line may be.
  std::optional<float> max_width;
  if (!m.no_wrap) {
    if (known.width) {
      // One unit of slack: a known width of 80 wraps at 81, so a line that comes out at 80.3
      // through rounding is not broken.
      max_width = *known.width + 1.0f;
    } else if (available.width.is_definite()) {
      max_width = available.width.value;
    } else if (available.width.kind == quorvel_layout::AvailableSpace::Kind::MinContent) {
      // Zero asks for the narrowest layout. Any other indefinite space leaves the limit unset.
      max_width = 0.0f;
    }
  }
  const std::optional<std::string_view> family =
      m.family ? std::optional<std::string_view>(*m.family) : std::nullopt;
  // 2–3. Spans through the styled layout, the rest through the cached clamped one.
  quorvel_text::PlainLayout layout;
  if (m.spans && !m.spans->empty()) {
    // Only width and height are read from the result, so the brush colour has no bearing here.
    layout = typesetter.layout_spans(m.text, m.size, quorvel_text::RunBrush { 0, 0, 0, 1 }, m.weight, m.line_height,
                                     m.italic, family, m.underline, m.strikethrough, *m.spans, max_width, m.align);
  } else {
    // Saturates rather than truncates, since a huge limit cut to 32 bits could become a tiny one.
    const std::optional<std::uint32_t> lines =
        m.max_lines ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(
                          std::min<std::size_t>(*m.max_lines, std::numeric_limits<std::uint32_t>::max())))
                    : std::nullopt;
    layout = typesetter.layout_clamped(m.text, m.size, max_width, m.align, m.line_height, m.italic, family, m.weight,
                                       m.underline, m.strikethrough, m.letter_spacing, m.word_spacing,
                                       m.break_anywhere, m.font_features, m.font_variations, m.width, lines,
                                       m.ellipsis);
  }
  if (!layout) return { 0.0f, 0.0f };
  // 4. Without a maximum the trailing white space counts.
  return { max_width ? layout->width : layout->full_width, layout->height };
}

namespace {

std::atomic<std::size_t> g_max_capas { 4 };

}  // namespace

std::size_t max_capas() { return g_max_capas.load(std::memory_order_relaxed); }

// Zero is ignored and the previous cap stays.
void set_max_capas(std::size_t n) {
  if (n != 0) g_max_capas.store(n, std::memory_order_relaxed);
}

// Takes the list by value, so sorting leaves the caller's order alone; equal counts keep their
// first-seen order. A tree of 12 nodes reported 60 times, with 3 of 5 images drawn and depth 2,
// reads "12n×60 img 3/5 prof 2".
std::string summary_line(std::vector<Forma> formas, std::uint64_t peak) {
  std::stable_sort(formas.begin(), formas.end(), [](const Forma& a, const Forma& b) { return a.times > b.times; });
  std::string line = "quorvel-capas · en 1s por árbol: ";
  for (std::size_t i = 0; i < formas.size(); ++i) {
    const Forma& f = formas[i];
    if (i > 0) line += " | ";
    line += fmt::format("{}n\u00d7{} img {}/{} prof {}", f.nodes, f.times, f.img_drawn, f.img_total, f.depth);
  }
  line += fmt::format(" · pico histórico {}", peak);
  return line;
}

// lstat does not follow a symbolic link, so a link fails the regular-file test even when its
// target would pass.
bool marker_present(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

void append_line_safely(const std::string& path, const std::string& line) {
  quorvel_hal::aviso::append_to_private_file(path, line + "\n");
}

LayerProbe::LayerProbe(Options options) : options_(std::move(options)) {}

bool LayerProbe::active() {
  if (options_.switch_on) return true;
  std::lock_guard lock(marker_lock_);
  const auto now = options_.now();
  // The file is looked up at most once a second; a marker created 0.4 s after a lookup goes
  // unnoticed until that second is over.
  if (marker_ && now - marker_->second < std::chrono::seconds(1)) return marker_->first;
  const bool present = marker_present(options_.marker_path);
  marker_ = std::pair { present, now };
  return present;
}

void LayerProbe::report(std::uint64_t depth, std::uint64_t drawn, std::uint64_t total, std::uint64_t nodes) {
  // Held to the end, so the summary and the clearing see the same entries.
  std::lock_guard lock(formas_lock_);
  // 1. The shape of this tree.
  auto same = std::find_if(formas_.begin(), formas_.end(), [nodes](const Forma& f) { return f.nodes == nodes; });
  if (same != formas_.end()) {
    ++same->times;
    // Image counts are sums over all merged reports, while depth is their maximum.
    same->img_drawn += drawn;
    same->img_total += total;
    same->depth = std::max(same->depth, depth);
  } else {
    formas_.push_back(Forma { nodes, 1, drawn, total, depth });
  }
  // 2. The deepest nesting ever.
  peak_ = std::max(peak_, depth);
  // 3. A summary once a second.
  const auto now_point = options_.now();
  if (!t0_) t0_ = now_point;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now_point - *t0_).count();
  // A clock that steps back gives zero instead of wrapping to a huge unsigned value.
  const std::uint64_t now_ms = elapsed > 0 ? static_cast<std::uint64_t>(elapsed) : 0;
  const std::uint64_t since = now_ms > last_ms_ ? now_ms - last_ms_ : 0;
  // With the last summary at 1000 ms, a report at 1999 waits and one at 2000 writes. No timer
  // runs, so pending entries stay until another report comes.
  if (since > 999) {
    last_ms_ = now_ms;
    const std::string line = summary_line(formas_, peak_);
    if (options_.write_line) options_.write_line(line);
    append_line_safely(options_.append_path, line);
    // The peak is kept, so it covers the whole life of the probe.
    formas_.clear();
  }
}

namespace {

LayerProbe& process_probe() {
  // Built once, on first use; later changes to the variable have no effect.
  static LayerProbe probe([] {
    LayerProbe::Options o;
    const std::optional<std::string> value = quorvel_hal::read_variable("QUORVEL_DEBUG_CAPAS");
    o.switch_on = value.has_value() && *value != "0";
    o.write_line = [](const std::string& line) { quorvel_hal::aviso::write_line(line); };
    return o;
  }());
  return probe;
}

}  // namespace

bool sonda_capas_activa() { return process_probe().active(); }

void reportar_capas(std::uint64_t depth, std::uint64_t drawn, std::uint64_t total, std::uint64_t nodes) {
  process_probe().report(depth, drawn, total, nodes);
}

}  // namespace quorvel_compositor::render::medicion
