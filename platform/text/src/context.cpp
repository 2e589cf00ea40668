/*
 * Runs the layout pipeline and holds its first two steps: turning ranged styles into distinct
 * styles plus segments, and text into one bidi level per byte. `layout` calls the steps in a fixed
 * order, because each reads what earlier ones left in the context: segments, break iterators and
 * levels feed `itemize`, whose items go on to shaping, line breaking and line building. The ICU
 * objects and vectors stay in the context, so a later layout reuses them instead of allocating
 * again.
 */
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "layout_impl.hpp"
#include "utf8.hpp"

namespace text {

LayoutContext::Impl::Impl() : buffer(hb_buffer_create()) {}

LayoutContext::Impl::~Impl() {
  if (line_breaks) ubrk_close(line_breaks);
  if (characters) ubrk_close(characters);
  if (bidi) ubidi_close(bidi);
  if (utext) utext_close(utext);
  hb_buffer_destroy(buffer);
}

bool LayoutContext::Impl::set_text(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU reuses the `UText` passed in and allocates one only when it is null. It refers to the
  // caller's bytes without copying them, so `text` must stay alive while the break iterators are
  // in use.
  utext = utext_openUTF8(utext, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return false;
  if (!line_breaks) line_breaks = ubrk_open(UBRK_LINE, "en", nullptr, 0, &status);
  if (!characters) characters = ubrk_open(UBRK_CHARACTER, "en", nullptr, 0, &status);
  if (U_FAILURE(status) || !line_breaks || !characters) return false;
  ubrk_setUText(line_breaks, utext, &status);
  ubrk_setUText(characters, utext, &status);
  return U_SUCCESS(status);
}

LayoutContext::LayoutContext() : impl_(std::make_unique<Impl>()) {}
LayoutContext::~LayoutContext() = default;
LayoutContext::LayoutContext(LayoutContext&&) noexcept = default;
LayoutContext& LayoutContext::operator=(LayoutContext&&) noexcept = default;

void resolve_styles(std::string_view text, const RangedStyles& ranged, float scale, std::vector<Style>& styles,
                    std::vector<StyleSegment>& segments) {
  styles.clear();
  segments.clear();
  // Clamping comes before scaling, and a NaN or infinite value takes the fallback: a NaN weight
  // becomes 400, while a weight of 2000 becomes 1000.
  auto scaled = [scale](Style s) {
    // Sizes that would overflow the shaper's fixed-point scale, or are no number at all, are
    // clamped; a negative size draws nothing.
    auto sane = [](float v, float lo, float hi, float fallback) {
      return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    };
    s.size = sane(s.size, 0.0f, 10000.0f, 0.0f);
    s.line_height = sane(s.line_height, 0.0f, 1000.0f, 1.2f);
    s.letter_spacing = sane(s.letter_spacing, -10000.0f, 10000.0f, 0.0f);
    s.word_spacing = sane(s.word_spacing, -10000.0f, 10000.0f, 0.0f);
    s.weight = sane(s.weight, 1.0f, 1000.0f, 400.0f);
    s.width = sane(s.width, 1.0f, 1000.0f, 100.0f);
    // Only the lengths are multiplied; weight, width and `line_height` keep their values at any
    // scale.
    if (scale != 1.0f) {
      s.size *= scale;
      s.letter_spacing *= scale;
      s.word_spacing *= scale;
    }
    return s;
  };
  // Returns the index of an equal style or appends a new one. Segments store these indices, so
  // existing entries must not move. Comparison happens after clamping and scaling, so styles that
  // differ only in clamped-away values share an entry.
  auto intern = [&](Style s) -> std::uint32_t {
    for (std::size_t i = 0; i < styles.size(); ++i) {
      if (styles[i] == s) return static_cast<std::uint32_t>(i);
    }
    styles.push_back(std::move(s));
    return static_cast<std::uint32_t>(styles.size() - 1);
  };
  const std::size_t len = text.size();
  std::vector<const StyleSpan*> spans;
  for (const StyleSpan& s : ranged.spans) {
    // Empty, reversed or overlong spans are dropped whole, not clipped, which keeps every cut
    // within the text.
    if (s.start < s.end && s.end <= len) spans.push_back(&s);
  }
  // Empty text ends up here too, since no span fits in it; the single segment 0..0 still gives
  // later steps a style.
  if (spans.empty()) {
    intern(scaled(ranged.defaults));
    segments.push_back(StyleSegment { 0, len, 0 });
    return;
  }
  // Between two neighbouring cuts the set of covering spans cannot change. For 10 bytes with spans
  // 2..6 and 4..8 the cuts are 0, 2, 4, 6, 8, 10, and both patches apply to 4..6.
  std::vector<std::size_t> cuts { 0, len };
  for (const StyleSpan* s : spans) {
    cuts.push_back(s->start);
    cuts.push_back(s->end);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    Style s = ranged.defaults;
    for (const StyleSpan* span : spans) {
      // Patches go on in the order of the spans, so a later span is applied on top of an earlier
      // one.
      if (span->start <= cuts[i] && span->end >= cuts[i + 1]) apply_patch(s, span->patch);
    }
    const std::uint32_t id = intern(scaled(std::move(s)));
    // Merging equal neighbours keeps a span that changes nothing from splitting a segment, which
    // would also split clusters in `itemize`.
    if (!segments.empty() && segments.back().style == id) segments.back().end = cuts[i + 1];
    else segments.push_back(StyleSegment { cuts[i], cuts[i + 1], id });
  }
  if (segments.empty()) segments.push_back(StyleSegment { 0, 0, intern(scaled(ranged.defaults)) });
}

Direction resolve_bidi(LayoutContext::Impl& ctx, std::string_view text) {
  ctx.levels.assign(text.size(), 0);
  bool rtl = false;
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode_utf8(text, i);
    i += d.len;
    // No ASCII character has a right-to-left class, so the property lookup is skipped.
    if (d.cp < 0x80) continue;
    const auto dir = u_charDirection(static_cast<UChar32>(d.cp));
    if (dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC || dir == U_RIGHT_TO_LEFT_EMBEDDING ||
        dir == U_RIGHT_TO_LEFT_OVERRIDE || dir == U_RIGHT_TO_LEFT_ISOLATE) {
      rtl = true;
      break;
    }
  }
  // Without a right-to-left character every level stays at the 0 assigned above, and the UTF-16
  // conversion is avoided.
  if (!rtl) return Direction::LeftToRight;
  ctx.utf16.clear();
  ctx.utf16_to_byte.clear();
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode_utf8(text, i);
    // Characters beyond the BMP take two units: U+1F600 gives v = 0xF600, hence 0xD83D and 0xDE00.
    // Both units map to the same byte offset, which keeps `utf16_to_byte` parallel to `utf16`.
    if (d.cp >= 0x10000) {
      const char32_t v = d.cp - 0x10000;
      ctx.utf16.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      ctx.utf16.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
      ctx.utf16_to_byte.push_back(static_cast<std::uint32_t>(i));
      ctx.utf16_to_byte.push_back(static_cast<std::uint32_t>(i));
    } else {
      ctx.utf16.push_back(static_cast<char16_t>(d.cp));
      ctx.utf16_to_byte.push_back(static_cast<std::uint32_t>(i));
    }
    i += d.len;
  }
  UErrorCode status = U_ZERO_ERROR;
  if (!ctx.bidi) ctx.bidi = ubidi_open();
  // The paragraph level comes from the first strong character, left-to-right if there is none. ICU
  // keeps a pointer to the UTF-16 text, so `ctx.utf16` must not change until the levels are read.
  ubidi_setPara(ctx.bidi, reinterpret_cast<const UChar*>(ctx.utf16.data()), static_cast<int32_t>(ctx.utf16.size()),
                UBIDI_DEFAULT_LTR, nullptr, &status);
  if (U_FAILURE(status)) return Direction::LeftToRight;
  const UBiDiLevel* levels = ubidi_getLevels(ctx.bidi, &status);
  if (U_FAILURE(status) || !levels) return Direction::LeftToRight;
  for (std::size_t k = 0; k < ctx.utf16.size(); ++k) {
    const std::size_t b = ctx.utf16_to_byte[k];
    // For the first half of a surrogate pair `e` equals `b`, so nothing is written; the second
    // half then covers all bytes of the character.
    const std::size_t e = k + 1 < ctx.utf16_to_byte.size() ? ctx.utf16_to_byte[k + 1] : text.size();
    for (std::size_t j = b; j < e; ++j) ctx.levels[j] = levels[k];
  }
  // Odd levels are right-to-left.
  return (ubidi_getParaLevel(ctx.bidi) & 1) ? Direction::RightToLeft : Direction::LeftToRight;
}

