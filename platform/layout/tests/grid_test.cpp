/*
 * Checks grid layout through a table: each case pairs a small tree and an available size with the
 * rectangles expected from it. The builders sized_leaf, grid and placed keep the trees short,
 * grid_cases collects the table and the single test hands it to check_cases. Expected rectangles
 * list the container first and then its children in source order, whatever cells the children land
 * in.
 */
#include "fixture.hpp"

namespace layout_test {
namespace {

// The size goes into the content, not the style, so auto tracks can grow to it while stretching
// can still override it: the 0 by 0 leaf of the first case comes out 100 by 50.
Spec sized_leaf(float w, float h, Style s = {}) {
  return Spec{ std::move(s), {}, Content{ "", { w, h } } };
}

Style grid(std::vector<TrackEntry> columns, std::vector<TrackEntry> rows) {
  Style s;
  s.display = Display::Grid;
  s.grid_template_columns = std::move(columns);
  s.grid_template_rows = std::move(rows);
  return s;
}

Style placed(GridLine column, GridLine row = {}) {
  Style s;
  s.grid_column = column;
  s.grid_row = row;
  return s;
}

std::vector<LayoutCase> grid_cases() {
  std::vector<LayoutCase> c;
  // The auto column takes its widest single-column item, 60. The fr column gets 400 - 100 - 60 - 2
  // * 10 = 220, and the spanning item covers 100 + 10 + 220 = 330, gap included. Height is 50 + 5
  // + 30 = 85.
  c.push_back({ "fixed, fr and auto tracks with a spanning item",
                node(with(grid({ TrackSize::px(100), TrackSize::fr(1), TrackSize::automatic() },
                               { TrackSize::px(50), TrackSize::automatic() }),
                          [](Style& s) {
                            s.size.width = px(400);
                            s.gap = { px(10), px(5) };
                          }),
                     { sized_leaf(0, 0), sized_leaf(30, 20), sized_leaf(60, 10),
                       sized_leaf(0, 30, placed({ GridPlacement::automatic(), GridPlacement::span(2) })) }),
                definite(800, 600),
                { { 0, 0, 400, 85 }, { 0, 0, 100, 50 }, { 110, 0, 220, 50 }, { 340, 0, 60, 50 },
                  { 0, 55, 330, 30 } } });
  // After the 40 px track, 200 px remain for 1 + 3 = 4 shares of 50, giving 50 and 150. No row is
  // declared, so the implicit one stretches to the full height of 30.
  c.push_back({ "fr tracks share what fixed tracks leave, by factor",
                node(with(grid({ TrackSize::fr(1), TrackSize::fr(3), TrackSize::px(40) }, {}),
                          [](Style& s) { s.size = { px(240), px(30) }; }),
                     { sized_leaf(0, 0), sized_leaf(0, 0), sized_leaf(0, 0) }),
                definite(800, 600),
                { { 0, 0, 240, 30 }, { 0, 0, 50, 30 }, { 50, 0, 150, 30 }, { 200, 0, 40, 30 } } });
  // The first child in source order is pinned to row 2, columns 2 and 3. The others fill the three
  // cells of row 1 and then the one free cell of row 2, at 0, 20.
  c.push_back({ "definite lines and spans, auto items flow around them",
                node(with(grid({ TrackSize::px(50), TrackSize::px(50), TrackSize::px(50) }, {}),
                          [](Style& s) { s.grid_auto_rows = { TrackSize::px(20) }; }),
                     { sized_leaf(0, 0, placed({ GridPlacement::line(2), GridPlacement::span(2) },
                                               { GridPlacement::line(2), GridPlacement::automatic() })),
                       sized_leaf(0, 0), sized_leaf(0, 0), sized_leaf(0, 0), sized_leaf(0, 0) }),
                definite(800, 600),
                { { 0, 0, 800, 40 }, { 50, 20, 100, 20 }, { 0, 0, 50, 20 }, { 50, 0, 50, 20 },
                  { 100, 0, 50, 20 }, { 0, 20, 50, 20 } } });
  c.push_back({ "negative lines count from the explicit end",
                node(grid({ TrackSize::px(30), TrackSize::px(40) }, { TrackSize::px(10) }),
                     { sized_leaf(0, 0, placed({ GridPlacement::line(-2), GridPlacement::line(-1) })) }),
                definite(800, 600),
                { { 0, 0, 800, 10 }, { 30, 0, 40, 10 } } });
  c.push_back({ "column flow fills columns first",
                node(with(grid({}, { TrackSize::px(10), TrackSize::px(10) }),
                          [](Style& s) {
                            s.grid_auto_flow = GridAutoFlow::Column;
                            s.grid_auto_columns = { TrackSize::px(25) };
                          }),
                     { sized_leaf(0, 0), sized_leaf(0, 0), sized_leaf(0, 0) }),
                definite(800, 600),
                { { 0, 0, 800, 20 }, { 0, 0, 25, 10 }, { 0, 10, 25, 10 }, { 25, 0, 25, 10 } } });
  // Three 100 px tracks fit in 350 and a fourth would need 400, so the fourth item wraps to a
  // second row at y 5.
  c.push_back({ "repeat auto-fill makes as many tracks as fit",
                node(with(grid({ TrackRepeat{ TrackRepeat::Count::AutoFill, 0, { TrackSize::px(100) } } },
                               {}),
                          [](Style& s) { s.size.width = px(350); }),
                     { sized_leaf(0, 5), sized_leaf(0, 5), sized_leaf(0, 5), sized_leaf(0, 5) }),
                definite(800, 600),
                { { 0, 0, 350, 10 }, { 0, 0, 100, 5 }, { 100, 0, 100, 5 }, { 200, 0, 100, 5 },
                  { 0, 5, 100, 5 } } });
  // The text measures 50 by 20, which sets the first column. Centring puts it at y (40 - 20) / 2 =
  // 10 and the leaf at (40 - 10) / 2 = 15; End puts the leaf at x 50 + 100 - 20 = 130.
  c.push_back({ "alignment within the area and a max-content track",
                node(with(grid({ TrackSize::max_content(), TrackSize::px(100) }, { TrackSize::px(40) }),
                          [](Style& s) { s.align_items = Align::Center; }),
                     { text("ab cd"),
                       sized_leaf(20, 10, with(Style{}, [](Style& s) { s.justify_self = Align::End; })) }),
                definite(800, 600),
                { { 0, 0, 800, 40 }, { 0, 10, 50, 20 }, { 130, 15, 20, 10 } } });
  // The first text is 90 wide on one line, so the limit of 60 applies and it wraps to two lines,
  // 40 high. The second is 20 wide, below the minimum of 30. The last track is 25% of 400.
  c.push_back({ "fit-content, minmax and percent tracks",
                node(with(grid({ TrackSize::fit_content(px(60)),
                                 TrackSize::minmax({ MinTrack::Kind::Px, 30 }, { MaxTrack::Kind::MaxContent, 0, {} }),
                                 TrackSize::percent(25) },
                               {}),
                          [](Style& s) { s.size.width = px(400); }),
                     { text("aaaa bbbb"), text("cc"), sized_leaf(0, 0) }),
                definite(800, 600),
                { { 0, 0, 400, 40 }, { 0, 0, 60, 40 }, { 60, 0, 30, 40 }, { 90, 0, 100, 40 } } });
  return c;
}

TEST(Grid, SmallTreesLayOutAsExpected) { check_cases(grid_cases()); }

}  // namespace
}  // namespace layout_test
