/*
 * Turns a piece of text that holds a single symbol into the icon that stands for it. The text is
 * trimmed, stripped of trailing emoji selectors and decoded as exactly one UTF-8 character, which
 * is then looked up by binary search in a table fixed at compile time. Text that fails a step, or
 * a character that is not in the table, gives nullopt instead of a substitute icon. Several
 * characters may share an icon, so the mapping cannot be run backwards.
 */
#include <algorithm>
#include <array>

#include "quorvel_icons/icon.hpp"
#include "unicode/utf8.hpp"
#include "unicode/white_space.hpp"

namespace quorvel_icons {
namespace {

// One row of the lookup table; glyph is the search key, so it decides where a new row has to go.
struct GlyphIcon {
  // A whole code point, not a UTF-8 or UTF-16 unit: rows such as 0x1F50D do not fit in 16 bits.
  char32_t glyph;
  Icon icon;
};

// Sorted by code point for the binary search below.
constexpr std::array<GlyphIcon, 170> kGlyphs { {
  { 0x002B, Icon::plus },
  { 0x00D7, Icon::x },
  { 0x2026, Icon::more },
  { 0x2039, Icon::chevron_left },
  { 0x203A, Icon::chevron_right },
  { 0x2139, Icon::info },
  { 0x2197, Icon::expand },
  { 0x21B6, Icon::refresh },
  { 0x21BA, Icon::refresh },
  { 0x21BB, Icon::refresh },
  { 0x21F1, Icon::expand },
  { 0x2261, Icon::rows },
  { 0x2263, Icon::rows },
  { 0x229E, Icon::grid },
  { 0x22EF, Icon::more },
  { 0x2317, Icon::code },
  { 0x231A, Icon::clock },
  { 0x2326, Icon::eraser },
  { 0x2328, Icon::keyboard },
  { 0x232B, Icon::eraser },
  { 0x2389, Icon::duplicate },
  { 0x238C, Icon::refresh },
  { 0x2398, Icon::copy },
  { 0x2399, Icon::file },
  { 0x23E9, Icon::skip_forward },
  { 0x23EA, Icon::skip_back },
  { 0x23ED, Icon::skip_forward },
  { 0x23EE, Icon::skip_back },
  { 0x23F0, Icon::clock },
  { 0x23F5, Icon::play },
  { 0x23F8, Icon::pause },
  { 0x23F9, Icon::stop },
  { 0x23FA, Icon::record },
  { 0x23FB, Icon::power },
  { 0x23FC, Icon::power },
  { 0x24D8, Icon::info },
  { 0x25A0, Icon::stop },
  { 0x25A4, Icon::grid },
  { 0x25A6, Icon::grid },
  { 0x25AB, Icon::code },
  { 0x25AD, Icon::code },
  { 0x25B2, Icon::chevron_up },
  { 0x25B3, Icon::chevron_up },
  { 0x25B6, Icon::play },
  { 0x25B7, Icon::chevron_right },
  { 0x25B8, Icon::chevron_right },
  { 0x25BA, Icon::play },
  { 0x25BC, Icon::chevron_down },
  { 0x25BD, Icon::chevron_down },
  { 0x25C0, Icon::chevron_left },
  { 0x25C1, Icon::chevron_left },
  { 0x25C6, Icon::layers },
  { 0x25C7, Icon::layers },
  { 0x25C8, Icon::layers },
  { 0x25C9, Icon::record },
  { 0x25CF, Icon::record },
  { 0x25D0, Icon::moon },
  { 0x25F4, Icon::clock },
  { 0x25F5, Icon::clock },
  { 0x25F6, Icon::clock },
  { 0x25F7, Icon::clock },
  { 0x2601, Icon::cloud },
  { 0x2605, Icon::sparkle },
  { 0x2606, Icon::sparkle },
  { 0x2630, Icon::rows },
  { 0x263E, Icon::moon },
  { 0x266A, Icon::music },
  { 0x266B, Icon::music },
  { 0x2699, Icon::settings },
  { 0x26A0, Icon::warning },
  { 0x26AB, Icon::record },
  { 0x26C1, Icon::archive },
  { 0x26D3, Icon::link },
  { 0x26F6, Icon::expand },
  { 0x2701, Icon::scissors },
  { 0x2702, Icon::scissors },
  { 0x2703, Icon::scissors },
  { 0x2704, Icon::scissors },
  { 0x2709, Icon::mail },
  { 0x270E, Icon::edit },
  { 0x270F, Icon::edit },
  { 0x2713, Icon::check },
  { 0x2714, Icon::check },
  { 0x2715, Icon::x },
  { 0x2716, Icon::x },
  { 0x2717, Icon::x },
  { 0x2726, Icon::sparkle },
  { 0x2727, Icon::sparkle },
  { 0x2728, Icon::sparkle },
  { 0x2729, Icon::sparkle },
  { 0x2735, Icon::sparkle },
  { 0x2736, Icon::sparkle },
  { 0x2737, Icon::sparkle },
  { 0x2747, Icon::sparkle },
  { 0x2748, Icon::sparkle },
  { 0x274B, Icon::sparkle },
  { 0x276D, Icon::chevron_right },
  { 0x276F, Icon::chevron_right },
  { 0x2795, Icon::plus },
  { 0x27E9, Icon::chevron_right },
  { 0x27F3, Icon::refresh },
  { 0x2941, Icon::refresh },
  { 0x29C9, Icon::copy },
  { 0x2B58, Icon::power },
  { 0x10A55, Icon::grid },
  { 0x1D362, Icon::rows },
  { 0x1F30D, Icon::globe },
  { 0x1F30E, Icon::globe },
  { 0x1F30F, Icon::globe },
  { 0x1F310, Icon::globe },
  { 0x1F319, Icon::moon },
  { 0x1F31A, Icon::moon },
  { 0x1F399, Icon::mic },
  { 0x1F39A, Icon::equalizer },
  { 0x1F39B, Icon::equalizer },
  { 0x1F39E, Icon::film },
  { 0x1F3A4, Icon::mic },
  { 0x1F3A8, Icon::palette },
  { 0x1F3AC, Icon::film },
  { 0x1F3B5, Icon::music },
  { 0x1F3B6, Icon::music },
  { 0x1F464, Icon::user },
  { 0x1F4BB, Icon::monitor },
  { 0x1F4BE, Icon::save },
  { 0x1F4C1, Icon::folder },
  { 0x1F4C2, Icon::folder },
  { 0x1F4C3, Icon::file_text },
  { 0x1F4C4, Icon::file_text },
  { 0x1F4CB, Icon::copy },
  { 0x1F4DD, Icon::file_text },
  { 0x1F4E6, Icon::archive },
  { 0x1F4E7, Icon::mail },
  { 0x1F4E8, Icon::mail },
  { 0x1F4E9, Icon::mail },
  { 0x1F4F7, Icon::camera },
  { 0x1F4F8, Icon::camera },
  { 0x1F4FD, Icon::film },
  { 0x1F500, Icon::shuffle },
  { 0x1F501, Icon::repeat },
  { 0x1F502, Icon::repeat },
  { 0x1F503, Icon::refresh },
  { 0x1F504, Icon::refresh },
  { 0x1F507, Icon::volume_mute },
  { 0x1F508, Icon::volume },
  { 0x1F509, Icon::volume },
  { 0x1F50A, Icon::volume },
  { 0x1F50D, Icon::search },
  { 0x1F50E, Icon::search },
  { 0x1F50F, Icon::lock },
  { 0x1F510, Icon::lock },
  { 0x1F511, Icon::key },
  { 0x1F512, Icon::lock },
  { 0x1F514, Icon::bell },
  { 0x1F517, Icon::link },
  { 0x1F527, Icon::settings },
  { 0x1F550, Icon::clock },
  { 0x1F552, Icon::clock },
  { 0x1F589, Icon::edit },
  { 0x1F5A5, Icon::monitor },
  { 0x1F5A8, Icon::file },
  { 0x1F5B1, Icon::mouse },
  { 0x1F5B3, Icon::monitor },
  { 0x1F5BC, Icon::image },
  { 0x1F5D1, Icon::trash },
  { 0x1F5DC, Icon::archive },
  { 0x1F5DD, Icon::key },
  { 0x1F64D, Icon::user },
  { 0x1F6E0, Icon::settings },
  { 0x1F9D1, Icon::user },
  { 0x1F9E9, Icon::puzzle },
} };

// A misplaced row stops the build here instead of making lookups miss. A declared array size
// larger than the number of rows is caught too, since the spare elements hold glyph 0 at the end.
// Equal neighbours pass, and the search would then find the first of them.
static_assert(std::is_sorted(kGlyphs.begin(), kGlyphs.end(),
    [](const GlyphIcon& a, const GlyphIcon& b) { return a.glyph < b.glyph; }));
// Asks for the emoji form of the character before it. The table holds bare code points, so this
// has to go before the lookup.
constexpr std::string_view kEmojiPresentation = "\xEF\xB8\x8F";  // U+FE0F

// The one character that must make up all of `s`; none for anything else (several characters,
// overlong forms, surrogates, truncated or stray bytes).
std::optional<char32_t> single_scalar(std::string_view s) {
  // Reached when trimming and removing selectors have left nothing, for example when the text was
  // a lone selector.
  if (s.empty()) return std::nullopt;
  const unicode::utf8::Decoded d = unicode::utf8::decode(s, 0);
  // The decoded character has to use up the whole text: "++" decodes a valid plus of length 1, but
  // the size is 2, so it is refused.
  if (!d.valid || d.len != s.size()) return std::nullopt;
  return d.cp;
}

}  // namespace

// For U+2699 followed by U+FE0F the text is six bytes long; the last three are cut, the rest
// decodes to 0x2699 and the result is Icon::settings.
std::optional<Icon> from_glyph(std::string_view glyph) {
  // Trimming happens once, before the selectors are cut, so a space between the glyph and its
  // selector remains and the lookup fails. The view still points into the caller's bytes;
  // shortening it changes no text.
  std::string_view rest = unicode::trim(glyph);
  // Only trailing selectors go: one in front of the glyph or between characters stays.
  while (rest.ends_with(kEmojiPresentation)) rest.remove_suffix(kEmojiPresentation.size());
  const std::optional<char32_t> c = single_scalar(rest);
  if (!c) return std::nullopt;
  // Finds the first row whose code point is not below the wanted one, which need not be a match.
  const auto it = std::lower_bound(kGlyphs.begin(), kGlyphs.end(), *c,
      [](const GlyphIcon& e, char32_t v) { return e.glyph < v; });
  // The end test must come first, because a code point above the last row, 0x1F9E9, leaves no row
  // to read. The second test refuses near misses: 0x2700 lands on the row for 0x2701.
  if (it == kGlyphs.end() || it->glyph != *c) return std::nullopt;
  return it->icon;
}

}  // namespace quorvel_icons
