#include "text_editor_core/highlight/split_text.hpp"

#include <algorithm>
#include <cstring>

namespace quorvel_widget_text_editor_core::highlight {

std::string_view SplitText::substr(std::size_t from, std::size_t n) const {
  from = std::min(from, size());
  const std::size_t to = from + std::min(n, size() - from);
  if (to <= head_.size()) return head_.substr(from, to - from);
  if (from >= head_.size()) return tail_.substr(from - head_.size(), to - from);
  // A row over the gap is asked for again and again (once for each leaf on it): one copy serves
  // every stretch it holds.
  for (const Copy& c : copies_)
    if (c.from <= from && to <= c.from + c.text.size()) return std::string_view(c.text).substr(from - c.from, to - from);
  Copy& copy = copies_.emplace_back(Copy{.from = from, .text = {}});
  copy.text.reserve(to - from);
  copy.text.append(head_.substr(from)).append(tail_.substr(0, to - head_.size()));
  return copy.text;
}

GapText::GapText(std::string_view text) {
  buf_.reserve(text.size() + ROOM);
  buf_.append(text).append(ROOM, '\0');
  gap_start_ = text.size();
  gap_end_ = buf_.size();
}

GapText::GapText(std::string&& text) : buf_(std::move(text)) {
  gap_start_ = buf_.size();
  buf_.append(ROOM, '\0');
  gap_end_ = buf_.size();
}

void GapText::move_gap(std::size_t to) {
  char* const data = buf_.data();
  const std::size_t gap = gap_end_ - gap_start_;
  if (to < gap_start_) {
    std::memmove(data + to + gap, data + to, gap_start_ - to);
  } else if (to > gap_start_) {
    std::memmove(data + gap_start_, data + gap_end_, to - gap_start_);
  }
  gap_start_ = to;
  gap_end_ = to + gap;
}

bool GapText::replace(std::size_t at, std::size_t removed, std::string_view inserted) {
  if (at > size() || removed > size() - at) return false;
  move_gap(at);
  gap_end_ += removed;
  if (inserted.size() > gap_end_ - gap_start_) {
    // Laid out again with room for as much again, so that a long paste is no slower per byte.
    const std::size_t room = std::max(ROOM, inserted.size() + size() / 8);
    std::string grown;
    grown.reserve(size() + inserted.size() + room);
    grown.append(buf_, 0, gap_start_).append(room + inserted.size(), '\0').append(buf_, gap_end_);
    gap_end_ = gap_start_ + room + inserted.size();
    buf_ = std::move(grown);
  }
  std::memcpy(buf_.data() + gap_start_, inserted.data(), inserted.size());
  gap_start_ += inserted.size();
  return true;
}

}  // namespace quorvel_widget_text_editor_core::highlight
