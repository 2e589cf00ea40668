// The per-node style record: flexbox, grid and block properties, compared as a whole.
//
// Sizes are border-box sizes (they include padding and border). Percentages are written as
// percent (50 is half) and resolve against the containing block's content box: widths, the
// horizontal and vertical padding, border and margin against its width, heights against its
// height. The default style is flex-grow 0 and flex-shrink 0: nothing grows or shrinks unless
// asked to.
#pragma once

#include "layout/geometry.hpp"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace layout {

enum class Display : std::uint8_t { Flex, Block, Grid, None };
enum class Position : std::uint8_t { Relative, Absolute };

// A length in pixels, a percentage of the containing block, or automatic.
struct Dimension {
  enum class Unit : std::uint8_t { Auto, Px, Percent };
  Unit unit { Unit::Auto };
  float value { 0.0f };

  static constexpr Dimension automatic() { return { Unit::Auto, 0.0f }; }
  static constexpr Dimension px(float v) { return { Unit::Px, v }; }
  static constexpr Dimension percent(float v) { return { Unit::Percent, v }; }
  [[nodiscard]] constexpr bool is_auto() const { return unit == Unit::Auto; }
  bool operator==(const Dimension&) const = default;
};

inline constexpr Edges<Dimension> ZERO_EDGES { Dimension::px(0), Dimension::px(0),
                                               Dimension::px(0), Dimension::px(0) };

// Alignment of items within their line or area (align-items/-self, justify-items/-self).
// Baseline aligns as start.
enum class Align : std::uint8_t { Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };

// Distribution of lines or tracks (align-content) and of items along the main axis
// (justify-content).
enum class AlignContent : std::uint8_t {
  Start, End, FlexStart, FlexEnd, Center, Stretch, SpaceBetween, SpaceEvenly, SpaceAround
};

enum class FlexDirection : std::uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap, WrapReverse };
enum class GridAutoFlow : std::uint8_t { Row, Column, RowDense, ColumnDense };

// The lower bound of a grid track.
struct MinTrack {
  enum class Kind : std::uint8_t { Px, Percent, Auto, MinContent, MaxContent };
  Kind kind { Kind::Auto };
  float value { 0.0f };
  bool operator==(const MinTrack&) const = default;
};

// The upper bound of a grid track; `FitContent` holds its limit in `limit`.
struct MaxTrack {
  enum class Kind : std::uint8_t { Px, Percent, Auto, MinContent, MaxContent, FitContent, Fr };
  Kind kind { Kind::Auto };
  float value { 0.0f };
  Dimension limit {};
  bool operator==(const MaxTrack&) const = default;
};

struct TrackSize {
  MinTrack min {};
  MaxTrack max {};

  static constexpr TrackSize px(float v) {
    return { { MinTrack::Kind::Px, v }, { MaxTrack::Kind::Px, v, {} } };
  }
  static constexpr TrackSize percent(float v) {
    return { { MinTrack::Kind::Percent, v }, { MaxTrack::Kind::Percent, v, {} } };
  }
  // `v`fr is minmax(auto, `v`fr).
  static constexpr TrackSize fr(float v) { return { {}, { MaxTrack::Kind::Fr, v, {} } }; }
  static constexpr TrackSize automatic() { return {}; }
  static constexpr TrackSize min_content() {
    return { { MinTrack::Kind::MinContent, 0 }, { MaxTrack::Kind::MinContent, 0, {} } };
  }
  static constexpr TrackSize max_content() {
    return { { MinTrack::Kind::MaxContent, 0 }, { MaxTrack::Kind::MaxContent, 0, {} } };
  }
  static constexpr TrackSize minmax(MinTrack lo, MaxTrack hi) { return { lo, hi }; }
  static constexpr TrackSize fit_content(Dimension limit) {
    return { {}, { MaxTrack::Kind::FitContent, 0, limit } };
  }
  bool operator==(const TrackSize&) const = default;
};

// repeat(count, tracks) or repeat(auto-fill | auto-fit, tracks).
struct TrackRepeat {
  enum class Count : std::uint8_t { Fixed, AutoFill, AutoFit };
  Count count_kind { Count::Fixed };
  std::uint16_t count { 1 };
  std::vector<TrackSize> tracks;
  bool operator==(const TrackRepeat&) const = default;
};

using TrackEntry = std::variant<TrackSize, TrackRepeat>;

// One end of an item's grid placement: automatic, a line number (negative counts from the
// explicit grid's end, 0 is treated as automatic) or a span.
struct GridPlacement {
  enum class Kind : std::uint8_t { Auto, Line, Span };
  Kind kind { Kind::Auto };
  std::int16_t value { 0 };

  static constexpr GridPlacement automatic() { return {}; }
  static constexpr GridPlacement line(std::int16_t n) { return { Kind::Line, n }; }
  static constexpr GridPlacement span(std::int16_t n) { return { Kind::Span, n }; }
  bool operator==(const GridPlacement&) const = default;
};

struct GridLine {
  GridPlacement start {};
  GridPlacement end {};
  bool operator==(const GridLine&) const = default;
};

struct Style {
  Display display { Display::Flex };
  Position position { Position::Relative };
  Edges<Dimension> inset {};
  Size<Dimension> size {};
  Size<Dimension> min_size {};
  Size<Dimension> max_size {};
  std::optional<float> aspect_ratio {};  // width / height
  Edges<Dimension> margin { ZERO_EDGES };  // auto margins absorb free space
  Edges<Dimension> padding { ZERO_EDGES };
  Edges<Dimension> border { ZERO_EDGES };
  Size<Dimension> gap { Dimension::px(0), Dimension::px(0) };  // width: between columns

  // Unset means normal (stretch for items, stretch for lines, start for justify-content).
  std::optional<Align> align_items {};
  std::optional<Align> align_self {};
  std::optional<Align> justify_items {};
  std::optional<Align> justify_self {};
  std::optional<AlignContent> align_content {};
  std::optional<AlignContent> justify_content {};

  FlexDirection flex_direction { FlexDirection::Row };
  FlexWrap flex_wrap { FlexWrap::NoWrap };
  Dimension flex_basis {};
  float flex_grow { 0.0f };
  float flex_shrink { 0.0f };

  std::vector<TrackEntry> grid_template_rows {};
  std::vector<TrackEntry> grid_template_columns {};
  std::vector<TrackSize> grid_auto_rows {};
  std::vector<TrackSize> grid_auto_columns {};
  GridAutoFlow grid_auto_flow { GridAutoFlow::Row };
  GridLine grid_row {};
  GridLine grid_column {};

  bool operator==(const Style&) const = default;
};

}  // namespace layout
