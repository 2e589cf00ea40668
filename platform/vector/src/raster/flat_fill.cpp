#include "raster/flat_fill.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace vector::raster {

namespace {

// Cairo's sample grid: 256 columns (its 24.8 fixed point) by 15 rows per pixel.
constexpr int GRID_X = 256;
constexpr int GRID_Y = 15;
constexpr int MAX_CORNERS = 8;
// Faces wider than this are left to Cairo: a row's cells stay on the stack.
constexpr int MAX_WIDTH = 512;

// Cairo's conversion of a device coordinate to 24.8 fixed point: the double is added to a magic
// number that leaves the fixed value, rounded to nearest with ties to even, in its low word.
std::int32_t to_fixed(double d) {
  constexpr double MAGIC = 26388279066624.0;  // 1.5 × 2^44
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(d + MAGIC)));
}

std::int32_t floor_pixel(std::int32_t f) { return f >> 8; }
std::int32_t ceil_pixel(std::int32_t f) { return -(-f >> 8); }

struct Point {
  std::int64_t x, y;
};

// A quotient in grid columns and its remainder over the edge's height.
struct QuoRem {
  std::int32_t quo { 0 };
  std::int64_t rem { 0 };
};

struct Edge {
  int ytop { 0 };    // first sample row
  int height { 0 };  // sample rows left
  int dir { 0 };
  int cell { 0 };    // x at the current sample row, rounded to a grid column
  QuoRem x;          // x at the current sample row
  QuoRem step;       // x's advance per sample row
  QuoRem full;       // and per pixel row
  std::int64_t dy { 0 };  // 0 for an upright edge
  std::int64_t half { 0 };  // dy / 2, where x rounds up to the next grid column
  // A pixel row's width of x, and the rows of samples a grid column of it takes, for the rows
  // covered at once; found on the first such row.
  std::int64_t row_dx { 0 };
  QuoRem per_column;
  bool ended { false };
};

void normalise(QuoRem& q, std::int64_t dy) {
  if (q.rem < 0) {
    --q.quo;
    q.rem += dy;
  } else if (q.rem >= dy) {
    ++q.quo;
    q.rem -= dy;
  }
}

int rounded_cell(const QuoRem& x, std::int64_t dy) { return x.quo + (x.rem >= dy / 2); }

inline void step_row(Edge& e, const QuoRem& by) {
  if (e.dy == 0) return;
  e.x.quo += by.quo;
  e.x.rem += by.rem;
  normalise(e.x, e.dy);
  e.cell = e.x.quo + (e.x.rem >= e.half);
}

// The cell step_row would leave the edge at, without moving it.
inline int cell_after(const Edge& e, const QuoRem& by) {
  if (e.dy == 0) return e.cell;
  QuoRem x { e.x.quo + by.quo, e.x.rem + by.rem };
  normalise(x, e.dy);
  return x.quo + (x.rem >= e.half);
}

// t / d and t % d for 0 ≤ t and 0 < d below 2^53, as integer division gives them: estimated in
// doubles, a fraction of the cost of a 64-bit division, then put right by at most one.
QuoRem divide(std::int64_t t, std::int64_t d) {
  std::int64_t q = std::int64_t(double(t) / double(d));
  std::int64_t r = t - q * d;
  if (r < 0) {
    --q;
    r += d;
  } else if (r >= d) {
    ++q;
    r -= d;
  }
  return { std::int32_t(q), r };
}

