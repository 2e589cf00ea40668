// Hand-written lexers of the data and markup formats. Each takes a whole text and returns one
// gap-free span list per line (lines as `iterate_lines` splits them, columns in characters),
// as every other engine does. Markdown, HTML/XML and CSS carry a little state from line to
// line within one call (a fenced block, a comment, a tag, braces); the others work strictly
// line by line. None fails: unclosed constructs end at the line or text end.
#pragma once

#include "text_editor_core/sintaxis/lexico.hpp"

#include <string_view>
#include <vector>

namespace quorvel_widget_text_editor_core::sintaxis {

namespace json {
// The table lexer's record for JSON (comments allowed, as in JSONC).
extern const Lexico JSON;
// The table lexer with `JSON`, then object keys (a string before ":") as `Function`.
[[nodiscard]] Lines tokenizar(std::string_view text);
}  // namespace json

namespace ron {
extern const Lexico RON;
// The table lexer with `RON`, then field names (a name before ":") as `Function`.
[[nodiscard]] Lines tokenizar(std::string_view text);
}  // namespace ron

enum class IniMode : bool { No = false, Yes = true };

// TOML, or INI (where ";" also opens a comment).
[[nodiscard]] Lines toml(std::string_view text, IniMode ini = IniMode::No);
// The spans of a TOML value from column `from` to the line end (not gap-filled).
[[nodiscard]] std::vector<highlight::Span> valor_toml(std::u32string_view line, std::size_t from);

[[nodiscard]] Lines yaml(std::string_view text);
[[nodiscard]] Lines markdown(std::string_view text);
// HTML and XML.
[[nodiscard]] Lines marcado(std::string_view text);
[[nodiscard]] Lines css(std::string_view text);
// Each line one span, by its first characters (headers, hunks, added and removed lines).
[[nodiscard]] Lines diff(std::string_view text);

}  // namespace quorvel_widget_text_editor_core::sintaxis
