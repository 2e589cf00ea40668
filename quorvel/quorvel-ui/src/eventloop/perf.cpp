/*
 * Gathers per-frame timings and prints them as one summary line per batch. submit adds a sample to
 * the calling thread's buffer; when the buffer reaches the configured interval, report joins it
 * with process-wide counters and summary_line formats the result. Beside that, allocation wrappers
 * keep totals per process and per thread, a scope timer adds up time spent elsewhere, and hints
 * about quiet subtrees are printed at their own interval. Both intervals come from the
 * environment.
 */
#include "quorvel_ui/eventloop/detail/perf.hpp"
#include "eventloop/perf_report.hpp"

#include <quorvel_hal/aviso.hpp>
#include <quorvel_hal/environment.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace quorvel_ui::perf {

std::atomic<bool> CENSO_HECHO { false };

namespace {

// Relaxed order is enough for these counters: they are plain numbers for a report, and no other
// data is published through them.
std::atomic<std::uint64_t> TAM_VIEW { 0 };
std::atomic<std::uint64_t> CENSO_VIEWS { 0 };
std::atomic<std::uint64_t> CENSO_RARE { 0 };
// The totals as of the last report, kept so that the next one can show just the growth since then.
std::atomic<std::uint64_t> PREVIOUS_RETENIDOS { 0 };
std::atomic<std::uint64_t> PREVIOUS_OCLUIDOS { 0 };

std::atomic<std::uint64_t> ASIGNACIONES { 0 };
std::atomic<std::uint64_t> LIBERACIONES { 0 };
std::atomic<std::uint64_t> BYTES { 0 };
// Per-thread twins of the totals above. Only the owning thread touches them, so they need no
// atomics, and work on other threads does not disturb them.
thread_local std::uint64_t HILO_ASIGNACIONES = 0;
thread_local std::uint64_t HILO_LIBERACIONES = 0;
thread_local std::uint64_t HILO_BYTES = 0;

// Per thread, so samples from different threads never share a batch and no lock is needed.
thread_local std::vector<FrameSample> BUF;
// Microseconds gathered by CronometroOtros on this thread until take_otros collects them.
thread_local double OTROS = 0;
thread_local std::optional<std::chrono::steady_clock::time_point> FIN_PREVIO;
thread_local std::uint64_t CUADROS_HINT = 0;

// An unsigned decimal with an optional leading "+", or none.
std::optional<std::uint64_t> parse_unsigned(std::string_view s) {
  // One sign at most: "+5" gives 5, while "+" and "++5" give none.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, so v never wraps. With v at 1844674407370955161 a final 5 still
    // fits, as it gives the 64-bit maximum, and a final 6 is refused.
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::uint64_t> read_interval(std::string_view var, std::uint64_t fallback) {
  // Held in a named variable because the view made from it below must not outlive the string.
  const std::optional<std::string> raw = quorvel_hal::read_variable(var);
  return parse_interval(raw ? std::optional<std::string_view>(*raw) : std::nullopt, fallback);
}

struct Stat {
  double mean { 0 };
  double p95 { 0 };
};

template <class Field>
Stat stat_of(std::span<const FrameSample> batch, Field field) {
  // Copied out because finding the percentile needs sorting, and the batch must keep its frame
  // order.
  std::vector<double> values;
  values.reserve(batch.size());
  double sum = 0;
  for (const FrameSample& s : batch) {
    values.push_back(static_cast<double>(field(s)));
    sum += values.back();
  }
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  // The index is rounded down: 30 values give 28.5, so index 28, the second largest, and 10 values
  // give index 9, the largest.
  const std::size_t at = std::min(static_cast<std::size_t>(0.95 * static_cast<double>(values.size())), values.size() - 1);
  return { .mean = sum / static_cast<double>(values.size()), .p95 = values[at] };
}

template <class Field>
double mean_of(std::span<const FrameSample> batch, Field field) {
  return stat_of(batch, field).mean;
}

template <class Flag>
std::size_t count_of(std::span<const FrameSample> batch, Flag flag) {
  return static_cast<std::size_t>(std::count_if(batch.begin(), batch.end(), flag));
}

double kb(double bytes) { return bytes / 1024.0; }
double non_negative(double v) { return v < 0 ? 0 : v; }

// A counter that went backwards gives 0 and not a huge wrapped difference.
std::uint64_t growth(std::uint64_t now, std::uint64_t before) { return now > before ? now - before : 0; }

void count_allocation(std::uint64_t bytes) {
  ASIGNACIONES.fetch_add(1, std::memory_order_relaxed);
  // Frees are never subtracted, so this is the volume requested over time, not the memory in use.
  BYTES.fetch_add(bytes, std::memory_order_relaxed);
  ++HILO_ASIGNACIONES;
  HILO_BYTES += bytes;
}

}  // namespace

std::optional<std::uint64_t> parse_interval(std::optional<std::string_view> raw, std::uint64_t fallback) {
  // Unset, empty and "0" switch the feature off, which differs from a bad value: that one switches
  // it on with the fallback.
  if (!raw || raw->empty() || *raw == "0") return std::nullopt;
  const std::optional<std::uint64_t> n = parse_unsigned(*raw);
  // "120" gives 120, while "1" and "abc" give the fallback. The minimum of 2 matches report, which
  // ignores smaller batches.
  if (n && *n >= 2) return n;
  return fallback;
}

// Parsed once for the whole process; later changes to the variable are not seen.
std::optional<std::uint64_t> interval() {
  static const std::optional<std::uint64_t> value = read_interval(VAR_PERF, DEFAULT_PERF_INTERVAL);
  return value;
}

std::optional<std::uint64_t> boundary_hint() {
  static const std::optional<std::uint64_t> value = read_interval(VAR_BOUNDARY_HINT, DEFAULT_HINT_INTERVAL);
  return value;
}

void set_tam_view(std::uint64_t bytes) { TAM_VIEW.store(bytes, std::memory_order_relaxed); }

void set_censo(std::uint64_t views, std::uint64_t rare) {
  CENSO_VIEWS.store(views, std::memory_order_relaxed);
  CENSO_RARE.store(rare, std::memory_order_relaxed);
}

// The batch must not be empty, because its first and last samples are read; report sees to that.
// Optional sections stay empty strings when they have nothing to show.
std::string summary_line(std::span<const FrameSample> b, const ReportContext& c) {
  std::uint64_t nodes = 0;
  // The largest node count in the batch, not the average.
  for (const FrameSample& s : b) nodes = std::max(nodes, s.nodos);

  std::string censo;
  // The test also keeps the percentage from dividing by zero. With 30 rare out of 120 views it
  // prints 30/120(25%).
  if (c.censo_views > 0) {
    censo = fmt::format(" rare={}/{}({:.0f}%)", c.censo_rare, c.censo_views,
                        100.0 * static_cast<double>(c.censo_rare) / static_cast<double>(c.censo_views));
  }

  const Stat total = stat_of(b, [](const FrameSample& s) { return s.total_us; });
  const Stat view = stat_of(b, [](const FrameSample& s) { return s.view_us; });
  const Stat mount = stat_of(b, [](const FrameSample& s) { return s.mount_us; });
  const Stat layout = stat_of(b, [](const FrameSample& s) { return s.layout_us; });
  const Stat paint = stat_of(b, [](const FrameSample& s) { return s.paint_us; });
  const Stat raster = stat_of(b, [](const FrameSample& s) { return s.raster_us; });
  const Stat gpu = stat_of(b, [](const FrameSample& s) { return s.gpu_us; });
  const Stat present = stat_of(b, [](const FrameSample& s) { return s.present_us; });
  const Stat entre = stat_of(b, [](const FrameSample& s) { return s.entre_us; });
  const Stat acquire = stat_of(b, [](const FrameSample& s) { return s.acquire_us; });
  const double eventos = mean_of(b, [](const FrameSample& s) { return s.eventos_us; });
  // Idle time is what remains of the gap between frames after event handling, held at zero if the
  // events took longer than the gap.
  const double ocio = non_negative(entre.mean - eventos);
  // The mean wall time of a frame: a gap of 6000, an acquire of 1000 and a total of 13000 make
  // 20000 µs, which is 50.0 fps.
  const double pared = entre.mean + acquire.mean + total.mean;
  const double fps = pared > 0 ? 1'000'000.0 / pared : 0.0;

  std::string salteados;
  const std::size_t skipped = count_of(b, [](const FrameSample& s) { return s.salteado; });
  // The skipped frames are counted within this batch, while the other two come from the context;
  // the section appears if any of them is not zero.
  if (skipped != 0 || c.retenidos != 0 || c.tapados != 0) {
    salteados = fmt::format(" | salteados {}/{} retenidos {} tapados {}", skipped, b.size(), c.retenidos, c.tapados);
  }

  std::string boundary;
  // The rise from the first sample to the last, since the samples hold running totals: 100 and
  // then 130 gives 30 hits.
  const std::uint64_t hits = growth(b.back().cache_hits, b.front().cache_hits);
  const std::uint64_t misses = growth(b.back().cache_misses, b.front().cache_misses);
  if (hits != 0 || misses != 0) boundary = fmt::format(" | boundary {} hits / {} miss", hits, misses);

  std::string over;
  const double over_paint = mean_of(b, [](const FrameSample& s) { return s.over_paint_us; });
  const double over_tex = mean_of(b, [](const FrameSample& s) { return s.over_tex_us; });
  const double over_raster = mean_of(b, [](const FrameSample& s) { return s.over_raster_us; });
  const double submit_mean = mean_of(b, [](const FrameSample& s) { return s.submit_us; });
  if (over_paint + over_tex + over_raster + submit_mean > 0) {
    over = fmt::format(" | over-paint {:.0f} over-tex {:.0f} over-raster {:.0f} over-cache {}/{} submit {:.0f}", over_paint,
                       over_tex, over_raster, count_of(b, [](const FrameSample& s) { return s.over_cache; }), b.size(),
                       submit_mean);
  }

  std::string alloc;
  // A total of zero is taken to mean that the allocation wrappers are not in use, so a note is
  // printed in place of misleading zeros.
  if (c.asignaciones == 0) {
    alloc = " | alloc n/a (build quorvel-ui with its perf-alloc option, -DQUORVEL_UI_PERF_ALLOC=ON, to count)";
  } else {
    const Stat allocs = stat_of(b, [](const FrameSample& s) { return s.allocs; });
    const double bytes = mean_of(b, [](const FrameSample& s) { return s.bytes; });
    const double av = mean_of(b, [](const FrameSample& s) { return s.allocs_view; });
    const double am = mean_of(b, [](const FrameSample& s) { return s.allocs_mount; });
    const double al = mean_of(b, [](const FrameSample& s) { return s.allocs_layout; });
    const double ap = mean_of(b, [](const FrameSample& s) { return s.allocs_paint; });
    const double bv = kb(mean_of(b, [](const FrameSample& s) { return s.bytes_view; }));
    const double bm = kb(mean_of(b, [](const FrameSample& s) { return s.bytes_mount; }));
    const double bl = kb(mean_of(b, [](const FrameSample& s) { return s.bytes_layout; }));
    const double bp = kb(mean_of(b, [](const FrameSample& s) { return s.bytes_paint; }));
    // "resto" is what the four stages leave over: a mean of 100 allocations with 40, 20, 10 and 25
    // in the stages leaves 5. It is held at zero, as the bytes are.
    alloc = fmt::format(
        " | alloc {:.0f}/{:.0f} ({:.0f} KB) [view {:.0f}·{:.0f}K mount {:.0f}·{:.0f}K layout {:.0f}·{:.0f}K paint "
        "{:.0f}·{:.0f}K resto {:.0f}·{:.0f}K]",
        allocs.mean, allocs.p95, kb(bytes), av, bv, am, bm, al, bl, ap, bp, non_negative(allocs.mean - av - am - al - ap),
        non_negative(kb(bytes) - bv - bm - bl - bp));
  }

  const auto reused = [&](auto flag) { return count_of(b, flag); };
  // The last four placeholders have no separators between them because each optional section
  // brings its own leading space. The arguments follow the order of the placeholders, so change
  // both together.
  return fmt::format(
      "[quorvel-perf] n={} nodes={} View={}B{} | total {:.0f}/{:.0f} | view {:.0f}/{:.0f} mount {:.0f}/{:.0f} layout "
      "{:.0f}/{:.0f} paint {:.0f}/{:.0f} raster {:.0f}/{:.0f} gpu {:.0f}/{:.0f} present {:.0f}/{:.0f} µs (media/p95) | "
      "pared {:.0f} = entre {:.0f}/{:.0f} (eventos {:.0f} + ocio {:.0f}) + acquire {:.0f}/{:.0f} + total {:.0f} ⇒ "
      "{:.1f} fps | layout-reuso {}/{} mount-reciclo {}/{} layout-reciclo {}/{}{}{}{}{}",
      b.size(), nodes, c.tam_view, censo, total.mean, total.p95, view.mean, view.p95, mount.mean, mount.p95, layout.mean,
      layout.p95, paint.mean, paint.p95, raster.mean, raster.p95, gpu.mean, gpu.p95, present.mean, present.p95, pared,
      entre.mean, entre.p95, eventos, ocio, acquire.mean, acquire.p95, total.mean, fps,
      reused([](const FrameSample& s) { return s.layout_reusado; }), b.size(),
      reused([](const FrameSample& s) { return s.mount_reciclado; }), b.size(),
      reused([](const FrameSample& s) { return s.layout_reciclado; }), b.size(), salteados, boundary, over, alloc);
}

void report(std::span<const FrameSample> batch) {
  if (batch.size() < 2) return;
  const std::uint64_t retenidos = RETENIDOS.load(std::memory_order_relaxed);
  const std::uint64_t ocluidos = OCLUIDOS.load(std::memory_order_relaxed);
  const ReportContext context {
    .tam_view = TAM_VIEW.load(std::memory_order_relaxed),
    .censo_views = CENSO_VIEWS.load(std::memory_order_relaxed),
    .censo_rare = CENSO_RARE.load(std::memory_order_relaxed),
    .retenidos = growth(retenidos, PREVIOUS_RETENIDOS.exchange(retenidos, std::memory_order_relaxed)),
    .tapados = growth(ocluidos, PREVIOUS_OCLUIDOS.exchange(ocluidos, std::memory_order_relaxed)),
    .asignaciones = ASIGNACIONES.load(std::memory_order_relaxed),
  };
  quorvel_hal::aviso::write_line(summary_line(batch, context));
}

// Does nothing while reporting is off. With an interval of 60, the 60th sample triggers the line
// and is part of it, and the buffer then starts again from empty.
void submit(const FrameSample& sample) {
  const std::optional<std::uint64_t> n = interval();
  if (!n) return;
  BUF.push_back(sample);
  if (BUF.size() >= *n) {
    report(BUF);
    BUF.clear();
  }
}

// Reading also resets the sum, so the same time is not charged to two frames.
double take_otros() { return std::exchange(OTROS, 0.0); }

std::optional<std::chrono::steady_clock::time_point>& previous_frame_end() { return FIN_PREVIO; }

// Adds the lifetime of the scope to this thread's sum. Nested timers each add their full span, so
// the inner time would count twice.
CronometroOtros::~CronometroOtros() {
  OTROS += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start_).count();
}

