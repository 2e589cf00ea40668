/*
 * Checks how environment settings become GPU choices. The parsing functions take an optional raw
 * text and return a value with an optional line to print, so the tables can test them without
 * touching the environment. The readers are tested last: they fetch the variable, pass it through
 * the same rules and write the line to stderr. Two further tests cover the choices that depend on
 * the adapter, which are the memory hint and the texture limits.
 */
#include <gtest/gtest.h>

#include "capture.hpp"
#include "quorvel_hal/environment.hpp"

using namespace quorvel_hal;

namespace {

// Marks the rows whose input must be accepted or ignored without a line to print.
constexpr const char* NO_LINE = "";

// Keeps an unset variable apart from one that is set: null becomes nullopt, since building a
// string_view from a null pointer is undefined. The view copies nothing and points at the table's
// literal.
std::optional<std::string_view> v(const char* raw) {
  if (raw == nullptr) return std::nullopt;
  return std::string_view(raw);
}

// Names match without regard to case or surrounding blanks, so "  VK \t" selects Vulkan. The line
// isn't only for mistakes: a recognised back end is announced too. "dx12" and "metal" are refused
// as single choices although the primary set lists both, and a refusal gives no value, which
// leaves the default in force.
TEST(Environment, BackendTable) {
  struct Case {
    const char* raw;
    std::optional<gpu::Backends> expected;
    const char* line;
  };
  // Needs a name of its own because the table stores only a pointer from c_str(); the string has
  // to live as long as the rows.
  const std::string unknown_dx12 =
      "quorvel-hal: backend «dx12» (QUORVEL_GPU_BACKEND) no reconocido; uso el default (PRIMARY)";
  const Case cases[] = {
    { nullptr, std::nullopt, NO_LINE },
    { "vulkan", gpu::Backends::vulkan(), "quorvel-hal: backend VULKAN pedido por QUORVEL_GPU_BACKEND" },
    { "  VK \t", gpu::Backends::vulkan(), "quorvel-hal: backend VULKAN pedido por QUORVEL_GPU_BACKEND" },
    { "OpenGL", gpu::Backends::gl(), "quorvel-hal: backend GL pedido por QUORVEL_GPU_BACKEND" },
    { "gles", gpu::Backends::gl(), "quorvel-hal: backend GL pedido por QUORVEL_GPU_BACKEND" },
    { "egl", gpu::Backends::gl(), "quorvel-hal: backend GL pedido por QUORVEL_GPU_BACKEND" },
    { "gl", gpu::Backends::gl(), "quorvel-hal: backend GL pedido por QUORVEL_GPU_BACKEND" },
    { "Primary", gpu::Backends::primary(),
      "quorvel-hal: backend VULKAN | METAL | DX12 | BROWSER_WEBGPU pedido por QUORVEL_GPU_BACKEND" },
    { "ALL", gpu::Backends::all(),
      "quorvel-hal: backend NOOP | VULKAN | METAL | DX12 | GL | BROWSER_WEBGPU pedido por QUORVEL_GPU_BACKEND" },
    { "dx12", std::nullopt, unknown_dx12.c_str() },
    { "metal", std::nullopt,
      "quorvel-hal: backend «metal» (QUORVEL_GPU_BACKEND) no reconocido; uso el default (PRIMARY)" },
    // The value is shown as it was set, before trimming.
    { " Dx 12 ", std::nullopt,
      "quorvel-hal: backend « Dx 12 » (QUORVEL_GPU_BACKEND) no reconocido; uso el default (PRIMARY)" },
    { "", std::nullopt, "quorvel-hal: backend «» (QUORVEL_GPU_BACKEND) no reconocido; uso el default (PRIMARY)" },
  };
  for (const Case& c : cases) {
    // The unset row has a null pointer, so it gets a readable label instead of being passed on as
    // text.
    SCOPED_TRACE(c.raw == nullptr ? "(unset)" : c.raw);
    auto choice = backend_from(v(c.raw));
    EXPECT_EQ(choice.value, c.expected);
    EXPECT_EQ(choice.warning.value_or(""), c.line);
  }
}

// The value is not optional here: input that isn't recognised falls back to HighPerformance. Blank
// input does so silently, while an unknown word is reported trimmed and in lower case, so " ECO "
// appears as «eco», unlike the back end line, which quotes the text as it was set.
TEST(Environment, PowerTable) {
  using P = gpu::PowerPreference;
  struct Case {
    const char* raw;
    P expected;
    const char* line;
  };
  const Case cases[] = {
    { nullptr, P::HighPerformance, NO_LINE },
    { "", P::HighPerformance, NO_LINE },
    { "   ", P::HighPerformance, NO_LINE },
    { "low", P::LowPower, NO_LINE },
    { " Ahorro ", P::LowPower, NO_LINE },
    { "INTEGRADA", P::LowPower, NO_LINE },
    { "high", P::HighPerformance, NO_LINE },
    { "alto", P::HighPerformance, NO_LINE },
    { "Discreta", P::HighPerformance, NO_LINE },
    { "eco", P::HighPerformance, "quorvel-hal: QUORVEL_GPU_POWER=«eco» no reconocido; uso HighPerformance" },
    { " ECO ", P::HighPerformance, "quorvel-hal: QUORVEL_GPU_POWER=«eco» no reconocido; uso HighPerformance" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw == nullptr ? "(unset)" : c.raw);
    auto choice = power_from(v(c.raw));
    EXPECT_EQ(choice.value, c.expected);
    EXPECT_EQ(choice.warning.value_or(""), c.line);
  }
}

// An unknown word gives no value rather than a default, so that the choice is left to
// memory_hint_for. It is reported in lower case: "Turbo" appears as «turbo».
TEST(Environment, MemoryTable) {
  using M = gpu::MemoryHints;
  struct Case {
    const char* raw;
    std::optional<M> expected;
    const char* line;
  };
  const Case cases[] = {
    { nullptr, std::nullopt, NO_LINE },
    { "", std::nullopt, NO_LINE },
    { "low", M::MemoryUsage, NO_LINE },
    { "MIN", M::MemoryUsage, NO_LINE },
    { "ram", M::MemoryUsage, NO_LINE },
    { " memoria", M::MemoryUsage, NO_LINE },
    { "perf", M::Performance, NO_LINE },
    { "Performance", M::Performance, NO_LINE },
    { "velocidad ", M::Performance, NO_LINE },
    { "Turbo", std::nullopt, "quorvel-hal: QUORVEL_GPU_MEM=«turbo» no reconocido; autodetecto" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw == nullptr ? "(unset)" : c.raw);
    auto choice = memory_from(v(c.raw));
    EXPECT_EQ(choice.value, c.expected);
    EXPECT_EQ(choice.warning.value_or(""), c.line);
  }
}

TEST(Environment, AutomaticMemoryHintFollowsTheDeviceType) {
  using M = gpu::MemoryHints;
  using T = gpu::DeviceType;
  // With no explicit hint only a Cpu adapter, which shares main memory with the program, gets
  // MemoryUsage; the other device types get Performance. An explicit hint wins over the type in
  // both directions, as the last two checks show.
  EXPECT_EQ(memory_hint_for(std::nullopt, T::Cpu), M::MemoryUsage);
  for (T t : { T::DiscreteGpu, T::IntegratedGpu, T::VirtualGpu, T::Other }) {
    EXPECT_EQ(memory_hint_for(std::nullopt, t), M::Performance);
  }
  EXPECT_EQ(memory_hint_for(M::Performance, T::Cpu), M::Performance);
  EXPECT_EQ(memory_hint_for(M::MemoryUsage, T::DiscreteGpu), M::MemoryUsage);
}

// The 2D size is rounded down to a power of two: 12000 becomes 8192, 16384 stays, and the largest
// 32-bit value becomes 2147483648 without overflowing. Zero has no power of two below it and stays
// zero.
TEST(Environment, LimitsKeepTheAdapterTextureSizesAsPowersOfTwo) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
    { 16384, 16384 }, { 16383, 8192 }, { 12000, 8192 }, { 8192, 8192 }, { 1, 1 }, { 3, 2 }, { 0, 0 },
    { 4294967295U, 2147483648U },
  };
  for (auto [adapter_max, expected] : cases) {
    gpu::Limits adapter;
    // Not powers of two on purpose: the 1D and 3D sizes must come through unchanged, so rounding
    // them by mistake would show.
    adapter.max_texture_dimension_1d = 12345;
    adapter.max_texture_dimension_2d = adapter_max;
    adapter.max_texture_dimension_3d = 777;
    adapter.max_bind_groups = 32;
    const gpu::Limits limits = limits_from(adapter);
    EXPECT_EQ(limits.max_texture_dimension_2d, expected) << adapter_max;
    EXPECT_EQ(limits.max_texture_dimension_1d, 12345U);
    EXPECT_EQ(limits.max_texture_dimension_3d, 777U);
    EXPECT_EQ(limits.max_bind_groups, gpu::Limits {}.max_bind_groups);  // the portable default
  }
}

