#include "parse_depth.hpp"

#include "grammars.hpp"

#include <malloc.h>
#include <time.h>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define HAVE_VALGRIND 1
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quorvel_widget_text_editor_core::highlight {
namespace {

// What an open level or indentation costs besides the tokens in it.
constexpr std::size_t OPEN_COST = 3;

// What a token that is or may be an error (a closer that closes nothing, a separator the
// grammar may skip) may put on the stack: itself, or the error that holds it, and a token the
// parser makes up.
constexpr std::size_t ERROR_COST = 2;

// What each byte of a stretch the scan no longer reads as the grammar does may put on the
// stack: a token, or an entry the parser makes up while it recovers. Every line adds an
// indentation level and its line end.
constexpr std::size_t UNREAD_BYTE_COST = 2;
constexpr std::size_t UNREAD_LINE_COST = OPEN_COST + 1;

// The indentation levels the Python grammar's scanner keeps between tokens: it saves its state
// in a buffer of 1,024 bytes, one a level after up to 257 bytes of string delimiters, so deeper
// levels are forgotten and every deeper line opens one more. It also saves each width in one
// byte.
constexpr std::size_t KEPT_INDENTS = 1'024 - 2 - 255;

// What each byte is to the scan, looked up: the scan reads every byte of a long text. Bytes
// past ASCII are characters of their own in code (see other_character).
enum ByteClass : unsigned char { OTHER = 0, WORD = 1, BLANK = 2 };

constexpr std::array<unsigned char, 256> BYTE_CLASSES = [] {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const bool word = c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    classes[static_cast<std::size_t>(c)] = word ? WORD : blank ? BLANK : OTHER;
  }
  return classes;
}();

bool is_word(unsigned char c) { return BYTE_CLASSES[c] == WORD; }

bool is_blank(unsigned char c) { return BYTE_CLASSES[c] == BLANK; }

bool is_opener(char c) { return c == '(' || c == '[' || c == '{'; }

bool is_closer(char c) { return c == ')' || c == ']' || c == '}'; }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the bytes from `i` on start with `n` hex digits.
bool hex_run(std::string_view t, std::size_t i, std::size_t n) {
  return i + n <= t.size() && std::all_of(t.begin() + static_cast<std::ptrdiff_t>(i),
                                          t.begin() + static_cast<std::ptrdiff_t>(i + n), is_hex);
}

// The bytes of the character at `i` as the parser library's lexer reads it: a well-formed UTF-8
// sequence, or else its first byte alone.
std::size_t char_length(std::string_view t, std::size_t i) {
  const auto at = [&](std::size_t k) -> unsigned { return k < t.size() ? static_cast<unsigned char>(t[k]) : 0u; };
  const auto trail = [&](std::size_t k, unsigned lo, unsigned hi) { return at(k) >= lo && at(k) <= hi; };
  const unsigned c = at(i);
  if (c >= 0xC2 && c <= 0xDF) return trail(i + 1, 0x80, 0xBF) ? 2 : 1;
  if (c >= 0xE0 && c <= 0xEF) {
    const bool ok = trail(i + 1, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF) && trail(i + 2, 0x80, 0xBF);
    return ok ? 3 : 1;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const bool ok = trail(i + 1, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF) && trail(i + 2, 0x80, 0xBF) &&
                    trail(i + 3, 0x80, 0xBF);
    return ok ? 4 : 1;
  }
  return 1;
}

// The bytes of the Rust escape at the backslash `i` (`\` and any other character, `\u` and four
// hex digits or hex digits in braces, `\x` and two), or 0 where the grammar takes none.
std::size_t rust_escape_length(std::string_view t, std::size_t i) {
  if (i + 1 >= t.size()) return 0;
  const char c = t[i + 1];
  if (c == 'x') return hex_run(t, i + 2, 2) ? 4 : 0;
  if (c == 'u') {
    if (i + 2 < t.size() && t[i + 2] == '{') {
      std::size_t k = i + 3;
      while (k < t.size() && is_hex(t[k])) ++k;
      return k > i + 3 && k < t.size() && t[k] == '}' ? k + 1 - i : 0;
    }
    return hex_run(t, i + 2, 4) ? 6 : 0;
  }
  return 1 + char_length(t, i + 1);
}

// Whether a word is a Python string prefix: any run of these letters right before a quote.
bool is_python_prefix(std::string_view p) { return p.find_first_not_of("rRbBfFuU") == std::string_view::npos; }

bool is_python_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

// What a word is to the runs of the bound (see DepthScan::separator).
enum class Role : unsigned char {
  Name,     // a name, a number, or a keyword that is a whole expression: it may end an operand
  Pending,  // a keyword after which the grammar waits for more
  Opens,    // a keyword whose construct waits for a Rust block or a Python colon
  Lists,    // a Rust keyword whose construct waits for a braced list (`match`, `struct`)
  Else,     // Python's `else`: the end of a conditional expression, or a statement's start
};

Role role_of(std::string_view w, bool python) {
  struct Keyword {
    std::string_view word;
    Role role;
  };
  static constexpr Keyword RUST[] = {
      {"abstract", Role::Pending}, {"as", Role::Pending},     {"async", Role::Opens},     {"await", Role::Pending},
      {"become", Role::Pending},   {"box", Role::Pending},    {"break", Role::Pending},   {"const", Role::Pending},
      {"default", Role::Pending},  {"do", Role::Pending},     {"dyn", Role::Pending},     {"else", Role::Opens},
      {"enum", Role::Lists},       {"extern", Role::Opens},   {"final", Role::Pending},   {"fn", Role::Opens},
      {"for", Role::Opens},        {"if", Role::Opens},       {"impl", Role::Opens},      {"in", Role::Pending},
      {"let", Role::Pending},      {"loop", Role::Opens},     {"macro", Role::Pending},   {"macro_rules", Role::Opens},
      {"match", Role::Lists},      {"mod", Role::Opens},      {"move", Role::Pending},    {"mut", Role::Pending},
      {"override", Role::Pending}, {"priv", Role::Pending},   {"pub", Role::Pending},     {"ref", Role::Pending},
      {"return", Role::Pending},   {"static", Role::Pending}, {"struct", Role::Lists},    {"trait", Role::Opens},
      {"try", Role::Pending},      {"type", Role::Pending},   {"typeof", Role::Pending},  {"union", Role::Lists},
      {"unsafe", Role::Opens},     {"unsized", Role::Pending}, {"use", Role::Pending},    {"virtual", Role::Pending},
      {"where", Role::Pending},    {"while", Role::Opens},    {"yield", Role::Pending}};
  static constexpr Keyword PYTHON[] = {
      {"and", Role::Pending},     {"as", Role::Pending},      {"assert", Role::Pending}, {"async", Role::Pending},
      {"await", Role::Pending},   {"case", Role::Pending},    {"class", Role::Opens},    {"def", Role::Opens},
      {"del", Role::Pending},     {"elif", Role::Opens},      {"else", Role::Else},      {"except", Role::Opens},
      {"exec", Role::Pending},    {"finally", Role::Opens},   {"for", Role::Opens},      {"from", Role::Pending},
      {"global", Role::Pending},  {"if", Role::Opens},        {"import", Role::Pending}, {"in", Role::Pending},
      {"is", Role::Pending},      {"lambda", Role::Opens},    {"match", Role::Pending},  {"nonlocal", Role::Pending},
      {"not", Role::Pending},     {"or", Role::Pending},      {"print", Role::Pending},  {"raise", Role::Pending},
      {"return", Role::Pending},  {"try", Role::Opens},       {"type", Role::Pending},   {"while", Role::Opens},
      {"with", Role::Opens},      {"yield", Role::Pending}};
  if (w.size() < 2 || w.size() > 11 || w[0] < 'a' || w[0] > 'y') return Role::Name;
  const auto keywords = python ? std::span<const Keyword>(PYTHON) : std::span<const Keyword>(RUST);
  const auto it = std::find_if(keywords.begin(), keywords.end(), [&](const Keyword& k) { return k.word == w; });
  return it == keywords.end() ? Role::Name : it->role;
}

// A Python string's delimiter as the grammar's scanner keeps it.
struct PyString {
  char quote{0};
  bool triple{false};
  bool raw{false};
  bool bytes{false};
  bool format{false};
};

// What a closed f-string replacement field goes back to: the string's text, or the format spec
// of the field around it.
enum class Resume : unsigned char { Nothing, String, Spec };

// The tokens since a level's last separator, and what they wait for: a separator there ends
// them only where they wait for nothing.
struct Run {
  std::size_t tokens{0};
  std::uint32_t opened{0};  // keywords waiting for a Rust block or a Python colon
  std::uint32_t angles{0};  // Rust `<` not yet closed
  bool lists{false};        // a Rust keyword waits for a braced list
};

struct Level {
  Run run;
  char opener{0};
  Resume resume{Resume::Nothing};
  PyString string{};        // a replacement field's string
  bool block_ends{false};   // a Rust block after what may end a statement before it
  bool list{false};         // a Rust brace of a list (fields, arms, variants), not of statements
};

// Where the scan goes on, or that the bound passed the limit.
constexpr std::size_t DONE = std::string_view::npos;

// One pass over the text with the bound as the header describes it. `sum` is the bound of the
// text's reading at the place the scan has reached: the open levels' costs and runs, the
// indentation levels' costs and the run outside every bracket. `kept` is what the other
// readings may leave open besides, which only grows.
class DepthScan {
 public:
  DepthScan(std::string_view text, bool python, std::size_t limit) : t_(text), python_(python), limit_(limit) {}

  [[nodiscard]] std::size_t bound() const { return highest_ + kept_; }

  bool too_deep() {
    const std::size_t n = t_.size();
    std::size_t i = python_ ? 0 : shebang();
    if (i == DONE) return true;
    while (i < n) {
      const auto c = static_cast<unsigned char>(t_[i]);
      if (c == '\n') {
        if (!continued_) {
          if (python_ && levels_.empty() && separator('\n')) return true;
          line_start_ = python_;  // only Python's indentation counts
          column_ = 0;
          measured_ = false;
        }
        continued_ = false;
        ++i;
        continue;
      }
      if (is_blank(c)) {
        if (!line_start_) {
          while (i < n && is_blank(static_cast<unsigned char>(t_[i]))) ++i;
          continue;
        }
        measure_indent(c);
        ++i;
        continue;
      }
      if (c == '\\' && (i + 1 == n || t_[i + 1] == '\n' || (t_[i + 1] == '\r' && i + 2 < n && t_[i + 2] == '\n'))) {
        // A Python line joined to the next, which the grammar's scanner and its extras both read
        // (two entries that stay where nothing reduces them); in Rust a stray token.
        continued_ = true;
        if (add(ERROR_COST)) return true;
        ++i;
        continue;
      }
      if (python_ && line_start_ && c != '#' && levels_.empty() && indent(column_)) return true;
      line_start_ = false;
      if (!python_ && after_block_ && (is_word(c) || c == '#') && !starts_else(i) && statements()) reset();
      // A comment between a block and what follows it leaves the block the last token; a
      // comment or a separator leaves the last token what it was.
      const bool block_before = after_block_;
      after_block_ = false;
      comment_ = false;
      separated_ = false;
      next_last_ = Last::Pending;
      const std::size_t next = python_ ? python_token(i) : rust_token(i);
      if (comment_) after_block_ = block_before;
      if (!comment_ && !separated_) last_ = next_last_;
      if (next == DONE || out_of_budget()) return true;
      i = next;
    }
    return false;
  }

 private:
  // What the last token other than a comment or separator was to the separators after it.
  enum class Last : unsigned char { Pending, Ending };

  Run& run() { return levels_.empty() ? top_run_ : levels_.back().run; }
  bool add(std::size_t count) {
    run().tokens += count;
    sum_ += count;
    return passed();
  }
  // Whether the bound passed the limit; keeps the highest the reading reached.
  bool passed() {
    highest_ = std::max(highest_, sum_);
    return highest_ + kept_ > limit_;
  }
  bool keep(std::size_t count) {
    kept_ += count;
    return passed();
  }
  void reset() {
    sum_ -= run().tokens;
    run() = Run{};
  }
  bool open(char opener, Resume resume = Resume::Nothing, PyString string = {}) {
    levels_.push_back(Level{.run = {}, .opener = opener, .resume = resume, .string = string});
    if (resume != Resume::Nothing) ++fields_;
    sum_ += OPEN_COST;
    return passed();
  }
  // Takes the innermost level away, its cost and run with it.
  Level pop() {
    const Level level = levels_.back();
    levels_.pop_back();
    sum_ -= OPEN_COST + level.run.tokens;
    if (level.resume != Resume::Nothing) --fields_;
    return level;
  }
  // A closer: the level it closes becomes one token of the level around it. One of another
  // kind than the innermost level's opener closes nothing to the grammar.
  bool close(char closer) {
    if (levels_.empty() || closer != closer_of(levels_.back().opener)) return add(ERROR_COST);
    (void)pop();
    next_last_ = Last::Ending;
    return add(1);
  }
  // A separator: it ends the run at its level after a token that can end an operand; after
  // any other it is one more token of the run, which the grammar's recovery may go on past.
  // Nor where the run holds a keyword still waiting for its block or colon, or an open Rust `<`
  // (`if a;`, `impl<a;`, `a if b` and a line end).
  // A Rust `;` separates only statements and items, a `,` only the entries of a list; a Python
  // `;` only statements.
  bool separator(char c) {
    separated_ = true;
    const Run& r = run();
    const bool in_place = c == ';' ? statements() : c == ',' ? python_ || !statements() : true;
    if (!in_place || !ending() || r.opened > 0 || r.angles > 0) return add(ERROR_COST);
    reset();
    return false;
  }
  bool ending() const { return last_ == Last::Ending; }
  // Whether the innermost level holds statements: the text's top, or a Rust block.
  bool statements() const {
    return levels_.empty() || (!python_ && levels_.back().opener == '{' && !levels_.back().list);
  }
  // The word from `i` to `j`. A lifetime's or label's after a quote waits for more; an
  // attribute's after a dot is a name.
  void word(std::size_t i, std::size_t j) {
    const Role role = i > 0 && t_[i - 1] == '.' ? Role::Name : role_of(t_.substr(i, j - i), python_);
    next_last_ = role == Role::Name && !(i > 0 && t_[i - 1] == '\'') ? Last::Ending : Last::Pending;
    Run& r = run();
    if (role == Role::Opens || role == Role::Lists) ++r.opened;
    if (role == Role::Lists) r.lists = true;
    if (role == Role::Else) {
      // The end of a conditional expression's `if`, or an `else:` that waits for its colon.
      if (r.opened > 0) --r.opened;
      else ++r.opened;
    }
  }
  static char closer_of(char opener) { return opener == '(' ? ')' : opener == '[' ? ']' : '}'; }
  // A Python indentation character at a line's start, counted as the grammar's scanner does: a
  // space one column, a tab eight, a carriage return or form feed back to none; anything else
  // (a vertical tab) ends the indentation, though the lexer skips it.
  void measure_indent(unsigned char c) {
    if (measured_) return;
    if (c == ' ') ++column_;
    else if (c == '\t') column_ += 8;
    else if (c == '\r' || c == '\f') column_ = 0;
    else measured_ = true;
  }
  // A Python line's first token at `width` columns: the blocks it leaves end, a deeper one opens.
  // The scanner compares the width with each level's width as it saved it, in one byte; it ends
  // no block while it takes itself to be inside an f-string (after one that broke).
  bool indent(std::size_t width) {
    while (!indents_.empty() && indents_.back() > width && !inside_f_string_) {
      indents_.pop_back();
      sum_ -= OPEN_COST;
    }
    if (width > (indents_.empty() ? 0 : indents_.back())) {
      if (indents_.size() == KEPT_INDENTS) return keep(OPEN_COST);  // forgotten: never ended
      indents_.push_back(width % 256);
      sum_ += OPEN_COST;
    }
    return passed();
  }
  bool starts_else(std::size_t i) const {
    return t_.compare(i, 4, "else") == 0 && (i + 4 == t_.size() || !is_word(static_cast<unsigned char>(t_[i + 4])));
  }
  // What the searches for closers read, past the tokens they end: a text that makes them read
  // much more than itself (thousands of openers that never close) is not worth judging.
  bool out_of_budget() const { return searched_ > 4 * t_.size() + 65'536; }

  // The rest of the text from `i` when the scan can no longer tell how the grammar reads it.
  std::size_t unread(std::size_t i) {
    std::size_t cost = 0;
    for (; i < t_.size(); ++i) {
      cost += UNREAD_BYTE_COST;
      if (is_opener(t_[i])) cost += OPEN_COST;
      if (t_[i] == '\n') cost += UNREAD_LINE_COST;
      if (highest_ + kept_ + cost > limit_) break;
    }
    return keep(cost) ? DONE : t_.size();
  }

  // The text of a string, a character or a format spec in [from, to) as the code the grammar may
  // read it as: its words and punctuation are tokens, a bracket closed inside it with the bracket
  // that opens it one token, and the brackets it leaves open levels that stay open.
  bool text_as_code(std::size_t from, std::size_t to) {
    std::size_t open = 0;
    std::size_t tokens = 0;
    for (std::size_t k = from; k < to; ++k) {
      const auto c = static_cast<unsigned char>(t_[k]);
      if (is_word(c) || c >= 0x80) {
        ++tokens;
        while (k + 1 < to && (is_word(static_cast<unsigned char>(t_[k + 1])) || static_cast<unsigned char>(t_[k + 1]) >= 0x80)) ++k;
      } else if (is_opener(t_[k])) {
        ++open;
      } else if (is_closer(t_[k])) {
        if (open > 0) {
          --open;
          ++tokens;
        }
      } else if (!is_blank(c) && c != '\n') {
        ++tokens;
      }
    }
    searched_ += to - from;
    return keep(OPEN_COST * open) || add(tokens);
  }

  // A comment to the end of its line: one token (comments stand on the stack too).
  std::size_t line_comment(std::size_t i) {
    const std::size_t lf = t_.find('\n', i);
    const std::size_t end = lf == std::string_view::npos ? t_.size() : lf;
    searched_ += end - i;
    comment_ = true;
    return add(1) ? DONE : end;
  }

  // --- Rust ---

  // A first line the grammar reads as a shebang (`#!` and anything but `[`, then a line feed),
  // as a comment; where the scan starts.
  std::size_t shebang() {
    if (t_.size() < 2 || t_[0] != '#' || t_[1] != '!' || (t_.size() > 2 && t_[2] == '[')) return 0;
    const std::size_t lf = t_.find('\n');
    if (lf == std::string_view::npos) return 0;
    comment_ = true;
    return add(1) ? DONE : lf + 1;
  }

  // A character past ASCII in code, a token of its own: a letter of a name (counted apart from
  // the name's other characters), or one the grammar takes for none, an error each, as is
  // each byte that starts no character.
  std::size_t other_character(std::size_t i) { return add(ERROR_COST) ? DONE : i + char_length(t_, i); }

  std::size_t rust_token(std::size_t i) {
    const auto c = static_cast<unsigned char>(t_[i]);
    const std::size_t n = t_.size();
    if (c >= 0x80) return other_character(i);
    if (is_word(c)) {
      std::size_t j = i;
      while (j < n && is_word(static_cast<unsigned char>(t_[j]))) ++j;
      if (add(1)) return DONE;
      if (j < n && j - i <= 2) {
        const std::string_view prefix = t_.substr(i, j - i);
        if (t_[j] == '"' && (prefix == "b" || prefix == "c")) return rust_string(j);
        if (t_[j] == '\'' && prefix == "b") {
          const std::size_t end = rust_char(j);
          if (end != DONE) return rust_quoted_token(j, end);
        }
        if ((t_[j] == '"' || t_[j] == '#') && (prefix == "r" || prefix == "br" || prefix == "cr")) return rust_raw_string(j);
      }
      word(i, j);
      return j;
    }
    switch (c) {
      case '(':
      case '[':
        return open(static_cast<char>(c)) ? DONE : i + 1;
      case '{': {
        // The block that the run's keywords wait for, which any `<` before it has closed.
        const bool block_ends = ends_before_block(i);
        const bool list = run().lists || (run().opened == 0 && before_list(i));
        run().opened = 0;
        run().angles = 0;
        run().lists = false;
        if (open('{')) return DONE;
        levels_.back().block_ends = block_ends;
        levels_.back().list = list;
        return i + 1;
      }
      case ')':
      case ']':
        return close(static_cast<char>(c)) ? DONE : i + 1;
      case '}':
        after_block_ = !levels_.empty() && levels_.back().opener == '{' && levels_.back().block_ends;
        return close('}') ? DONE : i + 1;
      case ';':
      case ',':
        return separator(static_cast<char>(c)) ? DONE : i + 1;
      case '?':
        next_last_ = Last::Ending;
        break;
      case '<':
        ++run().angles;
        break;
      case '>':
        // Not the arrow of `->` or `=>`, nor a comparison's `>=`.
        if (run().angles > 0 && !(i > 0 && (t_[i - 1] == '-' || t_[i - 1] == '=')) && !(i + 1 < n && t_[i + 1] == '='))
          --run().angles;
        break;
      case '"':
        if (broken_string_) {
          // The quote that ends a string whose escape the grammar did not take.
          broken_string_ = false;
          return add(1) ? DONE : i + 1;
        }
        return rust_string(i);
      case '\'': {
        const std::size_t end = rust_char(i);
        if (end != DONE) return rust_quoted_token(i, end);
        return add(1) ? DONE : i + 1;  // a lifetime's or label's, or a character the grammar does not take
      }
      case '\\': {
        // To the grammar's lexer, where nothing else may stand, a backslash and what follows it
        // as a string's escape are one token: the quote, slash or bracket after it is none.
        const std::size_t escape = rust_escape_length(t_, i);
        return add(ERROR_COST) ? DONE : i + std::max<std::size_t>(escape, 1);
      }
      case '/':
        if (i + 1 < n && t_[i + 1] == '/') {
          const std::size_t end = line_comment(i);
          return end == DONE || (right_after_token(i) && text_as_code(i + 2, end)) ? DONE : end;
        }
        if (i + 1 < n && t_[i + 1] == '*') {
          const std::size_t end = block_comment(i);
          if (end != DONE) {
            comment_ = true;
            return add(1) || (right_after_token(i) && text_as_code(i + 2, end - 2)) ? DONE : end;
          }
        }
        break;
      default:
        break;
    }
    return add(1) ? DONE : i + 1;
  }

  // Whether a Rust comment at `i` follows a token with no blank between: where that token is an
  // error (a bracket that closes nothing, a character that starts none), the grammar may read
  // the comment's text as code.
  bool right_after_token(std::size_t i) const {
    return i > 0 && !is_blank(static_cast<unsigned char>(t_[i - 1])) && t_[i - 1] != '\n';
  }

  // Whether what stands before the Rust `{` at `i` may end the head of a statement whose block
  // it opens (a name or keyword, a closer, a type's `>`, a literal's quote): a word after such a
  // block starts another statement. After an operator the block is an operand the grammar's
  // recovery may go on from.
  // Whether the Rust `{` at `i`, where no keyword waits for a block, opens a list: after a name
  // or type (a struct's fields), a `::` (names to use) or a macro's `!`; not after an operator,
  // a `=>` or a statement's end, where it opens a block.
  bool before_list(std::size_t i) const {
    while (i > 0 && (is_blank(static_cast<unsigned char>(t_[i - 1])) || t_[i - 1] == '\n')) --i;
    if (i == 0) return false;
    const char c = t_[i - 1];
    return is_word(static_cast<unsigned char>(c)) || c == ':' || c == '!' || (c == '>' && i > 1 && t_[i - 2] != '=');
  }

  bool ends_before_block(std::size_t i) const {
    while (i > 0 && (is_blank(static_cast<unsigned char>(t_[i - 1])) || t_[i - 1] == '\n')) --i;
    if (i == 0) return false;
    const char c = t_[i - 1];
    return is_word(static_cast<unsigned char>(c)) || is_closer(c) || c == '>' || c == '"' || c == '\'';
  }

  // A string or character from `quote` to `end` (its closing quote's end): one token, its text
  // as code besides.
  std::size_t rust_quoted_token(std::size_t quote, std::size_t end) {
    next_last_ = Last::Ending;
    return add(1) || text_as_code(quote + 1, end - 1) ? DONE : end;
  }

  // The end of the Rust character at the quote `i` as the grammar's token reads it (a quote, an
  // escape or any character but a backslash or quote, or nothing, and a quote), or DONE where
  // there is none: the grammar then reads the quote alone.
  std::size_t rust_char(std::size_t i) const {
    const std::size_t n = t_.size();
    std::size_t j = i + 1;
    if (j >= n) return DONE;
    if (t_[j] != '\'') {
      const std::size_t body = t_[j] == '\\' ? rust_escape_length(t_, j) : char_length(t_, j);
      if (body == 0) return DONE;
      j += body;
    }
    return j < n && t_[j] == '\'' ? j + 1 : DONE;
  }

  // A Rust string at the quote `i`. Where an escape is one the grammar does not take, the rest up
  // to the quote is code; a string that never closes is code from its last escape on.
  std::size_t rust_string(std::size_t i) {
    const std::size_t n = t_.size();
    if (add(1)) return DONE;
    std::size_t j = i + 1;
    std::size_t read = i + 1;  // past the last escape
    while (j < n) {
      if (t_[j] == '"') {
        next_last_ = Last::Ending;
        return text_as_code(i + 1, j) ? DONE : j + 1;
      }
      if (t_[j] != '\\') {
        ++j;
        continue;
      }
      const std::size_t escape = rust_escape_length(t_, j);
      if (escape == 0) {
        broken_string_ = true;
        return text_as_code(i + 1, j) || add(1) ? DONE : j + 1;
      }
      j += escape;
      read = j;
    }
    return text_as_code(i + 1, read) ? DONE : read;
  }

  // A Rust raw string from its hashes or quote at `i` to the quote and as many hashes (the
  // grammar's scanner counts them in one byte), one token with its text as code and each hash a
  // token besides (where the grammar takes no raw string they are the tokens it reads); a raw
  // string that never closes is code past its opening quote. Not one without a quote after the
  // hashes.
  std::size_t rust_raw_string(std::size_t i) {
    std::size_t j = i;
    while (j < t_.size() && t_[j] == '#') ++j;
    if (j >= t_.size() || t_[j] != '"') return i;
    const std::size_t hashes = j - i;
    const std::size_t counted = hashes % 256;
    const std::size_t end = raw_closer(j + 1, counted);
    if (end == DONE) return j + 1;
    next_last_ = Last::Ending;
    return text_as_code(j + 1, end) || add(hashes) ? DONE : end + 1 + counted;
  }

  // The first quote from `from` on followed by `hashes` hashes, or DONE. A search that found none
  // is remembered for that many hashes and more, so that raw strings that never close cost one
  // search each count.
  std::size_t raw_closer(std::size_t from, std::size_t hashes) {
    if (no_closer_from_[hashes] <= from) return DONE;
    std::string closer = "\"";
    closer.append(hashes, '#');
    const std::size_t end = t_.find(closer, from);
    searched_ += (end == std::string_view::npos ? t_.size() : end) - from;
    if (end != std::string_view::npos) return end;
    for (std::size_t h = hashes; h < no_closer_from_.size() && no_closer_from_[h] > from; ++h) no_closer_from_[h] = from;
    return DONE;
  }

  // A Rust block comment, nested, up to its closer; DONE when it never closes (the grammar then
  // reads it to the end, which the scan's reading of it as code bounds).
  std::size_t block_comment(std::size_t i) {
    std::size_t depth = 0;
    std::size_t j = i;
    const std::size_t n = t_.size();
    while (j + 1 < n) {
      if (t_[j] == '/' && t_[j + 1] == '*') {
        ++depth;
        j += 2;
      } else if (t_[j] == '*' && t_[j + 1] == '/') {
        j += 2;
        if (--depth == 0) {
          searched_ += j - i;
          return j;
        }
      } else {
        ++j;
      }
    }
    searched_ += n - i;
    return DONE;
  }

  // --- Python ---

  std::size_t python_token(std::size_t i) {
    const auto c = static_cast<unsigned char>(t_[i]);
    const std::size_t n = t_.size();
    if (c >= 0x80) return other_character(i);
    if (is_word(c)) {
      std::size_t j = i;
      while (j < n && is_word(static_cast<unsigned char>(t_[j]))) ++j;
      if (add(1)) return DONE;
      const std::string_view prefix = t_.substr(i, j - i);
      if (j < n && is_python_quote(t_[j]) && is_python_prefix(prefix)) {
        return python_string(j, PyString{.raw = prefix.find_first_of("rR") != std::string_view::npos,
                                         .bytes = prefix.find_first_of("bB") != std::string_view::npos,
                                         .format = prefix.find_first_of("fF") != std::string_view::npos});
      }
      word(i, j);
      return j;
    }
    switch (c) {
      case '(':
      case '[':
      case '{':
        return open(static_cast<char>(c)) ? DONE : i + 1;
      case ')':
      case ']':
      case '}':
        return python_closer(i);
      case ':':
        if (!levels_.empty() && levels_.back().resume != Resume::Nothing) return python_spec(i + 1);
        if (run().opened > 0) --run().opened;
        break;
      case ';':
      case ',':
        return separator(static_cast<char>(c)) ? DONE : i + 1;
      case '#':
        return line_comment(i);
      case '\\':
        // As a string's escape to the grammar's lexer, where nothing else may stand: a quote
        // after the backslash, or the text of `\N{...}`, is no code.
        return add(ERROR_COST) ? DONE : i + python_escape_length(i);
      default:
        if (is_python_quote(static_cast<char>(c))) return python_string(i, PyString{});
        break;
    }
    return add(1) ? DONE : i + 1;
  }

  // A closer. Inside a replacement field the scan follows the grammar only while each closes its
  // own kind; the `}` of a field goes back to its string or format spec.
  std::size_t python_closer(std::size_t i) {
    const char c = t_[i];
    if (fields_ > 0 && !levels_.empty()) {
      const Level& top = levels_.back();
      if (c != closer_of(top.opener)) return unread(i);
      if (top.resume != Resume::Nothing) {
        const Level field = pop();
        if (field.resume == Resume::Spec) return python_spec(i + 1);
        return python_text(i + 1, field.string);
      }
    }
    return close(c) ? DONE : i + 1;
  }

  // A Python string at the quote `i` (after its prefix), one token.
  std::size_t python_string(std::size_t i, PyString string) {
    if (add(1)) return DONE;
    const std::size_t n = t_.size();
    string.quote = t_[i];
    string.triple = string.quote != '`' && i + 2 < n && t_[i + 1] == string.quote && t_[i + 2] == string.quote;
    inside_f_string_ = string.format;
    return python_text(i + (string.triple ? 3 : 1), string);
  }

  // A Python string's text from `i`, read in the pieces the grammar's scanner reads: up to its
  // quote; up to a replacement field's `{`, whose code the scan then reads as code, at a level
  // that its `}` closes; or up to a line end (in a single-quoted string, where a piece has text
  // before it), a NUL or the end of the text, where the string breaks and the grammar reads the
  // piece as code. A piece ends at each escape.
  std::size_t python_text(std::size_t i, const PyString& s) {
    const std::size_t n = t_.size();
    std::size_t piece = i;
    bool has_text = false;
    std::size_t j = i;
    const auto read_to = [&](std::size_t end) {
      searched_ += end - i;
      return end;
    };
    while (true) {
      if (j >= n || t_[j] == '\0') return read_to(piece);
      const char c = t_[j];
      if (c == '\\') {
        if (s.raw) {
          // The scanner steps over the backslash, an escaped quote or backslash, and a line end.
          ++j;
          if (j < n && (t_[j] == s.quote || t_[j] == '\\')) ++j;
          if (j < n && t_[j] == '\r') {
            ++j;
            if (j < n && t_[j] == '\n') ++j;
          } else if (j < n && t_[j] == '\n') {
            ++j;
          }
          continue;
        }
        if (s.bytes && j + 1 < n && (t_[j + 1] == 'N' || t_[j + 1] == 'u' || t_[j + 1] == 'U')) {
          j = std::min(j + 3, n);  // no escape in bytes: the scanner steps over it and one more
          has_text = true;
          continue;
        }
        j += python_escape_length(j);
        piece = j;
        has_text = false;
        continue;
      }
      if (c == s.quote) {
        if (!s.triple) {
          inside_f_string_ = false;
          next_last_ = Last::Ending;
          return read_to(j + 1);
        }
        if (j + 2 < n && t_[j + 1] == c && t_[j + 2] == c) {
          inside_f_string_ = false;
          next_last_ = Last::Ending;
          return read_to(j + 3);
        }
        j += j + 1 < n && t_[j + 1] == c ? 2 : 1;
        piece = j;
        has_text = false;
        continue;
      }
      if (c == '\n' && !s.triple && has_text) return read_to(piece);
      if (s.format && (c == '{' || c == '}')) {
        if (j + 1 < n && t_[j + 1] == c) {
          j += 2;
          piece = j;
          has_text = false;
          continue;
        }
        if (c == '}') return unread(j);
        (void)read_to(j);
        return open('{', Resume::String, s) ? DONE : j + 1;
      }
      ++j;
      has_text = true;
    }
  }

  // The escape at the backslash `i` in a Python string that is not raw, as the grammar's token
  // reads it, or the backslash alone where it is none.
  std::size_t python_escape_length(std::size_t i) {
    const std::size_t n = t_.size();
    if (i + 1 >= n) return 1;
    const char c = t_[i + 1];
    if (c == 'u') return hex_run(t_, i + 2, 4) ? 6 : 1;
    if (c == 'U') return hex_run(t_, i + 2, 8) ? 10 : 1;
    if (c == 'x') return hex_run(t_, i + 2, 2) ? 4 : 1;
    if (is_digit(c)) return i + 2 < n && is_digit(t_[i + 2]) ? (i + 3 < n && is_digit(t_[i + 3]) ? 4 : 3) : 2;
    if (c == '\n') return 2;
    if (c == '\r') return i + 2 < n && t_[i + 2] == '\n' ? 3 : 1;
    if (std::string_view("'\"abfrntv\\").find(c) != std::string_view::npos) return 2;
    if (c == 'N' && i + 2 < n && t_[i + 2] == '{') {
      // `\N{` and a name up to the next `}`, wherever that is.
      if (no_brace_from_ <= i + 3) return 1;
      const std::size_t close = t_.find('}', i + 3);
      searched_ += (close == std::string_view::npos ? n : close) - i;
      if (close == std::string_view::npos) {
        no_brace_from_ = i + 3;
        return 1;
      }
      return close > i + 3 ? close + 1 - i : 1;
    }
    return 1;
  }

  // A replacement field's format spec from `i`: text up to a nested field's `{` or the field's
  // `}`, one token with its text as code besides. A spec holding what code would read otherwise
  // (a quote, a comment) or broken by a line end is past following.
  std::size_t python_spec(std::size_t i) {
    const std::size_t n = t_.size();
    std::size_t j = i;
    while (j < n && t_[j] != '{' && t_[j] != '}' && t_[j] != '\n') {
      if (is_python_quote(t_[j]) || t_[j] == '#') return unread(i);
      ++j;
    }
    if (j == n || t_[j] == '\n') return unread(i);
    if (add(1) || text_as_code(i, j)) return DONE;
    const PyString string = levels_.back().string;
    if (t_[j] == '{') return open('{', Resume::Spec, string) ? DONE : j + 1;
    (void)pop();
    return python_text(j + 1, string);
  }

  std::string_view t_;
  bool python_;
  std::size_t limit_;
  std::vector<Level> levels_;         // the open bracket levels and replacement fields
  std::vector<std::size_t> indents_;  // Python's indentation widths, as the scanner saves them
  std::size_t fields_{0};             // replacement fields open
  Run top_run_;
  std::size_t sum_{0};
  std::size_t highest_{0};
  std::size_t kept_{0};
  std::size_t column_{0};
  std::size_t searched_{0};
  std::array<std::size_t, 256> no_closer_from_ = [] {
    std::array<std::size_t, 256> a{};
    a.fill(std::string_view::npos);
    return a;
  }();
  std::size_t no_brace_from_{std::string_view::npos};
  bool line_start_{true};  // at a Python line's indentation
  bool measured_{false};   // its width is known
  bool continued_{false};
  bool after_block_{false};
  bool comment_{false};          // the last token was a comment
  bool separated_{false};        // or a separator
  Last last_{Last::Pending};  // the last token before the one being read
  Last next_last_{Last::Pending};  // the one being read
  bool broken_string_{false};    // in Rust string text the grammar reads as code
  bool inside_f_string_{false};  // as the Python scanner takes it
};

}  // namespace

std::optional<std::size_t> scanned_parse_depth(std::string_view text, Language language, std::size_t limit) {
  DepthScan scan(text, language == Language::Python, limit);
  if (scan.too_deep()) return std::nullopt;
  return scan.bound();
}

std::optional<std::size_t> parse_depth_bound(std::string_view text, Language language) {
  if (text.size() * OPEN_COST <= MAX_PARSE_DEPTH) return text.size() * OPEN_COST;
  return scanned_parse_depth(text, language);
}

namespace {

// The processor time this thread has taken.
std::chrono::nanoseconds thread_time() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The real time a watched parse runs before the thread's time is read: a read is a call into
// the kernel, a microsecond, as much as a key's whole parse takes in places, and most parses end
// sooner. The thread ran no longer than the real time before that read, so its time from the
// read on plus that real time bounds its time from above, by no more than the real time to the
// first read past this mark (reads come every WATCHED_PIECE bytes), well under WATCHED_TIME.
constexpr std::chrono::milliseconds THREAD_TIME_FROM{2};

// How many times slower than on the machine itself code runs here.
std::int64_t slowdown() {
#ifdef HAVE_VALGRIND
  static const std::int64_t factor = RUNNING_ON_VALGRIND ? 100 : 1;
  return factor;
#else
  return 1;
#endif
}

// One watched parse: the library's stack nodes alive that it allocated, the bytes it holds
// that it allocated, the allocations it made, when it started and the length of its
// text, the time it must end by, and whether it passed one of those and the parser was handed
// the character that ends its text (see read_piece).
struct Watch {
  std::chrono::steady_clock::time_point started{std::chrono::steady_clock::now()};
  // The thread's time at the first read past THREAD_TIME_FROM, less the real time until then.
  std::optional<std::chrono::nanoseconds> thread_base{};
  std::size_t text_bytes{0};
  std::size_t nodes{0};
  std::size_t bytes{0};
  std::size_t allocations{0};
  std::size_t handed{0};  // the text's bytes handed to the parser
  std::optional<std::chrono::steady_clock::time_point> deadline;
  StopFlag stop{nullptr};
  bool cut{false};
  bool ended{false};
};

thread_local Watch* watching = nullptr;

// What the library asks malloc for one stack node, and what malloc says such a block holds
// (how a free of one is told from other frees); 0 until known.
std::atomic<std::size_t> node_bytes{0};
std::size_t node_usable = 0;

// The sizes a parse asks for, while the watch learns the nodes' size.
constexpr std::size_t COUNTED_SIZES = 1'024;
thread_local std::array<std::size_t, COUNTED_SIZES>* sizes = nullptr;

void allocated(void* p, std::size_t bytes) {
  if (p == nullptr) return;
  if (sizes != nullptr && bytes < COUNTED_SIZES) ++(*sizes)[bytes];
  Watch* w = watching;
  if (w == nullptr) return;
  w->bytes += malloc_usable_size(p);
  ++w->allocations;
  if (bytes == node_bytes.load(std::memory_order_relaxed)) ++w->nodes;
}

void freeing(void* p) {
  Watch* w = watching;
  if (p == nullptr || w == nullptr) return;
  const std::size_t usable = malloc_usable_size(p);
  w->bytes -= std::min(w->bytes, usable);
  if (usable == node_usable && node_bytes.load(std::memory_order_relaxed) != 0 && w->nodes > 0) --w->nodes;
}

void* watched_malloc(std::size_t bytes) {
  void* p = std::malloc(bytes);
  allocated(p, bytes);
  return p;
}

void* watched_calloc(std::size_t n, std::size_t bytes) {
  void* p = std::calloc(n, bytes);
  allocated(p, n * bytes);
  return p;
}

void* watched_realloc(void* old, std::size_t bytes) {
  freeing(old);
  void* p = std::realloc(old, bytes);
  allocated(p, bytes);
  return p;
}

void watched_free(void* p) {
  freeing(p);
  std::free(p);
}

// Puts the functions in place and learns the nodes' size: a parse of a run of brackets asks
// for one node a bracket, more than for anything else.
void learn_node_size() {
  ts_set_allocator(watched_malloc, watched_calloc, watched_realloc, watched_free);
  std::array<std::size_t, COUNTED_SIZES> counted{};
  const std::string brackets(2'000, '(');
  TSParser* parser = ts_parser_new();
  (void)ts_parser_set_language(parser, grammar_record(Language::Rust)->grammar());
  sizes = &counted;
  ts_tree_delete(ts_parser_parse_string(parser, nullptr, brackets.data(), static_cast<std::uint32_t>(brackets.size())));
  sizes = nullptr;
  ts_parser_delete(parser);
  const std::size_t bytes = static_cast<std::size_t>(std::max_element(counted.begin(), counted.end()) - counted.begin());
  void* probe = std::malloc(bytes);
  node_usable = malloc_usable_size(probe);
  std::free(probe);
  node_bytes.store(bytes, std::memory_order_release);
}

std::once_flag installed;



// A read of the text for the parser: the piece at `chunk`, byte `byte` of the text (of the
// `length` bytes from there to the end of the piece of the text it lies in), and once the stack, the memory, the
// allocations or the time has passed its limit, or the parse is stopped, a NUL and then nothing. The text ends
// there to the parser, which ends its parse within the piece it holds, with what its stack
// holds, under the library's limit; what it looked ahead at before (an unclosed string's text
// to the end) stays as it read it.
//
// The NUL: the library's lexer reads again from a character it cannot decode in the last three
// bytes of a piece (one cut in two, or a byte no character starts with) and decodes what it is
// handed then unlooked, nothing included. A NUL it decodes; after it, it reads on only at the
// end of what it was handed, where nothing is an end.
const char* read_piece(Watch& w, const char* chunk, std::size_t byte, std::size_t length, std::uint32_t* read) {
  static constexpr char NUL[] = "";
  const auto now = std::chrono::steady_clock::now();
  const auto allowed = (WATCHED_TIME + WATCHED_TIME_PER_BYTE * static_cast<std::int64_t>(w.text_bytes)) * slowdown();
  // The real time since the start bounds the thread's time from above and costs little to read.
  const auto real = now - w.started;
  if (!w.thread_base && real > THREAD_TIME_FROM) w.thread_base = thread_time() - real;
  const bool slow = real > allowed && w.thread_base && thread_time() - *w.thread_base > allowed;
  w.cut = w.cut || w.nodes > WATCHED_DEPTH || w.bytes > WATCHED_BYTES + WATCHED_BYTES_PER_BYTE * w.handed ||
          w.allocations > WATCHED_ALLOCATIONS + WATCHED_ALLOCATIONS_PER_BYTE * w.text_bytes || slow || (w.deadline && now > *w.deadline) ||
          (w.stop != nullptr && w.stop->load(std::memory_order_relaxed));
  if (w.cut) {
    *read = w.ended ? 0 : 1;
    w.ended = true;
    return NUL;
  }
  const std::size_t n = std::min(length, WATCHED_PIECE);
  w.handed = std::max(w.handed, byte + n);
  *read = static_cast<std::uint32_t>(n);
  return chunk;
}

struct TextRead {
  Watch* watch;
  const SplitText& text;
  // The few bytes on both sides of the text's gap, handed as one piece where fewer than a
  // character's four are left before it: the lexer reads a character the end of a piece cuts
  // again from its start, and from there the gap would cut it again.
  std::array<char, 4> across{};
};

// The parse of `input`, which reads through `w`, with `w` watching it on this thread.
TSTree* watched(TSParser* parser, const TSTree* old, Watch& w, TSInput input) {
  std::call_once(installed, learn_node_size);
  ts_parser_reset(parser);
  Watch* const outer = std::exchange(watching, &w);
  TSTree* tree = ts_parser_parse(parser, old, input);
  watching = outer;
  if (tree != nullptr && w.cut) {
    ts_tree_delete(tree);  // a tree of part of the text
    return nullptr;
  }
  if (tree == nullptr) ts_parser_reset(parser);
  return tree;
}

}  // namespace

void install_depth_watch() {
  std::call_once(installed, learn_node_size);
  ts_set_allocator(watched_malloc, watched_calloc, watched_realloc, watched_free);
}

TSTree* parse_within_depth(TSParser* parser, const TSTree* old, const SplitText& text, Deadline deadline,
                           StopFlag stop) {
  Watch w{.text_bytes = text.size(),
          .deadline = deadline,
          .stop = stop};
  TextRead r{&w, text};
  const TSInput input{
      .payload = &r,
      .read = [](void* payload, std::uint32_t byte, TSPoint, std::uint32_t* read) {
        auto& r = *static_cast<TextRead*>(payload);
        const std::size_t at = std::min<std::size_t>(byte, r.text.size());
        std::string_view piece = r.text.piece_at(at);
        if (piece.size() < r.across.size() && at + piece.size() < r.text.size()) {
          const std::size_t n = std::min(r.across.size(), r.text.size() - at);
          for (std::size_t i = 0; i < n; ++i) r.across[i] = r.text[at + i];
          piece = std::string_view(r.across.data(), n);
        }
        return read_piece(*r.watch, piece.data(), at, piece.size(), read);
      },
      .encoding = TSInputEncodingUTF8,
  };
  return watched(parser, old, w, input);
}

}  // namespace quorvel_widget_text_editor_core::highlight