// An edge from `top` down to `bottom` (fixed point), as Cairo's converter sets it up.
Edge make_edge(Point top, Point bottom, int dir) {
  Edge e;
  e.ytop = int((std::int64_t(GRID_Y) * top.y + 128) >> 8);
  const int ybot = int((std::int64_t(GRID_Y) * bottom.y + 128) >> 8);
  e.height = ybot - e.ytop;
  e.dir = dir;
  if (bottom.x == top.x) {
    e.cell = int(top.x);
    e.x = { std::int32_t(top.x), 0 };
    return e;
  }
  const std::int64_t ex = (bottom.x - top.x) * GRID_X;
  const std::int64_t ey = (bottom.y - top.y) * GRID_Y * 512;
  e.step = { std::int32_t(ex * 512 / ey), ex * 512 % ey };
  std::int64_t t = (std::int64_t(2 * e.ytop + 1) << 8) - top.y * GRID_Y * 2;
  t *= ex;
  e.x = { std::int32_t(t / ey + top.x), t % ey };
  normalise(e.x, ey);
  if (e.height >= GRID_Y) {
    // Fifteen sample rows, ex · 7680 / ey truncated as C divides, from the one row's quotient:
    // one division fewer.
    std::int64_t r = GRID_Y * e.step.rem;
    int k = 0;
    if (r >= 0) {
      while (r >= ey) {
        r -= ey;
        ++k;
      }
    } else {
      while (r <= -ey) {
        r += ey;
        --k;
      }
    }
    e.full = { std::int32_t(GRID_Y * e.step.quo + k), r };
  }
  e.cell = rounded_cell(e.x, ey);
  e.dy = ey;
  e.half = ey / 2;
  return e;
}

// One pixel row's coverage: per column, the covered height and uncovered area that Cairo keeps
// in 16 bits, and what falls left of the face's first column, where only the height counts.
struct Cells {
  int x0 { 0 };
  int n { 0 };
  // Left alone between rows but over the columns the edges touched, which are all that is read.
  std::array<std::int16_t, MAX_WIDTH + 1> area;
  std::array<std::int16_t, MAX_WIDTH + 1> height;
  std::int16_t left { 0 };
  // The columns each of the row's two edges touched (first and last, from 0); empty when lo > hi.
  std::array<int, 2> lo { INT_MAX, INT_MAX };
  std::array<int, 2> hi { -1, -1 };

  void clear() {
    for (int k = 0; k < 2; ++k) {
      if (lo[std::size_t(k)] <= hi[std::size_t(k)]) {
        const std::size_t from = std::size_t(lo[std::size_t(k)]), count = std::size_t(hi[std::size_t(k)] - lo[std::size_t(k)] + 1);
        std::fill_n(area.begin() + std::ptrdiff_t(from), count, std::int16_t { 0 });
        std::fill_n(height.begin() + std::ptrdiff_t(from), count, std::int16_t { 0 });
      }
      lo[std::size_t(k)] = INT_MAX;
      hi[std::size_t(k)] = -1;
    }
    left = 0;
  }
  void start() {
    std::fill_n(area.begin(), n, std::int16_t { 0 });
    std::fill_n(height.begin(), n, std::int16_t { 0 });
  }
  // Cell x of edge `side` (0 the first in Cairo's order, 1 the other).
  void add(int x, int d_area, int d_height, int side) {
    if (x < x0) {
      left = std::int16_t(left + d_height);
      return;
    }
    if (x >= x0 + n) return;  // past the face's last column: Cairo drops it
    const int i = x - x0;
    area[std::size_t(i)] = std::int16_t(area[std::size_t(i)] + d_area);
    height[std::size_t(i)] = std::int16_t(height[std::size_t(i)] + d_height);
    lo[std::size_t(side)] = std::min(lo[std::size_t(side)], i);
    hi[std::size_t(side)] = std::max(hi[std::size_t(side)], i);
  }
  // A span of one sample row from grid column a to b.
  void add_subspan(int a, int b) {
    if (a == b) return;
    const int ia = a >> 8, fa = a & (GRID_X - 1), ib = b >> 8, fb = b & (GRID_X - 1);
    if (ia != ib) {
      add(ia, 2 * fa, 1, 0);
      add(ib, -2 * fb, -1, 1);
    } else {
      add(ia, 2 * (fa - fb), 0, 0);
    }
  }
  // A whole pixel row's worth of an edge, from its x at the row's top to its x at the bottom.
  void render_edge(Edge& e, int sign, int side) {
    QuoRem a = e.x;
    step_row(e, e.full);
    QuoRem b = e.x;
    if (e.dy != 0) {
      // From the first sample row back to the pixel row's top.
      a.quo -= e.step.quo / 2;
      a.rem -= e.step.rem / 2;
      normalise(a, e.dy);
      b.quo -= e.step.quo / 2;
      b.rem -= e.step.rem / 2;
      normalise(b, e.dy);
    }
    int ia = a.quo >> 8, fa = a.quo & (GRID_X - 1);
    int ib = b.quo >> 8, fb = b.quo & (GRID_X - 1);
    if (ia == ib) {
      add(ia, sign * (fa + fb) * GRID_Y, sign * GRID_Y, side);
      return;
    }
    if (ib < ia) {
      std::swap(ia, ib);
      std::swap(fa, fb);
      std::swap(a, b);
    }
    // The row's width of x is the same on every row of the edge.
    if (e.row_dx == 0) {
      e.row_dx = std::int64_t(b.quo - a.quo) * e.dy + (b.rem - a.rem);
      e.per_column = { std::int32_t(std::int64_t(GRID_Y) * GRID_X * e.dy / e.row_dx),
        std::int64_t(GRID_Y) * GRID_X * e.dy % e.row_dx };
    }
    const std::int64_t dx = e.row_dx;
    std::int64_t t = std::int64_t(ia + 1) * GRID_X * e.dy;
    t -= std::int64_t(a.quo) * e.dy + a.rem;
    t *= GRID_Y;
    QuoRem y = divide(t, dx);
    add(ia, sign * y.quo * (GRID_X + fa), sign * y.quo, side);
    int y_last = y.quo;
    int col = ia + 1;
    if (col < ib) {
      const QuoRem per = e.per_column;
      do {
        y.quo += per.quo;
        y.rem += per.rem;
        if (y.rem >= dx) {
          ++y.quo;
          y.rem -= dx;
        }
        add(col, sign * (y.quo - y_last) * GRID_X, sign * (y.quo - y_last), side);
        y_last = y.quo;
        ++col;
      } while (col != ib);
    }
    add(ib, sign * (GRID_Y - y_last) * fb, sign * (GRID_Y - y_last), side);
  }
};

