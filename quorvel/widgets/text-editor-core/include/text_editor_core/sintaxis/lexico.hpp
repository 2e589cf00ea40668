// The table-driven lexer: one line-oriented scanner that colours most languages, driven by a
// constant record per language (comment markers, quotes, identifier characters, word lists and
// a few switches).
//
// A colouring aid, not a parser: it works line by line, carries at most one open construct (a
// block comment or a triple-quoted string) from one line to the next, and never fails. Columns
// count characters. The records are immutable and may be read from any thread.
#pragma once

#include "text_editor_core/highlight/highlighter.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace quorvel_widget_text_editor_core::sintaxis {

using highlight::Lines;

struct Lexico {
  // Block comment opener and closer.
  std::optional<std::pair<std::u32string_view, std::u32string_view>> bloque{};
  std::span<const std::string_view> claves{};      // `Keyword`
  std::span<const std::string_view> tipos{};       // `Type`
  std::span<const std::string_view> constantes{};  // `Constant`
  std::span<const std::u32string_view> linea{};    // line comment prefixes, tried in order
  std::u32string_view comillas{};                  // characters that open and close a string
  std::u32string_view cuerpo_extra{};  // allowed inside identifiers besides letters, digits, "_"
  std::u32string_view inicio_extra{};  // may also start an identifier (sigils); body too
  std::u32string_view decoradores{};   // directly before an identifier: a `Function` decorator
  bool triples{false};         // three quotes open a string that may span lines
  bool sin_caso{false};        // word lists match without regard to ASCII case
  bool mayuscula_tipo{false};  // capitalised identifiers are `Type`
  bool directivas{false};      // "#word" before anything else on the line is a `Keyword`
};

// One gap-free span list per line of `text` (as `iterate_lines` splits it).
[[nodiscard]] Lines tokenizar(std::string_view text, const Lexico& lexico);

// The first index at or after `from` where `needle` lies wholly inside `line`; nothing for an
// empty needle.
[[nodiscard]] std::optional<std::size_t> buscar(std::u32string_view line, std::size_t from,
                                                std::u32string_view needle);
// Unicode alphabetic, "_" or one of `inicio_extra`.
[[nodiscard]] bool inicio_ident(char32_t c, std::u32string_view inicio_extra);
// Unicode alphabetic or numeric, "_", or one of the record's extra body or start characters.
[[nodiscard]] bool cuerpo_ident(char32_t c, const Lexico& lexico);
// Whether `list` holds `word`, exactly or (with `sin_caso`) with ASCII letters folded.
[[nodiscard]] bool clasificar(bool sin_caso, std::u32string_view word,
                              std::span<const std::string_view> list);

// The language records. Rust and Python are highlighted through their grammars; their records
// serve callers that want the lexer's colouring of them.
extern const Lexico RUST, PYTHON, JS, GO, C, JAVA, RUBY, PHP, SWIFT, LUA, ZIG, HASKELL, SHELL,
    SQL, RHAI, CSHARP, SCALA, DART, NIM, ELIXIR, ERLANG, CLOJURE, ERRE, PERL, JULIA, OCAML,
    ELISP, VIMSCRIPT, ASM, POWERSHELL, BATCH, MAKE, CMAKE, DOCKERFILE, NIX, HCL, PROTO, GRAPHQL,
    TEX, GROOVY, CRYSTAL;

// The record of a language the table lexer serves; nothing for the others.
[[nodiscard]] const Lexico* record_for(highlight::Language language) noexcept;

}  // namespace quorvel_widget_text_editor_core::sintaxis
