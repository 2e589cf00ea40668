// Shapes each item with HarfBuzz over the whole text (so context across item boundaries is
// seen) and groups the glyphs into clusters in logical order.
#include <algorithm>
#include <cmath>

#include "layout_impl.hpp"
#include "unicode/white_space.hpp"
#include "utf8.hpp"

namespace text {

namespace {

// HarfBuzz positions are in 1/64 pixel.
constexpr float position_scale = 64.0f;

// An item without a face gets only size, line height and estimated metrics; its font, decorations
// and synthesis keep their defaults.
ItemInfo item_info(FontCollection::Impl& fonts, const Item& item, const Style& style) {
  ItemInfo info;
  info.size = style.size;
  info.line_height = style.size * style.line_height;
  if (item.face == no_face) {
    info.ascent = style.size * 0.8f;
    info.descent = style.size * 0.2f;
    return info;
  }
  FaceEntry& face = fonts.faces[item.face];
  info.font = Font { .data = face.data, .index = face.index };
  const FaceMetrics& m = face.metrics;
  info.ascent = m.ascent * style.size;
  info.descent = m.descent * style.size;
  info.decorations = DecorationMetrics {
    .underline_offset = style.underline_offset.value_or(m.underline_offset * style.size),
    .underline_thickness = style.underline_thickness.value_or(m.underline_thickness * style.size),
    .strikethrough_offset = style.strikethrough_offset.value_or(m.strikeout_offset * style.size),
    .strikethrough_thickness = style.strikethrough_thickness.value_or(m.strikeout_thickness * style.size),
  };
  // Bold is imitated only when the face is clearly too light and has no weight axis: for weight
  // 700 a face of 400 is below 550 and is emboldened, while one of 600 is not.
  info.synthesis.embolden = style.weight >= 600 && face.weight < style.weight - 150 && !face.has_wght;
  if (style.style == FontStyle::Italic && !face.italic && !face.oblique) info.synthesis.skew_degrees = 14.0f;
  return info;
}

// The settings stay on the face's `hb_font`, which items with the same face share, so this must
// run for each item before it is shaped.
void set_variations(FaceEntry& face, const Style& style, ItemInfo& info) {
  if (!face.variable) return;
  std::vector<hb_variation_t> vars;
  auto has = [&](std::uint32_t tag) {
    for (const FontVariation& v : style.variations) {
      if (v.tag == tag) return true;
    }
    return false;
  };
  // Weight and width drive their axes only if the style does not set that axis itself, so an
  // explicit variation wins.
  if (face.has_wght && !has(make_tag("wght"))) vars.push_back(hb_variation_t { make_tag("wght"), style.weight });
  if (face.has_wdth && !has(make_tag("wdth"))) vars.push_back(hb_variation_t { make_tag("wdth"), style.width });
  for (const FontVariation& v : style.variations) vars.push_back(hb_variation_t { v.tag, v.value });
  hb_font_set_variations(face.hb_font, vars.data(), static_cast<unsigned>(vars.size()));
  unsigned count = 0;
  const int* coords = hb_font_get_var_coords_normalized(face.hb_font, &count);
  // Copied because the array belongs to the font and is good only until its variations change.
  info.coords.assign(coords, coords + count);
}

}  // namespace

// Refills `ctx.shaped` from `ctx.items`, replacing what an earlier call left there. Each item is
// shaped, or given empty clusters, and then its clusters are finished: line breaks merged, ends
// set, spacing added.
void shape(LayoutContext::Impl& ctx, FontCollection::Impl& fonts, std::string_view text,
           const std::vector<Style>& styles) {
  Shaped& out = ctx.shaped;
  out.clusters.clear();
  out.glyphs.clear();
  out.items.clear();
  std::vector<hb_feature_t> features;
  for (std::uint32_t item_index = 0; item_index < ctx.items.size(); ++item_index) {
    const Item& item = ctx.items[item_index];
    const Style& style = styles[item.style];
    const bool have_face = item.face != no_face && fonts.load(item.face);
    ItemInfo info = item_info(fonts, item, style);
    // Marks where this item's clusters begin, so that the passes below leave those of earlier
    // items alone.
    const std::size_t first_cluster = out.clusters.size();
    if (have_face) {
      FaceEntry& face = fonts.faces[item.face];
      // HarfBuzz works in integers, so size 16 becomes a scale of 1024 and an advance of 512 reads
      // back as 8 pixels. The scale also stays on the shared font and is set anew for each item.
      const int scale = static_cast<int>(std::lround(style.size * position_scale));
      hb_font_set_scale(face.hb_font, scale, scale);
      set_variations(face, style, info);
      hb_buffer_t* buf = ctx.buffer;
      hb_buffer_clear_contents(buf);
      // Cluster values come back as byte offsets into the whole text, not into the item, so they
      // can serve directly as `start`.
      hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(item.start),
                         static_cast<int>(item.end - item.start));
      hb_buffer_set_direction(buf, (item.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_buffer_set_script(buf, item.script);
      hb_buffer_set_language(buf, hb_language_get_default());
      features.clear();
      for (const FontFeature& f : style.features) {
        features.push_back(hb_feature_t { f.tag, f.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END });
      }
      hb_shape(face.hb_font, buf, features.data(), static_cast<unsigned>(features.size()));
      unsigned n = 0;
      const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buf, &n);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
      const bool rtl = item.level & 1;
      // Glyphs come in visual order; walk them in logical order, one cluster per run of equal
      // cluster values, keeping each cluster's glyphs in visual order.
      std::size_t k = 0;
      while (k < n) {
        const std::size_t gi = rtl ? n - 1 - k : k;
        const std::uint32_t cluster = infos[gi].cluster;
        std::size_t count = 1;
        while (k + count < n && infos[rtl ? n - 1 - (k + count) : k + count].cluster == cluster) ++count;
        // For right-to-left clusters 6, 3, 3, 0 the walk begins at glyph 3. At k = 1 it finds two
        // glyphs of cluster 3, and 4 - (1 + 2) = 1 is where they begin, so glyphs 1 and 2 are
        // copied in that order.
        const std::size_t vis_begin = rtl ? n - (k + count) : k;
        ShapedCluster c;
        c.start = cluster;
        c.item = item_index;
        c.glyph_begin = static_cast<std::uint32_t>(out.glyphs.size());
        for (std::size_t g = vis_begin; g < vis_begin + count; ++g) {
          const float adv = static_cast<float>(pos[g].x_advance) / position_scale;
          out.glyphs.push_back(ShapedGlyph { infos[g].codepoint, static_cast<float>(pos[g].x_offset) / position_scale,
                                             static_cast<float>(pos[g].y_offset) / position_scale, adv });
          c.advance += adv;
        }
        c.glyph_end = static_cast<std::uint32_t>(out.glyphs.size());
        out.clusters.push_back(c);
        k += count;
      }
    }
    // Also taken when the face fails to load or shaping yields no glyphs.
    if (out.clusters.size() == first_cluster) {
      // No face: one empty cluster per character so positions still map.
      for (std::size_t i = item.start; i < item.end;) {
        ShapedCluster c;
        c.start = i;
        c.item = item_index;
        c.glyph_begin = c.glyph_end = static_cast<std::uint32_t>(out.glyphs.size());
        out.clusters.push_back(c);
        i += decode_utf8(text, i).len;
      }
    }
    // CR LF is one line break, though HarfBuzz gives each its own cluster.
    for (std::size_t ci = first_cluster; ci + 1 < out.clusters.size(); ++ci) {
      ShapedCluster& c = out.clusters[ci];
      const ShapedCluster& next = out.clusters[ci + 1];
      if (text[c.start] == '\r' && next.start == c.start + 1 && text[next.start] == '\n') {
        // The two glyph ranges are adjacent, so extending the first covers both. The second
        // advance can be dropped because a line break's advance is set to zero below.
        c.glyph_end = std::max(c.glyph_end, next.glyph_end);
        out.clusters.erase(out.clusters.begin() + static_cast<std::ptrdiff_t>(ci + 1));
      }
    }
    // Ends, white space and spacing.
    for (std::size_t ci = first_cluster; ci < out.clusters.size(); ++ci) {
      ShapedCluster& c = out.clusters[ci];
      // Done after the merge, so that the joined cluster spans both characters. Starts of 0, 1 and
      // 3 in an item ending at 5 give ends of 1, 3 and 5.
      c.end = ci + 1 < out.clusters.size() ? out.clusters[ci + 1].start : item.end;
      bool all_white = true;
      bool space = false;
      for (std::size_t i = c.start; i < c.end;) {
        const Decoded d = decode_utf8(text, i);
        i += d.len;
        if (is_newline(d.cp)) c.newline = true;
        if (!unicode::is_white_space(d.cp)) all_white = false;
        // Only the plain and the no-break space take word spacing; a tab is white space but gets
        // none.
        if (d.cp == 0x20 || d.cp == 0xA0) space = true;
      }
      c.whitespace = all_white && c.end > c.start;
      // A line break takes no room and shows nothing. Its glyphs stay in `out.glyphs` but no
      // cluster refers to them, and skipping the rest keeps letter spacing off it.
      if (c.newline) {
        c.advance = 0;
        c.glyph_end = c.glyph_begin;
        continue;
      }
      // White space the font has no glyph for (a tab, say) keeps the missing glyph's advance
      // but shows nothing: drawn, the missing glyph is a box.
      if (c.whitespace) {
        bool missing = c.glyph_end > c.glyph_begin;
        for (std::uint32_t g = c.glyph_begin; g < c.glyph_end; ++g) missing = missing && out.glyphs[g].id == 0;
        if (missing) c.glyph_end = c.glyph_begin;
      }
      // Spacing goes to the cluster and not to its glyphs, so a cluster of several glyphs is not
      // pulled apart.
      c.advance += style.letter_spacing;
      if (space) c.advance += style.word_spacing;
    }
    // Pushed once per item, with or without a face, because clusters use the same index for
    // `ctx.items` and `out.items`.
    out.items.push_back(std::move(info));
  }
}

}  // namespace text
