// The rope that holds an editor's text, with exactly the queries and edits the editing core
// needs.
//
// Unlike `Buffer`, `Nucleo` does not clamp: every index must lie inside the bounds given at each
// operation, and an index outside them is a broken invariant of the caller (reported through
// the fatal hook). Text that is not valid UTF-8 has each bad sequence replaced by U+FFFD before
// it enters. Copies are O(1) and share nothing observable.
#pragma once

#include <rope/rope.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_widget_text_editor_core::buffer::nucleo {

class Nucleo {
 public:
  Nucleo() = default;
  [[nodiscard]] static Nucleo from_str(std::string_view text);

  [[nodiscard]] std::string text() const { return rope_.text(); }
  void append_text(std::string& out) const { rope_.append_text(out); }
  [[nodiscard]] std::size_t len_chars() const noexcept { return rope_.len_chars(); }
  [[nodiscard]] std::size_t len_lines() const noexcept { return rope_.len_lines(); }

  // Line i with its break; i below len_lines().
  [[nodiscard]] std::string line_string(std::size_t i) const;
  // Characters of line i, less the break that ends it (a CR LF pair whole); i below len_lines().
  [[nodiscard]] std::size_t line_len_chars(std::size_t i) const;
  // Where line i starts, with its characters as `line_len_chars` counts them, in one lookup.
  [[nodiscard]] rope::Rope::LineSpan line_span(std::size_t i) const;
  [[nodiscard]] std::vector<std::size_t> line_lens() const;

  // c not above len_chars().
  [[nodiscard]] std::size_t char_to_byte(std::size_t c) const;
  [[nodiscard]] std::size_t char_to_line(std::size_t c) const;
  // l not above len_lines(); l equal to len_lines() gives the totals.
  [[nodiscard]] std::size_t line_to_byte(std::size_t l) const;
  [[nodiscard]] std::size_t line_to_char(std::size_t l) const;

  // The text split at LF alone, as the incremental parser counts rows: the LFs, the LFs before
  // offset c (c not above len_chars()), the byte just after LF number n (from 1; n not above
  // len_feeds(), 0 for 0), and the lines that end at a break other than LF or CR LF.
  [[nodiscard]] std::size_t len_feeds() const noexcept { return rope_.len_feeds(); }
  [[nodiscard]] std::size_t char_to_feeds(std::size_t c) const;
  [[nodiscard]] std::size_t feed_to_byte(std::size_t n) const;
  [[nodiscard]] std::vector<std::size_t> lines_ending_besides_lf() const { return rope_.lines_ending_besides_lf(); }

  // start <= end <= len_chars().
  [[nodiscard]] std::string slice(std::size_t start, std::size_t end) const;
  void remove(std::size_t start, std::size_t end);
  // c not above len_chars().
  void insert(std::size_t c, std::string_view text);
  // c below len_chars().
  [[nodiscard]] char32_t char_at(std::size_t c) const;

 private:
  explicit Nucleo(rope::Rope r) : rope_(std::move(r)) {}
  rope::Rope rope_;
};

}  // namespace quorvel_widget_text_editor_core::buffer::nucleo
