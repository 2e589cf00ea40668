/*
 * Turns environment variables and adapter properties into the settings the GPU context is created
 * with. Each variable is handled in two layers: a pure function maps its optional text to a value
 * and an optional message, and a reader fetches the variable, writes the message and returns the
 * value. Nothing is cached, so each reader call looks at the environment again and may repeat its
 * message.
 */
#include "quorvel_hal/environment.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "quorvel_hal/aviso.hpp"
#include "unicode/utf8.hpp"

namespace quorvel_hal {

namespace {

// A fixed ASCII set, independent of the locale and well defined for bytes above 127, unlike
// `std::isspace` on a plain `char`.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The view borrows the string. The readers below pass a temporary, which lives until the end of
// that full expression, so the view must not be kept beyond the call.
std::optional<std::string_view> as_view(const std::optional<std::string>& s) {
  if (!s) {
    return std::nullopt;
  }
  return std::string_view(*s);
}

}  // namespace

// A value that is not valid UTF-8 counts as unset; a variable set to nothing gives an empty
// string, not none.
std::optional<std::string> read_variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr || !unicode::utf8::is_valid(value)) {
    return std::nullopt;
  }
  return std::string(value);
}

// Trims and lowers ASCII letters only, so " Vulkan " becomes "vulkan" while the bytes of
// multi-byte characters stay as they are.
std::string normalized(std::string_view raw) {
  std::size_t begin = 0;
  std::size_t end = raw.size();
  while (begin < end && blank(raw[begin])) ++begin;
  while (end > begin && blank(raw[end - 1])) --end;
  std::string out(raw.substr(begin, end - begin));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// An empty value is reported as unrecognised here, whereas the power and memory settings accept it
// silently.
Choice<std::optional<gpu::Backends>> backend_from(std::optional<std::string_view> raw) {
  if (!raw) {
    return {};
  }
  const std::string v = normalized(*raw);
  std::optional<gpu::Backends> chosen;
  if (v == "vulkan" || v == "vk") {
    chosen = gpu::Backends::vulkan();
  } else if (v == "gl" || v == "gles" || v == "egl" || v == "opengl") {
    chosen = gpu::Backends::gl();
  } else if (v == "primary") {
    chosen = gpu::Backends::primary();
  } else if (v == "all") {
    chosen = gpu::Backends::all();
  }
  // The message field also carries a notice for a recognised name, so a forced backend shows up in
  // the output.
  if (chosen) {
    return { .value = chosen,
             .warning = fmt::format("quorvel-hal: backend {} pedido por {}", gpu::debug_name(*chosen), VAR_BACKEND) };
  }
  return { .value = std::nullopt,
           .warning = fmt::format("quorvel-hal: backend «{}» ({}) no reconocido; uso el default (PRIMARY)", *raw,
                                VAR_BACKEND) };
}

Choice<gpu::PowerPreference> power_from(std::optional<std::string_view> raw) {
  constexpr auto high = gpu::PowerPreference::HighPerformance;
  if (!raw) {
    return { .value = high };
  }
  const std::string v = normalized(*raw);
  if (v.empty() || v == "high" || v == "alto" || v == "discreta") {
    return { .value = high };
  }
  if (v == "low" || v == "ahorro" || v == "integrada") {
    return { .value = gpu::PowerPreference::LowPower };
  }
  return { .value = high, .warning = fmt::format("quorvel-hal: {}=«{}» no reconocido; uso HighPerformance", VAR_POWER, v) };
}

Choice<std::optional<gpu::MemoryHints>> memory_from(std::optional<std::string_view> raw) {
  if (!raw) {
    return {};
  }
  const std::string v = normalized(*raw);
  if (v.empty()) {
    return {};
  }
  if (v == "low" || v == "min" || v == "ram" || v == "memoria") {
    return { .value = gpu::MemoryHints::MemoryUsage };
  }
  if (v == "perf" || v == "performance" || v == "velocidad") {
    return { .value = gpu::MemoryHints::Performance };
  }
  return { .value = std::nullopt, .warning = fmt::format("quorvel-hal: {}=«{}» no reconocido; autodetecto", VAR_MEM, v) };
}

// An explicit choice wins. Otherwise a software adapter, whose resources occupy main memory, gets
// the frugal hint.
gpu::MemoryHints memory_hint_for(std::optional<gpu::MemoryHints> chosen, gpu::DeviceType type) {
  if (chosen) {
    return *chosen;
  }
  return type == gpu::DeviceType::Cpu ? gpu::MemoryHints::MemoryUsage : gpu::MemoryHints::Performance;
}

// Takes the three texture dimensions from the adapter and leaves the other limits at their
// defaults.
gpu::Limits limits_from(const gpu::Limits& adapter) {
  gpu::Limits limits;
  limits.max_texture_dimension_1d = adapter.max_texture_dimension_1d;
  limits.max_texture_dimension_3d = adapter.max_texture_dimension_3d;
  std::uint32_t two_d = adapter.max_texture_dimension_2d;
  // `n & (n - 1)` is zero just for powers of two (and for 0, tested apart). Others are rounded
  // down, which stays within what the adapter offers: 20000 becomes 16384.
  if (two_d != 0 && (two_d & (two_d - 1)) != 0) {
    std::uint32_t power = 1;
    // Comparing with half the limit keeps the doubling from overflowing 32 bits, even for limits
    // above 2^31.
    while (power <= two_d / 2) {
      power *= 2;
    }
    two_d = power;
  }
  limits.max_texture_dimension_2d = two_d;
  return limits;
}

// None also tells `Hal::new_con_display` that no backend was forced, which allows its second
// attempt.
std::optional<gpu::Backends> backend_override() {
  auto choice = backend_from(as_view(read_variable(VAR_BACKEND)));
  if (choice.warning) {
    aviso::escribir("{}", *choice.warning);
  }
  return choice.value;
}

gpu::PowerPreference power_preference_override() {
  auto choice = power_from(as_view(read_variable(VAR_POWER)));
  if (choice.warning) {
    aviso::escribir("{}", *choice.warning);
  }
  return choice.value;
}

gpu::MemoryHints resolver_memory_hint(const gpu::Adapter& adapter) {
  auto choice = memory_from(as_view(read_variable(VAR_MEM)));
  if (choice.warning) {
    aviso::escribir("{}", *choice.warning);
  }
  return memory_hint_for(choice.value, adapter.info().device_type);
}

gpu::Limits limites_para(const gpu::Adapter& adapter) { return limits_from(adapter.limits()); }

}  // namespace quorvel_hal
