// One mounted frame: the flat pre-order list of mounted nodes, and the side maps that the
// layout's leaf measure reads.
//
// A `MountedNode<Msg>` is a `NodeCore` (every property that holds no message: text, painter,
// semantics, fills, the rare record, layout id and subtree end) plus the node's messages. The
// heavy stages (layout measure, painting, caches, hit geometry) read the cores through a
// `NodeList`, a strided view over the typed list, so they are compiled once.
//
// Ownership: a mounted node owns what the view owned; copying a node clones its messages and
// shares its callables. UI thread only.
#pragma once

#include "quorvel_compositor/rare_props.hpp"
#include "quorvel_compositor/semantics.hpp"
#include "quorvel_compositor/text_spec.hpp"
#include "quorvel_compositor/view.hpp"

#include "quorvel_layout/computed_layout.hpp"
#include "quorvel_layout/layout_tree.hpp"
#include "quorvel_text/typesetter.hpp"
#include "vector/brush.hpp"
#include "vector/scene.hpp"

#include <flat_map/flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace quorvel_compositor {

using quorvel_layout::ComputedLayout;
using quorvel_layout::LayoutNodeId;
using quorvel_layout::LayoutTree;
using quorvel_layout::Rect;

// The inputs of one text leaf's measurement: the text spec without its colour and runs.
struct TextMeasure {
  std::string text {};
  std::optional<std::string> family {};
  std::optional<std::vector<quorvel_text::TextSpan>> spans {};
  std::string font_features {};
  std::string font_variations {};
  std::optional<std::size_t> max_lines {};
  float size { 14 };
  float line_height { 1.2f };
  float weight { 400 };
  float letter_spacing { 0 };
  float word_spacing { 0 };
  float width { 100 };
  bool italic { false };
  bool ellipsis { false };
  bool underline { false };
  bool strikethrough { false };
  bool no_wrap { false };
  bool break_anywhere { false };
  std::uint8_t align { 1 };

  // Copies the given text settings, reusing this record's string and list storage.
  void assign(const TextSpec& spec);
};

// The text measures of one mounted tree by layout node. Records are kept in a pool that
// outlives `clear`, so a steady frame refills them without allocating.
class TextMeasures {
 public:
  // Sets the measure of `id` from `spec`, replacing an earlier one.
  void set(LayoutNodeId id, const TextSpec& spec);
  // Forgets the measure of `id`, if any; the last record takes its slot, so the pool stays dense.
  void erase(LayoutNodeId id);
  [[nodiscard]] const TextMeasure* find(LayoutNodeId id) const;
  [[nodiscard]] std::size_t size() const { return index_.size(); }
  // Forgets every entry, keeping the storage (with the shrink rule of per-frame maps).
  void clear();

 private:
  flat_map::FlatMap<LayoutNodeId, std::uint32_t> index_ {};
  std::vector<TextMeasure> pool_ {};
  std::vector<LayoutNodeId> owners_ {};  // the id of each used slot
  std::size_t used_ { 0 };
};

using IntrinsicSizes = flat_map::FlatMap<LayoutNodeId, IntrinsicSize>;

// What a mounted node holds that is not a message. Mounting moves each view property here
// under its own name; the rare record is owned through its message-free base.
struct NodeCore {
  LayoutNodeId layout {};
  std::size_t subtree_end { 0 };  // one past the node's last descendant
  std::optional<TextSpec> text {};
  Painter paint_with {};
  std::optional<SemanticsSpec> semantics {};
  std::optional<float> alpha {};
  double radius { 0 };
  std::optional<vector::Color> background {};
  std::optional<vector::Color> hover_background {};
  bool over { false };
  bool clip { false };
  bool has_layout_builder { false };
  std::optional<std::uint64_t> memo_key {};
  // A recorded scene drawn beneath the node (an exit ghost's underlay); absent at mounting.
  std::shared_ptr<const vector::Scene> scene {};
  HandlerMask handlers { 0 };  // which event properties are set

  // The rare properties; a node without a rare record reads the defaults.
  [[nodiscard]] const RareProps& rare_props() const { return rare_ ? *rare_ : no_rare_props(); }
  [[nodiscard]] bool has_rare() const { return rare_ != nullptr; }
  // The rare record to write into (animations), null when the node has none.
  [[nodiscard]] RareProps* rare_props_mut() { return rare_.get(); }
  [[nodiscard]] bool has(Handlers bit) const { return quorvel_compositor::has(handlers, bit); }

  NodeCore() = default;
  NodeCore(NodeCore&&) noexcept = default;
  NodeCore& operator=(NodeCore&&) noexcept = default;
  ~NodeCore() = default;

 protected:
  // Everything but the rare record, which the typed node copies with its messages.
  NodeCore(const NodeCore& o);
  NodeCore& operator=(const NodeCore&) = delete;
  static const RareProps& no_rare_props();

  std::unique_ptr<RareProps> rare_ {};
};

