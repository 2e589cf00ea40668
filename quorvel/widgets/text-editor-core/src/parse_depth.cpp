#include "parse_depth.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel_widget_text_editor_core::highlight {
namespace {

// What an open level or indentation costs besides the tokens in it.
constexpr std::size_t OPEN_COST = 3;

// What each byte is to the scan, looked up: the scan reads every byte of a long text.
enum ByteClass : unsigned char { OTHER = 0, WORD = 1, BLANK = 2 };

constexpr std::array<unsigned char, 256> BYTE_CLASSES = [] {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const bool word = c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    classes[static_cast<std::size_t>(c)] = word ? WORD : blank ? BLANK : OTHER;
  }
  return classes;
}();

bool is_word(unsigned char c) { return BYTE_CLASSES[c] == WORD; }

bool is_blank(unsigned char c) { return BYTE_CLASSES[c] == BLANK; }

// One pass over the text with the bound as the header describes it. `sum` is the bound at the
// place the scan has reached: the open levels' costs and runs, the indentation levels' costs and
// the run outside every bracket.
class DepthScan {
 public:
  DepthScan(std::string_view text, bool python) : t_(text), python_(python) {}

  // The highest the bound reached so far.
  [[nodiscard]] std::size_t highest() const { return highest_; }

  bool too_deep() {
    const std::size_t n = t_.size();
    std::size_t i = 0;
    while (i < n) {
      const auto c = static_cast<unsigned char>(t_[i]);
      if (c == '\n') {
        if (!continued_) {
          if (python_ && levels_.empty()) reset();
          line_start_ = python_;  // only Python's indentation counts
        }
        continued_ = false;
        column_ = 0;
        ++i;
        continue;
      }
      if (is_blank(c)) {
        if (!line_start_) {
          while (i < n && is_blank(static_cast<unsigned char>(t_[i]))) ++i;
          continue;
        }
        column_ = c == '\t' ? (column_ / 8 + 1) * 8 : column_ + 1;
        ++i;
        continue;
      }
      if (c == '\\' && (i + 1 == n || t_[i + 1] == '\n' || (t_[i + 1] == '\r' && i + 2 < n && t_[i + 2] == '\n'))) {
        continued_ = true;  // a Python line joined to the next; in Rust a stray token
        if (add(1)) return true;
        ++i;
        continue;
      }
      if (python_ && line_start_ && c != '#' && levels_.empty() && indent(column_)) return true;
      line_start_ = false;
      if (!python_ && after_block_ && (is_word(c) || c == '#') && !starts_else(i)) reset();
      // A comment between a block and what follows it leaves the block the last token.
      const bool block_before = after_block_;
      after_block_ = false;
      comment_ = false;
      const std::size_t next = token(i);
      if (comment_) after_block_ = block_before;
      if (next == std::string_view::npos || out_of_budget()) return true;
      i = next;
    }
    return false;
  }

