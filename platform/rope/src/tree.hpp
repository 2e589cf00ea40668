// The immutable nodes behind `Rope` and the operations that build new trees from old ones.
//
// A leaf holds one non-empty chunk; an inner node holds two non-null children whose heights
// differ by at most one (AVL balance). Nodes are never changed after construction.
#pragma once

#include "chunk.hpp"
#include "rope/rope.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace rope {

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Node {
  Summary sum;
  int height{0};
  NodePtr left;
  NodePtr right;
  std::string text;  // leaves only

  [[nodiscard]] bool is_leaf() const noexcept { return left == nullptr; }
};

// Chunks are built at this size so that typing into a fresh text stays inside one leaf.
inline constexpr std::size_t BUILD_CHUNK_BYTES = 384;

[[nodiscard]] inline int height(const NodePtr& n) noexcept { return n ? n->height : -1; }
[[nodiscard]] inline Summary summary(const NodePtr& n) noexcept { return n ? n->sum : Summary{}; }

[[nodiscard]] NodePtr make_leaf(std::string text);
[[nodiscard]] NodePtr make_inner(NodePtr left, NodePtr right);

// A balanced tree of valid UTF-8 text (nullptr for the empty text).
[[nodiscard]] NodePtr build(std::string_view text);
// The concatenation of two trees, rebalanced.
[[nodiscard]] NodePtr join(NodePtr a, NodePtr b);
// The trees of the characters before and from `char_idx` (not above the tree's length).
[[nodiscard]] std::pair<NodePtr, NodePtr> split(const NodePtr& n, std::size_t char_idx);

}  // namespace rope
