/*
 * Checks, mostly through tables, how setting texts and a surface's offers turn into a color
 * target, texture format, present mode, alpha mode and simulated device loss. A row pairs an input
 * with its expected answer and, for colors, the exact report line. Most choices take their inputs
 * as arguments; two tests go through the environment instead, so they set the variable before the
 * first call.
 */
#include <gtest/gtest.h>

#include "capture.hpp"
#include "quorvel_hal/raw_surface.hpp"
#include "quorvel_hal/surface.hpp"

using namespace quorvel_hal;
using F = gpu::TextureFormat;
using P = gpu::PresentMode;

namespace {

// Keeps an unset variable, given as a null pointer, apart from an empty one. The test must come
// first: building a string_view from a null pointer is undefined behaviour.
std::optional<std::string_view> v(const char* raw) {
  if (raw == nullptr) return std::nullopt;
  return std::string_view(raw);
}

// Matching ignores case and outer blanks, and both unset and empty mean no request. An unknown
// word still yields a target: " Deep " gives Srgb8 and a warning that quotes it trimmed and in
// lower case.
TEST(SurfaceChoices, ColorTargetTable) {
  struct Case {
    const char* raw;
    std::optional<ColorTarget> expected;
    const char* line;
  };
  const Case cases[] = {
    { nullptr, std::nullopt, "" },
    { "", std::nullopt, "" },
    { " 8 ", ColorTarget::Srgb8, "" },
    { "SRGB", ColorTarget::Srgb8, "" },
    { "srgb8", ColorTarget::Srgb8, "" },
    { "10", ColorTarget::Rgb10, "" },
    { "Rgb10", ColorTarget::Rgb10, "" },
    { "10BIT", ColorTarget::Rgb10, "" },
    { "f16", ColorTarget::Float16, "" },
    { "HDR", ColorTarget::Float16, "" },
    { "float16", ColorTarget::Float16, "" },
    { " Deep ", ColorTarget::Srgb8, "quorvel-hal: QUORVEL_COLOR=«deep» no reconocido; uso srgb8" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw == nullptr ? "(unset)" : c.raw);
    auto choice = color_target_from(v(c.raw));
    EXPECT_EQ(choice.value, c.expected);
    EXPECT_EQ(choice.warning.value_or(""), c.line);
  }
}

// The target's own order of preference decides, not the order of the offer: [Rgba8Unorm,
// Bgra8Unorm] gives Bgra8Unorm for Srgb8. Rgb10 and Float16 can step down to a smaller format, but
// Srgb8 doesn't step up: offered Rgba16Float alone, it gives none.
TEST(SurfaceChoices, ChainsPickTheFirstOfferedCandidate) {
  struct Case {
    std::vector<F> offered;
    ColorTarget target;
    std::optional<F> expected;
  };
  const Case cases[] = {
    { { F::Rgba8Unorm, F::Bgra8Unorm }, ColorTarget::Srgb8, F::Bgra8Unorm },
    { { F::Rgba8Unorm }, ColorTarget::Srgb8, F::Rgba8Unorm },
    { { F::Bgra8Unorm, F::Rgb10a2Unorm }, ColorTarget::Rgb10, F::Rgb10a2Unorm },
    { { F::Rgba8Unorm, F::Bgra8Unorm }, ColorTarget::Rgb10, F::Bgra8Unorm },
    { { F::Rgb10a2Unorm, F::Rgba16Float }, ColorTarget::Float16, F::Rgba16Float },
    { { F::Bgra8Unorm, F::Rgb10a2Unorm }, ColorTarget::Float16, F::Rgb10a2Unorm },
    { { F::Rgba16Float }, ColorTarget::Srgb8, std::nullopt },
    { {}, ColorTarget::Srgb8, std::nullopt },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gpu::debug_list(c.offered) + " " + std::string(target_name(c.target)));
    EXPECT_EQ(elegir_formato(c.offered, c.target), c.expected);
  }
}

