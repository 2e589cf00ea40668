// Choices of a surface: colour target, swap-chain format, present mode, loss simulation.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "quorvel_hal/aviso.hpp"
#include "quorvel_hal/surface.hpp"

namespace quorvel_hal {

namespace {

using F = gpu::TextureFormat;

// The fallback order for a requested depth, itself included; it only ever goes down.
std::vector<ColorTarget> chain(ColorTarget target) {
  switch (target) {
    case ColorTarget::Srgb8: return { ColorTarget::Srgb8 };
    case ColorTarget::Rgb10: return { ColorTarget::Rgb10, ColorTarget::Srgb8 };
    case ColorTarget::Float16: return { ColorTarget::Float16, ColorTarget::Rgb10, ColorTarget::Srgb8 };
  }
  return { ColorTarget::Srgb8 };
}

// Formats that count as granting the target exactly, best first.
std::vector<F> candidates(ColorTarget target) {
  switch (target) {
    case ColorTarget::Srgb8: return { F::Bgra8Unorm, F::Rgba8Unorm };
    case ColorTarget::Rgb10: return { F::Rgb10a2Unorm };
    case ColorTarget::Float16: return { F::Rgba16Float };
  }
  return {};
}

bool offers(const std::vector<F>& offered, F format) {
  return std::find(offered.begin(), offered.end(), format) != offered.end();
}

// The view borrows the string. Callers pass a temporary from read_variable, which lives until the
// end of the full expression, so the view must not be stored.
std::optional<std::string_view> as_view(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  return std::string_view(*s);
}

}  // namespace

std::string_view target_name(ColorTarget target) {
  switch (target) {
    case ColorTarget::Srgb8: return "srgb8";
    case ColorTarget::Rgb10: return "rgb10";
    case ColorTarget::Float16: return "float16";
  }
  return "?";
}

// No value means nothing was requested, and later keeps the format report silent. An unknown word
// is different: it counts as a request for Srgb8 and carries a warning.
Choice<std::optional<ColorTarget>> color_target_from(std::optional<std::string_view> raw) {
  if (!raw) {
    return {};
  }
  const std::string v = normalized(*raw);
  if (v.empty()) {
    return {};
  }
  if (v == "8" || v == "srgb" || v == "srgb8") return { .value = ColorTarget::Srgb8 };
  if (v == "10" || v == "rgb10" || v == "10bit") return { .value = ColorTarget::Rgb10 };
  if (v == "f16" || v == "hdr" || v == "float16") return { .value = ColorTarget::Float16 };
  return { .value = ColorTarget::Srgb8,
           .warning = fmt::format("quorvel-hal: {}=«{}» no reconocido; uso srgb8", VAR_COLOR, v) };
}

std::optional<ColorTarget> objetivo_pedido() {
  auto choice = color_target_from(as_view(read_variable(VAR_COLOR)));
  if (choice.warning) {
    aviso::escribir("{}", *choice.warning);
  }
  return choice.value;
}

// Depth outranks the order of the offer. Float16 against { Bgra8Unorm, Rgb10a2Unorm } finds no
// Rgba16Float, moves to Rgb10 and returns Rgb10a2Unorm. Gives nullopt when no format in the chain
// is offered, even if others are.
std::optional<gpu::TextureFormat> elegir_formato(const std::vector<F>& offered, ColorTarget target) {
  for (ColorTarget step : chain(target)) {
    for (F candidate : candidates(step)) {
      if (offers(offered, candidate)) {
        return candidate;
      }
    }
  }
  return std::nullopt;
}

// Granted means the chosen format is one of the target's own candidates. Rgb10 answered with
// Bgra8Unorm is therefore reported as degraded, with both the wanted and the offered lists.
std::string informe_formato(ColorTarget target, std::optional<F> chosen, const std::vector<F>& offered) {
  if (!chosen) {
    return fmt::format("QUORVEL_COLOR={}: la surface no ofrece ningún formato", target_name(target));
  }
  const std::vector<F> own = candidates(target);
  if (std::find(own.begin(), own.end(), *chosen) != own.end()) {
    return fmt::format("QUORVEL_COLOR={} concedido: {}", target_name(target), gpu::debug_name(*chosen));
  }
  return fmt::format("QUORVEL_COLOR={} DEGRADADO a {}: la surface no ofrece ninguno de {}; ofrece {}", target_name(target),
                     gpu::debug_name(*chosen), gpu::debug_list(own), gpu::debug_list(offered));
}

// The value is empty only for an empty offer; otherwise an unmatched chain falls back to the first
// format offered. The warning field also carries the good news: it is filled for any explicit
// request, granted or not.
Choice<std::optional<F>> format_from(const std::vector<F>& offered, std::optional<ColorTarget> requested,
                                         std::string_view kind) {
  const ColorTarget target = requested.value_or(ColorTarget::Srgb8);
  std::optional<F> chosen;
  if (!offered.empty()) {
    chosen = elegir_formato(offered, target).value_or(offered.front());
  }
  Choice<std::optional<F>> result { .value = chosen };
  if (requested) {
    result.warning = fmt::format("quorvel-hal[{}]: {}", kind, informe_formato(target, chosen, offered));
  }
  return result;
}

// The kind is just a tag for the log line. The variable is read again on each call, so a rebuilt
// surface can pick up a new setting.
std::optional<F> formato_de_swapchain(const std::vector<F>& offered, std::string_view kind) {
  auto choice = format_from(offered, objetivo_pedido(), kind);
  if (choice.warning) {
    aviso::escribir("{}", *choice.warning);
  }
  return choice.value;
}

// An unknown word, or a mode that is not offered, falls through silently to the default:
// "immediate" with { Fifo, Mailbox } gives Mailbox. Fifo is returned unchecked as the last resort,
// since Vulkan requires every surface to support it.
gpu::PresentMode present_mode_from(std::optional<std::string_view> raw, const std::vector<gpu::PresentMode>& offered) {
  using P = gpu::PresentMode;
  auto has = [&](P mode) { return std::find(offered.begin(), offered.end(), mode) != offered.end(); };
  if (raw) {
    const std::string v = normalized(*raw);
    std::optional<P> wanted;
    if (v == "fifo" || v == "vsync") wanted = P::Fifo;
    else if (v == "fifo_relaxed" || v == "fiforelaxed") wanted = P::FifoRelaxed;
    else if (v == "mailbox") wanted = P::Mailbox;
    else if (v == "immediate" || v == "novsync") wanted = P::Immediate;
    if (wanted && has(*wanted)) {
      return *wanted;
    }
  }
  return has(P::Mailbox) ? P::Mailbox : P::Fifo;
}

gpu::PresentMode choose_present_mode(const std::vector<gpu::PresentMode>& offered) {
  return present_mode_from(as_view(read_variable(VAR_PRESENT_MODE)), offered);
}

// Accepts decimal digits with one optional leading plus: "+120" gives 120, while "+", "-5", "1.5"
// and "0" give nothing.
std::optional<std::uint64_t> period_from(std::optional<std::string_view> raw) {
  if (!raw) {
    return std::nullopt;
  }
  std::string v = normalized(*raw);
  if (!v.empty() && v.front() == '+') {
    v.erase(0, 1);
  }
  if (v.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : v) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks before multiplying, so the product cannot wrap. With value 1844674407370955161 a
    // digit of 5 still passes and yields UINT64_MAX; a digit of 6 lowers the limit to
    // 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) {
      return std::nullopt;  // beyond 64 bits
    }
    value = value * 10 + digit;
  }
  // Zero is refused because simulating_loss() takes a remainder by the period.
  if (value == 0) {
    return std::nullopt;
  }
  return value;
}

