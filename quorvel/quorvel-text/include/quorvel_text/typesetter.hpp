// The toolkit's typesetter: fonts (the system's plus four linked into the program), the
// monospace stack, two layout contexts and a two-generation cache of plain layouts.
//
// Layouts are immutable and shared: a cache hit hands out another reference to the same
// layout. A Typesetter is used by one thread at a time; `text_width` uses a thread-local one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/collection.hpp"
#include "text/layout.hpp"

// Only named here: its header brings the wire codec with it.
namespace quorvel_wire_escena {
struct PeticionMedida;
}

namespace quorvel_text {

// A finished layout: plain (one style) or coloured (a brush per range, read from the
// layout's styles). Shared, never changed after it is made.
using PlainLayout = std::shared_ptr<const text::Layout>;
using ColouredLayout = std::shared_ptr<const text::Layout>;

// The solid colour of a run, straight alpha.
struct RunBrush {
  float r { 0 }, g { 0 }, b { 0 }, a { 1 };
  bool operator==(const RunBrush&) const = default;
};

// One override of `layout_spans` over the bytes [start, end).
struct TextSpan {
  std::optional<std::string> family;
  std::optional<float> size;
  std::optional<float> weight;
  std::optional<RunBrush> brush;
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<bool> strikethrough;
  std::size_t start { 0 };
  std::size_t end { 0 };
};

// One colour of `layout_runs` over the bytes [start, end).
struct ColourRun {
  std::size_t start { 0 };
  std::size_t end { 0 };
  RunBrush colour {};
};

// A block of text to measure or draw; `text` is borrowed.
struct TextBlock {
  std::optional<std::string> family;
  std::optional<float> max_width;
  std::string_view text;
  double x { 0 };
  double y { 0 };
  RunBrush colour {};
  float size { 14 };
  float line_height { 1.2f };
  bool italic { false };
  std::uint8_t align { 0 };  // 0 start, 1 middle, 2 end, 3 justified
};

// Every input of a plain layout. Floats enter as their bit patterns, so 0.0 and -0.0 differ
// and a NaN equals the same NaN.
struct ShapeKey {
  std::string text;
  std::optional<std::string> family;
  std::string font_features;
  std::string font_variations;
  std::uint32_t size { 0 };
  std::uint32_t line_height { 0 };
  std::uint32_t weight { 0 };
  std::uint32_t letter_spacing { 0 };
  std::uint32_t word_spacing { 0 };
  std::uint32_t width { 0 };
  std::optional<std::uint32_t> max_width;
  std::uint8_t align { 0 };
  bool italic { false };
  bool underline { false };
  bool strikethrough { false };
  bool break_anywhere { false };
  bool operator==(const ShapeKey&) const = default;
};

struct ShapeKeyHash {
  std::uint64_t seed { 0 };
  std::size_t operator()(const ShapeKey& key) const;
};

// Two generations of finished plain layouts. A lookup that misses `current` but finds the
// key in `previous` moves it back to `current`; a miss that finds `current` full turns it
// into `previous` (dropping the old one) before inserting. Memory stays bounded by two
// generations without per-entry bookkeeping.
struct ShapeCache {
  using Map = std::unordered_map<ShapeKey, PlainLayout, ShapeKeyHash>;
  Map current;
  Map previous;
  std::size_t limit { 512 };
  std::uint64_t hits { 0 };
  std::uint64_t misses { 0 };

  ShapeCache();
  // The stored layout, counting a hit; none (and a miss) when neither generation has it.
  [[nodiscard]] std::optional<PlainLayout> find(const ShapeKey& key);
  void insert(ShapeKey key, PlainLayout layout);
  void clear();
};

// "Liberation Mono", then the best Nerd Font of the list when there is one: names ending in
// "Nerd Font Mono" first, then "Nerd Font", then the others, each group by byte order.
[[nodiscard]] std::string monospace_stack_for(std::span<const std::string> family_names);

class Typesetter {
public:
  // The system's fonts are listed the first time a text needs one (see text::FontCollection);
  // `SystemFonts::Load` lists them at once.
  explicit Typesetter(text::SystemFonts system = text::SystemFonts::OnDemand);