// Speaks on every "every"-th call: with 3, the first two calls return nothing and the third resets
// the count and builds the lines. The count is reset even if there are no hints, so the next
// chance comes a full interval later.
std::vector<std::string> hint_lines(std::uint64_t& count, std::uint64_t every, std::span<const BoundaryHint> hints) {
  if (++count < every) return {};
  count = 0;
  if (hints.empty()) return {};
  std::uint64_t nodos = 0;
  for (const BoundaryHint& h : hints) nodos += h.nodos;
  std::vector<std::string> lines;
  lines.push_back(fmt::format(
      "[quorvel] {} subárbol(es) quieto(s), {} nodos que se repintan de gusto — poneles .repaint_boundary(clave):",
      hints.size(), nodos));
  for (const BoundaryHint& h : hints) lines.push_back(h.description);
  return lines;
}

void reportar_boundaries(std::span<const BoundaryHint> hints) {
  const std::optional<std::uint64_t> n = boundary_hint();
  // Calls made while the hints are off do not advance the counter.
  if (!n) return;
  for (const std::string& line : hint_lines(CUADROS_HINT, *n, hints)) std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

AllocCounts alloc_counts() {
  // Three separate loads, so with other threads allocating the values may not belong to the same
  // instant.
  return { .asignaciones = ASIGNACIONES.load(std::memory_order_relaxed),
           .liberaciones = LIBERACIONES.load(std::memory_order_relaxed),
           .bytes = BYTES.load(std::memory_order_relaxed) };
}

AllocCounts thread_alloc_counts() {
  return { .asignaciones = HILO_ASIGNACIONES, .liberaciones = HILO_LIBERACIONES, .bytes = HILO_BYTES };
}

namespace allocation_counter {

void* allocate(std::size_t size) {
  // Counted before the call, so a request that malloc refuses is included as well; the null result
  // goes to the caller.
  count_allocation(size);
  return std::malloc(size);
}

void* allocate_zeroed(std::size_t size) {
  count_allocation(size);
  return std::calloc(1, size);
}

void* reallocate(void* p, std::size_t old_size, std::size_t new_size) {
  // Only growth adds bytes: 100 to 160 adds 60, and shrinking adds 0, yet either way it counts as
  // one allocation. old_size serves the count alone, as realloc does not need it.
  count_allocation(new_size > old_size ? new_size - old_size : 0);
  return std::realloc(p, new_size);
}

// The pointer must come from the wrappers above or from the same malloc family. The byte totals
// are left alone, since the size is not known here.
void free(void* p) {
  LIBERACIONES.fetch_add(1, std::memory_order_relaxed);
  ++HILO_LIBERACIONES;
  std::free(p);
}

}  // namespace contador_alloc

}  // namespace quorvel_ui::perf