// Cairo's opaque span fill: the colour itself where the coverage is full, else a blend of the
// colour and the pixel by the coverage, two channels per multiply, each rounded with 127 (not
// 128) before its division by 255, as Cairo rounds it.
std::uint32_t mul2(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = (a & 0x00ff00ffu) * b + 0x007f007fu;
  return ((t + ((t >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}
std::uint32_t add2(std::uint32_t a, std::uint32_t b) {
  std::uint32_t t = a + b;
  t |= 0x01000100u - ((t >> 8) & 0x00ff00ffu);
  return t & 0x00ff00ffu;
}
inline std::uint32_t lerp(std::uint32_t src, std::uint8_t a, std::uint32_t dst) {
  const std::uint8_t na = std::uint8_t(~a);
  return add2(mul2(src, a), mul2(dst, na)) | add2(mul2(src >> 8, a), mul2(dst >> 8, na)) << 8;
}

// The active edges in Cairo's order: by cell, and while two share a cell, in an order only
// Cairo's sorting knows (`tied`).
struct Active {
  std::array<Edge*, 2> e {};
  int n { 0 };
  bool tied { false };

  bool insert(Edge* edge) {
    if (n == 2) return false;
    if (n == 1 && e[0]->cell == edge->cell) tied = true;
    if (n == 1 && edge->cell < e[0]->cell) {
      e[1] = e[0];
      e[0] = edge;
    } else {
      e[std::size_t(n)] = edge;
    }
    ++n;
    return true;
  }
  void drop_ended() {
    int k = 0;
    for (int i = 0; i < n; ++i) {
      if (!e[std::size_t(i)]->ended) e[std::size_t(k++)] = e[std::size_t(i)];
    }
    n = k;
    if (n < 2) tied = false;
  }
};

// Moves the edges to the top of pixel row `row`, as working out every row above it would,
// when that is plain: both of the face's edges there are known, in Cairo's order, which is by
// x where they lie in different grid columns. False, with nothing changed, otherwise (the face
// starts at or below the row, or the edges share a column), and the rows are then worked out.
bool skip_to(std::array<Edge, MAX_CORNERS>& edges, int ne, int row, Active& active) {
  const int at = row * GRID_Y;
  std::array<int, 2> on {};
  int n = 0;
  for (int i = 0; i < ne; ++i) {
    const Edge& e = edges[std::size_t(i)];
    if (e.ytop < at && e.ytop + e.height > at) {
      if (n == 2) return false;
      on[std::size_t(n++)] = i;
    }
  }
  if (n != 2 || active.n != 0) return false;
  std::array<Edge, 2> moved { edges[std::size_t(on[0])], edges[std::size_t(on[1])] };
  if (moved[0].dir + moved[1].dir != 0) return false;
  for (Edge& e : moved) {
    const int rows = at - e.ytop;
    e.height -= rows;
    if (e.dy != 0) {
      // x + rows · step, exactly: the width and coordinate limits keep this inside 64 bits, and 128
      // bits keep it exact without leaning on them.
      const __int128 rem = __int128(e.x.rem) + __int128(rows) * e.step.rem;
      std::int64_t carry = std::int64_t(rem / e.dy);
      __int128 left = rem - __int128(carry) * e.dy;
      if (left < 0) {
        --carry;
        left += e.dy;
      }
      e.x.quo = std::int32_t(std::int64_t(e.x.quo) + std::int64_t(rows) * e.step.quo + carry);
      e.x.rem = std::int64_t(left);
      e.cell = e.x.quo + (e.x.rem >= e.half);
    }
  }
  if (moved[0].cell == moved[1].cell) return false;
  if (moved[1].cell < moved[0].cell) std::swap(on[0], on[1]), std::swap(moved[0], moved[1]);
  // Edges that ended above are left as they are: they start above `row` and are never merged.
  for (int k = 0; k < 2; ++k) edges[std::size_t(on[std::size_t(k)])] = moved[std::size_t(k)];
  active.e = { &edges[std::size_t(on[0])], &edges[std::size_t(on[1])] };
  active.n = 2;
  active.tied = false;
  return true;
}

// flat_coverage's steps, in the order it takes them.

using Corners = std::array<Point, MAX_CORNERS + 1>;
using Edges = std::array<Edge, MAX_CORNERS>;

// Step 1: the outline's corners in Cairo's fixed point, moved by (dx, dy), a side back to the
// first corner dropped (the fill closes with it); how many, or 0 when the outline is not one
// subpath of 3 to 8 straight sides inside the coordinate limits.
int read_corners(const std::vector<Seg>& segs, double dx, double dy, Corners& pts) {
  int n = 0;
  std::size_t count = segs.size();
  if (count > 0 && segs[count - 1].tag == PathTag::Close) --count;
  if (count < 3 || segs[0].tag != PathTag::MoveTo) return 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && segs[i].tag != PathTag::LineTo) return 0;
    if (n > MAX_CORNERS) return 0;
    const double x = double(segs[i].p[0]) + dx, y = double(segs[i].p[1]) + dy;
    if (!(std::abs(x) < 1 << 20) || !(std::abs(y) < 1 << 20)) return 0;
    pts[std::size_t(n++)] = { to_fixed(x), to_fixed(y) };
  }
  if (n > 3 && pts[std::size_t(n - 1)].x == pts[0].x && pts[std::size_t(n - 1)].y == pts[0].y) --n;
  if (n < 3 || n > MAX_CORNERS) return 0;
  return n;
}

// The pixels a face can cover: columns x0 ≤ x < x1 and rows y0 ≤ y < y1 of the held image.
struct FacePixels {
  int x0 { 0 }, y0 { 0 }, x1 { 0 }, y1 { 0 };
};

// Step 2: the pixels of the corners' face when it is one this vouches for: convex (every corner
// turns the same way, no corner repeated and no three in a line, and around the face the sides
// go down and up once each), not an axis-aligned rectangle, no wider than MAX_WIDTH and wholly
// inside the picture (t's rows and those above and below them); none otherwise.
std::optional<FacePixels> convex_face_pixels(const Corners& pts, int n, const FlatTarget& t) {
  int turn = 0;
  bool rectilinear = true;
  std::int64_t x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
  for (int i = 0; i < n; ++i) {
    const Point a = pts[std::size_t(i)], b = pts[std::size_t((i + 1) % n)], c = pts[std::size_t((i + 2) % n)];
    if (a.x == b.x && a.y == b.y) return std::nullopt;
    const std::int64_t cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (s == 0 || (turn != 0 && s != turn)) return std::nullopt;
    turn = s;
    rectilinear = rectilinear && (a.x == b.x || a.y == b.y);
    x0 = std::min(x0, a.x);
    x1 = std::max(x1, a.x);
    y0 = std::min(y0, a.y);
    y1 = std::max(y1, a.y);
  }
  // The flips of direction are counted cyclically.
  int first = 0, prev = 0, flips = 0;
  for (int i = 0; i < n; ++i) {
    const Point a = pts[std::size_t(i)], b = pts[std::size_t((i + 1) % n)];
    const int d = b.y > a.y ? 1 : b.y < a.y ? -1 : 0;
    if (d == 0) continue;
    if (first == 0) first = d;
    if (prev != 0 && d != prev) ++flips;
    prev = d;
  }
  if (prev != 0 && prev != first) ++flips;
  if (rectilinear || flips != 2) return std::nullopt;
  const FacePixels px { floor_pixel(std::int32_t(x0)), floor_pixel(std::int32_t(y0)), ceil_pixel(std::int32_t(x1)),
    ceil_pixel(std::int32_t(y1)) };
  if (px.x0 < 0 || px.y0 < -t.above || px.x1 > t.w || px.y1 > t.h + t.below || px.x1 - px.x0 > MAX_WIDTH ||
      px.x1 <= px.x0 || px.y1 <= px.y0) {
    return std::nullopt;
  }
  return px;
}

// Step 3: the face's edges, each from its top corner down; sides that stay on one sample row are
// dropped, as Cairo drops them. Returns how many.
int make_edges(const Corners& pts, int n, Edges& edges) {
  int ne = 0;
  for (int i = 0; i < n; ++i) {
    Point a = pts[std::size_t(i)], b = pts[std::size_t((i + 1) % n)];
    if (a.y == b.y) continue;
    int dir = 1;
    if (a.y > b.y) {
      std::swap(a, b);
      dir = -1;
    }
    Edge e = make_edge(a, b, dir);
    if (e.height <= 0) continue;
    edges[std::size_t(ne++)] = e;
  }
  return ne;
}

// Step 4: this thread's memory for a face's kept rows, `rows` of them `width` columns wide,
// which the next face reuses. Grown only: shrinking and growing again would clear the memory
// for nothing.
struct RowMemory {
  FlatRow* rows { nullptr };
  std::uint8_t* varying { nullptr };
};
RowMemory row_memory(int rows, int width) {
  thread_local std::vector<FlatRow> kept_rows;
  thread_local std::vector<std::uint8_t> varying;
  if (kept_rows.size() < std::size_t(rows)) kept_rows.resize(std::size_t(rows));
  if (varying.size() < std::size_t(rows) * std::size_t(width)) varying.resize(std::size_t(rows) * std::size_t(width));
  return { kept_rows.data(), varying.data() };
}

// The edges that start inside a pixel row: the sample rows they start on (a bit each, from the
// row's top) and the last of those.
struct Starts {
  bool any { false };
  int latest { 0 };
  unsigned subs { 0 };
};
Starts edges_starting(const Edges& edges, int ne, int r0) {
  Starts s;
  for (int i = 0; i < ne; ++i) {
    const int ytop = edges[std::size_t(i)].ytop;
    if (ytop >= r0 && ytop < r0 + GRID_Y) {
      s.any = true;
      s.latest = std::max(s.latest, ytop - r0);
      s.subs |= 1u << (ytop - r0);
    }
  }
  return s;
}

// Makes the edges that start on sample row y active; false when that would make more than two.
bool merge_starting(Edges& edges, int ne, int y, Active& active) {
  for (int i = 0; i < ne; ++i) {
    if (edges[std::size_t(i)].ytop == y && !active.insert(&edges[std::size_t(i)])) return false;
  }
  return true;
}

// How a pixel row is worked out.
enum class RowWork : std::uint8_t {
  Refuse,     // the face is not one this vouches for
  Nothing,    // no edge is active over the row
  AtOnce,     // both edges cross the whole row in Cairo's order
  BySamples,  // an edge starts or ends inside the row, or the two may swap places
};

// Step 6a: for the pixel row whose first sample row is r0, merges the edges that start at its top
// and says how the row is worked out.
RowWork plan_row(Edges& edges, int ne, int r0, const Starts& starts, Active& active) {
  if (starts.latest != 0) return RowWork::BySamples;
  if (starts.any && !merge_starting(edges, ne, r0, active)) return RowWork::Refuse;
  if (active.n == 0) return RowWork::Nothing;
  if (active.n != 2 || active.e[0]->dir + active.e[1]->dir != 0) return RowWork::Refuse;
  if (active.e[0]->height < GRID_Y || active.e[1]->height < GRID_Y) return RowWork::BySamples;
  // No two edges may swap places over the row.
  const std::array<int, 2> next { cell_after(*active.e[0], active.e[0]->full), cell_after(*active.e[1], active.e[1]->full) };
  if (active.tied && next[0] != next[1]) return RowWork::Refuse;
  return next[1] >= next[0] ? RowWork::AtOnce : RowWork::BySamples;
}

// Step 6b: covers a row at once, each edge's whole row at a time, into `cells` when the row is
// held; the edges are only moved on over a row that is not.
void cover_at_once(Active& active, Cells& cells, bool held) {
  for (int k = 0; k < 2; ++k) {
    Edge& e = *active.e[std::size_t(k)];
    e.height -= GRID_Y;
    e.ended = e.height == 0;
  }
  if (held) {
    cells.render_edge(*active.e[0], +1, 0);
    cells.render_edge(*active.e[1], -1, 1);
  } else {
    step_row(*active.e[0], active.e[0]->full);
    step_row(*active.e[1], active.e[1]->full);
  }
  active.drop_ended();
}

// Step 6c: covers a row sample row by sample row, merging the edges that start inside it; false
// when the face is not one this vouches for. Each sample row's span adds to the column of its
// left end and takes from that of its right end (Cairo's order keeps the left end first), summed
// aside while a column stays.
bool cover_by_samples(Edges& edges, int ne, int r0, const Starts& starts, Active& active, Cells& cells, bool held) {
  struct End {
    int col { INT_MIN };
    int area { 0 };
    int height { 0 };
  };
  End ends[2];
  const auto flush = [&](int side) {
    End& e = ends[side];
    if (e.col != INT_MIN && (e.area != 0 || e.height != 0)) cells.add(e.col, e.area, e.height, side);
    e = {};
  };
  const auto take = [&](int side, int cell, int sign) {
    End& e = ends[side];
    if ((cell >> 8) != e.col) {
      flush(side);
      e.col = cell >> 8;
    }
    e.area += sign * 2 * (cell & (GRID_X - 1));
    e.height += sign;
  };
  for (int sub = 0; sub < GRID_Y; ++sub) {
    // Edges starting at the row's top were merged when the row was planned.
    if ((starts.subs >> sub & 1u) && (sub > 0 || starts.latest > 0) && !merge_starting(edges, ne, r0 + sub, active)) {
      return false;
    }
    if (active.n == 0) continue;
    if (active.n != 2 || active.e[0]->dir + active.e[1]->dir != 0) return false;
    Edge& a = *active.e[0];
    Edge& b = *active.e[1];
    if (held && a.cell != b.cell) {
      take(0, a.cell, +1);
      take(1, b.cell, -1);
    }
    if (a.height > 1 && b.height > 1) {  // neither ends here: the common case, kept short
      --a.height;
      --b.height;
      step_row(a, a.step);
      step_row(b, b.step);
      if (b.cell < a.cell) std::swap(active.e[0], active.e[1]);
      if (a.cell != b.cell) active.tied = false;
      continue;
    }
    if (--a.height) {
      step_row(a, a.step);
    } else {
      a.ended = true;
    }
    if (--b.height) {
      step_row(b, b.step);
      if (!a.ended && b.cell < a.cell) std::swap(active.e[0], active.e[1]);
    } else {
      b.ended = true;
    }
    active.drop_ended();
    if (active.n == 2 && active.e[0]->cell != active.e[1]->cell) active.tied = false;
  }
  flush(0);
  flush(1);
  return true;
}

// Step 6d: keeps a held row's coverage, Cairo's per column from its 16-bit sums, as at most five
// runs across `width` columns: of one coverage over the columns no edge touched, and of the
// bytes written to `out` over those the edges did.
void keep_row(const Cells& cells, int width, std::uint8_t* out, FlatRow& kept) {
  const auto alpha = [](std::int16_t v) { return std::uint8_t((int(v) + (int(v) << 4) + 256) >> 9); };
  std::int16_t cover = std::int16_t(cells.left * GRID_X * 2);
  kept.n = 0;
  int at = 0;
  const auto flat_to = [&](int x) {
    if (x > at) kept.runs[std::size_t(kept.n++)] = { at, x, false, alpha(cover) };
    at = std::max(at, x);
  };
  const auto vary_to = [&](int x) {
    for (int i = at; i < x; ++i) {
      cover = std::int16_t(cover + cells.height[std::size_t(i)] * GRID_X * 2);
      out[i] = alpha(std::int16_t(cover - cells.area[std::size_t(i)]));
    }
    if (x > at) kept.runs[std::size_t(kept.n++)] = { at, x, true, 0 };
    at = std::max(at, x);
  };
  std::array<int, 2> lo = cells.lo, hi = cells.hi;
  if (lo[1] < lo[0]) {
    std::swap(lo[0], lo[1]);
    std::swap(hi[0], hi[1]);
  }
  if (lo[1] <= hi[0] + 1) {  // one stretch of touched columns
    hi[0] = std::max(hi[0], hi[1]);
    lo[1] = INT_MAX;
    hi[1] = -1;
  }
  for (int k = 0; k < 2; ++k) {
    if (lo[std::size_t(k)] > hi[std::size_t(k)]) continue;
    flat_to(lo[std::size_t(k)]);
    vary_to(hi[std::size_t(k)] + 1);
  }
  flat_to(width);
}
}  // namespace

std::optional<std::uint32_t> opaque_pixel(cairo_pattern_t* source) {
  double r = 0, g = 0, b = 0, a = 0;
  if (cairo_pattern_get_rgba(source, &r, &g, &b, &a) != CAIRO_STATUS_SUCCESS || !(a >= 1)) return std::nullopt;
  std::uint32_t word = 0;
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&word), CAIRO_FORMAT_ARGB32, 1, 1, 4);
  cairo_t* cr = cairo_create(s);
  cairo_set_source(cr, source);
  cairo_paint(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
  if (!ok || word >> 24 != 0xff) return std::nullopt;
  return word;
}

