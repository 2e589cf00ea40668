// Walks over a view tree without recursion. A tree may nest deeper than a thread's stack holds
// at one call per level, so every walk of a frame goes through these, which keep the path from
// the root to the current view in a list of their own instead. The list holds its first
// `IN_PLACE` levels in place, so walking an ordinary tree allocates nothing.
//
// A visitor may change the view it is given, its children included, before it answers; it must
// not touch views outside that view's subtree, whose places the walk keeps. UI thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorvel_compositor::walk {

// What the walk does below the view just entered.
enum class Next : std::uint8_t { Children, SkipChildren, Stop };

// How deep a walk goes before its path spills onto the heap.
inline constexpr std::size_t IN_PLACE = 64;

// A stack whose first `IN_PLACE` entries live in the object itself; past them it moves to
// the heap, doubling.
template <class T>
class PathStack {
 public:
  PathStack() = default;
  PathStack(const PathStack&) = delete;
  PathStack& operator=(const PathStack&) = delete;

  [[nodiscard]] bool empty() const { return size_ == 0; }
  void push(const T& entry) {
    if (size_ == capacity_) grow();
    data_[size_++] = entry;
  }
  [[nodiscard]] T& top() { return data_[size_ - 1]; }
  void pop() { --size_; }

 private:
  void grow() {
    auto bigger = std::make_unique<T[]>(capacity_ * 2);
    std::copy(data_, data_ + size_, bigger.get());
    far_ = std::move(bigger);
    data_ = far_.get();
    capacity_ *= 2;
  }

  std::array<T, IN_PLACE> near_;
  std::unique_ptr<T[]> far_ {};
  T* data_ { near_.data() };
  std::size_t size_ { 0 };
  std::size_t capacity_ { IN_PLACE };
};

// Calls `enter(view)` on `root` and its descendants in pre-order (a view, then each child's
// subtree in turn) and `leave(view)` once a view's whole subtree is done (post-order). `enter`
// answers what to do below the view: a view whose children are passed over is left right
// after it is entered; `Stop` ends the walk at once, leaving no view it entered. False when the
// walk was stopped. `V` is a view type, const or not.
template <class V, class Enter, class Leave>
bool depth_first(V& root, Enter&& enter, Leave&& leave) {
  // A view entered and not yet left, with the children still to enter.
  struct Open {
    V* view;
    V* next;
    V* end;
  };
  PathStack<Open> path;
  const auto open = [&](V& view) {
    const Next next = enter(view);
    if (next == Next::Stop) return false;
    V* first = nullptr;
    V* last = nullptr;
    if (next == Next::Children) {
      auto& children = view.children();
      first = children.data();
      last = first + children.size();
    }
    path.push(Open { &view, first, last });
    return true;
  };
  if (!open(root)) return false;
  while (!path.empty()) {
    Open& top = path.top();
    if (top.next != top.end) {
      if (!open(*top.next++)) return false;
      continue;
    }
    V& done = *top.view;
    path.pop();
    leave(done);
  }
  return true;
}

// `depth_first` with nothing to do on leaving.
template <class V, class Visit>
bool pre_order(V& root, Visit&& visit) {
  return depth_first(root, visit, [](V&) {});
}

}  // namespace quorvel_compositor::walk