Layout layout(LayoutContext& context, FontCollection& fonts, std::string_view text, const RangedStyles& styles,
              const LayoutOptions& options) {
  LayoutContext::Impl& ctx = context.impl();
  FontCollection::Impl& fc = fonts.impl();
  Layout out;
  out.text_length = text.size();
  const float scale = std::isfinite(options.scale) && options.scale > 0 ? options.scale : 1.0f;
  resolve_styles(text, styles, scale, out.styles, ctx.segments);
  // A failure here does not stop the layout: `itemize` checks the flag and steps by code point
  // instead of by grapheme cluster.
  ctx.segmentation_ready = ctx.set_text(text);
  out.direction = resolve_bidi(ctx, text);
  itemize(ctx, fc, text, out.styles);
  shape(ctx, fc, text, out.styles);
  std::optional<float> max_width = options.max_width;
  if (max_width && !std::isfinite(*max_width)) max_width.reset();  // no usable width: no wrapping
  if (max_width) *max_width *= scale;
  const std::vector<LineSpan> spans = break_lines(ctx, text, out.styles, max_width);
  // `build_lines` gets the width in the same scaled units as the styles: 300 at scale 2 arrives as
  // 600.
  LayoutOptions scaled = options;
  scaled.max_width = max_width;
  build_lines(ctx, fc, spans, out.styles, scaled, out);
  return out;
}

}  // namespace text
