// The language records of the table lexer.
#include "text_editor_core/sintaxis/lexico.hpp"

#include <string_view>

namespace quorvel_widget_text_editor_core::sintaxis {

namespace {

using BlockMarkers = std::pair<std::u32string_view, std::u32string_view>;

// The word tables hold narrow string_view entries while comment markers use UTF-32 literals, so a
// U prefix on a word, or its absence on a marker, fails to compile. Matching case matters here:
// self and Self are separate entries because the RUST record does not set sin_caso. The last
// entry, macro_rules!, ends in a character that ordinary identifiers lack and depends on the
// record's cuerpo_extra.
constexpr std::string_view rust_keywords[] = {"as", "async", "await", "break", "const", "continue",
    "crate", "dyn", "else", "enum", "extern", "fn", "for", "if", "impl", "in", "let", "loop",
    "match", "mod", "move", "mut", "pub", "ref", "return", "self", "Self", "static", "struct",
    "super", "trait", "type", "union", "unsafe", "use", "where", "while", "macro_rules!"};
// Primitive types and common standard library types share one table, so u8 and HashMap end up in
// the same class. Each integer width needs its own entry, since nothing here works by prefix: i128
// is not covered by i12 or i1.
constexpr std::string_view rust_types[] = {"i8", "i16", "i32", "i64", "i128", "isize", "u8", "u16",
    "u32", "u64", "u128", "usize", "f32", "f64", "bool", "char", "str", "String", "Vec", "Option",
    "Result", "Box", "Rc", "Arc", "HashMap", "HashSet", "BTreeMap", "BTreeSet", "VecDeque"};
// Some, Ok and Err are enum constructors rather than literals, yet they are grouped with true and
// false. None of them is repeated in rust_types, although they start with a capital like the types
// there.
constexpr std::string_view rust_constants[] = {"true", "false", "None", "Some", "Ok", "Err"};
// The doc comment forms /// and //! begin with the same two characters, so this single opener also
// covers them.
constexpr std::u32string_view rust_line_comments[] = {U"//"};
}  // namespace

// Designated initialisers must follow the order in which Lexico declares its fields, so a new
// field has to go in that position in every record that uses it. Fields left out take their
// defaults. The '!' in cuerpo_extra lets macro_rules! count as one word; without it the reading
// would stop at macro_rules, which is not in the table.
constexpr Lexico RUST{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = rust_keywords,
    .tipos = rust_types,
    .constantes = rust_constants,
    .linea = rust_line_comments,
    .comillas = U"\"'",
    .cuerpo_extra = U"!",
    .mayuscula_tipo = true};

namespace {

// Contextual words are listed beside the reserved ones: match is a legal variable name in Python
// but is in this table too. A plain word table has no context, so a word placed here is a keyword
// wherever it appears.
constexpr std::string_view python_keywords[] = {"and", "as", "assert", "async", "await", "break",
    "class", "continue", "def", "del", "elif", "else", "except", "finally", "for", "from",
    "global", "if", "import", "in", "is", "lambda", "nonlocal", "not", "or", "pass", "raise",
    "return", "try", "while", "with", "yield", "match"};
constexpr std::string_view python_types[] = {"int", "float", "str", "bool", "list", "dict", "set",
    "tuple", "bytes", "object"};
// self and cls are parameter names by convention, not literals. Listing them with True and None
// gives them the same class as those, with no need for a separate table.
constexpr std::string_view python_constants[] = {"True", "False", "None", "self", "cls"};
constexpr std::u32string_view python_line_comments[] = {U"#"};
}  // namespace

// There is no bloque because Python has no block comment. Long text is written in triple quotes
// instead, which is what triples is for: without it, the opening """ could be taken as an empty
// string followed by a new quote. The '@' belongs to decoradores, not inicio_extra, because it
// marks a decorator and is not part of a name.
constexpr Lexico PYTHON{
    .claves = python_keywords,
    .tipos = python_types,
    .constantes = python_constants,
    .linea = python_line_comments,
    .comillas = U"\"'",
    .decoradores = U"@",
    .triples = true};

namespace {

// The list covers TypeScript as well, with words such as interface, declare, readonly and
// namespace, since record_for hands the same record to both languages. Plain JavaScript therefore
// also sees type or from as keywords, even where a program uses them as variable names.
constexpr std::string_view js_keywords[] = {"break", "case", "catch", "class", "const", "continue",
    "debugger", "default", "delete", "do", "else", "export", "extends", "finally", "for",
    "function", "if", "import", "in", "instanceof", "new", "return", "super", "switch", "this",
    "throw", "try", "typeof", "var", "void", "while", "with", "yield", "let", "static", "async",
    "await", "of", "as", "from", "interface", "type", "enum", "implements", "namespace", "declare",
    "readonly"};
// TypeScript's lower-case type names stand next to the built-in classes. object and Object are
// different types in that language and need an entry each, because the comparison is case
// sensitive for this record.
constexpr std::string_view js_types[] = {"string", "number", "boolean", "any", "unknown", "never",
    "object", "symbol", "bigint", "Array", "Object", "Promise", "Map", "Set", "Date", "RegExp",
    "Error"};
// undefined, NaN and Infinity are global names in the language rather than literals, but they are
// used like constants and are classed with null.
constexpr std::string_view js_constants[] = {"true", "false", "null", "undefined", "NaN",
    "Infinity"};
constexpr std::u32string_view js_line_comments[] = {U"//"};
}  // namespace

// The backtick in comillas is for template literals, so three characters can open a string here.
// The '$' is in inicio_extra because JavaScript names may begin with it, as in $el; '@' is kept
// apart in decoradores, since a decorator sign is not part of the name after it.
constexpr Lexico JS{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = js_keywords,
    .tipos = js_types,
    .constantes = js_constants,
    .linea = js_line_comments,
    .comillas = U"\"'`",
    .inicio_extra = U"$",
    .decoradores = U"@",
    .mayuscula_tipo = true};

namespace {

// Go's reserved words make up the whole list. Built-in functions such as len or make are ordinary
// identifiers in Go and have no entry, so adding them here would class them as keywords.
constexpr std::string_view go_keywords[] = {"break", "case", "chan", "const", "continue", "default",
    "defer", "else", "fallthrough", "for", "func", "go", "goto", "if", "import", "interface",
    "map", "package", "range", "return", "select", "struct", "switch", "type", "var"};
constexpr std::string_view go_types[] = {"bool", "byte", "complex64", "complex128", "error",
    "float32", "float64", "int", "int8", "int16", "int32", "int64", "rune", "string", "uint",
    "uint8", "uint16", "uint32", "uint64", "uintptr", "any"};
// iota is a predeclared identifier that counts up inside a const block. It is listed here because
// it is used as a value, like nil.
constexpr std::string_view go_constants[] = {"true", "false", "nil", "iota"};
constexpr std::u32string_view go_line_comments[] = {U"//"};
}  // namespace

// The backtick is Go's raw string quote. mayuscula_tipo stays at its default: in Go a capital
// first letter means that a name is exported, whether it is a type, a function or a field, so
// capitals say nothing about types.
constexpr Lexico GO{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = go_keywords,
    .tipos = go_types,
    .constantes = go_constants,
    .linea = go_line_comments,
    .comillas = U"\"'`"};

namespace {

// C and C++ share this table through record_for, so C source also has class, template, new and
// this treated as keywords. Removing the C++ words to suit C would take them away from C++ files
// as well.
constexpr std::string_view c_keywords[] = {"auto", "break", "case", "catch", "class", "const",
    "constexpr", "continue", "default", "delete", "do", "else", "enum", "explicit", "extern",
    "for", "friend", "goto", "if", "inline", "namespace", "new", "operator", "private",
    "protected", "public", "register", "return", "sizeof", "static", "struct", "switch",
    "template", "this", "throw", "try", "typedef", "typename", "union", "using", "virtual",
    "volatile", "while"};
// Names such as size_t and int32_t contain an underscore, yet no record in these tables lists '_'
// among its extra characters. The tables therefore count on the lexer accepting it as a word
// character by default.
constexpr std::string_view c_types[] = {"bool", "char", "double", "float", "int", "long", "short",
    "signed", "size_t", "unsigned", "void", "wchar_t", "int8_t", "int16_t", "int32_t", "int64_t",
    "uint8_t", "uint16_t", "uint32_t", "uint64_t"};
// NULL and nullptr both appear, one as the traditional macro and one as the C++ keyword, because
// the shared record has to serve both languages.
constexpr std::string_view c_constants[] = {"true", "false", "NULL", "nullptr"};
constexpr std::u32string_view c_line_comments[] = {U"//"};
}  // namespace

// directivas is set in this record alone, for preprocessor lines such as #include and #define.
// That is also why '#' does not appear in c_line_comments: as a comment opener it would swallow
// every directive up to the end of its line.
constexpr Lexico C{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = c_keywords,
    .tipos = c_types,
    .constantes = c_constants,
    .linea = c_line_comments,
    .comillas = U"\"'",
    .directivas = true};

namespace {

// The tail of the list, from fun to internal, holds Kotlin words, since both languages use this
// record. The effect in Java source is that a variable called val or when is classed as a keyword.
constexpr std::string_view java_keywords[] = {"abstract", "assert", "break", "case", "catch",
    "class", "const", "continue", "default", "do", "else", "enum", "extends", "final", "finally",
    "for", "goto", "if", "implements", "import", "instanceof", "interface", "native", "new",
    "package", "private", "protected", "public", "return", "static", "strictfp", "super", "switch",
    "synchronized", "this", "throw", "throws", "transient", "try", "volatile", "while", "var",
    "record", "sealed", "permits", "yield", "fun", "val", "when", "object", "override", "internal"};
// Primitive types and their boxed classes are separate entries: int and Integer, char and
// Character. The match is case sensitive, so neither of a pair stands in for the other.
constexpr std::string_view java_types[] = {"boolean", "byte", "char", "double", "float", "int",
    "long", "short", "void", "String", "Object", "Integer", "Long", "Double", "Float", "Boolean",
    "Character", "Byte", "Short", "List", "Map", "Set", "ArrayList"};
// MAX_VALUE and MIN_VALUE are static fields of the number classes, not literals. In
// Integer.MAX_VALUE it is the part after the dot that this table covers, while Integer comes from
// java_types.
constexpr std::string_view java_constants[] = {"true", "false", "null", "MAX_VALUE", "MIN_VALUE"};
constexpr std::u32string_view java_line_comments[] = {U"//"};
}  // namespace

// The '@' in decoradores is for annotations such as @Override. It works together with the capital
// letter that annotation names usually have, so the sign is kept separate from the word and
// mayuscula_tipo is set for class names in general.
constexpr Lexico JAVA{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = java_keywords,
    .tipos = java_types,
    .constantes = java_constants,
    .linea = java_line_comments,
    .comillas = U"\"'",
    .decoradores = U"@",
    .mayuscula_tipo = true};

namespace {

// defined? is the one entry that ends in a question mark, and it can match as a whole word only
// because the RUBY record adds '?' to the characters a word may contain.
constexpr std::string_view ruby_keywords[] = {"alias", "and", "begin", "break", "case", "class",
    "def", "defined?", "do", "else", "elsif", "end", "ensure", "for", "if", "in", "module", "next",
    "not", "or", "redo", "rescue", "retry", "return", "self", "super", "then", "undef", "unless",
    "until", "when", "while", "yield", "require"};
constexpr std::string_view ruby_types[] = {"String", "Integer", "Float", "Array", "Hash", "Symbol",
    "Proc", "Object"};
constexpr std::string_view ruby_constants[] = {"true", "false", "nil", "__FILE__"};
constexpr std::u32string_view ruby_line_comments[] = {U"#"};
}  // namespace

// Ruby method names may end in '?' or '!', as in empty? and save!, hence cuerpo_extra. The '@' and
// '$' go in inicio_extra because they begin variable names: @name is an instance variable and
// $stdout a global. Other records put '@' in decoradores; moving it there would separate the sign
// from the variable.
constexpr Lexico RUBY{
    .claves = ruby_keywords,
    .tipos = ruby_types,
    .constantes = ruby_constants,
    .linea = ruby_line_comments,
    .comillas = U"\"'",
    .cuerpo_extra = U"?!",
    .inicio_extra = U"@$",
    .mayuscula_tipo = true};

namespace {

// Several entries extend others: require and require_once, include and include_once, else and
// elseif. Each full form is listed because words are compared whole, and a match on require would
// say nothing about require_once.
constexpr std::string_view php_keywords[] = {"abstract", "and", "as", "break", "case", "catch",
    "class", "clone", "const", "continue", "declare", "default", "do", "echo", "else", "elseif",
    "empty", "extends", "final", "finally", "fn", "for", "foreach", "function", "global", "if",
    "implements", "include", "instanceof", "interface", "isset", "match", "namespace", "new", "or",
    "print", "private", "protected", "public", "require", "return", "static", "switch", "throw",
    "trait", "try", "unset", "use", "var", "while", "yield", "readonly", "require_once",
    "include_once"};
constexpr std::string_view php_types[] = {"int", "float", "string", "bool", "array", "object",
    "callable", "iterable", "void", "mixed"};
// PHP accepts its literals in either case, but this record leaves sin_caso unset, so the two usual
// spellings are listed separately. true and TRUE are both found, while True matches neither entry.
constexpr std::string_view php_constants[] = {"true", "false", "null", "TRUE", "FALSE", "NULL",
    "PHP_EOL"};
// PHP has two line comment styles, which is why linea takes an array and not a single marker.
// Another opener is added as one more element; the array size follows from the initialiser.
constexpr std::u32string_view php_line_comments[] = {U"//", U"#"};
}  // namespace

// The '$' starts every PHP variable, so inicio_extra keeps $class together as one word. Without it
// the word after the sign would be read alone as class, which is in php_keywords.
constexpr Lexico PHP{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = php_keywords,
    .tipos = php_types,
    .constantes = php_constants,
    .linea = php_line_comments,
    .comillas = U"\"'",
    .inicio_extra = U"$",
    .decoradores = U"@",
    .mayuscula_tipo = true};

namespace {

// Declaration words come first and statement words after them, but the grouping is for the reader:
// there is no repeated entry and the list is not sorted. Code that searches it cannot use a binary
// search.
constexpr std::string_view swift_keywords[] = {"associatedtype", "class", "deinit", "enum",
    "extension", "fileprivate", "func", "import", "init", "inout", "internal", "let", "open",
    "operator", "private", "precedencegroup", "protocol", "public", "rethrows", "static", "struct",
    "subscript", "typealias", "var", "break", "case", "catch", "continue", "default", "defer",
    "do", "else", "fallthrough", "for", "guard", "if", "in", "repeat", "return", "throw", "switch",
    "where", "while", "throws", "try"};
constexpr std::string_view swift_types[] = {"Int", "Double", "Float", "Bool", "String",
    "Character", "Array", "Dictionary", "Set", "Optional", "Any"};
constexpr std::string_view swift_constants[] = {"true", "false", "nil"};
constexpr std::u32string_view swift_line_comments[] = {U"//"};
}  // namespace

// The '@' is for attributes such as @objc and @escaping. They are taken through decoradores, so
// none of those names needs a place in swift_keywords.
constexpr Lexico SWIFT{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = swift_keywords,
    .tipos = swift_types,
    .constantes = swift_constants,
    .linea = swift_line_comments,
    .comillas = U"\"'",
    .decoradores = U"@",
    .mayuscula_tipo = true};

namespace {

constexpr std::string_view lua_keywords[] = {"and", "break", "do", "else", "elseif", "end", "for",
    "function", "goto", "if", "in", "local", "not", "or", "repeat", "return", "then", "until",
    "while"};
// These are standard library tables, not types. Lua has few type names to show, so the slot is
// used to set apart the prefix in calls such as string.format or math.floor.
constexpr std::string_view lua_types[] = {"string", "table", "math", "io", "os", "coroutine",
    "utf8"};
constexpr std::string_view lua_constants[] = {"true", "false", "nil", "_G"};
constexpr std::u32string_view lua_line_comments[] = {U"--"};
}  // namespace

// The block opener --[[ begins with the line comment opener --, so the longer one has to be tested
// first. Taken the other way round, --[[ note would end at the line break and the remaining lines
// of the comment would be read as code.
constexpr Lexico LUA{
    .bloque = BlockMarkers{U"--[[", U"]]"},
    .claves = lua_keywords,
    .tipos = lua_types,
    .constantes = lua_constants,
    .linea = lua_line_comments,
    .comillas = U"\"'"};

namespace {

constexpr std::string_view zig_keywords[] = {"align", "and", "anytype", "asm", "break", "catch",
    "comptime", "const", "continue", "defer", "else", "enum", "errdefer", "error", "export",
    "extern", "fn", "for", "if", "inline", "opaque", "or", "orelse", "packed", "pub", "return",
    "struct", "switch", "test", "try", "union", "var", "while"};
// type, void and noreturn are types in Zig, so they belong here and not in zig_keywords. The word
// error is a keyword and anyerror a type, which puts two closely related names in different
// tables.
constexpr std::string_view zig_types[] = {"i8", "i16", "i32", "i64", "i128", "isize", "u8", "u16",
    "u32", "u64", "u128", "usize", "f16", "f32", "f64", "f128", "bool", "void", "noreturn", "type",
    "anyerror"};
constexpr std::string_view zig_constants[] = {"true", "false", "null", "undefined"};
constexpr std::u32string_view zig_line_comments[] = {U"//"};
}  // namespace

// bloque is left out because Zig has no block comments; a longer remark is a run of // lines.
// Giving it the usual slash and star markers would hide valid code from the lexer.
constexpr Lexico ZIG{
    .claves = zig_keywords,
    .tipos = zig_types,
    .constantes = zig_constants,
    .linea = zig_line_comments,
    .comillas = U"\"'",
    .mayuscula_tipo = true};

namespace {

constexpr std::string_view haskell_keywords[] = {"case", "class", "data", "default", "deriving",
    "do", "else", "foreign", "if", "import", "in", "infix", "infixl", "infixr", "instance", "let",
    "module", "newtype", "of", "then", "type", "where"};
constexpr std::string_view haskell_types[] = {"Int", "Integer", "Float", "Double", "Char",
    "String", "Bool", "Maybe", "Either", "IO"};
// Nothing and Just are the constructors of Maybe, not types. They begin with a capital like the
// entries of haskell_types, and keeping them in this table is what gives them a class of their
// own.
constexpr std::string_view haskell_constants[] = {"True", "False", "Nothing", "Just"};
constexpr std::u32string_view haskell_line_comments[] = {U"--"};
}  // namespace

// The apostrophe is in both comillas and cuerpo_extra. A name such as foldl' contains it, and a
// character literal such as 'a' starts with it, so its position decides: after the first letter of
// a name it continues the word, at the start of a token it opens a literal.
constexpr Lexico HASKELL{
    .bloque = BlockMarkers{U"{-", U"-}"},
    .claves = haskell_keywords,
    .tipos = haskell_types,
    .constantes = haskell_constants,
    .linea = haskell_line_comments,
    .comillas = U"\"'",
    .cuerpo_extra = U"'",
    .mayuscula_tipo = true};

namespace {

// The closing words fi, done and esac are listed beside their openers. Builtins such as export,
// read, shift and trap count as keywords here, while cd, echo and test are in shell_types.
constexpr std::string_view shell_keywords[] = {"case", "do", "done", "elif", "else", "esac", "exit",
    "export", "fi", "for", "function", "if", "in", "local", "read", "readonly", "return", "select",
    "set", "shift", "source", "then", "trap", "unset", "until", "while"};
// The shell has no types, so this slot holds everyday commands and gives them a class distinct
// from the control words. A further command can be added here without touching the record.
constexpr std::string_view shell_types[] = {"awk", "cat", "cd", "chmod", "cp", "curl", "cut",
    "echo", "find", "grep", "head", "ls", "mkdir", "mv", "printf", "rm", "sed", "sort", "tail",
    "test", "tr", "uniq", "wc", "xargs"};
constexpr std::string_view shell_constants[] = {"true", "false"};
constexpr std::u32string_view shell_line_comments[] = {U"#"};
}  // namespace

// The '$' in inicio_extra joins the sign to the variable name, so $done is not mistaken for the
// keyword done. No bloque is given, since the shell has no block comment syntax.
constexpr Lexico SHELL{
    .claves = shell_keywords,
    .tipos = shell_types,
    .constantes = shell_constants,
    .linea = shell_line_comments,
    .comillas = U"\"'",
    .inicio_extra = U"$"};

namespace {

// Entries are in lower case although SQL is often written in capitals; sin_caso in the record
// makes SELECT and select equal. The word null appears here and in sql_constants, so its class
// depends on which of the two tables is consulted first.
constexpr std::string_view sql_keywords[] = {"add", "all", "alter", "and", "as", "asc", "begin",
    "between", "by", "case", "commit", "constraint", "create", "cross", "delete", "desc",
    "distinct", "drop", "else", "end", "exists", "foreign", "from", "full", "group", "having",
    "if", "in", "index", "inner", "insert", "into", "is", "join", "key", "left", "like", "limit",
    "not", "null", "offset", "on", "or", "order", "outer", "primary", "references", "returning",
    "right", "rollback", "select", "set", "table", "then", "transaction", "union", "unique",
    "update", "using", "values", "view", "when", "where", "with"};
// A type is matched one word at a time, so a two-word type such as double precision is covered by
// its first word alone.
constexpr std::string_view sql_types[] = {"bigint", "blob", "boolean", "bytea", "char", "date",
    "decimal", "double", "float", "int", "integer", "json", "jsonb", "numeric", "real", "serial",
    "smallint", "text", "time", "timestamp", "uuid", "varchar"};
constexpr std::string_view sql_constants[] = {"true", "false", "null"};
constexpr std::u32string_view sql_line_comments[] = {U"--"};
}  // namespace

// sin_caso is what lets these lower-case tables serve queries in any mix of case, such as Select
// or FROM. SQL uses single quotes for strings and double quotes for quoted identifiers, and
// comillas takes both, so "order" in quotes is not read as the keyword.
constexpr Lexico SQL{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = sql_keywords,
    .tipos = sql_types,
    .constantes = sql_constants,
    .linea = sql_line_comments,
    .comillas = U"'\"",
    .sin_caso = true};

namespace {

// until and loop are listed because Rhai has both a do-until form and an endless loop, which its
// Rust-like syntax might lead one to overlook.
constexpr std::string_view rhai_keywords[] = {"let", "const", "if", "else", "switch", "do", "while",
    "until", "loop", "for", "in", "continue", "break", "return", "throw", "try", "catch", "fn",
    "private", "import", "export"};
constexpr std::string_view rhai_types[] = {"i64", "f64", "bool", "char", "string", "array", "map",
    "blob"};
// this is grouped with the literals here, whereas js_keywords, c_keywords and java_keywords treat
// the same word as a keyword. The tables are independent, so a change to one language does not
// carry over to another.
constexpr std::string_view rhai_constants[] = {"true", "false", "this"};
constexpr std::u32string_view rhai_line_comments[] = {U"//"};
}  // namespace

constexpr Lexico RHAI{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = rhai_keywords,
    .tipos = rhai_types,
    .constantes = rhai_constants,
    .linea = rhai_line_comments,
    .comillas = U"\"'"};

namespace {

// Contextual words such as get, set, value-like init, partial and record are included with the
// reserved ones. They are legal identifiers in C#, and a variable named record is still found in
// this table.
constexpr std::string_view csharp_keywords[] = {"abstract", "as", "base", "break", "case", "catch",
    "checked", "class", "const", "continue", "default", "delegate", "do", "else", "enum", "event",
    "explicit", "extern", "finally", "fixed", "for", "foreach", "goto", "if", "implicit", "in",
    "interface", "internal", "is", "lock", "namespace", "new", "operator", "out", "override",
    "params", "private", "protected", "public", "readonly", "ref", "return", "sealed", "sizeof",
    "stackalloc", "static", "struct", "switch", "this", "throw", "try", "typeof", "unchecked",
    "unsafe", "using", "virtual", "volatile", "while", "var", "async", "await", "get", "set",
    "yield", "partial", "where", "record", "init", "nameof"};
constexpr std::string_view csharp_types[] = {"bool", "byte", "char", "decimal", "double", "float",
    "int", "long", "object", "sbyte", "short", "string", "uint", "ulong", "ushort", "void", "List",
    "Dictionary"};
constexpr std::string_view csharp_constants[] = {"true", "false", "null", "MaxValue"};
constexpr std::u32string_view csharp_line_comments[] = {U"//"};
}  // namespace

// decoradores is left out because C# writes attributes in square brackets, not with a leading '@'.
constexpr Lexico CSHARP{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = csharp_keywords,
    .tipos = csharp_types,
    .constantes = csharp_constants,
    .linea = csharp_line_comments,
    .comillas = U"\"'",
    .mayuscula_tipo = true};

namespace {

// The newer words given, derives, extension and then sit beside older ones such as implicit and
// forSome, so sources written for either generation of Scala find their keywords here.
constexpr std::string_view scala_keywords[] = {"abstract", "case", "catch", "class", "def", "do",
    "else", "extends", "final", "finally", "for", "forSome", "if", "implicit", "import", "lazy",
    "match", "new", "object", "override", "package", "private", "protected", "return", "sealed",
    "super", "this", "throw", "trait", "try", "type", "val", "var", "while", "with", "yield",
    "enum", "given", "then", "using", "extension", "derives", "export"};
// Nothing and Null are types in Scala, while the value null is in scala_constants. The two
// spellings differ only in their first letter, so this split holds as long as the record stays
// case sensitive.
constexpr std::string_view scala_types[] = {"Int", "Long", "Short", "Byte", "Float", "Double",
    "Char", "Boolean", "Unit", "String", "Any", "AnyRef", "AnyVal", "Nothing", "Null", "Option",
    "List", "Map", "Seq", "Array"};
constexpr std::string_view scala_constants[] = {"true", "false", "null", "None", "Nil", "Some"};
constexpr std::u32string_view scala_line_comments[] = {U"//"};
}  // namespace

// triples is set for strings in three double quotes, which may contain single quote marks and line
// breaks. Without it a lone quote inside such a string could be taken as its end.
constexpr Lexico SCALA{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = scala_keywords,
    .tipos = scala_types,
    .constantes = scala_constants,
    .linea = scala_line_comments,
    .comillas = U"\"'",
    .decoradores = U"@",
    .triples = true,
    .mayuscula_tipo = true};

namespace {

// Function with a capital is a Dart type name placed among the keywords. The list also has
// contextual words such as on, of, show-like part and late, which may serve as plain names
// elsewhere in a program.
constexpr std::string_view dart_keywords[] = {"abstract", "as", "assert", "async", "await", "base",
    "break", "case", "catch", "class", "const", "continue", "default", "do", "dynamic", "else",
    "enum", "export", "extends", "extension", "external", "factory", "final", "finally", "for",
    "Function", "get", "if", "implements", "import", "in", "interface", "is", "late", "library",
    "mixin", "new", "of", "on", "operator", "part", "required", "rethrow", "return", "sealed",
    "set", "static", "super", "switch", "sync", "this", "throw", "try", "typedef", "var", "void",
    "when", "while", "with", "yield"};
constexpr std::string_view dart_types[] = {"int", "double", "num", "String", "bool", "List", "Map",
    "Set", "Iterable", "Future", "Stream", "Object", "Never", "Null", "Record"};
constexpr std::string_view dart_constants[] = {"true", "false", "null"};
constexpr std::u32string_view dart_line_comments[] = {U"//"};
}  // namespace

// Dart allows triple quotes with either quote character, so triples applies to both entries of
// comillas. The '@' handles metadata such as @override.
constexpr Lexico DART{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = dart_keywords,
    .tipos = dart_types,
    .constantes = dart_constants,
    .linea = dart_line_comments,
    .comillas = U"\"'",
    .decoradores = U"@",
    .triples = true,
    .mayuscula_tipo = true};

namespace {

// Nim spells many operators as words, so div, mod, shl, shr, xor, notin and isnot are listed as
// keywords rather than left to symbol handling.
constexpr std::string_view nim_keywords[] = {"addr", "and", "as", "asm", "bind", "block", "break",
    "case", "cast", "concept", "const", "continue", "converter", "defer", "discard", "distinct",
    "div", "do", "elif", "else", "end", "enum", "except", "export", "finally", "for", "from",
    "func", "if", "import", "in", "include", "interface", "is", "isnot", "iterator", "let",
    "macro", "method", "mixin", "mod", "not", "notin", "object", "of", "or", "out", "proc", "ptr",
    "raise", "ref", "return", "shl", "shr", "static", "template", "try", "tuple", "type", "using",
    "var", "when", "while", "xor", "yield"};
constexpr std::string_view nim_types[] = {"int", "int8", "int16", "int32", "int64", "uint",
    "uint8", "uint16", "uint32", "uint64", "float", "float32", "float64", "bool", "char", "string",
    "cstring", "seq", "array", "set", "pointer"};
// result is the implicit return variable of a Nim procedure. It is an ordinary variable in use,
// but its fixed name lets a word table recognise it.
constexpr std::string_view nim_constants[] = {"true", "false", "nil", "result"};
constexpr std::u32string_view nim_line_comments[] = {U"#"};
}  // namespace

// The block opener #[ starts with the line opener #, so the block has to be tried first. If # won,
// the text after the first line break of a #[ ... ]# comment would be treated as code.
constexpr Lexico NIM{
    .bloque = BlockMarkers{U"#[", U"]#"},
    .claves = nim_keywords,
    .tipos = nim_types,
    .constantes = nim_constants,
    .linea = nim_line_comments,
    .comillas = U"\"'",
    .triples = true,
    .mayuscula_tipo = true};

namespace {

// Most def forms are listed one by one, from def and defp to defexception, because a whole-word
// match on def does not reach the longer names.
constexpr std::string_view elixir_keywords[] = {"fn", "do", "end", "catch", "rescue", "after",
    "else", "when", "and", "or", "not", "in", "def", "defp", "defmodule", "defmacro", "defmacrop",
    "defstruct", "defprotocol", "defimpl", "defdelegate", "defguard", "defexception", "import",
    "require", "alias", "use", "quote", "unquote", "if", "unless", "case", "cond", "with", "for",
    "receive", "try"};
// These are standard modules rather than types: Enum and Process are seen in calls such as
// Enum.map. They share the class that type names have in other languages.
constexpr std::string_view elixir_types[] = {"Integer", "Float", "String", "Atom", "List", "Map",
    "Tuple", "Enum", "Keyword", "Process"};
constexpr std::string_view elixir_constants[] = {"true", "false", "nil"};
constexpr std::u32string_view elixir_line_comments[] = {U"#"};
}  // namespace

// The '?' and '!' are for function names such as empty? and fetch!. The '@' goes to decoradores
// and covers module attributes such as @doc, whose text is commonly a triple-quoted string, hence
// triples.
constexpr Lexico ELIXIR{
    .claves = elixir_keywords,
    .tipos = elixir_types,
    .constantes = elixir_constants,
    .linea = elixir_line_comments,
    .comillas = U"\"'",
    .cuerpo_extra = U"?!",
    .decoradores = U"@",
    .triples = true,
    .mayuscula_tipo = true};

namespace {

// Erlang writes its bit and boolean operators as words, so band, bsl, bxor, andalso and orelse are
// in the keyword list.
constexpr std::string_view erlang_keywords[] = {"after", "and", "andalso", "band", "begin", "bnot",
    "bor", "bsl", "bsr", "bxor", "case", "catch", "cond", "div", "end", "fun", "if", "let", "not",
    "of", "or", "orelse", "receive", "rem", "try", "when", "xor"};
constexpr std::string_view erlang_types[] = {"integer", "float", "atom", "binary", "list", "tuple",
    "map", "pid", "boolean", "string"};
// In Erlang true, ok and error are all atoms with nothing special in the syntax. They are listed
// because functions return them by convention, as in {ok, Value}.
constexpr std::string_view erlang_constants[] = {"true", "false", "undefined", "ok", "error"};
constexpr std::u32string_view erlang_line_comments[] = {U"%"};
}  // namespace

// The percent sign is the comment opener in this language, so it must not also be given as a word
// character. Single quotes in comillas cover quoted atoms such as 'my atom'.
constexpr Lexico ERLANG{
    .claves = erlang_keywords,
    .tipos = erlang_types,
    .constantes = erlang_constants,
    .linea = erlang_line_comments,
    .comillas = U"\"'",
    .mayuscula_tipo = true};

namespace {

// Forms that share a stem have separate entries, such as defn and defn-, when and when-let, -> and
// ->>. With '-' counted as part of a word, when-let is read as a unit and would never match the
// entry when.
constexpr std::string_view clojure_keywords[] = {"def", "defn", "defn-", "defmacro", "defmulti",
    "defmethod", "defprotocol", "defrecord", "deftype", "defstruct", "do", "doseq", "dotimes",
    "fn", "for", "if", "if-let", "if-not", "let", "letfn", "loop", "ns", "quote", "recur",
    "require", "set!", "throw", "try", "catch", "finally", "var", "when", "when-let", "when-not",
    "while", "cond", "condp", "case", "->", "->>", "import", "in-ns", "reify", "binding"};
constexpr std::string_view clojure_constants[] = {"true", "false", "nil"};
constexpr std::u32string_view clojure_line_comments[] = {U";"};
}  // namespace

// Clojure symbols may contain operator characters, hence the long cuerpo_extra; set! and if-let
// rely on it. The ':' in inicio_extra begins keywords such as :name. The apostrophe is not in
// comillas because '(1 2) quotes a form and has no closing mark, so a string opened there would
// run on through the code.
constexpr Lexico CLOJURE{
    .claves = clojure_keywords,
    .constantes = clojure_constants,
    .linea = clojure_line_comments,
    .comillas = U"\"",
    .cuerpo_extra = U"-?!*+/><=",
    .inicio_extra = U":"};

namespace {

constexpr std::string_view erre_keywords[] = {"if", "else", "repeat", "while", "function", "for",
    "in", "next", "break", "return", "library", "require", "switch", "stop"};
constexpr std::string_view erre_types[] = {"numeric", "integer", "character", "logical", "complex",
    "list", "vector", "matrix", "data.frame"};
// T and F are R's short forms of TRUE and FALSE. As one-letter entries they match whole words, so
// a variable simply named T falls into this class too.
constexpr std::string_view erre_constants[] = {"TRUE", "FALSE", "NULL", "NA", "NaN", "Inf", "T",
    "F"};
constexpr std::u32string_view erre_line_comments[] = {U"#"};
}  // namespace

constexpr Lexico ERRE{
    .claves = erre_keywords,
    .tipos = erre_types,
    .constantes = erre_constants,
    .linea = erre_line_comments,
    .comillas = U"\"'",
    .cuerpo_extra = U"."};

namespace {

// Perl's string comparisons are words, so eq, ne, lt, gt, le, ge and cmp are listed with the
// control words. BEGIN and END are block names and are in capitals because the match is case
// sensitive.
constexpr std::string_view perl_keywords[] = {"my", "our", "local", "sub", "package", "use", "no",
    "require", "if", "elsif", "else", "unless", "while", "until", "for", "foreach", "do", "last",
    "next", "redo", "return", "and", "or", "not", "xor", "eq", "ne", "lt", "gt", "le", "ge", "cmp",
    "print", "die", "warn", "eval", "defined", "undef", "BEGIN", "END"};
// These are the names that ref returns for basic references, such as ARRAY for a reference to an
// array. They are the nearest thing to type names that appear in Perl source.
constexpr std::string_view perl_types[] = {"SCALAR", "ARRAY", "HASH", "CODE"};
constexpr std::string_view perl_constants[] = {"__FILE__", "__LINE__", "__PACKAGE__", "__DATA__",
    "__END__", "__SUB__"};
constexpr std::u32string_view perl_line_comments[] = {U"#"};
}  // namespace

// The three sigils start variable names: $x for a scalar, @x for an array and %x for a hash.
// Keeping the sigil with the name means that a hash called %last is not read as the keyword last.
constexpr Lexico PERL{
    .claves = perl_keywords,
    .tipos = perl_types,
    .constantes = perl_constants,
    .linea = perl_line_comments,
    .comillas = U"\"'",
    .inicio_extra = U"$@%"};

namespace {

constexpr std::string_view julia_keywords[] = {"baremodule", "begin", "break", "catch", "const",
    "continue", "do", "else", "elseif", "end", "export", "finally", "for", "function", "global",
    "if", "import", "let", "local", "macro", "module", "quote", "return", "struct", "try", "using",
    "while", "abstract", "mutable", "primitive", "type", "where", "in"};
// Function and Nothing are types here, while function is in julia_keywords and nothing in
// julia_constants. The capital letter is the sole difference, so these tables depend on a
// case-sensitive match.
constexpr std::string_view julia_types[] = {"Int", "Int8", "Int16", "Int32", "Int64", "UInt",
    "UInt8", "Float32", "Float64", "Bool", "Char", "String", "Symbol", "Any", "Nothing", "Vector",
    "Array", "Dict", "Tuple", "Function"};
constexpr std::string_view julia_constants[] = {"true", "false", "nothing", "missing", "NaN",
    "Inf"};
constexpr std::u32string_view julia_line_comments[] = {U"#"};
}  // namespace

// The block markers #= and =# share the '#' with line comments, so the opener #= must be checked
// before the plain '#'. The '!' in cuerpo_extra keeps names such as push! whole, as Julia marks
// functions that modify their arguments this way.
constexpr Lexico JULIA{
    .bloque = BlockMarkers{U"#=", U"=#"},
    .claves = julia_keywords,
    .tipos = julia_types,
    .constantes = julia_constants,
    .linea = julia_line_comments,
    .comillas = U"\"'",
    .cuerpo_extra = U"!",
    .triples = true,
    .mayuscula_tipo = true};

namespace {

// There is no matching line comment table for this language, since OCaml has just the (* ... *)
// form. C++ does not allow an empty array either, so the record omits the field instead of naming
// a table with no elements.
constexpr std::string_view ocaml_keywords[] = {"and", "as", "assert", "begin", "class", "constraint",
    "do", "done", "downto", "else", "end", "exception", "external", "for", "fun", "function",
    "functor", "if", "in", "include", "inherit", "initializer", "lazy", "let", "match", "method",
    "module", "mutable", "new", "nonrec", "object", "of", "open", "private", "rec", "sig",
    "struct", "then", "to", "try", "type", "val", "virtual", "when", "while", "with"};
constexpr std::string_view ocaml_types[] = {"int", "float", "bool", "char", "string", "unit",
    "list", "array", "option", "exn"};
constexpr std::string_view ocaml_constants[] = {"true", "false", "None", "Some", "Ok"};
}  // namespace

// With linea omitted, (* and *) are the sole comment markers. The apostrophe is in cuerpo_extra
// for names such as x' but not in comillas: a type variable such as 'a has no closing mark, and a
// string opened there would swallow the code after it.
constexpr Lexico OCAML{
    .bloque = BlockMarkers{U"(*", U"*)"},
    .claves = ocaml_keywords,
    .tipos = ocaml_types,
    .constantes = ocaml_constants,
    .comillas = U"\"",
    .cuerpo_extra = U"'",
    .mayuscula_tipo = true};

namespace {

// Compound names such as save-excursion, unwind-protect and let* are single symbols. They are
// found as whole words because the record accepts '-' and '*' inside a word.
constexpr std::string_view elisp_keywords[] = {"defun", "defmacro", "defvar", "defconst",
    "defcustom", "defgroup", "defface", "let", "let*", "lambda", "if", "when", "unless", "cond",
    "progn", "prog1", "while", "dolist", "dotimes", "setq", "setf", "and", "or", "not", "require",
    "provide", "interactive", "save-excursion", "condition-case", "unwind-protect", "catch",
    "throw"};
// t and nil are the two truth values of Emacs Lisp. A symbol that merely contains a t is
// unaffected, because entries are compared with complete words.
constexpr std::string_view elisp_constants[] = {"t", "nil"};
constexpr std::u32string_view elisp_line_comments[] = {U";"};
}  // namespace

// tipos is omitted, as the language has no type names to list. comillas has the double quote
// alone, because an apostrophe quotes a symbol, as in 'my-mode, and never closes.
constexpr Lexico ELISP{
    .claves = elisp_keywords,
    .constantes = elisp_constants,
    .linea = elisp_line_comments,
    .comillas = U"\"",
    .cuerpo_extra = U"-?!*+/><="};

namespace {

// Vim closes each construct with its own word, so endif, endfor, endwhile, endtry and endfunction
// are separate entries. Abbreviated commands such as fu or endif's short form en are not listed
// and stay ordinary words.
constexpr std::string_view vimscript_keywords[] = {"function", "endfunction", "if", "elseif", "else",
    "endif", "for", "endfor", "while", "endwhile", "try", "catch", "finally", "endtry", "let",
    "unlet", "const", "call", "return", "execute", "echo", "echom", "echoerr", "set", "setlocal",
    "map", "nnoremap", "inoremap", "vnoremap", "noremap", "autocmd", "augroup", "command",
    "syntax", "highlight", "source", "normal", "silent", "break", "continue", "throw", "finish",
    "in", "abort", "range", "dict"};
constexpr std::string_view vimscript_types[] = {"Number", "Float", "String", "List", "Dict",
    "Funcref", "Blob"};
constexpr std::string_view vimscript_constants[] = {"v:true", "v:false", "v:null"};
// The double quote is Vim's comment sign, so it appears here as an opener. The '#' is the second
// opener and also a character inside names, which the record deals with.
constexpr std::u32string_view vimscript_line_comments[] = {U"\"", U"#"};
}  // namespace

// The double quote is already a comment opener and is therefore absent from comillas; in both
// places it would have two readings. The ':' in cuerpo_extra keeps v:true whole, and '#' does the
// same for autoload names such as plugin#load, so a '#' within a word must not start a comment.
// The '&' and '$' begin option and environment names.
constexpr Lexico VIMSCRIPT{
    .claves = vimscript_keywords,
    .tipos = vimscript_types,
    .constantes = vimscript_constants,
    .linea = vimscript_line_comments,
    .comillas = U"'",
    .cuerpo_extra = U":#",
    .inicio_extra = U"&$"};

namespace {

// Instructions and assembler directives share this table. The entries .text, .data, .bss and
// .globl begin with a dot, which an ordinary word does not, so they depend on inicio_extra in the
// record.
constexpr std::string_view asm_keywords[] = {"mov", "movzx", "movsx", "lea", "push", "pop", "add",
    "sub", "mul", "imul", "div", "idiv", "inc", "dec", "neg", "and", "or", "xor", "not", "shl",
    "shr", "cmp", "test", "jmp", "je", "jne", "jz", "jnz", "jg", "jge", "jl", "jle", "ja", "jb",
    "call", "ret", "nop", "int", "syscall", "leave", "section", "global", "extern", "db", "dw",
    "dd", "dq", "resb", "equ", "times", "align", ".text", ".data", ".bss", ".globl"};
// The table holds x86 register names in place of types. Each width is a separate entry, so rax,
// eax, ax and al are listed individually.
constexpr std::string_view asm_types[] = {"rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp",
    "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "eax", "ebx", "ecx", "edx", "esi", "edi",
    "ebp", "esp", "ax", "bx", "cx", "dx", "si", "di", "bp", "sp", "al", "bl", "cl", "dl"};
// Assemblers differ in their comment sign, and the three openers let one record serve several
// dialects.
constexpr std::u32string_view asm_line_comments[] = {U";", U"#", U"//"};
}  // namespace

// The '.' in inicio_extra is what allows .text to be read with its dot, and '%' is the register
// prefix of AT&T syntax, as in %rax. constantes is left out because there is no table of named
// constants for assembly.
constexpr Lexico ASM{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = asm_keywords,
    .tipos = asm_types,
    .linea = asm_line_comments,
    .comillas = U"\"'",
    .inicio_extra = U"%."};

namespace {

constexpr std::string_view powershell_keywords[] = {"begin", "break", "catch", "class", "continue",
    "do", "dynamicparam", "else", "elseif", "end", "enum", "exit", "filter", "finally", "for",
    "foreach", "function", "hidden", "if", "in", "param", "process", "return", "static", "switch",
    "throw", "trap", "try", "until", "using", "while", "data"};
constexpr std::string_view powershell_types[] = {"string", "int", "long", "bool", "double",
    "decimal", "char", "byte", "array", "hashtable", "object", "datetime", "void"};
// The entries include the '$', so they match the variable as written: $true is found but a bare
// true is not. This relies on the POWERSHELL record letting a word start with '$'.
constexpr std::string_view powershell_constants[] = {"$true", "$false", "$null", "$_", "$PSItem",
    "$args"};
constexpr std::u32string_view powershell_line_comments[] = {U"#"};
}  // namespace

// The '-' in cuerpo_extra keeps command names such as Get-ChildItem in one piece; otherwise a name
// such as ForEach-Object would yield foreach, which is a keyword. The block opener <# is met at
// its '<', before the '#' that would begin a line comment. sin_caso makes $True equal to $true.
constexpr Lexico POWERSHELL{
    .bloque = BlockMarkers{U"<#", U"#>"},
    .claves = powershell_keywords,
    .tipos = powershell_types,
    .constantes = powershell_constants,
    .linea = powershell_line_comments,
    .comillas = U"\"'",
    .cuerpo_extra = U"-",
    .inicio_extra = U"$",
    .sin_caso = true};

namespace {

constexpr std::string_view batch_keywords[] = {"call", "echo", "endlocal", "exit", "for", "goto",
    "if", "in", "do", "not", "pause", "set", "setlocal", "shift", "start", "cd", "copy", "del",
    "dir", "md", "rd", "ren", "type", "errorlevel", "defined", "exist", "else"};
constexpr std::string_view batch_constants[] = {"nul", "on", "off"};
// The space after rem is part of the opener. It makes rem note a comment and leaves words such as
// remote or remove alone. Trimming it would turn the rest of those lines into comments.
constexpr std::u32string_view batch_line_comments[] = {U"rem ", U"::"};
}  // namespace

// sin_caso suits a language where ECHO and echo are the same command. The '%' in inicio_extra
// begins variables and arguments, such as %PATH% and %1. The apostrophe is left out of comillas
// because it does not quote strings in batch files and is common in echoed text.
constexpr Lexico BATCH{
    .claves = batch_keywords,
    .constantes = batch_constants,
    .linea = batch_line_comments,
    .comillas = U"\"",
    .inicio_extra = U"%",
    .sin_caso = true};

namespace {

// Three kinds of word share this table: directives such as ifeq, special targets such as .PHONY,
// and functions such as patsubst. The special targets carry their leading dot and need '.' to be
// accepted at the start of a word.
constexpr std::string_view make_keywords[] = {"include", "define", "endef", "ifdef", "ifndef",
    "ifeq", "ifneq", "else", "endif", "export", "unexport", "override", "vpath", "sinclude",
    ".PHONY", ".SUFFIXES", ".DEFAULT", ".PRECIOUS", ".INTERMEDIATE", ".SECONDARY",
    ".DELETE_ON_ERROR", "wildcard", "patsubst", "subst", "shell", "foreach", "call", "filter",
    "notdir", "basename"};
constexpr std::u32string_view make_line_comments[] = {U"#"};
}  // namespace

// inicio_extra serves several purposes: '.' for .PHONY, '$' for references such as $(CC), and '@'
// for automatic variables and silenced commands. The '-' in cuerpo_extra keeps target names such
// as install-data whole, so that their parts are not compared with the keywords.
constexpr Lexico MAKE{
    .claves = make_keywords,
    .linea = make_line_comments,
    .comillas = U"\"'",
    .cuerpo_extra = U"-",
    .inicio_extra = U"$.@"};

namespace {

// Commands are compared as whole names, so set and unset, or if and endif, each need an entry. A
// command that is not listed is not recognised by its prefix: target_sources does not match
// through target_link_libraries.
constexpr std::string_view cmake_keywords[] = {"cmake_minimum_required", "project", "add_executable",
    "add_library", "target_link_libraries", "target_include_directories", "target_compile_options",
    "target_compile_definitions", "include_directories", "link_directories", "find_package",
    "include", "add_subdirectory", "set", "unset", "option", "message", "if", "elseif", "else",
    "endif", "foreach", "endforeach", "while", "endwhile", "function", "endfunction", "macro",
    "endmacro", "return", "list", "string", "file", "install", "add_custom_command"};
// These are the cache entry types and the library kinds, as used in set(... CACHE STRING ...) and
// add_library. STRING differs from the string command in cmake_keywords by case alone, so with
// sin_caso the order in which the tables are consulted decides between them.
constexpr std::string_view cmake_types[] = {"BOOL", "FILEPATH", "PATH", "STRING", "INTERNAL",
    "STATIC", "SHARED", "MODULE"};
constexpr std::string_view cmake_constants[] = {"ON", "OFF", "TRUE", "FALSE", "YES", "NO",
    "NOTFOUND"};
constexpr std::u32string_view cmake_line_comments[] = {U"#"};
}  // namespace

// CMake commands ignore case, so SET and set are the same, and sin_caso covers that. The tables
// themselves are not in one case, with commands in lower case and ON in capitals, so folding just
// the source word would not be enough to match both. The '$' begins references such as ${NAME}.
constexpr Lexico CMAKE{
    .claves = cmake_keywords,
    .tipos = cmake_types,
    .constantes = cmake_constants,
    .linea = cmake_line_comments,
    .comillas = U"\"",
    .inicio_extra = U"$",
    .sin_caso = true};

namespace {

// Instructions are written in capitals by convention. AS is not an instruction on its own but the
// word that names a build stage, as in FROM image AS build.
constexpr std::string_view dockerfile_keywords[] = {"FROM", "RUN", "CMD", "LABEL", "MAINTAINER",
    "EXPOSE", "ENV", "ADD", "COPY", "ENTRYPOINT", "VOLUME", "USER", "WORKDIR", "ARG", "ONBUILD",
    "STOPSIGNAL", "HEALTHCHECK", "SHELL", "AS"};
constexpr std::u32string_view dockerfile_line_comments[] = {U"#"};
}  // namespace

// sin_caso is needed because Docker accepts instructions in any case: from matches the entry FROM.
// The '$' is for variables such as $HOME, and types and constants are omitted because there are no
// tables for them.
constexpr Lexico DOCKERFILE{
    .claves = dockerfile_keywords,
    .linea = dockerfile_line_comments,
    .comillas = U"\"'",
    .inicio_extra = U"$",
    .sin_caso = true};

namespace {

// import, builtins, throw and abort are built-in names in Nix, not reserved words, but are listed
// with them because they are used in the same positions.
constexpr std::string_view nix_keywords[] = {"assert", "else", "if", "in", "inherit", "let", "or",
    "rec", "then", "with", "import", "builtins", "throw", "abort"};
constexpr std::string_view nix_constants[] = {"true", "false", "null"};
constexpr std::u32string_view nix_line_comments[] = {U"#"};
}  // namespace

// Nix names may contain '-' and an apostrophe, so cuerpo_extra has both, and a name such as
// let-env is not split into let and env. The apostrophe is also in comillas, for strings that open
// with two of them; inside a name it continues the word instead.
constexpr Lexico NIX{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = nix_keywords,
    .constantes = nix_constants,
    .linea = nix_line_comments,
    .comillas = U"\"'",
    .cuerpo_extra = U"-'"};

namespace {

// Block names such as resource and variable are mixed with expression words such as for and in.
// The entries endif and endfor belong to the template directives that can be written inside
// strings.
constexpr std::string_view hcl_keywords[] = {"resource", "data", "variable", "output", "module",
    "provider", "locals", "terraform", "for", "in", "if", "else", "endif", "endfor", "for_each",
    "count", "depends_on", "lifecycle", "dynamic"};
constexpr std::string_view hcl_types[] = {"string", "number", "bool", "list", "map", "set",
    "object", "tuple", "any"};
constexpr std::string_view hcl_constants[] = {"true", "false", "null"};
// Both # and // begin a line comment in this language, so each needs its own element.
constexpr std::u32string_view hcl_line_comments[] = {U"#", U"//"};
}  // namespace

// The '-' in cuerpo_extra follows the rule that identifiers may contain dashes. A label such as
// data-store is then one word and does not match the keyword data.
constexpr Lexico HCL{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = hcl_keywords,
    .tipos = hcl_types,
    .constantes = hcl_constants,
    .linea = hcl_line_comments,
    .comillas = U"\"'",
    .cuerpo_extra = U"-"};

namespace {

// to is the range word in a line such as reserved 2 to 15, and public belongs to import public.
// They are rare, but as plain entries they also match a field that happens to have the same name.
constexpr std::string_view proto_keywords[] = {"syntax", "import", "package", "option", "message",
    "enum", "service", "rpc", "returns", "stream", "repeated", "optional", "required", "oneof",
    "map", "reserved", "extensions", "extend", "to", "public"};
// Each scalar type has its own entry, because int32, sint32 and sfixed32 are distinct types that
// share no usable prefix.
constexpr std::string_view proto_types[] = {"double", "float", "int32", "int64", "uint32",
    "uint64", "sint32", "sint64", "fixed32", "fixed64", "sfixed32", "sfixed64", "bool", "string",
    "bytes"};
constexpr std::string_view proto_constants[] = {"true", "false"};
constexpr std::u32string_view proto_line_comments[] = {U"//"};
}  // namespace

// Message and enum names are defined by the user and by custom start with a capital. No table can
// list them, which is where mayuscula_tipo comes in.
constexpr Lexico PROTO{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = proto_keywords,
    .tipos = proto_types,
    .constantes = proto_constants,
    .linea = proto_line_comments,
    .comillas = U"\"'",
    .mayuscula_tipo = true};

namespace {

constexpr std::string_view graphql_keywords[] = {"query", "mutation", "subscription", "fragment",
    "on", "type", "interface", "union", "enum", "input", "scalar", "schema", "extend", "directive",
    "implements", "repeatable"};
// These are the five built-in scalars of GraphQL. Types defined in a schema are not listed; they
// normally start with a capital, for which the record sets mayuscula_tipo.
constexpr std::string_view graphql_types[] = {"Int", "Float", "String", "Boolean", "ID"};
constexpr std::string_view graphql_constants[] = {"true", "false", "null"};
constexpr std::u32string_view graphql_line_comments[] = {U"#"};
}  // namespace

// GraphQL strings use double quotes, so the apostrophe is left out of comillas and can appear
// freely elsewhere. Descriptions are written in triple double quotes, hence triples, and '@'
// introduces directives such as @include.
constexpr Lexico GRAPHQL{
    .claves = graphql_keywords,
    .tipos = graphql_types,
    .constantes = graphql_constants,
    .linea = graphql_line_comments,
    .comillas = U"\"",
    .decoradores = U"@",
    .triples = true,
    .mayuscula_tipo = true};

namespace {

// The doubled backslash is C++ escaping, so each entry starts with a single one: \begin is six
// characters long. The backslash is part of the entry, which means that the word begin in running
// text does not match.
constexpr std::string_view tex_keywords[] = {"\\begin", "\\end", "\\documentclass", "\\usepackage",
    "\\section", "\\subsection", "\\subsubsection", "\\chapter", "\\part", "\\paragraph",
    "\\newcommand", "\\renewcommand", "\\newenvironment", "\\label", "\\ref", "\\cite", "\\item",
    "\\textbf", "\\textit", "\\emph", "\\includegraphics", "\\input", "\\include", "\\caption",
    "\\footnote", "\\title", "\\author", "\\date", "\\maketitle"};
constexpr std::u32string_view tex_line_comments[] = {U"%"};
}  // namespace

// The backslash in inicio_extra lets a command be read together with its sign, as the table
// entries require. No quotes are given because the source is mostly prose: an apostrophe in a word
// such as don't opens nothing, and as a quote it would turn the text after it into a string.
constexpr Lexico TEX{
    .claves = tex_keywords,
    .linea = tex_line_comments,
    .inicio_extra = U"\\"};

namespace {

constexpr std::string_view groovy_keywords[] = {"abstract", "as", "assert", "break", "case", "catch",
    "class", "const", "continue", "def", "default", "do", "else", "enum", "extends", "final",
    "finally", "for", "goto", "if", "implements", "import", "in", "instanceof", "interface", "new",
    "package", "permits", "private", "protected", "public", "record", "return", "sealed", "static",
    "super", "switch", "synchronized", "this", "throw", "throws", "trait", "transient", "try",
    "var"};
constexpr std::string_view groovy_types[] = {"int", "long", "short", "byte", "char", "boolean",
    "float", "double", "void", "String", "Object", "Integer", "List", "Map", "BigDecimal"};
// it is the implicit parameter of a Groovy closure, as in list.each { println it }. It is a name
// and not a literal, but its fixed spelling lets it be listed.
constexpr std::string_view groovy_constants[] = {"true", "false", "null", "it"};
constexpr std::u32string_view groovy_line_comments[] = {U"//"};
}  // namespace

// Groovy has triple-quoted strings in both single and double quotes, so triples works with both
// characters in comillas.
constexpr Lexico GROOVY{
    .bloque = BlockMarkers{U"/*", U"*/"},
    .claves = groovy_keywords,
    .tipos = groovy_types,
    .constantes = groovy_constants,
    .linea = groovy_line_comments,
    .comillas = U"\"'",
    .decoradores = U"@",
    .triples = true,
    .mayuscula_tipo = true};

namespace {

// Both as and as? are listed. Because '?' may be part of a word here, as? is read as a unit and
// would not match the entry as. The entries is_a?, nil? and responds_to? depend on the same
// setting.
constexpr std::string_view crystal_keywords[] = {"abstract", "alias", "annotation", "as", "as?",
    "begin", "break", "case", "class", "def", "do", "else", "elsif", "end", "ensure", "enum",
    "extend", "for", "fun", "if", "in", "include", "is_a?", "lib", "macro", "module", "next",
    "nil?", "of", "out", "private", "protected", "require", "rescue", "responds_to?", "return",
    "select", "self", "sizeof", "struct", "super", "then", "type", "typeof", "union", "unless",
    "until", "when", "while", "with", "yield"};
constexpr std::string_view crystal_types[] = {"Int8", "Int16", "Int32", "Int64", "Int128", "UInt8",
    "UInt16", "UInt32", "UInt64", "Float32", "Float64", "Bool", "Char", "String", "Symbol",
    "Array", "Hash", "Nil", "Tuple"};
constexpr std::string_view crystal_constants[] = {"true", "false", "nil"};
constexpr std::u32string_view crystal_line_comments[] = {U"#"};
}  // namespace

// The '@' is in inicio_extra because it begins instance variables such as @name, as in the RUBY
// record; in decoradores it would be taken apart from the name. Crystal does not use '$' for
// ordinary globals the way Ruby does, so '$' is not included.
constexpr Lexico CRYSTAL{
    .claves = crystal_keywords,
    .tipos = crystal_types,
    .constantes = crystal_constants,
    .linea = crystal_line_comments,
    .comillas = U"\"'",
    .cuerpo_extra = U"?!",
    .inicio_extra = U"@",
    .mayuscula_tipo = true};
namespace {
}  // namespace

// Returns the address of a constant that lives as long as the program, so the caller may keep the
// pointer and must not free it. The result is null for a Language value without a case below, and
// the caller has to test for that before use. Nothing is built or searched on a call, which is why
// noexcept holds.
const Lexico* record_for(highlight::Language language) noexcept {
  using L = highlight::Language;
  // Because the switch has a default, compilers do not normally warn when a new enumerator lacks a
  // case. A new language needs its record defined above and its own line here; if the line is
  // forgotten, the function quietly returns null.
  switch (language) {
    // Both enumerators give the same pointer, so a caller cannot tell from the record which of the
    // two languages was asked for. The same applies to the C and Java lines.
    case L::Js: case L::Ts: return &JS;
    case L::Go: return &GO;
    case L::C: case L::Cpp: return &C;
    case L::Java: case L::Kotlin: return &JAVA;
    case L::Ruby: return &RUBY;
    case L::Php: return &PHP;
    case L::Swift: return &SWIFT;
    case L::Lua: return &LUA;
    case L::Zig: return &ZIG;
    case L::Haskell: return &HASKELL;
    case L::Shell: return &SHELL;
    case L::Sql: return &SQL;
    case L::Rhai: return &RHAI;
    case L::CSharp: return &CSHARP;
    case L::Scala: return &SCALA;
    case L::Dart: return &DART;
    case L::Nim: return &NIM;
    case L::Elixir: return &ELIXIR;
    case L::Erlang: return &ERLANG;
    case L::Clojure: return &CLOJURE;
    case L::R: return &ERRE;
    case L::Perl: return &PERL;
    case L::Julia: return &JULIA;
    case L::OCaml: return &OCAML;
    case L::Elisp: return &ELISP;
    case L::VimScript: return &VIMSCRIPT;
    case L::Asm: return &ASM;
    case L::PowerShell: return &POWERSHELL;
    case L::Batch: return &BATCH;
    case L::Make: return &MAKE;
    case L::CMake: return &CMAKE;
    case L::Dockerfile: return &DOCKERFILE;
    case L::Nix: return &NIX;
    // The record is named after the configuration language and the enumerator after the tool, so
    // the two differ here. The same kind of mismatch occurs with ERRE above.
    case L::Terraform: return &HCL;
    case L::Protobuf: return &PROTO;
    case L::GraphQL: return &GRAPHQL;
    case L::TeX: return &TEX;
    case L::Groovy: return &GROOVY;
    case L::Crystal: return &CRYSTAL;
    // Null means that this function has no record to offer for the value, and the default also
    // catches a value outside the enumerators.
    default: return nullptr;
  }
}

}  // namespace quorvel_widget_text_editor_core::sintaxis
