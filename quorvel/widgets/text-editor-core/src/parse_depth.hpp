// A guard for the parser library's one input it does not survive.
//
// The library keeps the pieces of every construct still open on its parse stack. When it ends a
// parse with more than about 65,500 of them standing there (at the end of a text with that many
// levels of unclosed nesting, or of a chain of prefix operators, or in a run of unclosed calls half
// as deep), it builds a node with that many children, frees memory it does not own and aborts the
// program. Such a text is never handed to it: it is highlighted as plain lines.
//
// Two guards: a scan of the text (parse_depth_bound), which refuses the texts that are that deep
// as code is and lets ordinary texts through; and a watch of the stack while the library parses
// (parse_within_depth), which gives up on the parse where the library's recovery from an error
// leaves more on its stack than the scan can see coming (after a single typo at its start, the
// rest of a text of ordinary items may stay there, several entries an item). Only the watch
// holds for every text, and every parse is watched; the scan is asked before a fresh parse,
// whose cost it matches, so that a text it refuses is not parsed at all. A key's parse against
// a kept tree is watched only: a scan there would cost the whole text on every key.
#pragma once

#include "text_editor_core/highlight/language.hpp"
#include "text_editor_core/highlight/split_text.hpp"

#include <tree_sitter/api.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvel_widget_text_editor_core::highlight {

// The most stack entries the scan below lets through.
inline constexpr std::size_t MAX_PARSE_DEPTH = 40'000;

