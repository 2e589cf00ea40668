/*
 * Checks how text is measured for layout, the process-wide layer limit, and the probe that gathers
 * paint reports into summary lines. Text sizes are held against direct calls to the same shared
 * typesetter instead of fixed numbers, so they follow whatever font it picks. The probe runs on a
 * clock and a line sink supplied by a rig, so its time moves only when a test advances it. The
 * marker and append tests work on real files in a temporary directory, because the outcome depends
 * on file type, owner and mode.
 */
#include "quorvel_compositor/render/medicion.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qc = quorvel_compositor;
namespace medicion = quorvel_compositor::render::medicion;
using quorvel_layout::AvailableSize;
using quorvel_layout::AvailableSpace;
using quorvel_layout::KnownSize;

namespace {

// Sets only the text and size 14; the direct typesetter calls in these tests must describe the
// same style, or the comparisons stop meaning anything.
qc::TextMeasure measure_of(std::string text) {
  qc::TextSpec spec { .text = std::move(text), .size = 14 };
  qc::TextMeasure m;
  m.assign(spec);
  return m;
}

// `full` picks the width that counts trailing blanks; otherwise they are left out. With no
// `max_width` nothing forces a wrap, so the result is the width of the unbroken line.
float one_line_width(const std::string& text, std::optional<float> max_width, bool full) {
  auto layout = qc::testing::shared_typesetter().layout_clamped(text, 14, max_width, 1, 1.2f, false, std::nullopt, 400,
                                                                false, false, 0, 0, false, "", "", 100, std::nullopt,
                                                                false);
  return full ? layout->full_width : layout->width;
}

}  // namespace

TEST(MeasureTextNode, WidthRules) {
  auto& ts = qc::testing::shared_typesetter();
  const AvailableSize max_content { AvailableSpace::max_content(), AvailableSpace::max_content() };
  // Under max-content with no known width: one line, trailing blank counted.
  const auto trailing = medicion::measure_text_node(ts, measure_of("two words "), {}, max_content);
  EXPECT_FLOAT_EQ(trailing.width, one_line_width("two words ", std::nullopt, true));
  EXPECT_GT(trailing.width, one_line_width("two words ", std::nullopt, false));

  // A known width of w measures with a maximum of w + 1, the painter's own allowance.
  const std::string long_text = "a text long enough to wrap over several lines of a narrow box";
  // A known width of 100 must give the same box as a direct layout limited to 101. The last check,
  // 14 * 1.2 * 2 = 33.6, demands more than two lines of height, so the text really wrapped and the
  // equality is not met by a single line.
  const KnownSize known { 100.0f, std::nullopt };
  const auto wrapped = medicion::measure_text_node(ts, measure_of(long_text), known, max_content);
  const auto direct = ts.layout_clamped(long_text, 14, 101.0f, 1, 1.2f, false, std::nullopt, 400, false, false, 0, 0,
                                        false, "", "", 100, std::nullopt, false);
  EXPECT_FLOAT_EQ(wrapped.width, direct->width);
  EXPECT_FLOAT_EQ(wrapped.height, direct->height);
  EXPECT_GT(wrapped.height, 14 * 1.2f * 2);

  // `no_wrap` ignores the known width.
  qc::TextMeasure single = measure_of(long_text);
  // The same known width of 100 is passed again, so only the flag can account for the wider, lower
  // box.
  single.no_wrap = true;
  const auto unwrapped = medicion::measure_text_node(ts, single, known, max_content);
  EXPECT_FLOAT_EQ(unwrapped.width, one_line_width(long_text, std::nullopt, true));
  EXPECT_LT(unwrapped.height, wrapped.height);

  // Min-content breaks at every opportunity.
  const AvailableSize min_content { AvailableSpace::min_content(), AvailableSpace::max_content() };
  // The break between the words leaves a box narrower than both of them on one line.
  const auto narrow = medicion::measure_text_node(ts, measure_of("two words"), {}, min_content);
  EXPECT_LT(narrow.width, one_line_width("two words", std::nullopt, false));
}

// The limit is shared by the whole process: the first check expects the default of 4, and the last
// statement puts 4 back so that other tests in the same run still find it.
TEST(LayerLimit, ZeroIsIgnored) {
  EXPECT_EQ(medicion::max_capas(), 4u);
  medicion::set_max_capas(0);
  EXPECT_EQ(medicion::max_capas(), 4u);
  medicion::set_max_capas(6);
  EXPECT_EQ(medicion::max_capas(), 6u);
  medicion::set_max_capas(4);
}

namespace {

// The probe's callbacks hold `this`, so a rig must stay where it was built. `probe` is declared
// last because its initialiser reads `dir`, and so that the clock and the line list outlive it on
// destruction.
struct ProbeRig {
  test_support::TempDir dir;
  std::chrono::steady_clock::time_point now {};
  std::vector<std::string> lines;
  medicion::LayerProbe probe;

  ProbeRig()
      : probe([this] {
          medicion::LayerProbe::Options o;
          o.marker_path = (dir.path / "marker").string();
          o.append_path = (dir.path / "capas.txt").string();
          o.now = [this] { return now; };
          o.write_line = [this](const std::string& l) { lines.push_back(l); };
          return o;
        }()) {}
  void advance(int ms) { now += std::chrono::milliseconds(ms); }
};

}  // namespace

