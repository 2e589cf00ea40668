// Grapheme clusters of UTF-8 text: what a reader takes for one character, a base with its
// combining marks, an emoji sequence or a Hangul syllable. A range of text that starts and ends
// on cluster boundaries never cuts an accent off its letter. Segmentation follows the Unicode
// rules as the installed ICU has them.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace text {

// The nearest cluster boundary at or before byte `at` of `text`: `at` itself where a cluster
// starts (or the text ends) there, the start of the cluster that holds it otherwise. Past the
// end it is the text's length. Always where a character starts (`unicode::utf8::is_boundary`),
// in ill-formed text too.
[[nodiscard]] std::size_t cluster_boundary_at_or_before(std::string_view text, std::size_t at);

// Calls `visit(start, end)` with the byte range of every cluster of `text`, in order; nothing
// for an empty text, or where the segmentation cannot be had.
void for_each_cluster(std::string_view text, const std::function<void(std::size_t, std::size_t)>& visit);

}  // namespace text
