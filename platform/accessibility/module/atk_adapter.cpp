// The desktop adapter on ATK and its bridge to the AT-SPI bus.
//
// One thread owns everything of GLib: it runs the default main context, on which the bridge
// serves the bus, and it alone creates, changes and releases the ATK objects. The UI thread
// only builds immutable `TreeUpdate`s; the latest one is handed over under a lock and applied
// by an idle source on the GLib thread. Requests from assistive tools arrive on that thread
// and leave through the callbacks.
//
// ATK finds the application's root through process-wide hooks, so a process has at most one
// desktop adapter at a time. Built as a module of its own, loaded by `open_desktop_adapter`
// when a window first asks for it, so that a program pays for ATK and its bridge only then.
#include "accessibility/adapter.hpp"
#include "desktop_module.hpp"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>
#include <unordered_map>

namespace accessibility {
namespace {

class Desktop;

// The one adapter whose tree ATK's root hook answers; read and written on the GLib thread
// (and set before the thread starts).
Desktop* g_desktop = nullptr;
std::atomic<bool> g_open { false };

// The ATK object of one node. `id` 0 is the application object above the window.
struct QvNode {
  AtkObject parent;
  NodeId id;
};
struct QvNodeClass {
  AtkObjectClass parent_class;
};

GType qv_node_get_type();
GType qv_value_node_get_type();

constexpr NodeId APPLICATION = 0;

struct Entry {
  Node node {};
  NodeId parent { APPLICATION };
  AtkObject* object { nullptr };  // one reference held here
};

AtkRole atk_role(const Node& n) {
  switch (n.role) {
    case Role::Window: return ATK_ROLE_FRAME;
    case Role::Button: return n.toggled ? ATK_ROLE_TOGGLE_BUTTON : ATK_ROLE_PUSH_BUTTON;
    case Role::TextInput: return ATK_ROLE_ENTRY;
    case Role::Heading: return ATK_ROLE_HEADING;
    case Role::CheckBox: return ATK_ROLE_CHECK_BOX;
    case Role::Label: return ATK_ROLE_LABEL;
    case Role::Link: return ATK_ROLE_LINK;
    case Role::MenuItem: return ATK_ROLE_MENU_ITEM;
    case Role::Tab: return ATK_ROLE_PAGE_TAB;
    case Role::Image: return ATK_ROLE_IMAGE;
    case Role::Slider: return ATK_ROLE_SLIDER;
    case Role::Group: return ATK_ROLE_GROUPING;
    case Role::TabList: return ATK_ROLE_PAGE_TAB_LIST;
    case Role::Toolbar: return ATK_ROLE_TOOL_BAR;
    case Role::MenuBar: return ATK_ROLE_MENU_BAR;
    case Role::Menu: return ATK_ROLE_MENU;
    case Role::List: return ATK_ROLE_LIST;
    case Role::ListItem: return ATK_ROLE_LIST_ITEM;
    case Role::Tree: return ATK_ROLE_TREE;
    case Role::TreeItem: return ATK_ROLE_TREE_ITEM;
    case Role::Table: return ATK_ROLE_TABLE;
    case Role::Row: return ATK_ROLE_TABLE_ROW;
    case Role::Cell: return ATK_ROLE_TABLE_CELL;
    case Role::ColumnHeader: return ATK_ROLE_COLUMN_HEADER;
    case Role::ProgressIndicator: return ATK_ROLE_PROGRESS_BAR;
    case Role::Alert: return ATK_ROLE_ALERT;
    case Role::Status: return ATK_ROLE_STATUSBAR;
    case Role::Tooltip: return ATK_ROLE_TOOL_TIP;
    case Role::Switch: return ATK_ROLE_TOGGLE_BUTTON;
    case Role::Dialog: return ATK_ROLE_DIALOG;
    case Role::MultilineTextInput: return ATK_ROLE_ENTRY;
    case Role::Terminal: return ATK_ROLE_TERMINAL;
    case Role::Splitter: return ATK_ROLE_SPLIT_PANE;
    case Role::GenericContainer: return ATK_ROLE_PANEL;
  }
  return ATK_ROLE_UNKNOWN;
}

// The actions a node offers, in a fixed order; the index is the ATK action index.
constexpr Action ACTION_ORDER[] = { Action::Click, Action::Focus, Action::Expand, Action::Collapse,
                                    Action::ScrollIntoView };

const char* action_name(Action a) {
  switch (a) {
    case Action::Click: return "click";
    case Action::Focus: return "focus";
    case Action::Expand: return "expand";
    case Action::Collapse: return "collapse";
    case Action::ScrollIntoView: return "scroll into view";
  }
  return "";
}

std::vector<Action> offered(const Node& n) {
  std::vector<Action> out;
  for (Action a : ACTION_ORDER) {
    if (n.actions.has(a)) out.push_back(a);
  }
  return out;
}

class Desktop final : public Adapter {
 public:
  Desktop(std::string application, Callbacks callbacks)
      : application_(std::move(application)), callbacks_(std::move(callbacks)) {}
  ~Desktop() override;