// Reports are grouped by node count: the two with 40 nodes become one entry, 40n×2, which shows
// images 3/4 and depth 2 from the first of them, not 0/0 and 1 from the later. The report that
// completes the second is counted before the line is written, hence the 7n entry.
TEST(LayerProbe, SummaryOncePerSecondMostPaintedFirst) {
  ProbeRig rig;
  rig.probe.report(1, 0, 0, 12);
  rig.probe.report(2, 3, 4, 40);
  rig.advance(500);
  rig.probe.report(1, 0, 0, 40);
  EXPECT_TRUE(rig.lines.empty());
  rig.advance(500);  // 1000 ms since the first report: more than 999
  rig.probe.report(0, 0, 0, 7);
  ASSERT_EQ(rig.lines.size(), 1u);
  EXPECT_EQ(rig.lines[0],
            "quorvel-capas · en 1s por árbol: 40n×2 img 3/4 prof 2 | 12n×1 img 0/0 prof 1 | 7n×1 img 0/0 prof 0"
            " · pico histórico 2");
  EXPECT_EQ(test_support::read_text(rig.dir.path / "capas.txt"), rig.lines[0] + "\n");
  // The shapes start afresh; the peak does not.
  rig.advance(1000);
  // Depth 1 is this window's own, while the peak still shows the 2 reached in the first one.
  rig.probe.report(1, 1, 1, 5);
  ASSERT_EQ(rig.lines.size(), 2u);
  EXPECT_EQ(rig.lines[1], "quorvel-capas · en 1s por árbol: 5n×1 img 1/1 prof 1 · pico histórico 2");
}

// The first call at time 0 caches "absent", so the file created right after it goes unseen at 500
// ms and is noticed at 1000 ms. Removal is noticed the same way, one second after the last look.
TEST(LayerProbe, MarkerCountsOnlyAsOwnRegularFileCheckedOncePerSecond) {
  ProbeRig rig;
  const auto marker = rig.dir.path / "marker";
  EXPECT_FALSE(rig.probe.active());
  std::ofstream(marker).put('x');
  rig.advance(500);
  EXPECT_FALSE(rig.probe.active());  // the last answer holds for a second
  rig.advance(500);
  EXPECT_TRUE(rig.probe.active());
  std::filesystem::remove(marker);
  rig.advance(1000);
  EXPECT_FALSE(rig.probe.active());

  // A directory or a link to a regular file does not count.
  std::filesystem::create_directory(marker);
  // Calls the check directly, past the probe's one-second cache, so no clock step is needed.
  EXPECT_FALSE(medicion::marker_present(marker.string()));
  std::filesystem::remove(marker);
  std::ofstream(rig.dir.path / "target").put('x');
  std::filesystem::create_symlink(rig.dir.path / "target", marker);
  EXPECT_FALSE(medicion::marker_present(marker.string()));
}

TEST(LayerProbe, AppendRefusesLinksAndForeignFiles) {
  test_support::TempDir dir;
  const auto target = dir.path / "target";
  std::ofstream(target) << "";
  const auto link = dir.path / "link";
  std::filesystem::create_symlink(target, link);
  // The target exists and is writable, so an append that followed the link would leave text in it.
  medicion::append_line_safely(link.string(), "through a link");
  EXPECT_EQ(test_support::read_text(target), "");

  const auto mine = dir.path / "mine.txt";
  medicion::append_line_safely(mine.string(), "one");
  medicion::append_line_safely(mine.string(), "two");
  EXPECT_EQ(test_support::read_text(mine), "one\ntwo\n");
  struct stat st {};
  ASSERT_EQ(::stat(mine.c_str(), &st), 0);
  // `st_mode` also carries the file type, so only the permission bits are compared. The file was
  // created by the first append, which must leave it readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const auto foreign = dir.path / "foreign.txt";
  std::ofstream(foreign) << "";
  ::chmod(foreign.c_str(), 0666);
  // Giving a file away normally needs privilege, so an ordinary run stops here as skipped, after
  // the link and own-file checks have run. The open mode set above means permissions alone would
  // not keep the append out.
  if (::chown(foreign.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a file to another user here";
  medicion::append_line_safely(foreign.string(), "not mine");
  EXPECT_EQ(test_support::read_text(foreign), "");
  EXPECT_FALSE(medicion::marker_present(foreign.string()));
}

// A FIFO planted at the file's name never holds the painter up: without a reader the open does
// not wait, and with one nothing is written into it.
TEST(LayerProbe, AppendNeverWaitsOnAFifoNorWritesIntoIt) {
  test_support::TempDir dir;
  const auto fifo = dir.path / "quorvel-capas.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing normally blocks until a reader appears, so an append that waited
  // would hang the test here.
  medicion::append_line_safely(fifo.string(), "nobody reads");
  // `O_NONBLOCK` lets the read end open at once although no writer exists.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  medicion::append_line_safely(fifo.string(), "someone reads");
  char got[32];
  // An empty FIFO gives 0 when no writer has it open, or -1 when one does. A written line would
  // give a positive count.
  EXPECT_LE(::read(reader, got, sizeof got), 0);
  ::close(reader);
}