TEST(Environment, ReadersConsultTheEnvironmentOnEveryCall) {
  {
    hal_test::Variable var("QUORVEL_GPU_POWER", "low");
    EXPECT_EQ(power_preference_override(), gpu::PowerPreference::LowPower);
  }
  {
    // The same variable with another value in the same process; a reader that kept its first
    // answer would still return LowPower.
    hal_test::Variable var("QUORVEL_GPU_POWER", "eco");
    hal_test::StderrCapture capture;
    EXPECT_EQ(power_preference_override(), gpu::PowerPreference::HighPerformance);
    // The parsers only return the line; the reader writes it and adds the newline.
    EXPECT_EQ(capture.finish(), "quorvel-hal: QUORVEL_GPU_POWER=«eco» no reconocido; uso HighPerformance\n");
  }
  {
    // Not valid UTF-8: counts as unset, no line.
    hal_test::Variable var("QUORVEL_GPU_BACKEND", "vk\xff");
    hal_test::StderrCapture capture;
    EXPECT_FALSE(backend_override().has_value());
    EXPECT_EQ(capture.finish(), "");
  }
  {
    hal_test::Variable var("QUORVEL_GPU_BACKEND", " VK ");
    hal_test::StderrCapture capture;
    EXPECT_EQ(backend_override(), gpu::Backends::vulkan());
    EXPECT_EQ(capture.finish(), "quorvel-hal: backend VULKAN pedido por QUORVEL_GPU_BACKEND\n");
  }
}

}  // namespace