  // Starts the adapter's thread, on which the bridge registers with the bus; returns at once.
  void start();

  void update_if_active(const std::function<TreeUpdate()>& build) override;
  void set_window_origin(int x, int y) override {
    origin_x_.store(x);
    origin_y_.store(y);
  }

  // ---- GLib thread.
  [[nodiscard]] AtkObject* application_object() const { return application_object_; }
  [[nodiscard]] const Entry* find(NodeId id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
  }
  [[nodiscard]] AtkObject* object_of(NodeId id) const {
    if (id == APPLICATION) return application_object_;
    const Entry* e = find(id);
    return e ? e->object : nullptr;
  }
  [[nodiscard]] std::vector<NodeId> children_of(NodeId id) const {
    if (id == APPLICATION) return entries_.count(root_) ? std::vector<NodeId> { root_ } : std::vector<NodeId> {};
    const Entry* e = find(id);
    return e ? e->node.children : std::vector<NodeId> {};
  }
  [[nodiscard]] const std::string& application() const { return application_; }
  [[nodiscard]] NodeId focus() const { return focus_; }
  [[nodiscard]] std::pair<int, int> origin() const { return { origin_x_.load(), origin_y_.load() }; }
  [[nodiscard]] std::optional<Bounds> bounds_of(NodeId id) const;
  void post(ActionRequest request) const {
    if (callbacks_.action) callbacks_.action(request);
  }

 private:
  void run();
  static gboolean apply_pending(gpointer self);
  void apply(const TreeUpdate& update);

  std::string application_;
  Callbacks callbacks_;
  std::thread thread_ {};
  std::mutex loop_mutex_ {};
  GMainLoop* loop_ { nullptr };  // written under the lock, by the GLib thread alone
  bool stopping_ { false };      // the adapter is being destroyed (under the lock)
  std::atomic<bool> active_ { false };
  std::atomic<int> origin_x_ { 0 };
  std::atomic<int> origin_y_ { 0 };

  std::mutex pending_mutex_ {};
  std::shared_ptr<const TreeUpdate> pending_ {};  // the latest tree not yet applied
  bool apply_scheduled_ { false };