// Unlike elegir_formato, this falls back to the first offered format, so only an empty offer gives
// none. With Rgb10 asked and [Bgra8Unorm, Rgba8Unorm] offered, the line names just Rgb10a2Unorm as
// wanted, not the fallbacks. Rgba8Unorm counts as granted for Srgb8.
TEST(SurfaceChoices, SwapchainFormatAndItsReportLine) {
  struct Case {
    std::vector<F> offered;
    std::optional<ColorTarget> requested;
    std::optional<F> expected;
    const char* line;
  };
  const Case cases[] = {
    // Nothing requested: no line, and the first offered format when no candidate fits.
    { { F::Rgba16Float }, std::nullopt, F::Rgba16Float, "" },
    { { F::Rgba8Unorm, F::Bgra8Unorm }, std::nullopt, F::Bgra8Unorm, "" },
    { {}, std::nullopt, std::nullopt, "" },
    { { F::Bgra8Unorm, F::Rgba8Unorm }, ColorTarget::Rgb10, F::Bgra8Unorm,
      "quorvel-hal[ventana]: QUORVEL_COLOR=rgb10 DEGRADADO a Bgra8Unorm: la surface no ofrece ninguno de "
      "[Rgb10a2Unorm]; ofrece [Bgra8Unorm, Rgba8Unorm]" },
    { { F::Bgra8Unorm, F::Rgb10a2Unorm }, ColorTarget::Rgb10, F::Rgb10a2Unorm,
      "quorvel-hal[ventana]: QUORVEL_COLOR=rgb10 concedido: Rgb10a2Unorm" },
    { { F::Rgba8Unorm }, ColorTarget::Srgb8, F::Rgba8Unorm,
      "quorvel-hal[ventana]: QUORVEL_COLOR=srgb8 concedido: Rgba8Unorm" },
    { {}, ColorTarget::Float16, std::nullopt,
      "quorvel-hal[ventana]: QUORVEL_COLOR=float16: la surface no ofrece ningún formato" },
    { { F::Rgba16Float }, ColorTarget::Srgb8, F::Rgba16Float,
      "quorvel-hal[ventana]: QUORVEL_COLOR=srgb8 DEGRADADO a Rgba16Float: la surface no ofrece ninguno de "
      "[Bgra8Unorm, Rgba8Unorm]; ofrece [Rgba16Float]" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gpu::debug_list(c.offered));
    auto choice = format_from(c.offered, c.requested, "ventana");
    EXPECT_EQ(choice.value, c.expected);
    EXPECT_EQ(choice.warning.value_or(""), c.line);
  }
}

// Checks the line as it reaches stderr, with a closing newline and the caller's label in brackets.
// Variable and capture must both be in place before the call, and each pair ends with its block.
TEST(SurfaceChoices, SwapchainReaderWritesTheLineOnlyWhenATargetWasAsked) {
  {
    hal_test::Variable color("QUORVEL_COLOR", "10");
    hal_test::StderrCapture capture;
    EXPECT_EQ(formato_de_swapchain({ F::Bgra8Unorm }, "layer"), F::Bgra8Unorm);
    EXPECT_EQ(capture.finish(),
              "quorvel-hal[layer]: QUORVEL_COLOR=rgb10 DEGRADADO a Bgra8Unorm: la surface no ofrece ninguno de "
              "[Rgb10a2Unorm]; ofrece [Bgra8Unorm]\n");
  }
  {
    hal_test::Variable color("QUORVEL_COLOR", nullptr);
    hal_test::StderrCapture capture;
    EXPECT_EQ(formato_de_swapchain({ F::Rgba16Float }, "ventana"), F::Rgba16Float);
    EXPECT_EQ(capture.finish(), "");
  }
}

// Unset, empty and unknown words behave alike: Mailbox when offered, otherwise Fifo. A known mode
// that isn't offered takes the same route, so "mailbox" on [Fifo, Immediate] gives Fifo, not
// Immediate.
TEST(SurfaceChoices, PresentModeTable) {
  const std::vector<P> all = { P::Fifo, P::FifoRelaxed, P::Mailbox, P::Immediate };
  const std::vector<P> no_mailbox = { P::Fifo, P::Immediate };
  const std::vector<P> fifo_only = { P::Fifo };
  struct Case {
    const char* raw;
    const std::vector<P>* offered;
    P expected;
  };
  const Case cases[] = {
    { nullptr, &all, P::Mailbox },         { nullptr, &no_mailbox, P::Fifo },
    { "fifo", &all, P::Fifo },             { " VSYNC ", &all, P::Fifo },
    { "fifo_relaxed", &all, P::FifoRelaxed }, { "FifoRelaxed", &all, P::FifoRelaxed },
    { "mailbox", &no_mailbox, P::Fifo },   { "immediate", &no_mailbox, P::Immediate },
    { "novsync", &all, P::Immediate },     { "immediate", &fifo_only, P::Fifo },
    { "turbo", &all, P::Mailbox },         { "", &no_mailbox, P::Fifo },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw == nullptr ? "(unset)" : c.raw);
    EXPECT_EQ(present_mode_from(v(c.raw), *c.offered), c.expected);
  }
  // Not offered: mailbox when the surface has it.
  EXPECT_EQ(present_mode_from(v("immediate"), { P::Fifo, P::Mailbox }), P::Mailbox);
}

