/*
 * Turns text and style parameters into shared, immutable layouts, using fonts registered in the
 * constructor. Plain text goes from layout or layout_clamped into a ShapeKey and then to plain,
 * which asks the cache first and shapes only on a miss. Text with coloured or styled ranges is
 * laid out afresh on every call, in a context of its own. All paths pass a requested family
 * through substitute, which may widen the embedded monospace face to a stack with an installed
 * Nerd Font, and add the emoji family before layout.
 */
#include "quorvel_text/typesetter.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "quorvel_text/emoji.hpp"
#include "text/embedded.hpp"
#include "unicode/utf8.hpp"
#include "unicode/white_space.hpp"

namespace quorvel_text {

namespace {

constexpr std::string_view liberation_mono = "Liberation Mono";
constexpr std::string_view ellipsis_text = "\u2026";

// Keys hold floats as bit patterns, so equality is exact: 0.0 and -0.0 make two keys, and a NaN
// still matches itself.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

text::Alignment alignment(std::uint8_t code) {
  switch (code) {
    case 1: return text::Alignment::Middle;
    case 2: return text::Alignment::End;
    case 3: return text::Alignment::Justified;
    default: return text::Alignment::Start;
  }
}

text::Brush to_brush(RunBrush b) { return text::Brush { b.r, b.g, b.b, b.a }; }

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Removes the last character (not just its last byte).
std::string_view drop_last_char(std::string_view s) {
  // Without this check size() - 1 would wrap round. For "aé", three bytes long, the last byte at
  // index 2 belongs to the character starting at 1, so "a" is left.
  if (s.empty()) return s;
  return s.substr(0, unicode::utf8::char_start(s, s.size() - 1));
}

}  // namespace

// The stack has at most two names. With "A Nerd Font" and "B Nerd Font Mono" installed the ranks
// are 1 and 0, so the result is "Liberation Mono, B Nerd Font Mono"; with no such family it is
// "Liberation Mono" alone.
std::string monospace_stack_for(std::span<const std::string> family_names) {
  std::vector<std::string> nerd;
  for (const std::string& name : family_names) {
    if (name.find("Nerd Font") != std::string::npos) nerd.push_back(name);
  }
  auto rank = [](const std::string& n) { return ends_with(n, "Nerd Font Mono") ? 0 : ends_with(n, "Nerd Font") ? 1 : 2; };
  std::stable_sort(nerd.begin(), nerd.end(), [&](const std::string& a, const std::string& b) {
    const int ra = rank(a), rb = rank(b);
    return ra != rb ? ra < rb : a < b;
  });
  std::string stack(liberation_mono);
  if (!nerd.empty()) stack += ", " + nerd.front();
  return stack;
}

Typesetter::Typesetter(text::SystemFonts system) : fonts_(system) {
  const auto inter = fonts_.register_font(text::font_data_in_place(text::embedded::inter_regular()));
  const auto dejavu = fonts_.register_font(text::font_data_in_place(text::embedded::dejavu_sans()));
  if (!inter.empty()) {
    // DejaVu Sans follows Inter, before the system's sans-serif families: what Inter lacks (the
    // chevrons "▾" and "▴" among it) is drawn from the program's own fonts without listing the
    // installed ones. Where the system's list begins with DejaVu Sans, the usual set-up, this
    // changes no face: the list named it there already.
    std::vector<std::string> sans = inter;
    if (!dejavu.empty()) sans.push_back(dejavu.front());
    fonts_.prepend_generic_families(text::GenericFamily::SansSerif, std::move(sans));
  }
  // Zyyy is the ISO 15924 code for characters shared between scripts, such as punctuation and many
  // symbols; DejaVu Sans becomes a fallback for those.
  if (!dejavu.empty()) fonts_.append_fallback_family("Zyyy", dejavu.front());
  (void)fonts_.register_font(text::font_data_in_place(text::embedded::liberation_mono_regular()));
  (void)fonts_.register_font(text::font_data_in_place(text::embedded::liberation_mono_bold()));
}

const std::string& Typesetter::monospace_stack() const {
  if (!monospace_stack_) monospace_stack_ = monospace_stack_for(fonts_.family_names());
  return *monospace_stack_;
}

// Only the exact name "Liberation Mono" is replaced; a list that merely contains it comes back
// unchanged. The result is a view of the argument, a constant or the stored stack, so callers
// parse it at once. styles must name every face the text may use, since a face left out is not
// checked and the short answer could be wrong for it.
std::string_view Typesetter::substitute(std::string_view family, std::string_view text,
                                        std::span<const FaceStyle> styles) const {
  if (family != liberation_mono) return family;
  // The stack names the best Nerd Font installed, which takes only what Liberation Mono lacks:
  // a text its embedded faces draw whole lays out the same without it, and without listing
  // the system's fonts to find it.
  if (fonts_.system_fonts_pending() && std::all_of(styles.begin(), styles.end(), [&](const FaceStyle& f) {
        return fonts_.settles(liberation_mono, f.weight, f.italic ? text::FontStyle::Italic : text::FontStyle::Normal,
                              f.width, text);
      })) {
    return liberation_mono;
  }
  return monospace_stack();
}

// Every field that affects the layout must be in the key, or two different requests would share
// one cached result.
PlainLayout Typesetter::plain(ShapeKey key) {
  if (auto hit = cache_.find(key)) return *hit;
  text::RangedStyles styles;
  text::Style& s = styles.defaults;
  s.size = std::bit_cast<float>(key.size);
  s.line_height = std::bit_cast<float>(key.line_height);
  s.weight = std::bit_cast<float>(key.weight);
  if (key.italic) s.style = text::FontStyle::Italic;
  // Only a width more than 0.01 away from 100 is set: 75 is, while 100.005 keeps the default.
  if (const float width = std::bit_cast<float>(key.width); std::fabs(width - 100.0f) > 0.01f) s.width = width;
  if (key.family) {
    // Reads s.weight and s.width, so it has to follow the lines that set them.
    const FaceStyle face { .weight = s.weight, .italic = key.italic, .width = s.width };
    s.families = text::parse_family_list(substitute(*key.family, key.text, std::span(&face, 1)));
  }
  s.underline = key.underline;
  s.strikethrough = key.strikethrough;
  s.letter_spacing = std::bit_cast<float>(key.letter_spacing);
  s.word_spacing = std::bit_cast<float>(key.word_spacing);
  if (key.break_anywhere) s.overflow_wrap = text::OverflowWrap::Anywhere;
  if (!key.font_features.empty()) s.features = text::parse_features(key.font_features);
  if (!key.font_variations.empty()) s.variations = text::parse_variations(key.font_variations);
  empujar_familia_emoji(styles, key.text);
  text::LayoutOptions options;
  if (key.max_width) options.max_width = std::bit_cast<float>(*key.max_width);
  options.alignment = alignment(key.align);
  auto result = std::make_shared<const text::Layout>(text::layout(plain_context_, fonts_, key.text, styles, options));
  // The key is moved only here, after the layout has read its text.
  cache_.insert(std::move(key), result);
  return result;
}

PlainLayout Typesetter::layout(std::string_view text, float size, std::optional<float> max_width, std::uint8_t align,
                               float line_height, bool italic, std::optional<std::string_view> family, float weight,
                               bool underline, bool strikethrough, float letter_spacing, float word_spacing) {
  return layout_clamped(text, size, max_width, align, line_height, italic, family, weight, underline, strikethrough,
                        letter_spacing, word_spacing, false, {}, {}, 100.0f, std::nullopt, false);
}

// Lays out the whole text first and cuts it only when it has more than max_lines lines; no limit
// and a limit of 0 both leave it whole.
PlainLayout Typesetter::layout_clamped(std::string_view text, float size, std::optional<float> max_width,
                                       std::uint8_t align, float line_height, bool italic,
                                       std::optional<std::string_view> family, float weight, bool underline,
                                       bool strikethrough, float letter_spacing, float word_spacing,
                                       bool break_anywhere, std::string_view font_features,
                                       std::string_view font_variations, float width,
                                       std::optional<std::uint32_t> max_lines, bool ellipsis) {
  ShapeKey key {
    .text = std::string(text),
    .family = family ? std::optional<std::string>(std::string(*family)) : std::nullopt,
    .font_features = std::string(font_features),
    .font_variations = std::string(font_variations),
    .size = bits(size),
    .line_height = bits(line_height),
    .weight = bits(weight),
    .letter_spacing = bits(letter_spacing),
    .word_spacing = bits(word_spacing),
    .width = bits(width),
    .max_width = max_width ? std::optional<std::uint32_t>(bits(*max_width)) : std::nullopt,
    .align = align,
    .italic = italic,
    .underline = underline,
    .strikethrough = strikethrough,
    .break_anywhere = break_anywhere,
  };
  auto with_text = [&](std::string_view t) {
    ShapeKey k = key;
    k.text = std::string(t);
    return k;
  };
  PlainLayout whole = plain(key);
  if (!max_lines || *max_lines == 0 || whole->lines.size() <= *max_lines) return whole;
  const std::uint32_t m = *max_lines;
  // With a limit of 2 and five lines this takes text_end of lines[1], the end of the last line
  // kept. char_start then moves an offset inside a character back to its first byte.
  std::size_t end = m - 1 < whole->lines.size() ? whole->lines[m - 1].text_end : text.size();
  end = std::min(end, text.size());
  end = unicode::utf8::char_start(text, end);
  std::string_view candidate = unicode::trim_end(text.substr(0, end));
  if (!ellipsis) return plain(with_text(candidate));
  // The ellipsis may itself push the last word onto a further line, so one character is dropped
  // per pass until the text fits. The loop ends at the latest with an empty candidate, when the
  // ellipsis alone is returned whatever its line count.
  for (;;) {
    std::string attempt(candidate);
    attempt += ellipsis_text;
    PlainLayout tried = plain(with_text(attempt));
    if (candidate.empty() || tried->lines.size() <= m) return tried;
    candidate = unicode::trim_end(drop_last_char(candidate));
  }
}

ColouredLayout Typesetter::layout_spans(std::string_view text, float size, RunBrush default_brush, float weight,
                                        float line_height, bool italic, std::optional<std::string_view> family,
                                        bool underline, bool strikethrough, std::span<const TextSpan> spans,
                                        std::optional<float> max_width, std::uint8_t align) {
  // Every weight and slant a range of the text may take, for the monospace stack's question:
  // worked out the first time a family asks for that stack, which most texts never do.
  std::vector<FaceStyle> faces;
  auto family_list = [&](std::string_view name) {
    if (name == liberation_mono && faces.empty()) {
      std::vector<float> weights { weight };
      std::vector<bool> slants { italic };
      for (const TextSpan& span : spans) {
        if (span.weight) weights.push_back(*span.weight);
        if (span.italic) slants.push_back(*span.italic);
      }
      // Pairs each weight with each slant, even pairs no range uses: weight 400 upright with one
      // 700 span and one italic span gives four faces. Extra faces can at worst cause the full
      // stack to be used.
      for (const float w : weights) {
        for (const bool i : slants) faces.push_back(FaceStyle { .weight = w, .italic = i, .width = 100.0f });
      }
    }
    return text::parse_family_list(substitute(name, text, faces));
  };
  text::RangedStyles styles;
  text::Style& s = styles.defaults;
  s.size = size;
  s.line_height = line_height;
  s.weight = weight;
  if (italic) s.style = text::FontStyle::Italic;
  if (family) s.families = family_list(*family);
  s.brush = to_brush(default_brush);
  s.underline = underline;
  s.strikethrough = strikethrough;
  for (const TextSpan& span : spans) {
    // Offsets are bytes. In a text of 5 bytes, 2 to 5 is kept, while 3 to 3 and 4 to 6 are skipped
    // rather than clipped.
    if (span.start >= span.end || span.end > text.size()) continue;
    text::StylePatch p;
    p.size = span.size;
    p.weight = span.weight;
    // An explicit false sets Normal, so a span can be upright within italic text; an unset value
    // leaves the slant alone.
    if (span.italic) p.style = *span.italic ? text::FontStyle::Italic : text::FontStyle::Normal;
    if (span.family) p.families = family_list(*span.family);
    if (span.brush) p.brush = to_brush(*span.brush);
    p.underline = span.underline;
    p.strikethrough = span.strikethrough;
    styles.push(std::move(p), span.start, span.end);
  }
  empujar_familia_emoji(styles, text);
  text::LayoutOptions options;
  options.max_width = max_width;
  options.alignment = alignment(align);
  // Not stored in cache_, because ShapeKey has no place for brushes or ranges.
  return std::make_shared<const text::Layout>(text::layout(coloured_context_, fonts_, text, styles, options));
}

ColouredLayout Typesetter::layout_runs(std::string_view text, float size, RunBrush default_brush,
                                       std::span<const ColourRun> runs, std::uint8_t align, float line_height,
                                       float weight, bool underline, bool strikethrough,
                                       std::optional<std::string_view> family) {
  text::RangedStyles styles;
  text::Style& s = styles.defaults;
  const FaceStyle face { .weight = weight, .italic = false, .width = 100.0f };
  if (family) s.families = text::parse_family_list(substitute(*family, text, std::span(&face, 1)));
  s.size = size;
  s.line_height = line_height;
  s.weight = weight;
  s.brush = to_brush(default_brush);
  s.underline = underline;
  s.strikethrough = strikethrough;
  for (const ColourRun& run : runs) {
    if (run.start >= run.end || run.end > text.size()) continue;
    text::StylePatch p;
    p.brush = to_brush(run.colour);
    styles.push(std::move(p), run.start, run.end);
  }
  empujar_familia_emoji(styles, text);
  text::LayoutOptions options;
  options.alignment = alignment(align);
  return std::make_shared<const text::Layout>(text::layout(coloured_context_, fonts_, text, styles, options));
}

// Colour and position are not part of the layout, so blocks that differ only in them share a cache
// entry; draw_block applies both when painting.
PlainLayout Typesetter::layout_block(const TextBlock& b) {
  const std::optional<std::string_view> family =
      b.family ? std::optional<std::string_view>(*b.family) : std::nullopt;
  return layout(b.text, b.size, b.max_width, b.align, b.line_height, b.italic, family, 400.0f, false, false, 0, 0);
}

std::pair<float, float> Typesetter::measure(const TextBlock& block) {
  const PlainLayout l = layout_block(block);
  return { l->width, l->height };
}

bool Typesetter::hay_familia(std::string_view name) const { return fonts_.has_family(name); }

std::vector<std::string> Typesetter::familias_disponibles() const { return fonts_.family_names(); }

bool Typesetter::hay_fuente_de_emoji() const {
  return !fonts_.generic_families(text::GenericFamily::Emoji).empty();
}

text::FontCollection& Typesetter::font_context_mut() {
  // Cached layouts may rest on the old set of fonts. The cache is emptied at this call only, so
  // take the reference again for each change instead of keeping it while laying out text.
  cache_.clear();
  return fonts_;
}

}  // namespace quorvel_text
