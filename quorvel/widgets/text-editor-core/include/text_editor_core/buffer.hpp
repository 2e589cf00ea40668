// The text of one editor: a thin, forgiving layer over `Nucleo`.
//
// `Buffer` never fails: every index is clamped into range (see each operation). Offsets and
// columns are counted in characters. Lines end at LF, CR LF, a lone CR, VT, FF, NEL, U+2028 and
// U+2029; a line read out includes its break, and a line's length leaves out that break (a CR LF
// pair whole), so no column lies after a break or between the CR and the LF of a pair.
// Copying a `Buffer` is O(1). The core's own modules reach the `Nucleo` directly, after
// clamping or checking their indices themselves. `insert` and `erase` change exactly the
// characters given, even where a lone CR comes to stand before an LF and the two read as one
// break; the editing operations (ops.hpp) write their edits so that never happens.
#pragma once

#include "text_editor_core/nucleo.hpp"
#include "text_editor_core/pos.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_widget_text_editor_core {

// The word fragment that ends at a position: where it starts and its text.
struct WordPrefix {
  std::size_t start_col{0};
  std::string text{};
};

class Buffer {
 public:
  Buffer() = default;
  [[nodiscard]] static Buffer from_str(std::string_view text);

  // Replaces the whole content by a text built afresh.
  void set_text(std::string_view text);
  void replace_all(std::string_view text) { set_text(text); }

  [[nodiscard]] std::string text() const { return nucleo_.text(); }
  // Appends the whole text to `out`, copied once into room reserved there.
  void append_text(std::string& out) const { nucleo_.append_text(out); }
  [[nodiscard]] std::size_t len_chars() const noexcept { return nucleo_.len_chars(); }
  [[nodiscard]] std::size_t len_lines() const noexcept { return nucleo_.len_lines(); }
  [[nodiscard]] bool is_empty() const noexcept { return nucleo_.len_chars() == 0; }

  // Line i with its break; empty when i is not below len_lines().
  [[nodiscard]] std::string line(std::size_t i) const;
  // 0 when i is not below len_lines().
  [[nodiscard]] std::size_t line_len_chars(std::size_t i) const;
  [[nodiscard]] std::vector<std::size_t> line_lens() const { return nucleo_.line_lens(); }
  // Nothing when c is not below len_chars().
  [[nodiscard]] std::optional<char32_t> char_at(std::size_t c) const;
  // Whether a CR LF pair, one line break, starts at offset c.
  [[nodiscard]] bool crlf_at(std::size_t c) const;

  [[nodiscard]] std::size_t char_to_byte(std::size_t c) const;
  // Offset len_chars() lies on the last line.
  [[nodiscard]] std::size_t char_to_line(std::size_t c) const;
  // l clamped to len_lines(), which gives the byte length of the text.
  [[nodiscard]] std::size_t line_to_byte(std::size_t l) const;
  [[nodiscard]] Pos offset_to_pos(std::size_t c) const;
  // The position with its line clamped to the last line and its column to that line's length,
  // which is where every operation reads it.
  [[nodiscard]] Pos clamp(Pos p) const;
  // line clamped to the last line, col to that line's length.
  [[nodiscard]] std::size_t pos_to_offset(std::size_t line, std::size_t col) const;
  [[nodiscard]] std::size_t pos_to_offset(Pos p) const { return pos_to_offset(p.line, p.col); }

  // The text as the incremental parser sees it, rows ending at LF alone: whether those rows are
  // the lines (every break LF or CR LF), the row holding offset c (clamped), where row r
  // starts in bytes (r clamped to the rows), and the lines that end at a break other than LF or
  // CR LF, ascending. All are read off the rope's totals, never by walking the text.
  [[nodiscard]] bool rows_are_lines() const noexcept { return nucleo_.len_feeds() + 1 == nucleo_.len_lines(); }
  [[nodiscard]] std::size_t char_to_row(std::size_t c) const;
  [[nodiscard]] std::size_t row_to_byte(std::size_t r) const;
  [[nodiscard]] std::vector<std::size_t> lines_ending_besides_lf() const { return nucleo_.lines_ending_besides_lf(); }

  // The characters [min(start, len), max(that, min(end, len))).
  [[nodiscard]] std::string slice(std::size_t start, std::size_t end) const;
  // Inserts at min(c, len).
  void insert(std::size_t c, std::string_view text);
  // Removes [start, min(end, len)) when start is below that end.
  void erase(std::size_t start, std::size_t end);

  [[nodiscard]] WordPrefix current_word_prefix(std::size_t line, std::size_t col) const;

  [[nodiscard]] const buffer::nucleo::Nucleo& nucleo() const noexcept { return nucleo_; }
  [[nodiscard]] buffer::nucleo::Nucleo& nucleo() noexcept { return nucleo_; }

 private:
  buffer::nucleo::Nucleo nucleo_;
};

}  // namespace quorvel_widget_text_editor_core