void blend_coverage(std::uint32_t* d, const std::uint8_t* cov, int n, std::uint32_t pixel) {
  int i = 0;
  // A stroke's box is mostly uncovered: eight pixels of no coverage are passed over at once.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, cov + i, 8);
    if (eight == 0) continue;
    if (eight == ~std::uint64_t { 0 }) {
      std::fill_n(d + i, 8, pixel);
      continue;
    }
    for (int k = i; k < i + 8; ++k) {
      const std::uint8_t a = cov[k];
      if (a == 0xff) {
        d[k] = pixel;
      } else if (a != 0) {
        d[k] = lerp(pixel, a, d[k]);
      }
    }
  }
  for (; i < n; ++i) {
    const std::uint8_t a = cov[i];
    if (a == 0xff) {
      d[i] = pixel;
    } else if (a != 0) {
      d[i] = lerp(pixel, a, d[i]);
    }
  }
}

bool fill_flat(const FlatTarget& t, const std::vector<Seg>& segs, double dx, double dy, std::uint32_t pixel) {
  FlatFace face;
  if (!flat_coverage(t, segs, dx, dy, face)) return false;
  blend_flat(t, face, pixel, face.y0, face.y0 + face.rows);
  return true;
}

void blend_flat(const FlatTarget& t, const FlatFace& face, std::uint32_t pixel, int y0, int y1) {
  y0 = std::max({ y0, face.y0, t.above });
  y1 = std::min({ y1, face.y0 + face.rows, t.above + t.h });
  for (int y = y0; y < y1; ++y) {
    const FlatRow& kept = face.row[std::size_t(y - face.y0)];
    const std::uint8_t* cov = face.varying + std::size_t(y - face.y0) * std::size_t(face.width);
    std::uint32_t* d = t.data + std::size_t(y - t.above) * std::size_t(t.stride) + std::size_t(face.x0);
    for (int k = 0; k < kept.n; ++k) {
      const FlatRun& run = kept.runs[std::size_t(k)];
      if (run.varies) {
        blend_coverage(d + run.x0, cov + run.x0, run.x1 - run.x0, pixel);
      } else if (run.coverage == 0xff) {
        std::fill(d + run.x0, d + run.x1, pixel);
      } else if (run.coverage != 0) {
        for (int i = run.x0; i < run.x1; ++i) d[i] = lerp(pixel, run.coverage, d[i]);
      }
    }
  }
}

