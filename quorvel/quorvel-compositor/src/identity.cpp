#include "quorvel_compositor/identity.hpp"

#include "render/fold_hash.hpp"

#include "quorvel_hal/aviso.hpp"

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace quorvel_compositor::identity {

namespace {

// The parent of the top-level nodes.
constexpr NodeIdentity TOP = 0x746f702d6c657665ull;
constexpr std::uint64_t BY_KEY = 1;
constexpr std::uint64_t BY_PLACE = 2;

NodeIdentity keyed(NodeIdentity parent, std::uint64_t key, std::uint64_t occurrence) {
  hashing::FoldHash h;
  h.u64(parent);
  h.u64(BY_KEY);
  h.u64(key);
  h.u64(occurrence);
  return h.value();
}

NodeIdentity placed(NodeIdentity parent, std::uint64_t rank) {
  hashing::FoldHash h;
  h.u64(parent);
  h.u64(BY_PLACE);
  h.u64(rank);
  return h.value();
}

// Where a key's count among one parent's children is kept.
std::uint64_t key_slot(NodeIdentity parent, std::uint64_t key) {
  hashing::FoldHash h;
  h.u64(parent);
  h.u64(key);
  return h.value();
}

// A subtree end past the list or not moving forward is clamped, so a damaged list can neither
// overrun nor loop.
std::size_t end_of(NodeList nodes, std::size_t j) { return std::clamp(nodes[j].subtree_end, j + 1, nodes.size()); }

std::optional<std::uint64_t> key_of(NodeList nodes, std::size_t j) { return nodes[j].rare_props().key; }

// A key on two siblings is the view's fault, told once a run: every frame is mounted, and the
// line would otherwise repeat with each. Once told, mounting takes no census.
std::atomic<bool> repeated_key_told { false };
void report_repeated_key(std::uint64_t key) {
  if (repeated_key_told.exchange(true)) return;
  quorvel_hal::aviso::escribir(
      "quorvel: la clave {} se repite entre nodos hermanos; las claves deben ser únicas entre hermanos, y las "
      "repetidas se distinguen por su orden (se avisa una vez)",
      key);
}

}  // namespace

void identities(NodeList nodes, std::vector<NodeIdentity>& out) {
  out.assign(nodes.size(), 0);
  struct Open {
    std::size_t end;
    NodeIdentity id;
    std::uint64_t unkeyed;
  };
  std::vector<Open> open { Open { nodes.size(), TOP, 0 } };
  std::unordered_map<std::uint64_t, std::uint64_t> key_counts;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    while (open.size() > 1 && open.back().end <= i) open.pop_back();
    Open& parent = open.back();
    NodeIdentity id = 0;
    if (const std::optional<std::uint64_t> key = key_of(nodes, i)) {
      id = keyed(parent.id, *key, key_counts[key_slot(parent.id, *key)]++);
    } else {
      id = placed(parent.id, parent.unkeyed++);
    }
    out[i] = id;
    open.push_back(Open { std::min(end_of(nodes, i), parent.end), id, 0 });
  }
}

std::vector<NodeIdentity> identities(NodeList nodes) {
  std::vector<NodeIdentity> out;
  identities(nodes, out);
  return out;
}

std::optional<NodeIdentity> identity_of(NodeList nodes, std::size_t i) {
  if (i >= nodes.size()) return std::nullopt;
  // The ancestors are the earlier nodes whose subtree reaches past `i`, nearest first.
  std::vector<std::size_t> path { i };
  for (std::size_t k = i; k-- > 0;) {
    if (end_of(nodes, k) > path.back()) path.push_back(k);
  }
  NodeIdentity id = TOP;
  std::size_t first_child = 0;
  std::size_t end = nodes.size();
  for (std::size_t step = path.size(); step-- > 0;) {
    const std::size_t c = path[step];
    const std::optional<std::uint64_t> key = key_of(nodes, c);
    std::uint64_t before = 0;  // earlier siblings without a key, or with the same key
    for (std::size_t j = first_child; j < c && j < end; j = std::min(end_of(nodes, j), end)) {
      const std::optional<std::uint64_t> other = key_of(nodes, j);
      if (key ? other == key : !other) ++before;
    }
    id = key ? keyed(id, *key, before) : placed(id, before);
    first_child = c + 1;
    end = std::min(end_of(nodes, c), end);
  }
  return id;
}

KeyCensus* KeyCensus::start() {
  if (repeated_key_told.load(std::memory_order_relaxed)) return nullptr;
  thread_local KeyCensus census;
  census.seen_.clear_for_reuse();
  census.repeat_.reset();
  return &census;
}

void KeyCensus::report() {
  if (repeat_) report_repeated_key(*repeat_);
}

std::optional<std::size_t> find(const std::vector<NodeIdentity>& ids, NodeIdentity id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return std::nullopt;
  return static_cast<std::size_t>(it - ids.begin());
}

}  // namespace quorvel_compositor::identity
