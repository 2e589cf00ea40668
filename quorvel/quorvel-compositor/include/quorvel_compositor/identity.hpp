// Which node of one mounted tree is which node of another: a node's identity across frames.
//
// A node with a key (`View::key`) is known by that key among its siblings; a node without one
// by its place among its parent's children that have none; either within its parent's
// identity, so a keyed row carries the whole subtree below it wherever the list moves it. A
// list without keys is thus known by place: a row removed from it makes the next row take its
// place, and the node there stays the node there.
//
// Keys must be unique among siblings. A key given to two siblings is a fault of the view that
// neither stops the program nor merges the two nodes: the first time a frame is mounted with
// one in a run, one diagnostic line on standard error names the key (`KeyCensus`),
// and the siblings that share it are told apart by their order among themselves (the first
// with it is the first, the second the second), so removing the first of them passes its
// identity to the next, as in a list without keys.
//
// Identities are 64-bit digests of that path from the root; two nodes of one tree share one
// only by a digest collision (about 2^-64 a pair). Hover, the wheel's scroll chain and the
// accessibility ids follow them. UI thread only.
#pragma once

#include "quorvel_compositor/mounted.hpp"

#include <flat_map/flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel_compositor::identity {

using NodeIdentity = std::uint64_t;

// The identity of every node of `nodes`, in list order, into `out` (its storage reused).
void identities(NodeList nodes, std::vector<NodeIdentity>& out);
[[nodiscard]] std::vector<NodeIdentity> identities(NodeList nodes);

// The identity of node `i` alone, from its ancestors and their children up to it; none for a
// position past the list.
[[nodiscard]] std::optional<NodeIdentity> identity_of(NodeList nodes, std::size_t i);

// The position of the node with identity `id` in `nodes`, whose identities are `ids`.
[[nodiscard]] std::optional<std::size_t> find(const std::vector<NodeIdentity>& ids, NodeIdentity id);

// The keys met while one view is mounted, each with its parent, for naming a key that two
// siblings share as the view is mounted, whatever later asks for identities. Mounting fills it
// (`render::montaje`), one census per mount; UI thread only.
class KeyCensus {
 public:
  // The calling thread's census, emptied; none once a repeat has been told in this run. Its
  // storage is kept, so a steady frame allocates nothing for it.
  [[nodiscard]] static KeyCensus* start();
  // A node keyed `key` under the parent numbered `parent` (any number the mount gives each
  // parent alone).
  void add(std::uint64_t parent, std::uint64_t key) {
    if (!seen_.try_emplace(SiblingKey { parent, key }).second && !repeat_) repeat_ = key;
  }
  // Names on standard error a key that two siblings share, if one does: once a run.
  void report();

 private:
  struct SiblingKey {
    std::uint64_t parent;
    std::uint64_t key;
    friend bool operator==(const SiblingKey&, const SiblingKey&) = default;
  };
  flat_map::FlatMap<SiblingKey, bool> seen_ {};
  std::optional<std::uint64_t> repeat_ {};  // the first key met twice
};

}  // namespace quorvel_compositor::identity
