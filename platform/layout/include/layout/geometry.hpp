// Plain geometry records of the layout engine: sizes, points, edges, available space and the
// computed layout of one node.
#pragma once

#include <optional>

namespace layout {

template <class T>
struct Size {
  T width {};
  T height {};
  bool operator==(const Size&) const = default;
};

template <class T>
struct Point {
  T x {};
  T y {};
  bool operator==(const Point&) const = default;
};

template <class T>
struct Edges {
  T left {};
  T right {};
  T top {};
  T bottom {};
  bool operator==(const Edges&) const = default;
};

// The room a node may take along one axis: a definite length, or the node's min-content or
// max-content size when the space is being probed.
struct AvailableSpace {
  enum class Kind : unsigned char { Definite, MinContent, MaxContent };
  Kind kind { Kind::MaxContent };
  float value { 0.0f };

  static constexpr AvailableSpace definite(float v) { return { Kind::Definite, v }; }
  static constexpr AvailableSpace min_content() { return { Kind::MinContent, 0.0f }; }
  static constexpr AvailableSpace max_content() { return { Kind::MaxContent, 0.0f }; }

  [[nodiscard]] constexpr bool is_definite() const { return kind == Kind::Definite; }
  [[nodiscard]] constexpr std::optional<float> as_definite() const {
    return is_definite() ? std::optional<float>(value) : std::nullopt;
  }
  // The same space less `amount` (only a definite length changes; never below zero).
  [[nodiscard]] constexpr AvailableSpace minus(float amount) const {
    if (!is_definite()) return *this;
    const float rest = value - amount;
    return definite(rest > 0.0f ? rest : 0.0f);
  }
  bool operator==(const AvailableSpace&) const = default;
};

// One node's layout: its border box, located relative to its parent's border box.
struct Layout {
  Point<float> location;
  Size<float> size;
  bool operator==(const Layout&) const = default;
};

}  // namespace layout
