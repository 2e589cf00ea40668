// The grid algorithm: explicit tracks (with repeat), placement of items (definite lines,
// spans, auto flow sparse or dense, implicit tracks), track sizing for columns then rows
// (fixed, percent, intrinsic, fit-content and fr tracks), content distribution and item
// alignment within each area.
#include "algorithm.hpp"

#include <cmath>

namespace layout::detail {

namespace {

// One row or column. size_tracks fills base and limit, and grid_layout sets offset afterwards, so
// offset means nothing until the sizing of that axis is finished.
struct Track {
  TrackSize sizing;
  bool collapsible { false };  // from an auto-fit repeat: empty ones collapse to zero
  // The size as resolved so far. Sizing only raises it once it has been initialised, and after the
  // last step it is the final track size.
  float base { 0 };
  // How far base may grow when there is room. INF means that no finite limit has been found yet,
  // and size_tracks replaces it before it starts to maximise.
  float limit { 0 };
  // Distance from the start of the grid's content box, with gaps and content distribution
  // included.
  float offset { 0 };
};

// Working state for one in-flow child. The fields are filled in stages: placement first, then
// resolved box sizes, then width once columns are sized, and height only after rows are
// positioned.
struct Item {
  std::uint32_t slot { 0 };
  // Placement: start index and span per axis, once placed (0-based, after any shift for
  // implicit tracks before the explicit grid).
  int col { 0 }, col_span { 1 }, row { 0 }, row_span { 1 };
  // True when the style names a line on that axis. While false, the matching col or row is just a
  // placeholder 0 until place_items chooses an index.
  bool col_fixed { false }, row_fixed { false };
  Edges<float> margin;
  // An unset dimension means auto: it is then stretched or measured from content.
  OptSize size, min, max;
  Align justify { Align::Stretch }, align { Align::Stretch };
  // The width must be set before rows are sized, because row contributions measure each item at
  // this width.
  float width { 0 }, height { 0 };
};

// A flexible size can only sit in the max half of a track, so checking that half is enough.
bool is_fr(const TrackSize& t) { return t.max.kind == MaxTrack::Kind::Fr; }

// Gives a value for pixels, or for a percentage with a definite space. A percentage without one
// yields nothing, and size_tracks then treats the track as intrinsic.
std::optional<float> fixed_min(const MinTrack& m, std::optional<float> space) {
  if (m.kind == MinTrack::Kind::Px) return m.value;
  if (m.kind == MinTrack::Kind::Percent && space) return *space * m.value / 100.0f;
  return std::nullopt;
}

// Same rule as fixed_min. An fr or intrinsic maximum also yields nothing, which callers turn into
// INF or replace with the fixed minimum.
std::optional<float> fixed_max(const MaxTrack& m, std::optional<float> space) {
  if (m.kind == MaxTrack::Kind::Px) return m.value;
  if (m.kind == MaxTrack::Kind::Percent && space) return *space * m.value / 100.0f;
  return std::nullopt;
}

// The explicit tracks of one axis, with repeat() expanded against the definite space.
std::vector<Track> explicit_tracks(const std::vector<TrackEntry>& entries,
                                   std::optional<float> space, float gap) {
  std::vector<Track> out;
  for (const TrackEntry& e : entries) {
    if (const auto* t = std::get_if<TrackSize>(&e)) {
      out.push_back({ *t });
      continue;
    }
    const TrackRepeat& r = std::get<TrackRepeat>(e);
    if (r.tracks.empty()) continue;
    std::size_t count = r.count;
    if (r.count_kind != TrackRepeat::Count::Fixed) {
      // Without a definite space there is nothing to fill, so an automatic repeat produces a
      // single repetition.
      count = 1;
      if (space) {
        // Room used by the other tracks and by one repetition; intrinsic tracks count as
        // their fixed minimum (or nothing), which gives the largest count that fits.
        float others = 0.0f;
        std::size_t other_count = 0;
        for (const TrackEntry& o : entries) {
          if (const auto* t = std::get_if<TrackSize>(&o)) {
            // A fixed maximum takes precedence over a fixed minimum: minmax(100px, 200px) counts
            // as 200 and minmax(100px, 1fr) as 100.
            others += fixed_max(t->max, space).value_or(fixed_min(t->min, space).value_or(0.0f));
            ++other_count;
          }
        }
        float one = 0.0f;
        for (const TrackSize& t : r.tracks) {
          one += fixed_max(t.max, space).value_or(fixed_min(t.min, space).value_or(0.0f));
        }
        // Each repeated track is charged one gap, which is one gap too many for the whole axis.
        // The room below adds it back. With space 320, gap 10 and a repeated 100px track, one is
        // 110 and room is 330, so exactly 3 repetitions fit.
        one += gap * static_cast<float>(r.tracks.size());
        const float room = *space - others - gap * static_cast<float>(other_count) + gap;
        // Bounded so that an absurd size cannot ask for millions of tracks.
        const float fits = room / one;
        // Skips a zero-sized repetition, which would divide by zero, and space already used up by
        // the other tracks. In both cases the count stays 1.
        if (one > 0.0f && room > 0.0f && std::isfinite(fits)) {
          count = std::clamp<std::size_t>(static_cast<std::size_t>(std::min(fits, 10000.0f)), 1, 10000);
        }
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      for (const TrackSize& t : r.tracks) {
        // Only auto-fit marks its tracks as collapsible; auto-fill and fixed counts keep their
        // empty tracks.
        out.push_back({ t, r.count_kind == TrackRepeat::Count::AutoFit });
      }
    }
  }
  return out;
}

// Resolves one axis of a placement against `explicit_count` tracks: the start line index
// (0-based, may be negative) when definite, and the span.
struct AxisPlacement {
  std::optional<int> start;
  int span { 1 };
};

AxisPlacement resolve_placement(const GridLine& line, int explicit_count) {
  auto line_index = [&](int n) { return n > 0 ? n - 1 : explicit_count + 1 + n; };
  const GridPlacement s = line.start;
  const GridPlacement e = line.end;
  const bool s_line = s.kind == GridPlacement::Kind::Line && s.value != 0;
  const bool e_line = e.kind == GridPlacement::Kind::Line && e.value != 0;
  auto span_of = [](const GridPlacement& p) {
    return p.kind == GridPlacement::Kind::Span ? std::max<int>(p.value, 1) : 1;
  };
  if (s_line && e_line) {
    int a = line_index(s.value), b = line_index(e.value);
    // Reversed lines are swapped and equal lines widened to one track, so the span is at least 1.
    if (b < a) std::swap(a, b);
    if (a == b) b = a + 1;
    return { a, b - a };
  }
  if (s_line) return { line_index(s.value), span_of(e) };
  if (e_line) {
    const int span = span_of(s);
    return { line_index(e.value) - span, span };
  }
  // No definite line on either side, so the start is left to auto placement and only the span is
  // kept.
  return { std::nullopt, std::max(span_of(s), span_of(e)) };
}

// Cell occupancy, grown along the major axis as items are placed.
class Occupancy {
 public:
  explicit Occupancy(int minor) : minor_(minor) {}
  bool free(int major, int minor, int major_span, int minor_span) {
    // A range that sticks out of the minor axis is never free, however far the major index
    // advances. Searches that only step along major therefore rely on the minor range fitting.
    if (minor < 0 || minor + minor_span > minor_) return false;
    for (int j = major; j < major + major_span; ++j) {
      // Major tracks that were not stored yet are empty. This is what lets a search end: past the
      // last stored track a fitting item finds room.
      if (j >= static_cast<int>(cells_.size())) continue;
      for (int i = minor; i < minor + minor_span; ++i) {
        if (cells_[j][i]) return false;
      }
    }
    return true;
  }
  // Does no bounds check on the minor axis, so callers must pass a range inside it and a major
  // index that is not negative. Marking cells twice is harmless, which overlapping items need.
  void mark(int major, int minor, int major_span, int minor_span) {
    if (major + major_span > static_cast<int>(cells_.size())) {
      cells_.resize(major + major_span, std::vector<bool>(minor_, false));
    }
    for (int j = major; j < major + major_span; ++j) {
      for (int i = minor; i < minor + minor_span; ++i) cells_[j][i] = true;
    }
  }
  int minor() const { return minor_; }

 private:
  int minor_;
  std::vector<std::vector<bool>> cells_;
};

// Auto placement in the grid's flow direction. `major` grows; `minor` is fixed.
void place_items(std::vector<Item>& items, bool column_flow, bool dense, int minor_count) {
  auto major_of = [&](Item& it) -> int& { return column_flow ? it.col : it.row; };
  auto minor_of = [&](Item& it) -> int& { return column_flow ? it.row : it.col; };
  auto major_span = [&](const Item& it) { return column_flow ? it.col_span : it.row_span; };
  auto minor_span = [&](const Item& it) { return column_flow ? it.row_span : it.col_span; };
  auto major_fixed = [&](const Item& it) { return column_flow ? it.col_fixed : it.row_fixed; };
  auto minor_fixed = [&](const Item& it) { return column_flow ? it.row_fixed : it.col_fixed; };

  Occupancy occ(minor_count);
  // 1. Items fixed on both axes.
  for (Item& it : items) {
    if (major_fixed(it) && minor_fixed(it)) occ.mark(major_of(it), minor_of(it), major_span(it), minor_span(it));
  }
  // 2. Items locked to a major track.
  std::vector<int> lane_cursor;
  for (Item& it : items) {
    if (!major_fixed(it) || minor_fixed(it)) continue;
    const int major = major_of(it);
    // Cursors are kept per major track, by the item's starting track, and created on demand at 0.
    if (static_cast<int>(lane_cursor.size()) <= major) lane_cursor.resize(major + 1, 0);
    // Sparse flow continues after the previous item locked to this track, so order is kept. Dense
    // flow searches from the start again and can fill earlier holes.
    int minor = dense ? 0 : lane_cursor[major];
    while (!occ.free(major, minor, major_span(it), minor_span(it)) && minor + minor_span(it) <= minor_count) ++minor;
    if (minor + minor_span(it) > minor_count) minor = 0;  // no room: overlap at the start
    minor_of(it) = minor;
    occ.mark(major, minor, major_span(it), minor_span(it));
    lane_cursor[major] = minor + minor_span(it);
  }
  // 3. The rest, with a cursor.
  int cur_major = 0, cur_minor = 0;
  for (Item& it : items) {
    if (major_fixed(it)) continue;
    // Dense flow restarts the search for each item. With 3 columns and spans 2, 2, 1, the third
    // item lands in row 0, column 2; in sparse flow the cursor has moved on and it lands in row 1,
    // column 2.
    if (dense) cur_major = 0, cur_minor = 0;
    if (minor_fixed(it)) {
      const int minor = minor_of(it);
      // The wanted minor position lies behind the cursor, so the item moves on to the next major
      // track instead of going back.
      if (minor < cur_minor) ++cur_major;
      while (!occ.free(cur_major, minor, major_span(it), minor_span(it))) ++cur_major;
      major_of(it) = cur_major;
      cur_minor = minor + minor_span(it);
    } else {
      // Capping the span to the axis leaves at least one candidate position per major track, so
      // the loop below ends once it reaches an empty one.
      const int span = std::min(minor_span(it), minor_count);
      // Only the first major track is searched from the cursor; later ones are searched from 0.
      for (;; ++cur_major, cur_minor = 0) {
        bool placed = false;
        for (int m = cur_minor; m + span <= minor_count; ++m) {
          if (occ.free(cur_major, m, major_span(it), span)) {
            minor_of(it) = m;
            placed = true;
            break;
          }
        }
        if (placed) break;
      }
      major_of(it) = cur_major;
      cur_minor = minor_of(it) + span;
    }
    occ.mark(major_of(it), minor_of(it), major_span(it), minor_span(it));
  }
}

// Describes one axis for size_tracks, so columns and rows share the same code. The columns flag
// selects which indexes of an item are read.
struct AxisSetup {
  bool columns;
  // When unset, percentages act as intrinsic sizes, nothing is stretched, and fr tracks are sized
  // from content instead of from leftover space.
  std::optional<float> space;   // definite inner size of this axis
  AvailableSpace available;     // the probe when indefinite
  float gap;
};

// Only the gaps between the spanned tracks count: tracks of 50 and 70 with gap 10 give 130.
// Spacing from content distribution is not included, as it is not known at this stage.
float span_size(const std::vector<Track>& tracks, int start, int span, float gap) {
  float s = gap * static_cast<float>(span - 1);
  for (int i = start; i < start + span; ++i) s += tracks[i].base;
  return s;
}

// Sizes the tracks of one axis from the items' contributions. `contribution(item, probe)`
// gives an item's outer size along the axis under min-content or max-content.
template <class Contribution>
void size_tracks(std::vector<Track>& tracks, std::vector<Item>& items, const AxisSetup& ax,
                 Contribution&& contribution, std::optional<AlignContent> content_align) {
  auto start_of = [&](const Item& it) { return ax.columns ? it.col : it.row; };
  auto span_of = [&](const Item& it) { return ax.columns ? it.col_span : it.row_span; };
  const float gaps = tracks.empty() ? 0.0f : ax.gap * static_cast<float>(tracks.size() - 1);

  // 1. Initial base sizes and growth limits.
  std::vector<bool> occupied(tracks.size(), false);
  for (const Item& it : items) {
    for (int i = start_of(it); i < start_of(it) + span_of(it); ++i) occupied[i] = true;
  }
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    Track& t = tracks[i];
    if (t.collapsible && !occupied[i]) {
      // With base and limit both 0, an empty auto-fit track has nothing to grow toward in the
      // maximise step.
      t.base = t.limit = 0.0f;
      continue;
    }
    t.base = fixed_min(t.sizing.min, ax.space).value_or(0.0f);
    // Intrinsic and fr maximums start at INF, so that the first contribution can replace the value
    // rather than be compared with it.
    t.limit = fixed_max(t.sizing.max, ax.space).value_or(INF);
    // The minimum wins over a smaller maximum: minmax(100px, 50px) gives 100 for both.
    if (t.limit < t.base) t.limit = t.base;
  }
  auto collapsed = [&](std::size_t i) { return tracks[i].collapsible && !occupied[i]; };
  auto intrinsic_min = [&](const Track& t) {
    const auto k = t.sizing.min.kind;
    // A percentage minimum without a definite space has no base to resolve against, so it is sized
    // from content.
    return k == MinTrack::Kind::Auto || k == MinTrack::Kind::MinContent ||
           k == MinTrack::Kind::MaxContent ||
           (k == MinTrack::Kind::Percent && !ax.space);
  };
  auto intrinsic_max = [&](const Track& t) {
    const auto k = t.sizing.max.kind;
    return k == MaxTrack::Kind::Auto || k == MaxTrack::Kind::MinContent ||
           k == MaxTrack::Kind::MaxContent || k == MaxTrack::Kind::FitContent ||
           (k == MaxTrack::Kind::Percent && !ax.space);
  };
  // Under a min-content probe the tracks keep their minimums: the maximise and fr steps are
  // skipped, and the max-content measurement is not needed.
  const bool under_min_content = !ax.space && ax.available.kind == AvailableSpace::Kind::MinContent;

  // 2. Intrinsic sizes, items by increasing span; items crossing an fr track only raise
  // the minimum of a single fr track.
  int max_span = 1;
  for (const Item& it : items) max_span = std::max(max_span, span_of(it));
  // Smaller spans go first, so a wide item only adds what the narrower ones have not already
  // provided.
  for (int span = 1; span <= max_span; ++span) {
    for (Item& it : items) {
      if (span_of(it) != span) continue;
      const int s = start_of(it);
      bool crosses_fr = false;
      for (int i = s; i < s + span; ++i) crosses_fr |= is_fr(tracks[i].sizing);
      if (crosses_fr && span > 1) continue;
      const float min_c = contribution(it, AvailableSpace::min_content());
      const float max_c = under_min_content ? min_c : contribution(it, AvailableSpace::max_content());

      // Minimums.
      float sum_base = ax.gap * static_cast<float>(span - 1);
      int grow_min = 0;
      for (int i = s; i < s + span; ++i) {
        // Summed before any track changes, so each growing track gets the same share. Bases 30 and
        // 50 with gap 10 make 90; an item of 130 then adds 20 to each.
        sum_base += tracks[i].base;
        grow_min += intrinsic_min(tracks[i]) && !collapsed(i);
      }
      if (grow_min > 0) {
        for (int i = s; i < s + span; ++i) {
          Track& t = tracks[i];
          if (!intrinsic_min(t) || collapsed(i)) continue;
          const float want = t.sizing.min.kind == MinTrack::Kind::MaxContent ? max_c : min_c;
          const float extra = std::max(want - sum_base, 0.0f) / static_cast<float>(grow_min);
          // An item in a single track sets the base directly, so several such items leave the
          // largest of their sizes.
          if (span == 1) t.base = std::max(t.base, want);
          else t.base += extra;
        }
      }
      if (crosses_fr) continue;

      // Growth limits.
      float sum_limit = ax.gap * static_cast<float>(span - 1);
      int grow_max = 0;
      for (int i = s; i < s + span; ++i) {
        // A track with no finite limit yet counts with its base, as INF would swallow the whole
        // sum and hide any shortfall.
        sum_limit += tracks[i].limit == INF ? tracks[i].base : tracks[i].limit;
        grow_max += intrinsic_max(tracks[i]) && !collapsed(i);
      }
      for (int i = s; i < s + span && grow_max > 0; ++i) {
        Track& t = tracks[i];
        if (!intrinsic_max(t) || collapsed(i)) continue;
        float want = t.sizing.max.kind == MaxTrack::Kind::MinContent ? min_c : max_c;
        if (span > 1) {
          // Grows from the current limit, or from base if there is none, by an equal part of what
          // the item still lacks across its span.
          want = (t.limit == INF ? t.base : t.limit) +
                 std::max(want - sum_limit, 0.0f) / static_cast<float>(grow_max);
        }
        if (t.sizing.max.kind == MaxTrack::Kind::FitContent) {
          // The cap only holds down the growth limit. With max-content 300 and a cap of 200 the
          // limit is 200, but a larger base still wins after this loop.
          if (const auto cap = resolve(t.sizing.max.limit, ax.space)) want = std::min(want, *cap);
        }
        t.limit = t.limit == INF ? want : std::max(t.limit, want);
      }
    }
  }
  for (Track& t : tracks) {
    // No item set a limit here, as in an empty auto track or an fr track, so the track does not
    // grow in the maximise step.
    if (t.limit == INF) t.limit = t.base;
    // Base may have grown past a fixed maximum, as with minmax(min-content, 50px) around content
    // 80 wide. The minimum wins again.
    if (t.limit < t.base) t.limit = t.base;
  }

  // 3. Maximise: grow non-flexible tracks toward their limits.
  auto used = [&] {
    float u = gaps;
    for (const Track& t : tracks) u += t.base;
    return u;
  };
  bool has_fr = false;
  for (const Track& t : tracks) has_fr |= is_fr(t.sizing);
  if (ax.space) {
    float free = *ax.space - used();
    // Shares the free space equally, and what a full track cannot take goes to the others in the
    // next round. With 90 free and tracks that can grow by 20 and 100, the first round adds 20 and
    // 45, the second adds the remaining 25. The round limit and the small threshold keep float
    // remainders from looping.
    for (int round = 0; round < 8 && free > 1e-4f; ++round) {
      int growable = 0;
      for (const Track& t : tracks) growable += !is_fr(t.sizing) && t.base < t.limit;
      if (growable == 0) break;
      const float share = free / static_cast<float>(growable);
      for (Track& t : tracks) {
        if (is_fr(t.sizing) || t.base >= t.limit) continue;
        const float add = std::min(share, t.limit - t.base);
        t.base += add;
        free -= add;
      }
    }
  } else if (!under_min_content) {
    // No definite space limits the growth, so tracks go straight to their limits.
    for (Track& t : tracks) {
      if (!is_fr(t.sizing)) t.base = t.limit;
    }
  }

  // 4. Flexible tracks.
  if (has_fr) {
    float fr_size = 0.0f;
    if (ax.space) {
      std::vector<bool> inflexible(tracks.size(), false);
      // An fr track whose base exceeds its share is frozen at that base and the rest is divided
      // again. With 300 of space and two 1fr tracks of base 200 and 0, the first share is 150; the
      // 200 track freezes and the other gets 100. Each repeated round freezes at least one track,
      // so the round count is bounded by the number of tracks.
      for (int round = 0; round <= static_cast<int>(tracks.size()); ++round) {
        float leftover = *ax.space - gaps;
        float flex = 0.0f;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
          if (is_fr(tracks[i].sizing) && !inflexible[i]) flex += tracks[i].sizing.max.value;
          else leftover -= tracks[i].base;
        }
        // A flex sum below 1 is raised to 1, so a lone 0.5fr track in 200 takes 100 and leaves the
        // rest free.
        fr_size = leftover / std::max(flex, 1.0f);
        bool changed = false;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
          if (is_fr(tracks[i].sizing) && !inflexible[i] &&
              tracks[i].base > fr_size * tracks[i].sizing.max.value) {
            inflexible[i] = true;
            changed = true;
          }
        }
        if (!changed) break;
      }
    } else if (!under_min_content) {
      for (const Track& t : tracks) {
        // With no definite space, one fr must be large enough to hold the base each flexible track
        // already has.
        if (is_fr(t.sizing)) fr_size = std::max(fr_size, t.base / std::max(t.sizing.max.value, 1.0f));
      }
      for (Item& it : items) {
        const int s = start_of(it);
        float flex = 0.0f, fixed = ax.gap * static_cast<float>(span_of(it) - 1);
        for (int i = s; i < s + span_of(it); ++i) {
          if (is_fr(tracks[i].sizing)) flex += tracks[i].sizing.max.value;
          else fixed += tracks[i].base;
        }
        if (flex <= 0.0f) continue;
        const float want = contribution(it, AvailableSpace::max_content());
        // It must also fit the items that cross fr tracks. An item of 310 over 1fr and 2fr with
        // gap 10 needs (310 - 10) / 3 = 100 per fr, so the tracks become 100 and 200.
        fr_size = std::max(fr_size, (want - fixed) / std::max(flex, 1.0f));
      }
    }
    for (Track& t : tracks) {
      // The share never pushes a track below its base, which keeps frozen tracks at their minimum.
      if (is_fr(t.sizing)) t.base = std::max(t.base, fr_size * t.sizing.max.value);
    }
  }