bool flat_coverage(const FlatTarget& t, const std::vector<Seg>& segs, double dx, double dy, FlatFace& out) {
  // 1. The corners, in Cairo's fixed point.
  Corners pts {};
  const int n = read_corners(segs, dx, dy, pts);
  if (n == 0) return false;
  // 2. The pixels of a face this vouches for.
  const std::optional<FacePixels> px = convex_face_pixels(pts, n, t);
  if (!px) return false;
  // 3. The edges, top to bottom.
  Edges edges {};
  const int ne = make_edges(pts, n, edges);
  // 4. Memory for the rows. Rows are drawn only once the whole face is known to be Cairo's: a tie
  // that could change how a later row is covered sends the face back before any pixel is written.
  const int rows = px->y1 - px->y0, width = px->x1 - px->x0;
  const RowMemory memory = row_memory(rows, width);
  Cells cells;
  cells.x0 = px->x0;
  cells.n = width;
  cells.start();
  Active active;
  // 5. Rows past the last held one are never written, and a row's coverage depends only on the
  // rows above it: the face is worked out no further. Rows above the first held one only move
  // the edges on; where the edges' order there is plain, they are moved there at once.
  const int last = std::min(px->y1, t.h);
  int first = px->y0;
  if (px->y0 < 0 && last > 0 && skip_to(edges, ne, 0, active)) first = 0;
  // 6. Each row in turn: planned (a), covered at once (b) or by sample rows (c), and kept (d)
  // when the image holds it; a row the image does not hold only moves the edges on.
  for (int row = first; row < last; ++row) {
    const int r0 = row * GRID_Y;
    FlatRow& kept = memory.rows[std::size_t(row - px->y0)];
    const Starts starts = edges_starting(edges, ne, r0);
    const RowWork work = plan_row(edges, ne, r0, starts, active);
    if (work == RowWork::Refuse) return false;
    if (work == RowWork::Nothing) {
      kept.n = 0;
      continue;
    }
    const bool held = row >= 0 && row < t.h;
    if (held) cells.clear();
    if (work == RowWork::AtOnce) {
      cover_at_once(active, cells, held);
    } else if (!cover_by_samples(edges, ne, r0, starts, active, cells, held)) {
      return false;
    }
    if (held) keep_row(cells, width, memory.varying + std::size_t(row - px->y0) * std::size_t(width), kept);
  }
  if (last == px->y1 && active.n != 0) return false;
  // 7. The face: the rows above the first held one were only moved over, and none of them is kept.
  const int kept0 = std::max(px->y0, 0);
  out.x0 = px->x0;
  out.y0 = kept0 + t.above;
  out.width = width;
  out.rows = std::max(0, last - kept0);
  out.row = memory.rows + (kept0 - px->y0);
  out.varying = memory.varying + std::size_t(kept0 - px->y0) * std::size_t(width);
  return true;
}

}  // namespace vector::raster
