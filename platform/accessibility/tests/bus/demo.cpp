// A window-less program that publishes a small accessibility tree on the desktop bus and
// waits for an assistive tool to click its button. Exit 0 once the click arrived, 77 when no
// bus can be reached or the bridge never registers with it, 1 on a time-out or when the
// adapter's module would not load.
#include "accessibility/adapter.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

using namespace accessibility;

namespace {

TreeUpdate demo_tree() {
  TreeUpdate t;
  Node window { .role = Role::Window, .label = "Demo window", .children = { 1000, 1001, 1002 } };
  Node button { .role = Role::Button, .bounds = Bounds { 10, 20, 110, 60 }, .label = "Aceptar" };
  button.actions.add(Action::Click);
  button.actions.add(Action::Focus);
  Node check { .role = Role::CheckBox, .bounds = Bounds { 10, 70, 40, 100 }, .label = "Sonido", .toggled = true };
  check.actions.add(Action::Click);
  Node score { .role = Role::Label, .bounds = Bounds { 120, 20, 200, 40 }, .label = "Puntos", .value = "42" };
  t.nodes = { { 1, window }, { 1000, button }, { 1001, check }, { 1002, score } };
  t.focus = 1000;
  return t;
}

}  // namespace

int main() {
  std::mutex mutex;
  std::condition_variable cv;
  bool wanted = false;
  bool clicked = false;
  Callbacks callbacks {
    .action =
        [&](ActionRequest r) {
          std::printf("action %llu %d\n", static_cast<unsigned long long>(r.target), static_cast<int>(r.action));
          std::fflush(stdout);
          if (r.target == 1000 && r.action == Action::Click) {
            std::lock_guard lock(mutex);
            clicked = true;
            cv.notify_all();
          }
        },
    .tree_wanted =
        [&] {
          std::lock_guard lock(mutex);
          wanted = true;
          cv.notify_all();
        },
  };
  auto adapter = open_desktop_adapter("quorvel-bus-demo", std::move(callbacks));
  if (!adapter) {
    std::fprintf(stderr, "demo: %s\n", describe(adapter.error()).c_str());
    return adapter.error().kind == AdapterError::ModuleMissing ? 1 : 77;
  }
  (*adapter)->set_window_origin(100, 50);
  std::unique_lock lock(mutex);
  // The bridge registers with the bus on the adapter's thread and then asks for the tree.
  if (!cv.wait_for(lock, std::chrono::seconds(25), [&] { return wanted; })) {
    std::fprintf(stderr, "demo: the bridge never registered with the bus\n");
    return 77;
  }
  lock.unlock();
  (*adapter)->update_if_active(demo_tree);
  std::printf("ready\n");
  std::fflush(stdout);
  lock.lock();
  const bool ok = cv.wait_for(lock, std::chrono::seconds(90), [&] { return clicked; });
  return ok ? 0 : 1;
}
