// Leaf classification for the Rust and Python grammars.
#include "text_editor_core/highlight/highlighter.hpp"
#include "text_editor_core/highlight/lines.hpp"

#include <algorithm>
#include <initializer_list>

namespace quorvel_widget_text_editor_core::highlight {
namespace {

bool is_one_of(std::string_view s, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), s) != names.end();
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The last resort for an identifier whose place in the tree tells nothing: its text alone decides.
TokenKind by_case(std::string_view text) {
  return empieza_en_mayuscula(text) ? TokenKind::Type : TokenKind::Identifier;
}

}  // namespace

// The first rule that matches wins, so the order of the tests matters: the parent, then the leaf's
// own kind, then an identifier's place in its parent, and its text last. `kind` and `parent` are
// node names of the grammar; only `text` comes from the source.
std::optional<TokenKind> rust_kind(std::string_view kind, std::string_view parent,
                                   std::optional<std::string_view> field, std::string_view text) {
  using K = TokenKind;
  // The parent is tested before the kind so that a literal's quotes, which are leaves of their
  // own, count as string and not as symbols.
  if (is_one_of(parent, {"char_literal", "string_literal", "raw_string_literal",
                         "byte_string_literal"}))
    return K::String;
  if (ends_with(parent, "comment")) return K::Comment;
  // These are compared with the node's kind, not its text: a leaf of kind `identifier` that reads
  // `union` passes this list by.
  if (is_one_of(kind, {"as",    "fn",     "if",       "in",     "box",    "dyn",    "for",
                       "gen",   "let",    "mod",      "mut",    "pub",    "ref",    "try",
                       "use",   "Self",   "else",     "enum",   "impl",   "loop",   "move",
                       "self",  "type",   "async",    "await",  "break",  "const",  "crate",
                       "match", "super",  "trait",    "union",  "where",  "while",  "extern",
                       "return", "static", "struct",  "unsafe", "default", "continue",
                       "macro_rules!"}))
    return K::Keyword;
  if (is_one_of(kind, {"true", "false", "integer_literal", "float_literal", "boolean_literal"}))
    return K::Constant;
  if (is_one_of(kind, {"char_literal", "string_literal", "string_content", "raw_string_literal",
                       "byte_string_literal", "escape_sequence"}))
    return K::String;
  if (is_one_of(kind, {"line_comment", "block_comment", "doc_comment"})) return K::Comment;
  if (is_one_of(kind, {"primitive_type", "type_identifier"})) return K::Type;
  // Settled before `field` is looked at, so `foo` in `a.foo()`, a `field_identifier`, is an
  // `Identifier` and not a `Function`.
  if (is_one_of(kind, {"field_identifier", "shorthand_field_identifier"})) return K::Identifier;
  if (kind == "identifier") {
    if (parent == "lifetime") return K::Type;
    if (is_one_of(parent, {"attribute", "macro_invocation", "macro_definition"})) return K::Function;
    if (field == "name" && is_one_of(parent, {"function_item", "function_signature_item"}))
      return K::Function;
    // Comes before `by_case`, so `Some` in `Some(x)` is a `Function` whatever its first letter. An
    // absent `field` equals no name and fails the test.
    if (field == "function" && is_one_of(parent, {"call_expression", "generic_function"}))
      return K::Function;
    return by_case(text);
  }
  // A kind that no rule above has named is left to `simbolo`, whose answer is returned as it is.
  return simbolo(kind);
}

// Takes its tests in the same order as `rust_kind`, with the first match deciding.
std::optional<TokenKind> python_kind(std::string_view kind, std::string_view parent,
                                     std::optional<std::string_view> field, std::string_view text) {
  using K = TokenKind;
  // Only the direct parent counts: a name between the braces of an f-string sits under an
  // `interpolation` node and goes on to the rules below.
  if (is_one_of(parent, {"concatenated_string", "string"})) return K::String;
  if (ends_with(parent, "comment")) return K::Comment;
  if (is_one_of(kind, {"and",    "as",     "assert", "async",    "await",  "break",  "case",
                       "class",  "continue", "def",  "del",      "elif",   "else",   "except",
                       "False",  "finally", "for",   "from",     "global", "if",     "import",
                       "in",     "is",     "lambda", "match",    "None",   "nonlocal", "not",
                       "or",     "pass",   "raise",  "return",   "True",   "try",    "while",
                       "with",   "yield"}))
    return K::Keyword;
  // The comparison minds case: a kind spelled `True` has already been taken as a keyword, while
  // `true` gets here and is a constant.
  if (is_one_of(kind, {"true", "false", "none", "integer", "float"})) return K::Constant;
  if (is_one_of(kind, {"string", "string_start", "string_content", "string_end",
                       "escape_sequence"}))
    return K::String;
  if (kind == "comment") return K::Comment;
  if (kind == "type_conversion") return K::Type;
  if (kind == "identifier") {
    if (field == "function" && parent == "call") return K::Function;
    if (parent == "type") return K::Type;
    if (parent == "decorator") return K::Function;
    // A name after a dot is an `Identifier` even when called: in `a.foo()` the call's function is
    // the whole attribute, not `foo`.
    if (field == "attribute" && parent == "attribute") return K::Identifier;
    // The place outranks the spelling here and in the two rules below: `class foo` gives a `Type`,
    // `def Foo` a `Function`.
    if (field == "name" && parent == "class_definition") return K::Type;
    if (field == "name" && parent == "keyword_argument") return K::Identifier;
    if (field == "name" && parent == "function_definition") return K::Function;
    return by_case(text);
  }
  return simbolo(kind);
}

}  // namespace quorvel_widget_text_editor_core::highlight
