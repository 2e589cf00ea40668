// A text in two pieces, one after the other, as a gap buffer holds it, and the gap buffer.
//
// An editor keeps a copy of its text for the parser and the highlighter, changed in place by
// every key. Kept in one piece, each key would move everything after the caret (half a megabyte
// in the middle of a 1 MB text, a third of what the parser's own key costs there); kept with a
// gap at the last edit, a key moves only what lies between it and the edit before. The parser
// reads the two pieces in turn; the highlighter reads a few rows and leaves, and the one of those
// that spans the gap is copied out whole.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel_widget_text_editor_core::highlight {

class SplitText {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  SplitText(std::string_view whole) : head_(whole) {}  // NOLINT(google-explicit-constructor)
  SplitText(const std::string& whole) : head_(whole) {}  // NOLINT(google-explicit-constructor)
  SplitText(const char* whole) : head_(whole) {}  // NOLINT(google-explicit-constructor)
  SplitText(std::string_view head, std::string_view tail) : head_(head), tail_(tail) {
    if (head_.empty()) std::swap(head_, tail_);
  }
  // The views it hands out may be of its own copies: it stays where it was made.
  SplitText(const SplitText&) = delete;
  SplitText& operator=(const SplitText&) = delete;

  [[nodiscard]] std::size_t size() const { return head_.size() + tail_.size(); }
  [[nodiscard]] bool empty() const { return size() == 0; }
  [[nodiscard]] char operator[](std::size_t i) const {
    return i < head_.size() ? head_[i] : tail_[i - head_.size()];
  }
  // The first `c` at or after `from`, or npos.
  [[nodiscard]] std::size_t find(char c, std::size_t from = 0) const {
    if (from < head_.size()) {
      const std::size_t at = head_.find(c, from);
      if (at != npos) return at;
      from = head_.size();
    }
    const std::size_t at = tail_.find(c, from - head_.size());
    return at == npos ? npos : at + head_.size();
  }
  // The bytes [from, from + n), cut at the end. A stretch over the gap is copied into storage
  // this text keeps while it lives, so every view it hands out stays valid as long as it does.
  [[nodiscard]] std::string_view substr(std::size_t from, std::size_t n = npos) const;
  // The bytes from `byte` up to the gap, or to the end past it: what a reader takes next.
  [[nodiscard]] std::string_view piece_at(std::size_t byte) const {
    if (byte < head_.size()) return head_.substr(byte);
    if (byte - head_.size() < tail_.size()) return tail_.substr(byte - head_.size());
    // At the end, an empty view that still points into the text.
    return tail_.empty() ? head_.substr(head_.size()) : tail_.substr(tail_.size());
  }
  // The whole text in one piece: the text itself when it is one, else a copy kept as above.
  [[nodiscard]] std::string_view whole() const { return substr(0); }
  // Calls `f(at)` for every byte `c` of the text, ascending, read eight bytes at a time: a text
  // just opened has tens of thousands of rows, most of them short, and looking for each of their
  // LFs apart costs more than reading them.
  template <class F>
  void each(char c, F&& f) const {
    each_in(head_, 0, c, f);
    each_in(tail_, head_.size(), c, f);
  }

 private:
  template <class F>
  static void each_in(std::string_view piece, std::size_t offset, char c, F& f) {
    constexpr std::uint64_t ONES = 0x0101010101010101ull;
    constexpr std::uint64_t LOW_BITS = 0x7F7F7F7F7F7F7F7Full;
    std::size_t i = 0;
    // Bytes taken in the machine's order; elsewhere than little-endian, one by one.
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 8 <= piece.size(); i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, piece.data() + i, 8);
        // The top bit of each byte that is `c`, and of no other.
        const std::uint64_t x = w ^ (ONES * static_cast<unsigned char>(c));
        for (std::uint64_t hit = ~(((x & LOW_BITS) + LOW_BITS) | x | LOW_BITS); hit != 0; hit &= hit - 1)
          f(offset + i + static_cast<std::size_t>(std::countr_zero(hit)) / 8);
      }
    }
    for (; i < piece.size(); ++i)
      if (piece[i] == c) f(offset + i);
  }

  std::string_view head_;
  std::string_view tail_;
  // The stretches over the gap copied out so far, each with where it starts.
  struct Copy {
    std::size_t from;
    std::string text;
  };
  mutable std::deque<Copy> copies_;
};

// A text with a gap at its last edit, which a next edit moves to itself.
class GapText {
 public:
  // Room for this many bytes of keys at once before the text is laid out again.
  static constexpr std::size_t ROOM = 4096;

  explicit GapText(std::string_view text);
  // Takes the text as it is, the room appended in place where the string has reserved it: a text
  // read out into a string with that room is never copied again.
  explicit GapText(std::string&& text);

  [[nodiscard]] std::size_t size() const { return buf_.size() - (gap_end_ - gap_start_); }
  // Replaces the `removed` bytes at `at` by `inserted`; false, changing nothing, when they reach
  // past the end.
  bool replace(std::size_t at, std::size_t removed, std::string_view inserted);
  [[nodiscard]] SplitText pieces() const {
    const std::string_view all(buf_);
    return {all.substr(0, gap_start_), all.substr(gap_end_)};
  }

 private:
  void move_gap(std::size_t to);

  std::string buf_;
  std::size_t gap_start_{0};
  std::size_t gap_end_{0};
};

}  // namespace quorvel_widget_text_editor_core::highlight