// Takes decimal digits with one optional plus sign and outer blanks; zero means no period. The
// value must fit 64 bits: 18446744073709551615 passes, and one more gives none instead of wrapping
// to 0.
TEST(SurfaceChoices, LossSimulationPeriodTable) {
  struct Case {
    const char* raw;
    std::optional<std::uint64_t> expected;
  };
  const Case cases[] = {
    { nullptr, std::nullopt }, { "", std::nullopt },     { "0", std::nullopt },   { "3", 3 },
    { " 3 ", 3 },              { "+7", 7 },               { "-3", std::nullopt },  { "++3", std::nullopt },
    { "3x", std::nullopt },    { "1e3", std::nullopt },   { "+", std::nullopt },   { "00012", 12 },
    { "18446744073709551615", UINT64_MAX },               { "18446744073709551616", std::nullopt },
    { "99999999999999999999", std::nullopt },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw == nullptr ? "(unset)" : c.raw);
    EXPECT_EQ(period_from(v(c.raw)), c.expected);
  }
}

// The answer changes from call to call without any argument, so a count lives between calls; the
// child keeps it and the variable away from the other tests. With period 3, calls 3, 6 and 9
// report a loss.
TEST(SurfaceChoices, LossSimulationCountsAcquisitionsOverThePeriod) {
  auto status = hal_test::in_child([] {
    setenv("QUORVEL_SIMULATE_DEVICE_LOSS", "3", 1);
    std::string pattern;
    for (int i = 0; i < 9; ++i) {
      pattern += simulating_loss() ? 'L' : '.';
    }
    return pattern == "..L..L..L" ? 0 : 1;
  });
  // Has to end the test on failure, because the next line dereferences the status.
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

TEST(SurfaceChoices, SurfaceErrorTexts) {
  using K = SurfaceErrorKind;
  // The inner pair holds the display text, then the debug text. Other is the one kind here with a
  // detail, which display appends and debug quotes.
  const std::pair<SurfaceError, std::pair<const char*, const char*>> cases[] = {
    { { K::Lost }, { "surface lost", "Lost" } },
    { { K::Outdated }, { "surface outdated", "Outdated" } },
    { { K::OutOfMemory }, { "surface out of memory", "OutOfMemory" } },
    { { K::Timeout }, { "surface timeout", "Timeout" } },
    { { K::Occluded }, { "ventana tapada (no es falla: saltear el cuadro)", "Occluded" } },
    { { K::DeviceLost }, { "device lost (full GPU-stack rebuild required)", "DeviceLost" } },
    { { K::Other, "Validation" }, { "surface error: Validation", "Other(\"Validation\")" } },
  };
  for (const auto& [error, texts] : cases) {
    EXPECT_EQ(display(error), texts.first);
    EXPECT_EQ(debug(error), texts.second);
  }
}

// PreMultiplied beats PostMultiplied, which beats Inherit, whatever their place in the offer.
// Opaque comes out when it stands alone, and an empty offer gives Auto.
TEST(SurfaceChoices, LayerAlphaPrefersPremultiplied) {
  using A = gpu::CompositeAlphaMode;
  struct Case {
    std::vector<A> offered;
    A expected;
  };
  const Case cases[] = {
    { { A::Opaque }, A::Opaque },
    { { A::Opaque, A::PreMultiplied }, A::PreMultiplied },
    { { A::PostMultiplied, A::PreMultiplied }, A::PreMultiplied },
    { { A::Opaque, A::Inherit, A::PostMultiplied }, A::PostMultiplied },
    { { A::Opaque, A::Inherit }, A::Inherit },
    { {}, A::Auto },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(alpha_for_layer(c.offered), c.expected) << c.offered.size();
  }
}

}  // namespace