 private:
  std::size_t& run() { return levels_.empty() ? top_run_ : levels_.back(); }
  bool add(std::size_t count) {
    run() += count;
    sum_ += count;
    return passed();
  }
  // Whether the bound passed the limit; keeps the highest it reached.
  bool passed() {
    highest_ = std::max(highest_, sum_);
    return sum_ > MAX_PARSE_DEPTH;
  }
  void reset() {
    sum_ -= run();
    run() = 0;
  }
  bool open() {
    levels_.push_back(0);
    sum_ += OPEN_COST;
    return passed();
  }
  // A closer: the level it closes becomes one token of the level around it.
  bool close() {
    if (!levels_.empty()) {
      sum_ -= OPEN_COST + levels_.back();
      levels_.pop_back();
    }
    return add(1);
  }
  // A Python line's first token at `width` columns: the blocks it leaves end, a deeper one opens.
  bool indent(std::size_t width) {
    while (!indents_.empty() && indents_.back() > width) {
      indents_.pop_back();
      sum_ -= OPEN_COST;
    }
    if (width > 0 && (indents_.empty() || indents_.back() < width)) {
      indents_.push_back(width);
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

  // The token at `i`, counted; where the scan goes on, or npos when the bound passed the limit.
  std::size_t token(std::size_t i) {
    const auto c = static_cast<unsigned char>(t_[i]);
    const std::size_t n = t_.size();
    if (is_word(c)) {
      std::size_t j = i;
      while (j < n && is_word(static_cast<unsigned char>(t_[j]))) ++j;
      if (add(1)) return std::string_view::npos;
      if (j < n && j - i <= 2) {
        const std::string_view prefix = t_.substr(i, j - i);
        if (python_ && (t_[j] == '"' || t_[j] == '\'') && is_python_prefix(prefix))
          return python_string(j, prefix.find_first_of("fF") != std::string_view::npos);
        if (!python_ && prefix.find_first_not_of("rbc") == std::string_view::npos) {
          if (prefix.find('r') != std::string_view::npos && (t_[j] == '"' || t_[j] == '#')) {
            const std::size_t end = rust_raw_string(j);
            if (end != std::string_view::npos) return end;
          } else if (t_[j] == '"' || (prefix == "b" && t_[j] == '\'')) {
            return rust_quoted(j);
          }
        }
      }
      return j;
    }
    switch (c) {
      case '(':
      case '[':
      case '{':
        return open() ? std::string_view::npos : i + 1;
      case ')':
      case ']':
        return close() ? std::string_view::npos : i + 1;
      case '}':
        after_block_ = !levels_.empty();
        return close() ? std::string_view::npos : i + 1;
      case ';':
      case ',':
        reset();
        return i + 1;
      default:
        break;
    }
    if (python_) {
      if (c == '#') return line_comment(i);
      if (c == '"' || c == '\'') return python_string(i, false);
    } else {
      if (c == '/' && i + 1 < n && t_[i + 1] == '/') return line_comment(i);
      if (c == '/' && i + 1 < n && t_[i + 1] == '*') {
        const std::size_t end = block_comment(i);
        if (end != std::string_view::npos) {
          comment_ = true;
          return add(1) ? std::string_view::npos : end;
        }
      }
      if (c == '"' || c == '\'') return rust_quoted(i);
    }
    return add(1) ? std::string_view::npos : i + 1;
  }

  static bool is_python_prefix(std::string_view p) {
    return p.find_first_not_of("rRbBfFuU") == std::string_view::npos;
  }

  // A comment to the end of its line: one token (comments stand on the stack too).
  std::size_t line_comment(std::size_t i) {
    const std::size_t lf = t_.find('\n', i);
    const std::size_t end = lf == std::string_view::npos ? t_.size() : lf;
    searched_ += end - i;
    comment_ = true;
    return add(1) ? std::string_view::npos : end;
  }

  // A Rust block comment, nested, up to its closer; npos when it never closes (the grammar then
  // reads its `/` and `*` as code).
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
    return std::string_view::npos;
  }

  // A Rust string or character at the quote `i`, as one token. A string that never closes, and
  // a `'` that is a lifetime's, are one token too, with the scan going on right after them: the
  // grammar reads what follows as code.
  std::size_t rust_quoted(std::size_t i) {
    const std::size_t n = t_.size();
    if (add(1)) return std::string_view::npos;
    if (t_[i] == '\'') {
      // A character is at most an escape of a dozen bytes; anything else is a lifetime or label.
      std::size_t j = i + 1;
      if (j < n && t_[j] == '\\') {
        const std::size_t close = t_.find('\'', j + 2);
        if (close != std::string_view::npos && close - j <= 12) return close + 1;
        return i + 1;
      }
      if (j < n) {
        ++j;
        while (j < n && (static_cast<unsigned char>(t_[j]) & 0xC0) == 0x80) ++j;
        if (j < n && t_[j] == '\'') return j + 1;
      }
      return i + 1;
    }
    std::size_t j = i + 1;
    while (j < n && t_[j] != '"') j += t_[j] == '\\' ? 2 : 1;
    searched_ += std::min(j, n) - i;
    return j < n ? j + 1 : i + 1;
  }

  // A Rust raw string from its hashes or quote at `i` to the quote and as many hashes; npos
  // when it is not one (no quote after the hashes, or no closer).
  std::size_t rust_raw_string(std::size_t i) {
    std::size_t j = i;
    while (j < t_.size() && t_[j] == '#') ++j;
    if (j >= t_.size() || t_[j] != '"') return std::string_view::npos;
    std::string closer = "\"";
    closer.append(j - i, '#');
    const std::size_t end = t_.find(closer, j + 1);
    searched_ += (end == std::string_view::npos ? t_.size() : end) - i;
    if (end == std::string_view::npos) return std::string_view::npos;
    return end + closer.size();
  }

  // A Python string at the quote `i`, one token: a single-quoted one ends at its quote or its
  // line's end, a triple-quoted one at its triple or the text's end. The brackets inside an
  // f-string's replacement fields are code: they open and close levels as the scan goes, and
  // those still open close with the string.
  std::size_t python_string(std::size_t i, bool formatted) {
    const std::size_t n = t_.size();
    if (add(1)) return std::string_view::npos;
    const char q = t_[i];
    const bool triple = i + 2 < n && t_[i + 1] == q && t_[i + 2] == q;
    std::size_t j = i + (triple ? 3 : 1);
    const std::size_t levels_before = levels_.size();
    std::size_t fields = 0;  // replacement fields open
    std::size_t end = n;
    while (j < n) {
      const char c = t_[j];
      if (c == '\\') {
        j += 2;
        continue;
      }
      if (c == q && (!triple || (j + 2 < n && t_[j + 1] == q && t_[j + 2] == q))) {
        end = j + (triple ? 3 : 1);
        break;
      }
      if (c == '\n' && !triple && fields == 0) {
        end = j;
        break;
      }
      if (formatted) {
        if (fields == 0 && c == '{' && j + 1 < n && t_[j + 1] == '{') {
          j += 2;
          continue;
        }
        if (c == '{' || (fields > 0 && (c == '(' || c == '['))) {
          fields += c == '{';
          if (open()) return std::string_view::npos;
        } else if (fields > 0 && (c == '}' || c == ')' || c == ']')) {
          fields -= c == '}';
          if (levels_.size() > levels_before) {
            sum_ -= OPEN_COST + levels_.back();
            levels_.pop_back();
          }
        } else if (fields > 0 && !is_blank(static_cast<unsigned char>(c)) && add(1)) {
          return std::string_view::npos;
        }
      }
      ++j;
    }
    searched_ += std::min(end, n) - i;
    while (levels_.size() > levels_before) {
      sum_ -= OPEN_COST + levels_.back();
      levels_.pop_back();
    }
    return std::min(end, n);
  }

  std::string_view t_;
  bool python_;
  std::vector<std::size_t> levels_;   // the run of each open bracket level
  std::vector<std::size_t> indents_;  // Python's indentation widths
  std::size_t top_run_{0};
  std::size_t sum_{0};
  std::size_t highest_{0};
  std::size_t column_{0};
  std::size_t searched_{0};
  bool line_start_{true};  // at a Python line's indentation
  bool continued_{false};
  bool after_block_{false};
  bool comment_{false};  // the last token was a comment
};

}  // namespace