  // GLib thread only.
  AtkObject* application_object_ { nullptr };
  std::unordered_map<NodeId, Entry> entries_ {};
  NodeId root_ { 1 };
  NodeId focus_ { 1 };
};

Desktop* desktop() { return g_desktop; }

NodeId id_of(AtkObject* o) { return reinterpret_cast<QvNode*>(o)->id; }

const Entry* entry_of(gpointer o) {
  Desktop* d = desktop();
  return d ? d->find(id_of(ATK_OBJECT(o))) : nullptr;
}

// ---- AtkObject.

const gchar* node_get_name(AtkObject* o) {
  if (id_of(o) == APPLICATION) return desktop() ? desktop()->application().c_str() : "";
  const Entry* e = entry_of(o);
  return e && e->node.label ? e->node.label->c_str() : nullptr;
}

const gchar* node_get_description(AtkObject* o) {
  const Entry* e = entry_of(o);
  return e && e->node.description ? e->node.description->c_str() : nullptr;
}

gint node_get_n_children(AtkObject* o) {
  Desktop* d = desktop();
  return d ? static_cast<gint>(d->children_of(id_of(o)).size()) : 0;
}

AtkObject* node_ref_child(AtkObject* o, gint i) {
  Desktop* d = desktop();
  if (d == nullptr || i < 0) return nullptr;
  const std::vector<NodeId> children = d->children_of(id_of(o));
  if (static_cast<std::size_t>(i) >= children.size()) return nullptr;
  AtkObject* child = d->object_of(children[static_cast<std::size_t>(i)]);
  return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

AtkObject* node_get_parent(AtkObject* o) {
  Desktop* d = desktop();
  if (d == nullptr || id_of(o) == APPLICATION) return nullptr;
  const Entry* e = d->find(id_of(o));
  return e ? d->object_of(e->parent) : nullptr;
}

gint node_get_index_in_parent(AtkObject* o) {
  Desktop* d = desktop();
  if (d == nullptr || id_of(o) == APPLICATION) return -1;
  const Entry* e = d->find(id_of(o));
  if (e == nullptr) return -1;
  const std::vector<NodeId> siblings = d->children_of(e->parent);
  auto it = std::find(siblings.begin(), siblings.end(), id_of(o));
  return it == siblings.end() ? -1 : static_cast<gint>(it - siblings.begin());
}

AtkRole node_get_role(AtkObject* o) {
  if (id_of(o) == APPLICATION) return ATK_ROLE_APPLICATION;
  const Entry* e = entry_of(o);
  return e ? atk_role(e->node) : ATK_ROLE_INVALID;
}

AtkStateSet* node_ref_state_set(AtkObject* o) {
  AtkStateSet* set = atk_state_set_new();
  Desktop* d = desktop();
  if (d == nullptr) return set;
  if (id_of(o) == APPLICATION) return set;
  const Entry* e = d->find(id_of(o));
  if (e == nullptr) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  const Node& n = e->node;
  atk_state_set_add_state(set, ATK_STATE_VISIBLE);
  atk_state_set_add_state(set, ATK_STATE_SHOWING);
  if (!n.disabled) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (n.role == Role::Window) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
  if (n.actions.has(Action::Focus)) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  if (d->focus() == id_of(o)) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (n.toggled) {
    const bool button = n.role == Role::Button;
    if (!button) atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
    if (*n.toggled) atk_state_set_add_state(set, button ? ATK_STATE_PRESSED : ATK_STATE_CHECKED);
  }
  if (n.expanded) {
    atk_state_set_add_state(set, ATK_STATE_EXPANDABLE);
    atk_state_set_add_state(set, *n.expanded ? ATK_STATE_EXPANDED : ATK_STATE_COLLAPSED);
  }
  if (n.read_only) atk_state_set_add_state(set, ATK_STATE_READ_ONLY);
  if (n.required) atk_state_set_add_state(set, ATK_STATE_REQUIRED);
  if (n.role == Role::TextInput || n.role == Role::MultilineTextInput) {
    if (!n.read_only && !n.disabled) atk_state_set_add_state(set, ATK_STATE_EDITABLE);
    atk_state_set_add_state(set, n.role == Role::TextInput ? ATK_STATE_SINGLE_LINE : ATK_STATE_MULTI_LINE);
  }
  return set;
}

// ---- AtkComponent.

void component_get_extents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType coords) {
  Desktop* d = desktop();
  const std::optional<Bounds> b = d ? d->bounds_of(id_of(ATK_OBJECT(c))) : std::nullopt;
  const Bounds r = b.value_or(Bounds {});
  double ox = 0;
  double oy = 0;
  if (coords == ATK_XY_SCREEN && d != nullptr) {
    ox = d->origin().first;
    oy = d->origin().second;
  } else if (coords == ATK_XY_PARENT && d != nullptr) {
    const Entry* e = d->find(id_of(ATK_OBJECT(c)));
    if (const std::optional<Bounds> pb = e ? d->bounds_of(e->parent) : std::nullopt) {
      ox = -pb->x0;
      oy = -pb->y0;
    }
  }
  if (x) *x = static_cast<gint>(r.x0 + ox);
  if (y) *y = static_cast<gint>(r.y0 + oy);
  if (w) *w = static_cast<gint>(r.x1 - r.x0);
  if (h) *h = static_cast<gint>(r.y1 - r.y0);
}

gboolean request_if_offered(gpointer o, Action a) {
  const Entry* e = entry_of(o);
  if (e == nullptr || !e->node.actions.has(a)) return FALSE;
  desktop()->post({ .target = id_of(ATK_OBJECT(o)), .action = a });
  return TRUE;
}

gboolean component_grab_focus(AtkComponent* c) { return request_if_offered(c, Action::Focus); }

gboolean component_scroll_to(AtkComponent* c, AtkScrollType) { return request_if_offered(c, Action::ScrollIntoView); }

void component_init(gpointer g_iface, gpointer) {
  auto* iface = static_cast<AtkComponentIface*>(g_iface);
  iface->get_extents = component_get_extents;
  iface->grab_focus = component_grab_focus;
  iface->scroll_to = component_scroll_to;
}

// ---- AtkAction.

gint action_get_n_actions(AtkAction* a) {
  const Entry* e = entry_of(a);
  return e ? static_cast<gint>(offered(e->node).size()) : 0;
}

gboolean action_do_action(AtkAction* a, gint i) {
  const Entry* e = entry_of(a);
  if (e == nullptr || i < 0) return FALSE;
  const std::vector<Action> actions = offered(e->node);
  if (static_cast<std::size_t>(i) >= actions.size()) return FALSE;
  return request_if_offered(a, actions[static_cast<std::size_t>(i)]);
}

const gchar* action_get_name(AtkAction* a, gint i) {
  const Entry* e = entry_of(a);
  if (e == nullptr || i < 0) return nullptr;
  const std::vector<Action> actions = offered(e->node);
  if (static_cast<std::size_t>(i) >= actions.size()) return nullptr;
  return action_name(actions[static_cast<std::size_t>(i)]);
}

void action_init(gpointer g_iface, gpointer) {
  auto* iface = static_cast<AtkActionIface*>(g_iface);
  iface->get_n_actions = action_get_n_actions;
  iface->do_action = action_do_action;
  iface->get_name = action_get_name;
}

// ---- AtkValue, only on nodes that carry a value text.

void value_get_value_and_text(AtkValue* v, gdouble* value, gchar** text) {
  const Entry* e = entry_of(v);
  const std::string s = e && e->node.value ? *e->node.value : std::string();
  if (value) {
    char* end = nullptr;
    const double parsed = std::strtod(s.c_str(), &end);
    *value = (end != nullptr && end != s.c_str()) ? parsed : 0.0;
  }
  if (text) *text = g_strdup(s.c_str());
}

void value_init(gpointer g_iface, gpointer) {
  static_cast<AtkValueIface*>(g_iface)->get_value_and_text = value_get_value_and_text;
}

void node_class_init(gpointer klass, gpointer) {
  AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
  k->get_name = node_get_name;
  k->get_description = node_get_description;
  k->get_n_children = node_get_n_children;
  k->ref_child = node_ref_child;
  k->get_parent = node_get_parent;
  k->get_index_in_parent = node_get_index_in_parent;
  k->get_role = node_get_role;
  k->ref_state_set = node_ref_state_set;
}

GType qv_node_get_type() {
  static GType type = 0;
  if (type == 0) {
    const GTypeInfo info { sizeof(QvNodeClass), nullptr, nullptr, node_class_init, nullptr, nullptr, sizeof(QvNode), 0,
                           nullptr, nullptr };
    type = g_type_register_static(ATK_TYPE_OBJECT, "QuorvelAccessible", &info, GTypeFlags(0));
    const GInterfaceInfo component { component_init, nullptr, nullptr };
    const GInterfaceInfo action { action_init, nullptr, nullptr };
    g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
    g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
  }
  return type;
}

GType qv_value_node_get_type() {
  static GType type = 0;
  if (type == 0) {
    const GTypeInfo info { sizeof(QvNodeClass), nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(QvNode), 0,
                           nullptr, nullptr };
    type = g_type_register_static(qv_node_get_type(), "QuorvelAccessibleValue", &info, GTypeFlags(0));
    const GInterfaceInfo value { value_init, nullptr, nullptr };
    g_type_add_interface_static(type, ATK_TYPE_VALUE, &value);
  }
  return type;
}

AtkObject* new_object(NodeId id, bool with_value) {
  auto* o = static_cast<QvNode*>(g_object_new(with_value ? qv_value_node_get_type() : qv_node_get_type(), nullptr));
  o->id = id;
  return ATK_OBJECT(o);
}

bool has_value_interface(AtkObject* o) { return G_TYPE_CHECK_INSTANCE_TYPE(o, qv_value_node_get_type()); }

// ---- The root hooks of ATK's utility class.

AtkObject* util_get_root() {
  Desktop* d = desktop();
  return d ? d->application_object() : nullptr;
}
const gchar* util_get_toolkit_name() { return "quorvel"; }
const gchar* util_get_toolkit_version() { return "1"; }

void install_root_hooks() {
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = util_get_root;
  util->get_toolkit_name = util_get_toolkit_name;
  util->get_toolkit_version = util_get_toolkit_version;
}

// ---- Desktop.

std::optional<Bounds> Desktop::bounds_of(NodeId id) const {
  const Entry* e = find(id);
  if (e == nullptr) return std::nullopt;
  if (e->node.bounds) return e->node.bounds;
  // A node without bounds of its own (the window) covers its children.
  std::optional<Bounds> out;
  for (NodeId c : e->node.children) {
    const Entry* ce = find(c);
    if (ce == nullptr || !ce->node.bounds) continue;
    const Bounds& b = *ce->node.bounds;
    if (!out) out = b;
    out->x0 = std::min(out->x0, b.x0);
    out->y0 = std::min(out->y0, b.y0);
    out->x1 = std::max(out->x1, b.x1);
    out->y1 = std::max(out->y1, b.y1);
  }
  return out;
}

// Registering with the bus takes several round trips to the bus and its registry, a good part
// of a start-up's time, so it is not waited for: the window is shown and drawn meanwhile, and the
// adapter builds no tree until the bridge is up, when it asks for one (`tree_wanted`). A bridge
// that will not start leaves the adapter inactive, as a desktop without a listening client does.
void Desktop::start() {
  thread_ = std::thread([this] { run(); });
}

void Desktop::run() {
  GMainContext* context = g_main_context_default();
  if (!g_main_context_acquire(context)) return;
  install_root_hooks();
  application_object_ = new_object(APPLICATION, false);
  // The bridge asks ATK for the root while it registers, so the hooks must answer by now.
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    g_object_unref(application_object_);
    application_object_ = nullptr;
    g_main_context_release(context);
    return;
  }
  atk_bridge_set_event_context(context);
  GMainLoop* loop = nullptr;
  {
    std::lock_guard lock(loop_mutex_);
    if (!stopping_) {
      loop = g_main_loop_new(context, FALSE);
      loop_ = loop;
      active_.store(true);
    }
  }
  if (loop != nullptr) {
    if (callbacks_.tree_wanted) callbacks_.tree_wanted();
    g_main_loop_run(loop);
  }

