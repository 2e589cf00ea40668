// Clusters come from ICU's grapheme segmentation; which clusters are emoji by default follows
// this file's own table of default-emoji code points, so that answer does not move with the ICU
// version installed. Whether a presentation selector follows an emoji character at all is ICU's
// Emoji property, which has been stable for every character such a selector is used with.
#include "quorvel_text/emoji.hpp"

#include <text/clusters.hpp>

#include <unicode/uchar.h>
#include <unicode/utf8.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace quorvel_text {

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

constexpr std::array<Range, 81> presentation_table { {
    { 0x231A, 0x231B }, { 0x23E9, 0x23EC }, { 0x23F0, 0x23F0 }, { 0x23F3, 0x23F3 },
    { 0x25FD, 0x25FE }, { 0x2614, 0x2615 }, { 0x2648, 0x2653 }, { 0x267F, 0x267F },
    { 0x2693, 0x2693 }, { 0x26A1, 0x26A1 }, { 0x26AA, 0x26AB }, { 0x26BD, 0x26BE },
    { 0x26C4, 0x26C5 }, { 0x26CE, 0x26CE }, { 0x26D4, 0x26D4 }, { 0x26EA, 0x26EA },
    { 0x26F2, 0x26F3 }, { 0x26F5, 0x26F5 }, { 0x26FA, 0x26FA }, { 0x26FD, 0x26FD },
    { 0x2705, 0x2705 }, { 0x270A, 0x270B }, { 0x2728, 0x2728 }, { 0x274C, 0x274C },
    { 0x274E, 0x274E }, { 0x2753, 0x2755 }, { 0x2757, 0x2757 }, { 0x2795, 0x2797 },
    { 0x27B0, 0x27B0 }, { 0x27BF, 0x27BF }, { 0x2B1B, 0x2B1C }, { 0x2B50, 0x2B50 },
    { 0x2B55, 0x2B55 }, { 0x1F004, 0x1F004 }, { 0x1F0CF, 0x1F0CF }, { 0x1F18E, 0x1F18E },
    { 0x1F191, 0x1F19A }, { 0x1F1E6, 0x1F1FF }, { 0x1F201, 0x1F201 }, { 0x1F21A, 0x1F21A },
    { 0x1F22F, 0x1F22F }, { 0x1F232, 0x1F236 }, { 0x1F238, 0x1F23A }, { 0x1F250, 0x1F251 },
    { 0x1F300, 0x1F320 }, { 0x1F32D, 0x1F335 }, { 0x1F337, 0x1F37C }, { 0x1F37E, 0x1F393 },
    { 0x1F3A0, 0x1F3CA }, { 0x1F3CF, 0x1F3D3 }, { 0x1F3E0, 0x1F3F0 }, { 0x1F3F4, 0x1F3F4 },
    { 0x1F3F8, 0x1F43E }, { 0x1F440, 0x1F440 }, { 0x1F442, 0x1F4FC }, { 0x1F4FF, 0x1F53D },
    { 0x1F54B, 0x1F54E }, { 0x1F550, 0x1F567 }, { 0x1F57A, 0x1F57A }, { 0x1F595, 0x1F596 },
    { 0x1F5A4, 0x1F5A4 }, { 0x1F5FB, 0x1F64F }, { 0x1F680, 0x1F6C5 }, { 0x1F6CC, 0x1F6CC },
    { 0x1F6D0, 0x1F6D2 }, { 0x1F6D5, 0x1F6D7 }, { 0x1F6DC, 0x1F6DF }, { 0x1F6EB, 0x1F6EC },
    { 0x1F6F4, 0x1F6FC }, { 0x1F7E0, 0x1F7EB }, { 0x1F7F0, 0x1F7F0 }, { 0x1F90C, 0x1F93A },
    { 0x1F93C, 0x1F945 }, { 0x1F947, 0x1F9AF }, { 0x1F9B4, 0x1F9FF }, { 0x1FA70, 0x1FA7C },
    { 0x1FA80, 0x1FA89 }, { 0x1FA8F, 0x1FAC6 }, { 0x1FACE, 0x1FADC }, { 0x1FADF, 0x1FAE9 },
    { 0x1FAF0, 0x1FAF8 },
} };

constexpr char32_t text_selector = 0xFE0E;
constexpr char32_t emoji_selector = 0xFE0F;

enum class Presentation : std::uint8_t { NotEmoji, Default, TextSelector, EmojiSelector };

// A selector makes a presentation only after an emoji character (the Emoji property): "A" with
// U+FE0F is still a letter, while U+2764 with it is a heart drawn as emoji.
Presentation classify(std::string_view text, std::size_t start, std::size_t end) {
  const unicode::utf8::Decoded base = unicode::utf8::decode(text, start);
  const bool emoji_base = base.valid && u_hasBinaryProperty(static_cast<UChar32>(base.cp), UCHAR_EMOJI);
  bool in_table = false;
  for (std::size_t i = start; i < end;) {
    const unicode::utf8::Decoded d = unicode::utf8::decode(text, i);
    if (i > start && emoji_base && d.cp == text_selector) return Presentation::TextSelector;
    if (i > start && emoji_base && d.cp == emoji_selector) return Presentation::EmojiSelector;
    if (d.valid && presentacion_emoji(d.cp)) in_table = true;
    i += d.len;
  }
  return in_table ? Presentation::Default : Presentation::NotEmoji;
}

}  // namespace

bool presentacion_emoji(char32_t cp) {
  const Range* base = presentation_table.data();
  std::size_t n = presentation_table.size();
  while (n > 1) {
    const std::size_t half = n / 2;
    base = (base[half].first <= cp) ? base + half : base;
    n -= half;
  }
  return base->first <= cp && cp <= base->last;
}

std::vector<RangoEmoji> rangos_emoji(std::string_view text) {
  std::vector<RangoEmoji> out;
  // ASCII text holds neither a table character nor a selector.
  bool has_candidate = false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0xC2) {
      has_candidate = true;
      break;
    }
  }
  if (!has_candidate) return out;
  ::text::for_each_cluster(text, [&](std::size_t s, std::size_t e) {
    const Presentation p = classify(text, s, e);
    const bool emoji = p == Presentation::EmojiSelector ||
                       (p == Presentation::Default && unicode::utf8::is_boundary(text, s) &&
                        unicode::utf8::is_boundary(text, e));
    if (!emoji) return;
    if (!out.empty() && out.back().end == s) out.back().end = e;
    else out.push_back(RangoEmoji { s, e });
  });
  return out;
}

void empujar_familia_emoji(text::RangedStyles& builder, std::string_view text) {
  for (const RangoEmoji& r : rangos_emoji(text)) {
    text::StylePatch patch;
    patch.families = text::FamilyList { text::Family { .name = {}, .generic = text::GenericFamily::Emoji } };
    builder.push(std::move(patch), r.start, r.end);
  }
}

}  // namespace quorvel_text
