// A persistent rope of UTF-8 text.
//
// The text is kept in chunks of at most `MAX_CHUNK_BYTES` bytes at the leaves of a
// height-balanced binary tree whose nodes are immutable and shared: copying a `Rope` copies one
// pointer, and an edit rebuilds only the path it touches, so earlier copies keep their text.
// Every node carries the totals of its text (bytes, characters, line breaks), which makes the
// totals constant-time and every conversion and edit logarithmic in the text's size.
//
// Positions are counted in characters (Unicode scalar values). Line breaks are LF, CR LF (one
// break, also when the pair sits on both sides of a chunk border), a lone CR, VT, FF, NEL,
// U+2028 and U+2029; a text has one line more than it has breaks. The LF characters are counted
// on their own as well, for readers that end lines at LF alone (an incremental parser's rows).
// Only valid UTF-8 enters:
// edits given anything else fail and leave the rope as it was.
//
// Thread safety: a `Rope` is a value; distinct ropes (copies included) may be used on distinct
// threads, since shared nodes are never written.
#pragma once

#include <tl/expected.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rope {

inline constexpr std::size_t MAX_CHUNK_BYTES = 512;

enum class Error {
  InvalidUtf8,
  OutOfRange,
};

[[nodiscard]] std::string_view message(Error error) noexcept;

struct Node;
namespace detail {
struct Inspect;
}

class Rope {
 public:
  // The empty text.
  Rope() = default;

  [[nodiscard]] static tl::expected<Rope, Error> from_utf8(std::string_view text);

  [[nodiscard]] std::size_t len_bytes() const noexcept;
  [[nodiscard]] std::size_t len_chars() const noexcept;
  [[nodiscard]] std::size_t len_breaks() const noexcept;
  [[nodiscard]] std::size_t len_lines() const noexcept { return len_breaks() + 1; }
  [[nodiscard]] bool is_empty() const noexcept { return len_bytes() == 0; }
  // The LF characters, those of CR LF pairs included. The breaks are all LF or CR LF exactly
  // when `len_feeds() == len_breaks()`.
  [[nodiscard]] std::size_t len_feeds() const noexcept;

  // Conversions. Arguments past the end are clamped: a character offset to `len_chars()`, a
  // line index to `len_lines()` (which stands for the end of the text).
  [[nodiscard]] std::size_t char_to_byte(std::size_t char_idx) const noexcept;
  // The line holding the offset; an offset between the CR and the LF of a pair is still on the
  // line that the pair ends.
  [[nodiscard]] std::size_t char_to_line(std::size_t char_idx) const noexcept;
  [[nodiscard]] std::size_t line_to_char(std::size_t line_idx) const noexcept;
  // Where line `line_idx` starts and how many characters it holds without the break that ends
  // it (two for CR LF, one for any other), in two descents where asking for both starts and the
  // characters before the second takes four; past the last line, the text's end and nothing.
  struct LineSpan {
    std::size_t start{0};
    std::size_t len{0};
  };
  [[nodiscard]] LineSpan line_span(std::size_t line_idx) const noexcept;
  [[nodiscard]] std::size_t line_to_byte(std::size_t line_idx) const noexcept;
  // The text split at LF alone: the LFs before a character offset (clamped), so the row that
  // holds it, and the byte offset just after LF number `feed_idx` (counted from 1), so where
  // that row starts: 0 for 0, the byte length past the last LF.
  [[nodiscard]] std::size_t char_to_feeds(std::size_t char_idx) const noexcept;
  [[nodiscard]] std::size_t feed_to_byte(std::size_t feed_idx) const noexcept;
  // The lines that end at a break other than LF or CR LF (a lone CR, VT, FF, NEL, U+2028 or
  // U+2029), ascending. Only the parts of the tree that hold such a break are visited.
  [[nodiscard]] std::vector<std::size_t> lines_ending_besides_lf() const;

  // The character at an offset; nothing at or past the end.
  [[nodiscard]] std::optional<char32_t> char_at(std::size_t char_idx) const noexcept;

  // Characters [start, end), both clamped; empty when end is not above start.
  [[nodiscard]] std::string slice(std::size_t start, std::size_t end) const;
  // Line `line_idx` with its break; empty past the last line.
  [[nodiscard]] std::string line(std::size_t line_idx) const;
  [[nodiscard]] std::string text() const;
  // Appends the whole text to `out`: a caller that reserved room there copies it only once.
  void append_text(std::string& out) const;

  // Inserts valid UTF-8 text at a character offset not above `len_chars()`.
  [[nodiscard]] tl::expected<void, Error> insert(std::size_t char_idx, std::string_view text);
  // Removes the characters [start, end); needs start <= end <= len_chars().
  [[nodiscard]] tl::expected<void, Error> remove(std::size_t start, std::size_t end);

 private:
  friend struct detail::Inspect;
  explicit Rope(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
  std::shared_ptr<const Node> root_;
};

}  // namespace rope