  atk_bridge_adaptor_cleanup();
  for (auto& [id, e] : entries_) g_object_unref(e.object);
  entries_.clear();
  g_object_unref(application_object_);
  application_object_ = nullptr;
  if (loop != nullptr) {
    std::lock_guard lock(loop_mutex_);
    loop_ = nullptr;
    g_main_loop_unref(loop);
  }
  // Drop whatever is still queued (a last update) before giving the context back.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_release(context);
}

Desktop::~Desktop() {
  if (thread_.joinable()) {
    active_.store(false);
    {
      // A bridge still registering sees `stopping_` and runs no loop; a running loop is told
      // to end.
      std::lock_guard lock(loop_mutex_);
      stopping_ = true;
      if (loop_ != nullptr) {
        g_main_context_invoke(
            g_main_context_default(),
            [](gpointer loop) -> gboolean {
              g_main_loop_quit(static_cast<GMainLoop*>(loop));
              return G_SOURCE_REMOVE;
            },
            loop_);
      }
    }
    thread_.join();
  }
  g_desktop = nullptr;
  g_open.store(false);
}

void Desktop::update_if_active(const std::function<TreeUpdate()>& build) {
  if (!active_.load()) return;
  auto update = std::make_shared<const TreeUpdate>(build());
  std::lock_guard lock(pending_mutex_);
  pending_ = std::move(update);
  if (apply_scheduled_) return;  // the scheduled apply takes the newest tree
  apply_scheduled_ = true;
  GSource* source = g_idle_source_new();
  g_source_set_callback(source, &Desktop::apply_pending, this, nullptr);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

gboolean Desktop::apply_pending(gpointer self) {
  auto* d = static_cast<Desktop*>(self);
  std::shared_ptr<const TreeUpdate> update;
  {
    std::lock_guard lock(d->pending_mutex_);
    update = std::move(d->pending_);
    d->apply_scheduled_ = false;
  }
  if (update && d->active_.load()) d->apply(*update);
  return G_SOURCE_REMOVE;
}

void emit_children_changed(AtkObject* parent, const std::vector<NodeId>& before, const std::vector<NodeId>& after,
                           const std::unordered_map<NodeId, AtkObject*>& old_objects, const Desktop& d) {
  if (before == after) return;
  for (std::size_t i = before.size(); i-- > 0;) {
    auto it = old_objects.find(before[i]);
    AtkObject* child = it != old_objects.end() ? it->second : d.object_of(before[i]);
    if (child) g_signal_emit_by_name(parent, "children-changed::remove", static_cast<guint>(i), child);
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (AtkObject* child = d.object_of(after[i])) {
      g_signal_emit_by_name(parent, "children-changed::add", static_cast<guint>(i), child);
    }
  }
}

void Desktop::apply(const TreeUpdate& update) {
  // 1. The new entries, reusing the objects of nodes that stay (of the same kind).
  std::unordered_map<NodeId, Entry> next;
  next.reserve(update.nodes.size());
  for (const auto& [id, node] : update.nodes) next[id].node = node;
  for (auto& [id, e] : next) {
    for (NodeId c : e.node.children) {
      if (auto it = next.find(c); it != next.end()) it->second.parent = id;
    }
  }
  std::unordered_map<NodeId, AtkObject*> released;  // objects that leave, still referenced
  std::vector<std::pair<NodeId, Node>> changed;     // (id, old node) of nodes that stay
  for (auto& [id, e] : entries_) {
    auto it = next.find(id);
    const bool with_value = it != next.end() && it->second.node.value.has_value();
    if (it != next.end() && has_value_interface(e.object) == with_value) {
      it->second.object = e.object;
      changed.emplace_back(id, e.node);
    } else {
      released[id] = e.object;
    }
  }
  for (auto& [id, e] : next) {
    if (e.object == nullptr) e.object = new_object(id, e.node.value.has_value());
  }
  const std::vector<NodeId> app_before = children_of(APPLICATION);
  std::unordered_map<NodeId, std::vector<NodeId>> children_before;
  for (const auto& [id, e] : entries_) children_before[id] = e.node.children;
  const NodeId old_focus = focus_;
  AtkObject* old_focus_object = object_of(old_focus);
  if (old_focus_object) g_object_ref(old_focus_object);

  entries_ = std::move(next);
  root_ = update.root;
  focus_ = update.focus;

  // 2. Events: left nodes turn defunct, structure and text changes are announced, the focus moves.
  for (auto& [id, o] : released) atk_object_notify_state_change(o, ATK_STATE_DEFUNCT, TRUE);
  emit_children_changed(application_object_, app_before, children_of(APPLICATION), released, *this);
  for (const auto& [id, e] : entries_) {
    auto before = children_before.find(id);
    const std::vector<NodeId> empty;
    emit_children_changed(e.object, before != children_before.end() ? before->second : empty, e.node.children,
                          released, *this);
  }
  for (const auto& [id, old] : changed) {
    const Entry& e = entries_.at(id);
    if (old.label != e.node.label) g_object_notify(G_OBJECT(e.object), "accessible-name");
    if (old.description != e.node.description) g_object_notify(G_OBJECT(e.object), "accessible-description");
    if (old.toggled != e.node.toggled) {
      atk_object_notify_state_change(e.object, e.node.role == Role::Button ? ATK_STATE_PRESSED : ATK_STATE_CHECKED,
                                     e.node.toggled.value_or(false));
    }
    if (old.expanded != e.node.expanded) {
      atk_object_notify_state_change(e.object, ATK_STATE_EXPANDED, e.node.expanded.value_or(false));
    }
    if (old.disabled != e.node.disabled) atk_object_notify_state_change(e.object, ATK_STATE_ENABLED, !e.node.disabled);
  }
  if (old_focus != focus_ || old_focus_object != object_of(focus_)) {
    if (old_focus_object) atk_object_notify_state_change(old_focus_object, ATK_STATE_FOCUSED, FALSE);
    if (AtkObject* f = object_of(focus_)) atk_object_notify_state_change(f, ATK_STATE_FOCUSED, TRUE);
  }
  if (old_focus_object) g_object_unref(old_focus_object);
  for (auto& [id, o] : released) g_object_unref(o);
}

}  // namespace

}  // namespace accessibility

// The module's one entry point (see desktop_module.hpp): a new adapter, or none with the reason
// in `error`.
extern "C" __attribute__((visibility("default"))) accessibility::Adapter* accessibility_atk_open(
    const char* application, accessibility::Callbacks* callbacks, accessibility::AdapterError* error) {
  using namespace accessibility;
  if (g_open.exchange(true)) {
    *error = AdapterError::BridgeFailed;
    return nullptr;
  }
  auto d = std::make_unique<Desktop>(std::string(application), std::move(*callbacks));
  g_desktop = d.get();
  d->start();
  return d.release();
}
