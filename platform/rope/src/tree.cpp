/*
 * Builds, joins and splits height-balanced trees of text chunks without changing a finished node,
 * so trees can share subtrees. Null stands for the empty text. Splitting cuts along one path and
 * joins the pieces on each side; join sinks into the taller tree until the heights meet, and
 * balance repairs the path on the way back.
 */
#include "tree.hpp"

#include "rope/utf8.hpp"

#include <algorithm>
#include <vector>

namespace rope {
namespace {

using unicode::utf8::is_continuation;

// Halving keeps sibling heights within one: 5 leaves become 2 and 3. The range must not be empty,
// or the recursion would never end.
NodePtr build_range(const std::vector<NodePtr>& leaves, std::size_t lo, std::size_t hi) {
  if (hi - lo == 1) return leaves[lo];
  std::size_t mid = lo + (hi - lo) / 2;
  return make_inner(build_range(leaves, lo, mid), build_range(leaves, mid, hi));
}

// Joins two subtrees whose heights may differ by two, rotating once to restore balance.
NodePtr balance(NodePtr l, NodePtr r) {
  int hl = height(l), hr = height(r);
  if (hl > hr + 1) {
    if (height(l->left) >= height(l->right)) {
      return make_inner(l->left, make_inner(l->right, std::move(r)));
    }
    // The inner grandchild is the taller one, so its two halves are shared out. With heights 3 and
    // 1, and l's children at 1 and 2, both new sides get height 2 and the result 3.
    const NodePtr& lr = l->right;
    return make_inner(make_inner(l->left, lr->left), make_inner(lr->right, std::move(r)));
  }
  if (hr > hl + 1) {
    if (height(r->right) >= height(r->left)) {
      return make_inner(make_inner(std::move(l), r->left), r->right);
    }
    const NodePtr& rl = r->left;
    return make_inner(make_inner(std::move(l), rl->left), make_inner(rl->right, r->right));
  }
  return make_inner(std::move(l), std::move(r));
}

}  // namespace

NodePtr make_leaf(std::string text) {
  auto n = std::make_shared<Node>();
  n->sum = summarize(text);
  n->text = std::move(text);
  return n;
}

NodePtr make_inner(NodePtr left, NodePtr right) {
  auto n = std::make_shared<Node>();
  n->sum = combine(left->sum, right->sum);
  n->height = 1 + std::max(left->height, right->height);
  n->left = std::move(left);
  n->right = std::move(right);
  return n;
}

NodePtr build(std::string_view text) {
  if (text.empty()) return nullptr;
  std::vector<NodePtr> leaves;
  leaves.reserve(text.size() / BUILD_CHUNK_BYTES + 1);
  std::size_t at = 0;
  while (at < text.size()) {
    // The cut backs up to a character border so that each leaf is valid UTF-8 by itself; a CR LF
    // pair may still be divided, which combine accounts for.
    std::size_t end = std::min(at + BUILD_CHUNK_BYTES, text.size());
    while (end < text.size() && is_continuation(text[end])) --end;
    leaves.push_back(make_leaf(std::string(text.substr(at, end - at))));
    at = end;
  }
  return build_range(leaves, 0, leaves.size());
}

NodePtr join(NodePtr a, NodePtr b) {
  if (!a) return b;
  if (!b) return a;
  if (a->is_leaf() && b->is_leaf() && a->sum.bytes + b->sum.bytes <= MAX_CHUNK_BYTES) {
    return make_leaf(a->text + b->text);
  }
  int ha = a->height, hb = b->height;
  if (ha > hb + 1) return balance(a->left, join(a->right, std::move(b)));
  if (hb > ha + 1) return balance(join(std::move(a), b->left), b->right);
  return make_inner(std::move(a), std::move(b));
}

std::pair<NodePtr, NodePtr> split(const NodePtr& n, std::size_t char_idx) {
  if (!n) return {nullptr, nullptr};
  if (char_idx == 0) return {nullptr, n};
  if (char_idx >= n->sum.chars) return {n, nullptr};
  if (n->is_leaf()) {
    std::size_t at = utf8::byte_of_char(n->text, char_idx);
    return {make_leaf(n->text.substr(0, at)), make_leaf(n->text.substr(at))};
  }
  std::size_t left_chars = n->left->sum.chars;
  // An offset equal to left_chars goes left, where split returns the whole subtree and null, so
  // the right subtree is reused unchanged.
  if (char_idx <= left_chars) {
    auto [ll, lr] = split(n->left, char_idx);
    return {std::move(ll), join(std::move(lr), n->right)};
  }
  auto [rl, rr] = split(n->right, char_idx - left_chars);
  return {join(n->left, std::move(rl)), std::move(rr)};
}

}  // namespace rope
