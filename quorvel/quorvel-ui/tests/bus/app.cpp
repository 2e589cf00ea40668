// A real window for the accessibility bus test: a button that counts its clicks and a label
// that shows the count, published through the desktop's adapter. Every message `update` sees
// is written on standard output, so the test knows a click reached it; the second click ends
// the program.
#include "../boxed_style.hpp"
#include "quorvel_ui/run.hpp"

#include <quorvel_compositor/view.hpp>

#include <cstdio>
#include <string>

namespace {

using layout::Dimension;
using quorvel_compositor::View;

struct Msg {
  std::string what;
};

using test_layout::boxed;

struct BusApp {
  struct Model {
    int clicks { 0 };
  };
  using Msg = ::Msg;
  static constexpr std::string_view title = "prueba accesible";
  static Model init(quorvel_ui::Handle<Msg>&) { return {}; }
  static Model update(Model m, Msg msg, quorvel_ui::Handle<Msg>& handle) {
    std::printf("update:%s\n", msg.what.c_str());
    std::fflush(stdout);
    if (++m.clicks == 2) handle.quit();
    return m;
  }
  static View<Msg> view(const Model& m) {
    quorvel_layout::LayoutStyle s;
    s.size = { Dimension::percent(100), Dimension::percent(100) };
    std::vector<View<Msg>> children;
    children.push_back(View<Msg> {}
                           .style(boxed(10, 20, 100, 40))
                           .background({ 0.2f, 0.5f, 0.3f, 1 })
                           .role(quorvel_compositor::Role::Button)
                           .aria_label("Aceptar")
                           .focus(1)
                           .on_click(Msg { "aceptar" }));
    children.push_back(View<Msg> {}
                           .style(boxed(10, 80, 200, 30))
                           .role(quorvel_compositor::Role::Label)
                           .aria_label("Cuenta " + std::to_string(m.clicks)));
    return View<Msg> {}.style(s).background({ 0.1f, 0.1f, 0.2f, 1 }).children(std::move(children));
  }
  static std::optional<View<Msg>> view_overlay(const Model&, float, float) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent&) { return std::nullopt; }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent&) { return std::nullopt; }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path&) { return std::nullopt; }
};

static_assert(quorvel_ui::App<BusApp>);

}  // namespace

int main() {
  quorvel_ui::run<BusApp>();
  return 0;
}
