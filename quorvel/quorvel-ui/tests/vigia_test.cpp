/*
 * Checks the watch that reports slow updates and views: how its threshold is read, when a duration
 * yields a line, and how source paths are shortened. Most cases drive a local Vigia, whose record
 * carries over from call to call, so the order of the durations decides the expected lines. The
 * per-thread reporting functions are checked through what they write to stderr.
 */
#include "quorvel_ui/eventloop/detail/vigia.hpp"
#include "eventloop/vigia_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace quorvel_ui::vigia;

namespace {

TEST(Threshold, ParsedFromTheWholeValue) {
  struct Case {
    std::optional<std::string_view> raw;
    double expected;
  };
  // Spaces, trailing text, a doubled sign and NaN give the fallback of 100, while zero and
  // negatives pass through. "1e2" equals the fallback, so "2e1" is the case that proves exponents
  // are read.
  const Case cases[] = {
    { std::nullopt, 100.0 }, { "", 100.0 },    { "250", 250.0 }, { "+7.5", 7.5 },  { "0", 0.0 },
    { "-3", -3.0 },          { " 50", 100.0 }, { "50 ", 100.0 }, { "abc", 100.0 }, { "nan", 100.0 },
    { "NaN", 100.0 },        { "+-1", 100.0 }, { "1e2", 100.0 }, { "2e1", 20.0 },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(threshold_from(c.raw, 100.0), c.expected) << (c.raw ? *c.raw : "(unset)");
  }
  EXPECT_TRUE(std::isinf(threshold_from("inf", 100.0)));
  EXPECT_TRUE(std::isinf(threshold_from("infinity", 100.0)));
}

TEST(Vigia, UpdateLinesAtASite) {
  Vigia v;
  const std::string site = "eventloop/mod.hpp:12";
  struct Step {
    double ms;
    std::optional<std::string> line;
  };
  // 99.9 is below the threshold and isn't counted. 150 opens the record with the long line, 120
  // counts silently, and 200 is the third count and a new worst. The last 100 brings the count to
  // 4.
  const Step steps[] = {
    { 99.9, std::nullopt },
    { 150.0, "quorvel: update bloqueó el hilo de UI 150 ms (eventloop/mod.hpp:12) — el trabajo pesado va a un worker "
             "(ver COMPUTO-FUERA-DEL-HILO-UI.md)" },
    { 120.0, std::nullopt },
    { 200.0, "quorvel: update bloqueó el hilo de UI 200 ms (eventloop/mod.hpp:12) — peor de 3 veces en este sitio" },
    { 100.0, std::nullopt },  // exactly the threshold counts, but is not a new worst
  };
  for (const Step& s : steps) EXPECT_EQ(v.registrar(site, s.ms, 100.0), s.line) << s.ms;
  EXPECT_EQ(v.peores().at(site).veces, 4u);
  EXPECT_EQ(v.peores().at(site).ms, 200.0);
  // Another site starts its own record; the exact threshold is reported there.
  EXPECT_TRUE(v.registrar("other.cpp:1", 100.0, 100.0).has_value());
}

TEST(Vigia, NoReportWhenSwitchedOffOrInfinite) {
  Vigia v;
  for (double umbral : { 0.0, -5.0, HUGE_VAL }) {
    EXPECT_EQ(v.registrar("s:1", 1e9, umbral), std::nullopt) << umbral;
    EXPECT_EQ(v.registrar_vista("view()", 1e9, umbral), std::nullopt) << umbral;
  }
  // A disabled threshold must leave no record either, not just return no line.
  EXPECT_TRUE(v.peores().empty());
}

TEST(Vigia, ViewLinesCarryTheFrameRateCeiling) {
  Vigia v;
  EXPECT_EQ(v.registrar_vista("view_overlay()", 20.0, 1000.0 / 60.0),
            "quorvel: view_overlay() tardó 20.0 ms y corre en CADA cuadro — si la ventana repinta en continuo, eso es "
            "un techo de 50 fps; el trabajo pesado se precomputa en `update` o va a un worker (ver "
            "COMPUTO-FUERA-DEL-HILO-UI.md)");
  EXPECT_EQ(v.registrar_vista("view_overlay()", 18.0, 1000.0 / 60.0), std::nullopt);
  // The 18 ms frame was silent but counted, hence 3 frames; 1000 / 40.04 rounds to 25 fps.
  EXPECT_EQ(v.registrar_vista("view_overlay()", 40.04, 1000.0 / 60.0),
            "quorvel: view_overlay() tardó 40.0 ms (techo 25 fps) — peor de 3 cuadros");
}

TEST(Vigia, TheFirstSlowViewOfAThreadIsExemptFromTheRecord) {
  // A new thread gives a fresh first view, whatever ran earlier on the test's own thread.
  std::thread([] {
    ::testing::internal::CaptureStderr();
    report_view(30.0, 16.0);
    // Were the exempt 30 ms in the record, 25 would be no new worst and would print nothing.
    report_view(25.0, 16.0);
    report_view(20.0, 16.0);
    report_view(35.0, 16.0);
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("quorvel: el primer view() tardó 30.0 ms — incluye cachés frías"), std::string::npos) << out;
    EXPECT_NE(out.find("quorvel: view() tardó 25.0 ms y corre en CADA cuadro"), std::string::npos) << out;
    EXPECT_EQ(out.find("20.0 ms"), std::string::npos) << out;
    EXPECT_NE(out.find("quorvel: view() tardó 35.0 ms (techo 29 fps) — peor de 3 cuadros"), std::string::npos) << out;
  }).join();
}

TEST(Vigia, ShortNames) {
  EXPECT_EQ(nombre_corto("/src/quorvel/quorvel-ui/include/quorvel_ui/eventloop/mod.hpp"),
            "include/quorvel_ui/eventloop/mod.hpp");
  // The cut falls after the last "quorvel-ui/", not the first.
  EXPECT_EQ(nombre_corto("/a/quorvel-ui/b/quorvel-ui/c.cpp"), "c.cpp");
  EXPECT_EQ(nombre_corto("plain.cpp"), "plain.cpp");
}

}  // namespace
