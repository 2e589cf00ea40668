// Grapheme clusters are the unit of font choice: a cluster takes the first face of its
// style's families that covers all its characters, then the fallback families of its
// script, then those of Common ("Zyyy"), then any face of the collection. A collection whose
// system fonts are still to be listed lists them when the choice reaches a part of that order
// they could change.
#include <unicode/uscript.h>

#include <algorithm>

#include "layout_impl.hpp"
#include "utf8.hpp"

namespace text {

namespace {

bool covers_all(const FontCollection::Impl& fonts, FaceId face, const char32_t* cps, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!fonts.covers(face, cps[i])) return false;
  }
  return true;
}

std::uint32_t script_tag(UScriptCode script) {
  const char* name = uscript_getShortName(script);
  return name ? make_tag(name) : make_tag("Zyyy");
}

// What `choose_face` answers when the answer depends on system fonts still to be listed.
constexpr FaceId needs_system_fonts = no_face - 1;

FaceId choose_face(FontCollection::Impl& fonts, const Chain& chain, const Style& style, UScriptCode script,
                   const char32_t* cps, std::size_t n) {
  for (FaceId f : chain.faces) {
    if (covers_all(fonts, f, cps, n)) return f;
  }
  if (!chain.complete) return needs_system_fonts;
  for (std::uint32_t tag : { script_tag(script), make_tag("Zyyy") }) {
    auto it = fonts.fallbacks.find(tag);
    if (it == fonts.fallbacks.end()) continue;
    const Chain fallback = fonts.faces_of(it->second, style);
    for (FaceId f : fallback.faces) {
      if (covers_all(fonts, f, cps, n)) return f;
    }
    if (!fallback.complete) return needs_system_fonts;
  }
  // Any face of the collection, the system's first: a search the system's fonts take part in.
  if (fonts.system_pending) return needs_system_fonts;
  if (FaceId f = fonts.first_in_listing_order([&](FaceId id) { return covers_all(fonts, id, cps, n); });
      f != no_face) {
    return f;
  }
  if (n > 1) return choose_face(fonts, chain, style, script, cps, 1);
  if (!chain.faces.empty()) return chain.faces.front();
  return fonts.first_in_listing_order([](FaceId) { return true; });
}

bool is_real_script(UScriptCode s) { return s != USCRIPT_COMMON && s != USCRIPT_INHERITED && s != USCRIPT_UNKNOWN; }

}  // namespace

void itemize(LayoutContext::Impl& ctx, FontCollection::Impl& fonts, std::string_view text,
             const std::vector<Style>& styles) {
  ctx.items.clear();
  const std::size_t len = text.size();
  if (len == 0) return;
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });

  // The script Common characters at the start take: the first real script of the text.
  UScriptCode current = USCRIPT_COMMON;
  for (std::size_t i = 0; i < len;) {
    const Decoded d = decode_utf8(text, i);
    i += d.len;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(static_cast<UChar32>(d.cp), &status);
    if (is_real_script(s)) {
      current = s;
      break;
    }
  }

  // The face list of each style, looked up once per layout, and again once the system's fonts
  // have been listed in the middle of it (which drops the collection's memoised lists).
  std::vector<const Chain*> chains;
  chains.reserve(styles.size());
  const auto look_up_chains = [&] {
    chains.clear();
    for (const Style& style : styles) chains.push_back(&fonts.chain(style));
  };
  look_up_chains();
  const auto choose = [&](std::uint32_t style, UScriptCode script, const char32_t* cps, std::size_t n) {
    FaceId face = choose_face(fonts, *chains[style], styles[style], script, cps, n);
    if (face == needs_system_fonts) {
      fonts.list_system_fonts();
      look_up_chains();
      face = choose_face(fonts, *chains[style], styles[style], script, cps, n);
    }
    return face;
  };
  UScriptCode hb_script_of = USCRIPT_INVALID_CODE;
  hb_script_t hb_script = HB_SCRIPT_COMMON;

  std::size_t segment = 0;
  std::size_t pos = 0;
  std::int32_t next_boundary = 0;
  const bool icu = !ascii && ctx.segmentation_ready;
  if (icu) next_boundary = ubrk_first(ctx.characters);
  char32_t cps[32];
  while (pos < len) {
    std::size_t end;
    if (!icu) {
      end = pos + decode_utf8(text, pos).len;
      if (text[pos] == '\r' && end < len && text[end] == '\n') ++end;
    } else {
      next_boundary = ubrk_following(ctx.characters, static_cast<std::int32_t>(pos));
      end = next_boundary == UBRK_DONE ? len : static_cast<std::size_t>(next_boundary);
      if (end <= pos) end = pos + 1;
    }
    while (segment + 1 < ctx.segments.size() && ctx.segments[segment].end <= pos) ++segment;
    // Style boundaries inside a cluster split it: the style wins over the cluster.
    end = std::min(end, std::max(ctx.segments[segment].end, pos + 1));
    const std::uint32_t style = ctx.segments[segment].style;

    std::size_t n = 0;
    UScriptCode cluster_script = USCRIPT_COMMON;
    for (std::size_t i = pos; i < end;) {
      const Decoded d = decode_utf8(text, i);
      i += d.len;
      if (cluster_script == USCRIPT_COMMON) {
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode s = uscript_getScript(static_cast<UChar32>(d.cp), &status);
        if (is_real_script(s)) cluster_script = s;
      }
      if (!is_ignorable_for_coverage(d.cp) && !is_newline(d.cp) && n < std::size(cps)) cps[n++] = d.cp;
    }
    if (is_real_script(cluster_script)) current = cluster_script;
    const UScriptCode script = current;

    FaceId face = no_face;
    if (n == 0) {
      // Controls and line breaks keep the face of what precedes them.
      face = !ctx.items.empty() && ctx.items.back().style == style ? ctx.items.back().face
                                                                      : choose(style, script, cps, 0);
    } else {
      face = choose(style, script, cps, n);
    }
    const std::uint8_t level = ctx.levels.empty() ? 0 : ctx.levels[pos];
    if (script != hb_script_of) {
      hb_script_of = script;
      hb_script = hb_script_from_string(uscript_getShortName(script), -1);
    }

    if (!ctx.items.empty()) {
      Item& last = ctx.items.back();
      if (last.style == style && last.face == face && last.level == level && last.script == hb_script) {
        last.end = end;
        pos = end;
        continue;
      }
    }
    ctx.items.push_back(Item { .start = pos, .end = end, .style = style, .face = face, .level = level, .script = hb_script });
    pos = end;
  }
}

}  // namespace text