// How deep the scan takes the parser's stack to go at most on a text of the bound `bound`: the
// bound counts tokens, and where the text holds errors the parser's recovery may add half as
// many entries again (a token it makes up, the error node that holds one it skips). Where the
// recovery carries an error on over the rest of the text, the stack goes deeper (see the top).
[[nodiscard]] constexpr std::size_t stack_room(std::size_t bound) { return bound + bound / 2; }
static_assert(stack_room(MAX_PARSE_DEPTH) < 65'000, "under the library's limit");

// A bound of the entries a parse of `text` in `language` puts on the parser's stack (see
// stack_room), or nothing when it passes MAX_PARSE_DEPTH. A text with fewer bytes than a third
// of the limit is never too deep; longer ones are scanned (scanned_parse_depth).
[[nodiscard]] std::optional<std::size_t> parse_depth_bound(std::string_view text, Language language);

[[nodiscard]] inline bool too_deep_to_parse(std::string_view text, Language language) {
  return !parse_depth_bound(text, language);
}

// The scan's bound of any text, short ones too, or nothing when it passes `limit`. It reads the
// text once, its strings, characters and comments as the grammar's lexer does, and counts every
// bracket still open as three (the bracket, the list before the inner one and its separator) plus
// every token since the last separator at its level that ended what came before, and every Python
// indentation level as three. A closed bracket pair counts as one token where it stands. The
// separators are `;`, `,`, a Python line end outside brackets, and in Rust a word other than
// `else` or an attribute after a block whose brace follows a name, closer, `>` or literal. One
// ends what came before only after a token that may end an operand (a name, a literal, a closer
// that closes, `?`, a keyword that is a whole expression) and where no keyword waits for its
// Rust block or Python colon (or, after `if`, `else`) and no Rust `<` waits for its `>`. Elsewhere
// the grammar's recovery may skip the separator as an error and go on with the construct, past
// any number of them (`&;`, `if a;`, `impl<a;`, Python's `a if b` and a line end): it counts as
// two tokens, as does a closer that closes nothing. The bound is the highest this reached
// anywhere, plus what the grammar may read otherwise than the scan:
// - a Rust string, raw string or character where the grammar takes none (a type, an error) is
//   read as code: the brackets its text leaves open count as levels that stay open to the end
//   (its closing quote may start a string that hides the closers after it), its words and
//   punctuation as tokens;
// - the rest of a Rust string after an escape the grammar does not take is code up to the quote;
//   a string that never closes is code from its last escape, a raw one from its quotes;
// - a Python string broken by a line end, or by the end of the text, is code from where its
//   last piece starts;
// - past an f-string whose replacement fields the scan cannot follow as the grammar does (a
//   bracket closed by another kind, a lone `}`, a format spec holding quotes), every byte of the
//   rest is a token, every opener a level and every line an indentation level.
[[nodiscard]] std::optional<std::size_t> scanned_parse_depth(std::string_view text, Language language,
                                                             std::size_t limit = MAX_PARSE_DEPTH);

// The parser's stack nodes past which a watched parse gives up: well under the library's
// limit, with room for what the parser pushes before it reads on, and low enough that the end
// of the parse stays cheap (with thousands of errors on its stack, the parser's recovery at the
// end of a text takes time and memory that grow with their square: seconds and gigabytes for
// 50,000 entries). Ordinary code is a few dozen deep.
inline constexpr std::size_t WATCHED_DEPTH = 10'000;

// The memory a watched parse may hold besides, and that much and as many bytes a byte of the
// text it has read (the trees of ordinary code take 40 to 120): the library's recovery from
// errors in some texts takes memory (and time) that grows with the square of their length,
// gigabytes for some tens of kilobytes.
inline constexpr std::size_t WATCHED_BYTES = std::size_t{64} << 20;
inline constexpr std::size_t WATCHED_BYTES_PER_BYTE = 256;

// The allocations a watched parse may make besides, and that many a byte of its text: the work
// the library does, counted the same on every machine and under valgrind. A fresh parse of
// ordinary code makes about one a byte, a key's parse against the kept tree a few thousand in
// all, or tens of thousands where an error makes it read a long stretch again; the library's
// recovery in some short texts full of errors makes nearly a thousand a byte it reads and
// takes milliseconds a byte (10 KB of `x = (-,-,-,...` in Python: 26 seconds).
inline constexpr std::size_t WATCHED_ALLOCATIONS = std::size_t{1} << 18;
inline constexpr std::size_t WATCHED_ALLOCATIONS_PER_BYTE = 16;

// The processor time a watched parse may take besides, and that much a byte of its text: for
// texts the library's recovery takes seconds over without allocating (in Python, `{{` and
// thousands of lines joined by a backslash, which it reads again and again). A fresh parse of
// ordinary code takes about a microsecond a byte, a key's parse against a kept tree a fraction
// of that. The thread's own time is counted, so that a loaded machine cuts no parse short;
// under valgrind, which runs code fifty to a hundred times slower, it counts a hundredth.
inline constexpr std::chrono::milliseconds WATCHED_TIME{250};
inline constexpr std::chrono::microseconds WATCHED_TIME_PER_BYTE{10};

// A watched parse reads its text in pieces of at most this many bytes, so that the watch looks
// at the stack, the memory, the allocations and the clock every so often: between two reads the
// parser pushes at most one entry a byte and version (a token, or a node it takes over from the
// old tree) and a few besides, well within the room between WATCHED_DEPTH and the library's
// limit, and on some texts full of errors it takes milliseconds a byte. Each piece costs the
// parser a read; a comment left open reads the whole text after it.
inline constexpr std::size_t WATCHED_PIECE = 512;

// When a watched parse must have ended, if ever.
using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// A flag another thread sets to end a watched parse early, or none.
using StopFlag = const std::atomic<bool>*;

// `parser`'s parse of `text` against `old` (already told the edits since, or null), watched:
// null where its stack grew past WATCHED_DEPTH nodes (of all its versions at once), the memory
// it allocated and holds past its limit (WATCHED_BYTES), its allocations or its processor time
// past theirs (WATCHED_ALLOCATIONS, WATCHED_TIME), the time past `deadline`, or `stop` set. The parser reads the text in short
// pieces; past a limit it is handed no more, so that it ends its parse with what its stack
// holds, and that tree is dropped. It starts afresh, dropping a parse the parser had left
// unfinished. The watch counts the library's stack nodes and memory through its allocator
// functions, which the first watched parse puts in place for the whole program
// (install_depth_watch).
//
// The library's own ways of ending a parse early, a cancellation flag and a timeout, abort the
// program where they stop it between a comment and the next token (it frees a token it does not
// hold); an input that hands nothing short of the text's end aborts it where the lexer was in
// the middle of a character. Watched parses end early by neither.
[[nodiscard]] TSTree* parse_within_depth(TSParser* parser, const TSTree* old, const SplitText& text,
                                         Deadline deadline = std::nullopt, StopFlag stop = nullptr);

// Puts the watch's allocator functions in place (again, after code that put its own there for a
// while): they allocate with malloc and count only on a thread whose watched parse runs.
void install_depth_watch();

}  // namespace quorvel_widget_text_editor_core::highlight