// The nodes of a mounted list seen as cores, whatever their message type.
class NodeList {
 public:
  NodeList() = default;
  template <class Node>
    requires std::is_base_of_v<NodeCore, Node>
  explicit NodeList(std::span<const Node> nodes)
      : first_(nodes.empty() ? nullptr : reinterpret_cast<const std::byte*>(static_cast<const NodeCore*>(nodes.data()))),
        stride_(sizeof(Node)),
        size_(nodes.size()) {}

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  // Every element's core sits at the same offset within it, so one stride reaches them all.
  [[nodiscard]] const NodeCore& operator[](std::size_t i) const {
    return *reinterpret_cast<const NodeCore*>(first_ + i * stride_);
  }

 private:
  friend class MutableNodeList;
  NodeList(const std::byte* first, std::size_t stride, std::size_t size) : first_(first), stride_(stride), size_(size) {}

  const std::byte* first_ { nullptr };
  std::size_t stride_ { 0 };
  std::size_t size_ { 0 };
};

// The same, for stages that write into the nodes (animations).
class MutableNodeList {
 public:
  MutableNodeList() = default;
  template <class Node>
    requires std::is_base_of_v<NodeCore, Node>
  explicit MutableNodeList(std::span<Node> nodes)
      : first_(nodes.empty() ? nullptr : reinterpret_cast<std::byte*>(static_cast<NodeCore*>(nodes.data()))),
        stride_(sizeof(Node)),
        size_(nodes.size()) {}

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] NodeCore& operator[](std::size_t i) const { return *reinterpret_cast<NodeCore*>(first_ + i * stride_); }
  // A writable list reads as well.
  [[nodiscard]] operator NodeList() const { return NodeList(first_, stride_, size_); }  // NOLINT

 private:
  std::byte* first_ { nullptr };
  std::size_t stride_ { 0 };
  std::size_t size_ { 0 };
};

// The non-node parts of a mounted tree.
struct MountedMaps {
  TextMeasures text_measures {};   // one per text leaf without coloured runs
  IntrinsicSizes intrinsic {};     // one per leaf that declares a natural size
  LayoutNodeId root {};
  // Which retained mount made this list (0: any other mount). Only the list a retained record
  // last mounted is mounted into in place again: another list of the same shape, mounted into
  // a tree of its own, may carry the same layout node ids and newer properties.
  std::uint64_t retained_stamp { 0 };
};

// The one leaf measure of every layout of a mounted tree (frame, hit cache, builder pre-pass,
// memo, secondary windows): a text leaf through `measure_text_node`, a leaf with a natural
// size through `quorvel_layout::measure_intrinsic`, anything else (0, 0).
[[nodiscard]] quorvel_layout::MeasuredSize measure_leaf(const MountedMaps& maps, quorvel_text::Typesetter& typesetter,
                                                        quorvel_layout::KnownSize known,
                                                        quorvel_layout::AvailableSize available, LayoutNodeId id);

// Lays out a mounted tree from its root at `width` × `height` with `measure_leaf`, reusing
// `previous`'s table when given.
[[nodiscard]] tl::expected<ComputedLayout, quorvel_layout::LayoutError> layout_mounted(
    LayoutTree& tree, const MountedMaps& maps, quorvel_text::Typesetter& typesetter, float width, float height,
    std::optional<ComputedLayout> previous = std::nullopt);

// One mounted view: its core and its messages. `rare()` gives the whole rare record, handlers
// included (the defaults of a new record when the view had none).
template <Message Msg>
struct MountedNode : NodeCore {
  std::optional<Msg> on_click {};

  MountedNode() = default;
  MountedNode(MountedNode&&) noexcept = default;
  MountedNode& operator=(MountedNode&&) noexcept = default;
  ~MountedNode() = default;
  // Clones the messages, shares the callables, duplicates lists and strings.
  MountedNode(const MountedNode& o) : NodeCore(o), on_click(o.on_click) {
    if (o.rare_) rare_ = std::make_unique<ViewRare<Msg>>(o.rare());
  }
  MountedNode& operator=(const MountedNode& o) {
    if (this != &o) *this = MountedNode(o);
    return *this;
  }

  [[nodiscard]] const ViewRare<Msg>& rare() const {
    return rare_ ? static_cast<const ViewRare<Msg>&>(*rare_) : no_rare();
  }
  // The rare record to write into, created on first use.
  [[nodiscard]] ViewRare<Msg>& rare_mut() {
    if (!rare_) rare_ = std::make_unique<ViewRare<Msg>>();
    return static_cast<ViewRare<Msg>&>(*rare_);
  }
  void set_rare(std::unique_ptr<ViewRare<Msg>> r) { rare_ = std::move(r); }

 private:
  static const ViewRare<Msg>& no_rare() {
    static const ViewRare<Msg> empty {};
    return empty;
  }
};

// One mounted tree: its nodes in pre-order (index 0 the root) and its side maps.
template <Message Msg>
struct Mounted : MountedMaps {
  std::vector<MountedNode<Msg>> nodes {};

  [[nodiscard]] NodeList list() const { return NodeList(std::span<const MountedNode<Msg>>(nodes)); }
  [[nodiscard]] MutableNodeList mutable_list() { return MutableNodeList(std::span<MountedNode<Msg>>(nodes)); }
};

}  // namespace quorvel_compositor