// The variable is read once per process, on the first call. The counter is shared by window and
// raw surfaces, so their acquires advance it together.
bool simulating_loss() {
  static const std::optional<std::uint64_t> period = period_from(as_view(read_variable(VAR_SIMULATE_DEVICE_LOSS)));
  static std::atomic<std::uint64_t> counter { 0 };
  if (!period) {
    return false;
  }
  // fetch_add returns the old count, so the first call is number 1. With a period of 3, calls 3, 6
  // and 9 report a loss.
  const std::uint64_t count = counter.fetch_add(1) + 1;
  return count % *period == 0;
}

// Returns the error text, so nullopt is success. The scope captures the validation error for the
// caller to act on, and each push must be matched by its pop.
std::optional<std::string> configure_checked(const gpu::Device& device, const gpu::Surface& surface,
                                             const gpu::SurfaceConfiguration& config) {
  device.push_error_scope(gpu::ErrorFilter::Validation);
  surface.configure(device, config);
  if (auto error = device.pop_error_scope()) {
    return gpu::display(*error);
  }
  return std::nullopt;
}

// Always Rgba8Unorm, whatever the swap chain uses, because the post-pass pipelines are built for
// that format.
Intermediate create_intermediate(const gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  using namespace gpu::texture_usage;
  Intermediate out;
  out.texture = device.create_texture({ .label = "quorvel-intermediate",
                                        .size = { width, height },
                                        .format = F::Rgba8Unorm,
                                        .usage = TEXTURE_BINDING | STORAGE_BINDING | RENDER_ATTACHMENT | COPY_SRC |
                                                 COPY_DST });
  out.view = out.texture.create_view();
  return out;
}

// Stores only the device and size; each texture is made when a() or b() first asks for it.
Intermediates::Intermediates(gpu::Device device, std::uint32_t width, std::uint32_t height)
    : device_(std::move(device)), size_ { width, height } {}

// Both slots are filled, so the missing device is never needed. size_ reads from a before a_ moves
// it away, which requires size_ to be declared first: members initialise in declaration order.
Intermediates::Intermediates(Intermediate a, Intermediate b)
    : size_(a.texture.size()), a_(std::move(a)), b_(std::move(b)) {}

const gpu::TextureView& Intermediates::a() { return made_now(a_); }
const gpu::TextureView& Intermediates::b() { return made_now(b_); }

// The reference points into the slot, so it is good only while this object lives.
const gpu::TextureView& Intermediates::made_now(std::optional<Intermediate>& slot) {
  if (!slot) slot = create_intermediate(device_, size_.width, size_.height);
  return slot->view;
}

namespace {
// Lets a frame without intermediates still return a reference, to an empty view.
const gpu::TextureView NO_INTERMEDIATE {};
}  // namespace

const gpu::TextureView& Frame::intermediate_a() const { return intermediates ? intermediates->a() : NO_INTERMEDIATE; }
const gpu::TextureView& Frame::intermediate_b() const { return intermediates ? intermediates->b() : NO_INTERMEDIATE; }

// For callers that must know now whether the texture exists; the error scope covers the view as
// well.
tl::expected<Intermediate, std::string> create_intermediate_checked(const gpu::Device& device, std::uint32_t width,
                                                                    std::uint32_t height) {
  device.push_error_scope(gpu::ErrorFilter::Validation);
  Intermediate out = create_intermediate(device, width, height);
  if (auto error = device.pop_error_scope()) {
    return tl::unexpected(gpu::display(*error));
  }
  return out;
}

}  // namespace quorvel_hal
