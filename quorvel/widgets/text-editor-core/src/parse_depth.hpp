// A guard for the parser library's one input it does not survive.
//
// The library keeps the pieces of every construct still open on its parse stack. When it has to
// recover from an error while more than about 65,500 of them stand there (at the end of a text
// with that many levels of unclosed nesting, or of a chain of prefix operators, or in a run of
// unclosed calls half as deep), it frees memory it does not own and aborts the program. Such a
// text is never handed to it: it is highlighted as plain lines.
#pragma once

#include "text_editor_core/highlight/language.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvel_widget_text_editor_core::highlight {

// The most stack entries the scan below lets through, well under the library's limit so that
// what the scan underestimates (its reading of strings and comments is the grammar's, not
// exactly) stays clear of it.
inline constexpr std::size_t MAX_PARSE_DEPTH = 40'000;

// An upper bound of the entries a parse of `text` in `language` puts on the parser's stack, or
// nothing when it passes MAX_PARSE_DEPTH. The scan reads the text once, outside strings and
// comments: every bracket still open counts as three (the bracket, the list before the inner
// one and its separator) plus every token since the last separator at its level (`;`, `,`, a
// Python line end outside brackets, and in Rust a word other than `else` or an attribute after a
// braced block), and every Python indentation level as three. A closed bracket pair counts as
// one token where it stands. A text with fewer bytes than a third of the limit is never too deep.
[[nodiscard]] std::optional<std::size_t> parse_depth_bound(std::string_view text, Language language);

[[nodiscard]] inline bool too_deep_to_parse(std::string_view text, Language language) {
  return !parse_depth_bound(text, language);
}

// How much an edit that keeps the depth (below) may raise the bound besides what each character
// it wrote or removed adds (a token or a bracket level, at most KEPT_DEPTH_PER_BYTE): in Python
// a line's indentation moved by what it starts with.
inline constexpr std::size_t EDIT_DEPTH = 8;
inline constexpr std::size_t KEPT_DEPTH_PER_BYTE = 4;

// Whether an edit that wrote [from, to) of `text` (as it now stands) keeps the bound within
// EDIT_DEPTH and KEPT_DEPTH_PER_BYTE a byte of what it was, provided what it removed did too
// (the tree cache judges that from the tree before the edit): it wrote nothing but
// `keeps_depth_written` characters, and the words around it, before and after, hold no boundary
// word and touch no quote, `#`, backslash, `/` or `*` (next to which a character changes how
// the text around is read).
[[nodiscard]] bool edit_keeps_depth(std::string_view text, std::size_t from, std::size_t to, Language language);

// Characters whose writing raises the bound by a token or a bracket level at most: word
// characters, blanks, tabs, and punctuation other than separators, braces, quotes, `#`,
// backslashes, `/` and `*`. Line breaks may end a comment or, in Python, a statement.
[[nodiscard]] bool keeps_depth_written(unsigned char c);

// Whether a word decides where the bound's runs start otherwise than other words (in Rust,
// `else` after a block does not start a new run).
[[nodiscard]] bool is_depth_boundary_word(std::string_view word, Language language);

}  // namespace quorvel_widget_text_editor_core::highlight