  // 5. Stretch auto tracks into what is left.
  const AlignContent mode = content_align.value_or(AlignContent::Stretch);
  if (ax.space && mode == AlignContent::Stretch) {
    // Taken once before the loop, so the auto tracks get equal parts: 60 left over three of them
    // adds 20 to each. Fr tracks have been served by now and may have left nothing.
    const float free = *ax.space - used();
    int autos = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      autos += tracks[i].sizing.max.kind == MaxTrack::Kind::Auto && !collapsed(i);
    }
    if (free > 0.0f && autos > 0) {
      for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].sizing.max.kind == MaxTrack::Kind::Auto && !collapsed(i)) {
          tracks[i].base += free / static_cast<float>(autos);
        }
      }
    }
  }
}

// Implicit tracks cycle through the auto-track list (forward after the explicit grid,
// backward before it).
TrackSize implicit_track(const std::vector<TrackSize>& pattern, int index_from_edge, bool before) {
  if (pattern.empty()) return TrackSize::automatic();
  const int n = static_cast<int>(pattern.size());
  return before ? pattern[n - 1 - (index_from_edge % n)] : pattern[index_from_edge % n];
}

std::vector<Track> axis_tracks(std::vector<Track> explicit_list, const std::vector<TrackSize>& auto_list,
                               int before, int total) {
  std::vector<Track> out;
  out.reserve(total);
  // Pushes the outermost track first, so the counter falls to 0 at the edge of the explicit grid.
  // Two leading tracks from the list A, B come out as A, B.
  for (int i = before; i > 0; --i) out.push_back({ implicit_track(auto_list, i - 1, true) });
  for (Track& t : explicit_list) out.push_back(std::move(t));
  int k = 0;
  while (static_cast<int>(out.size()) < total) out.push_back({ implicit_track(auto_list, k++, false) });
  return out;
}

}  // namespace