std::optional<std::size_t> parse_depth_bound(std::string_view text, Language language) {
  if (text.size() * OPEN_COST <= MAX_PARSE_DEPTH) return text.size() * OPEN_COST;
  DepthScan scan(text, language == Language::Python);
  if (scan.too_deep()) return std::nullopt;
  return scan.highest();
}

namespace {

// Bytes next to which a word's characters change what the scan reads: quotes and string
// prefixes, raw strings, escapes, comment openers and closers.
bool is_lexical(unsigned char c) { return c == '"' || c == '\'' || c == '#' || c == '\\' || c == '/' || c == '*'; }

}  // namespace

bool keeps_depth_written(unsigned char c) {
  if (is_word(c) || c == ' ' || c == '\t') return true;
  // Punctuation that is no separator, no brace and no character that changes how the text
  // around is read: a token more each, or a bracket level.
  return c > ' ' && c < 0x7F && !is_lexical(c) && c != ';' && c != ',' && c != '{' && c != '}';
}

bool is_depth_boundary_word(std::string_view word, Language language) {
  // After a block every word but `else` starts a new run.
  return language != Language::Python && word == "else";
}

bool edit_keeps_depth(std::string_view text, std::size_t from, std::size_t to, Language language) {
  if (from > to || to > text.size()) return false;
  const auto word = [](char c) { return is_word(static_cast<unsigned char>(c)); };
  if (!std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(to),
                   [&](char c) { return keeps_depth_written(static_cast<unsigned char>(c)); }))
    return false;
  std::size_t start = from;
  while (start > 0 && word(text[start - 1])) --start;
  std::size_t end = to;
  while (end < text.size() && word(text[end])) ++end;
  if ((start > 0 && is_lexical(static_cast<unsigned char>(text[start - 1]))) ||
      (end < text.size() && is_lexical(static_cast<unsigned char>(text[end]))))
    return false;
  if (language == Language::Python) return true;
  // The words around the edit as they stand, and as they stood without what it wrote.
  const std::string before = std::string(text.substr(start, from - start)) + std::string(text.substr(to, end - to));
  const auto holds_boundary = [&](std::string_view words) {
    for (std::size_t i = 0, j = 0; i <= words.size(); i = j + 1) {
      j = i;
      while (j < words.size() && word(words[j])) ++j;
      if (is_depth_boundary_word(words.substr(i, j - i), language)) return true;
    }
    return false;
  };
  return !holds_boundary(text.substr(start, end - start)) && !holds_boundary(before);
}

}  // namespace quorvel_widget_text_editor_core::highlight