  [[nodiscard]] PlainLayout layout(std::string_view text, float size, std::optional<float> max_width,
                                   std::uint8_t align, float line_height, bool italic,
                                   std::optional<std::string_view> family, float weight, bool underline,
                                   bool strikethrough, float letter_spacing, float word_spacing);

  // At most `max_lines` lines (counted from 1), cut at the end of the last one, optionally
  // ending in "…". No count, a count of 0 or a text that fits gives the whole layout.
  [[nodiscard]] PlainLayout layout_clamped(std::string_view text, float size, std::optional<float> max_width,
                                           std::uint8_t align, float line_height, bool italic,
                                           std::optional<std::string_view> family, float weight, bool underline,
                                           bool strikethrough, float letter_spacing, float word_spacing,
                                           bool break_anywhere, std::string_view font_features,
                                           std::string_view font_variations, float width,
                                           std::optional<std::uint32_t> max_lines, bool ellipsis);

  // Not cached. Spans that are empty, reversed or reach past the text are ignored.
  [[nodiscard]] ColouredLayout layout_spans(std::string_view text, float size, RunBrush default_brush, float weight,
                                            float line_height, bool italic, std::optional<std::string_view> family,
                                            bool underline, bool strikethrough, std::span<const TextSpan> spans,
                                            std::optional<float> max_width, std::uint8_t align);

  // Not cached; lines break only at hard breaks.
  [[nodiscard]] ColouredLayout layout_runs(std::string_view text, float size, RunBrush default_brush,
                                           std::span<const ColourRun> runs, std::uint8_t align, float line_height,
                                           float weight, bool underline, bool strikethrough,
                                           std::optional<std::string_view> family);

  [[nodiscard]] PlainLayout layout_block(const TextBlock& block);
  // Width (trailing white space not counted) and height of the block's layout.
  [[nodiscard]] std::pair<float, float> measure(const TextBlock& block);
  // Width and height of a wire text-measure request: through `layout_spans` (default colour,
  // ranges without brush) when it carries ranges, else through `layout_clamped`.
  [[nodiscard]] std::pair<float, float> medir_peticion(const quorvel_wire_escena::PeticionMedida& peticion,
                                                       std::optional<float> max_width);

  [[nodiscard]] bool hay_familia(std::string_view name) const;
  [[nodiscard]] std::vector<std::string> familias_disponibles() const;
  [[nodiscard]] bool hay_fuente_de_emoji() const;
  // Drops every cached layout and gives the collection for adding fonts.
  [[nodiscard]] text::FontCollection& font_context_mut();

  // Worked out from the installed families the first time it is asked for, listing the
  // system's fonts then.
  [[nodiscard]] const std::string& monospace_stack() const;
  [[nodiscard]] const ShapeCache& cache() const { return cache_; }
  [[nodiscard]] const text::FontCollection& fonts() const { return fonts_; }

private:
  // The weight, slant and width a text may be drawn in.
  struct FaceStyle {
    float weight { 400 };
    bool italic { false };
    float width { 100 };
  };
  [[nodiscard]] PlainLayout plain(ShapeKey key);
  // `family` with "Liberation Mono" replaced by the monospace stack, unless the system's fonts
  // are still to be listed and Liberation Mono's own faces draw every character of `text` in
  // each of `styles` (the stack then lays it out in the same faces).
  [[nodiscard]] std::string_view substitute(std::string_view family, std::string_view text,
                                            std::span<const FaceStyle> styles) const;

  text::FontCollection fonts_;
  mutable std::optional<std::string> monospace_stack_;
  text::LayoutContext plain_context_;
  text::LayoutContext coloured_context_;
  ShapeCache cache_;
};

// Width of `text` on one line at `size` through this thread's own typesetter; 0 for an empty
// text without laying anything out.
[[nodiscard]] float text_width(std::string_view text, float size);
// The same in a family (none: the default family), on the same thread-local typesetter.
[[nodiscard]] float text_width_in(std::string_view text, float size, std::optional<std::string_view> family);
[[nodiscard]] float text_width_with(Typesetter& typesetter, std::string_view text, float size);

}  // namespace quorvel_text