// Places the items, sizes columns, fixes item widths, then sizes rows from the heights at those
// widths; this order matters because height depends on width. A ComputeSize run stops once the
// container's size is known. A layout run goes on to position tracks, lay out each child, and
// store its result in ctx.nodes.
Size<float> grid_layout(Context& ctx, std::uint32_t slot, const Input& in) {
  const Style& s = ctx.nodes[slot].style;
  const Container container = open_container(s, in);
  const Box& b = container.box;
  // Both outer dimensions are already settled, so neither tracks nor children need to be looked
  // at.
  if (container.sized) return { *b.known.width, *b.known.height };
  const float pbw = horizontal(b.pb);
  const float pbh = vertical(b.pb);
  const OptSize& inner_known = container.inner_known;
  const AvailableSize& avail = container.avail;
  // A grid with an auto width fills a definite available width, like a block.
  std::optional<float> col_space = inner_known.width;
  if (!col_space && avail.width.is_definite()) col_space = avail.width.value;
  const float col_gap = resolve_or_zero(s.gap.width, col_space);
  // Unlike columns, rows do not take the available height as their space, so a grid with an auto
  // height is sized by its content.
  const float row_gap = resolve_or_zero(s.gap.height, inner_known.height);

  // 1. Explicit grid.
  std::vector<Track> ex_cols = explicit_tracks(s.grid_template_columns, col_space, col_gap);
  // With an auto height, a maximum height still serves to count automatic repeats. It is used for
  // this expansion only; the rows are later sized against the known inner height.
  std::vector<Track> ex_rows = explicit_tracks(
      s.grid_template_rows, inner_known.height ? inner_known.height : b.max.height, row_gap);
  // The counts are taken now because negative lines and the shift below need them, and the lists
  // themselves are moved away later.
  const int n_cols = static_cast<int>(ex_cols.size());
  const int n_rows = static_cast<int>(ex_rows.size());

  // 2. Items and their definite placements.
  std::vector<Item> items;
  // Starting from 0 means the shifts below cannot be negative.
  int min_col = 0, min_row = 0;
  const bool has_absolute = for_each_in_flow(ctx, slot, in.mode, [&](std::uint32_t child) {
    const Style& cs = ctx.nodes[child].style;
    Item it;
    it.slot = child;
    const AxisPlacement c = resolve_placement(cs.grid_column, n_cols);
    const AxisPlacement r = resolve_placement(cs.grid_row, n_rows);
    it.col_span = c.span;
    it.row_span = r.span;
    it.col_fixed = c.start.has_value();
    it.row_fixed = r.start.has_value();
    it.col = c.start.value_or(0);
    it.row = r.start.value_or(0);
    // Only definite starts count; the 0 stored for the others is a placeholder.
    if (it.col_fixed) min_col = std::min(min_col, it.col);
    if (it.row_fixed) min_row = std::min(min_row, it.row);
    it.justify = cs.justify_self.value_or(s.justify_items.value_or(Align::Stretch));
    it.align = cs.align_self.value_or(s.align_items.value_or(Align::Stretch));
    items.push_back(it);
  });
  // Implicit tracks before the explicit grid shift every index.
  const int col_shift = -min_col;
  const int row_shift = -min_row;
  int col_count = n_cols + col_shift;
  int row_count = n_rows + row_shift;
  for (Item& it : items) {
    if (it.col_fixed) it.col += col_shift;
    if (it.row_fixed) it.row += row_shift;
    if (it.col_fixed) col_count = std::max(col_count, it.col + it.col_span);
    if (it.row_fixed) row_count = std::max(row_count, it.row + it.row_span);
  }
  const bool column_flow =
      s.grid_auto_flow == GridAutoFlow::Column || s.grid_auto_flow == GridAutoFlow::ColumnDense;
  const bool dense =
      s.grid_auto_flow == GridAutoFlow::RowDense || s.grid_auto_flow == GridAutoFlow::ColumnDense;
  for (const Item& it : items) {
    // The minor axis cannot grow during auto placement, so it is widened beforehand to hold the
    // largest span.
    if (column_flow) row_count = std::max(row_count, it.row_span);
    else col_count = std::max(col_count, it.col_span);
  }
  place_items(items, column_flow, dense, column_flow ? row_count : col_count);
  for (const Item& it : items) {
    // Auto placement may have run past the known end of the major axis, so the counts are extended
    // before the tracks are built.
    col_count = std::max(col_count, it.col + it.col_span);
    row_count = std::max(row_count, it.row + it.row_span);
  }
  std::vector<Track> cols = axis_tracks(std::move(ex_cols), s.grid_auto_columns, col_shift, col_count);
  std::vector<Track> rows = axis_tracks(std::move(ex_rows), s.grid_auto_rows, row_shift, row_count);

  // 3. Item boxes resolved against the grid's content box.
  const OptSize percent_base{ col_space, inner_known.height };
  for (Item& it : items) {
    const Style& cs = ctx.nodes[it.slot].style;
    // Vertical margins too resolve against the width of the grid, as CSS defines percentage
    // margins.
    it.margin = resolve_edges(cs.margin, col_space);
    it.size = apply_aspect_ratio(resolve_size(cs.size, percent_base), cs.aspect_ratio);
    it.min = apply_aspect_ratio(resolve_size(cs.min_size, percent_base), cs.aspect_ratio);
    it.max = apply_aspect_ratio(resolve_size(cs.max_size, percent_base), cs.aspect_ratio);
  }

  // 4. Columns.
  auto width_contribution = [&](Item& it, AvailableSpace probe) {
    // A set width is passed as known; otherwise the child is measured under the probe. Margins are
    // added because tracks must hold the outer size.
    const Input q{ RunMode::ComputeSize, SizingMode::InherentSize, { it.size.width, std::nullopt },
                   percent_base, { probe, AvailableSpace::max_content() } };
    return compute(ctx, it.slot, q).width + horizontal(it.margin);
  };
  size_tracks(cols, items,
              AxisSetup{ true, col_space, avail.width, col_gap }, width_contribution,
              s.justify_content);
  // An auto-sized item stretches over its area unless an auto margin takes the room.
  const auto stretches = [](Align a, const Dimension& m1, const Dimension& m2) {
    return a == Align::Stretch && !m1.is_auto() && !m2.is_auto();
  };
  for (Item& it : items) {
    const Style& cs = ctx.nodes[it.slot].style;
    const float area = span_size(cols, it.col, it.col_span, col_gap);
    if (it.size.width) {
      it.width = *it.size.width;
    } else if (stretches(it.justify, cs.margin.left, cs.margin.right)) {
      // Stretching fills the area minus margins, but the item's own minimum and maximum still
      // apply.
      it.width = clamp(area - horizontal(it.margin), it.min.width, it.max.width);
    } else {
      // An item that does not stretch is measured with its area as the available width, floored at
      // 0 in case the margins are wider than the area.
      const Input q{ RunMode::ComputeSize, SizingMode::InherentSize, {}, percent_base,
                     { AvailableSpace::definite(std::max(area - horizontal(it.margin), 0.0f)),
                       AvailableSpace::max_content() } };
      it.width = clamp(compute(ctx, it.slot, q).width, it.min.width, it.max.width);
    }
  }

  // 5. Rows, from the items' heights at their widths.
  auto height_contribution = [&](Item& it, AvailableSpace probe) {
    // Measures at the width settled above, so wrapped content reports the height it will really
    // need.
    const Input q{ RunMode::ComputeSize, SizingMode::InherentSize, { it.width, it.size.height },
                   percent_base, { AvailableSpace::definite(it.width), probe } };
    return compute(ctx, it.slot, q).height + vertical(it.margin);
  };
  size_tracks(rows, items,
              AxisSetup{ false, inner_known.height, avail.height, row_gap }, height_contribution,
              s.align_content);

  // 6. The container's size.
  auto total = [](const std::vector<Track>& ts, float gap) {
    float t = ts.empty() ? 0.0f : gap * static_cast<float>(ts.size() - 1);
    for (const Track& x : ts) t += x.base;
    return t;
  };
  // The limits apply to the outer size, so pbw is added before the clamp and removed after it.
  // Columns of 180 with pbw 20 and a maximum of 150 give an inner width of 130. The floor at 0
  // covers limits smaller than pbw.
  const float inner_w = col_space ? *col_space
                                  : std::max(clamp(total(cols, col_gap) + pbw, b.min.width, b.max.width) - pbw, 0.0f);
  const float inner_h = inner_known.height
                            ? *inner_known.height
                            : std::max(clamp(total(rows, row_gap) + pbh, b.min.height, b.max.height) - pbh, 0.0f);
  const Size<float> size{ inner_w + pbw, inner_h + pbh };
  // A size query ends here, before any child's layout is written.
  if (in.mode == RunMode::ComputeSize) return size;

  // 7. Track positions (justify-content for columns, align-content for rows).
  auto position_tracks = [](std::vector<Track>& ts, float gap, float inner, std::optional<AlignContent> a) {
    float used = ts.empty() ? 0.0f : gap * static_cast<float>(ts.size() - 1);
    for (const Track& t : ts) used += t.base;
    // An unset alignment falls back to Start here, because size_tracks has already given the free
    // space to auto tracks where there are any.
    const Distribution d = distribute(a.value_or(AlignContent::Start), inner - used, ts.size());
    float cursor = d.start;
    for (Track& t : ts) {
      t.offset = cursor;
      // The distribution's spacing comes on top of the gap. Two tracks of 50 with gap 10 in 200
      // leave 90; if all of it goes between them, the second starts at 150.
      cursor += t.base + gap + d.between;
    }
  };
  position_tracks(cols, col_gap, inner_w, s.justify_content);
  position_tracks(rows, row_gap, inner_h, s.align_content);

  // 8. Items within their areas.
  for (Item& it : items) {
    const Style& cs = ctx.nodes[it.slot].style;
    const float area_x = cols[it.col].offset;
    // Measured from the start of the first track to the end of the last, so gaps and distribution
    // spacing inside the span belong to the area.
    const float area_w = cols[it.col + it.col_span - 1].offset + cols[it.col + it.col_span - 1].base - area_x;
    const float area_y = rows[it.row].offset;
    const float area_h = rows[it.row + it.row_span - 1].offset + rows[it.row + it.row_span - 1].base - area_y;
    if (it.size.height) {
      it.height = *it.size.height;
    } else if (stretches(it.align, cs.margin.top, cs.margin.bottom)) {
      // Heights are settled only now because stretching needs the final row area.
      it.height = clamp(area_h - vertical(it.margin), it.min.height, it.max.height);
    } else {
      const Input q{ RunMode::ComputeSize, SizingMode::InherentSize, { it.width, std::nullopt },
                     percent_base, { AvailableSpace::definite(it.width), AvailableSpace::definite(area_h) } };
      it.height = clamp(compute(ctx, it.slot, q).height, it.min.height, it.max.height);
    }
    auto place = [](float area, float size, const Edges<float>& m, bool horizontal_axis, bool auto_start,
                    bool auto_end, Align a) {
      const float m_start = horizontal_axis ? m.left : m.top;
      const float m_sum = horizontal_axis ? m.left + m.right : m.top + m.bottom;
      const float free = area - size - m_sum;
      // Auto margins take the free space and override the alignment. An item of 120 in an area of
      // 200 with no other margins is offset by 40 if both are auto, or by 80 if only the start is.
      // An item too large for its area gets no offset from them.
      if (auto_start || auto_end) {
        const float room = std::max(free, 0.0f);
        return m_start + (auto_start && auto_end ? room / 2.0f : (auto_start ? room : 0.0f));
      }
      return m_start + align_offset(a, area - m_sum, size);
    };
    const float x = area_x + place(area_w, it.width, it.margin, true, cs.margin.left.is_auto(),
                                   cs.margin.right.is_auto(), it.justify);
    const float y = area_y + place(area_h, it.height, it.margin, false, cs.margin.top.is_auto(),
                                   cs.margin.bottom.is_auto(), it.align);
    // Both dimensions are now fixed, so this run lays out the child's own subtree at its final
    // size.
    const Input final_in{ RunMode::PerformLayout, SizingMode::InherentSize, { it.width, it.height }, percent_base,
                          { AvailableSpace::definite(it.width), AvailableSpace::definite(it.height) } };
    const Size<float> got = compute(ctx, it.slot, final_in);
    // Applied after placement, so a relative offset moves this item without affecting tracks or
    // siblings.
    const Point<float> shift = relative_offset(cs, { inner_w, inner_h });
    // Track offsets start at the content box, so the left and top of b.pb are added to make the
    // location relative to the container's outer corner.
    ctx.nodes[it.slot].unrounded =
        Layout{ .location = Point<float>{ b.pb.left + x, b.pb.top + y } + shift, .size = got };
  }
  // Done last, since these children take no part in placement or track sizing and need the
  // container's final outer size.
  if (has_absolute) layout_absolute_children(ctx, slot, size);
  return size;
}

}  // namespace layout::detail
