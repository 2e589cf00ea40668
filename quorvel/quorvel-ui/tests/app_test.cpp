/*
 * Checks that `quorvel_ui::view_window` uses an application's own window view when it has one and
 * otherwise gives a view without a background.
 */
#include "test_app.hpp"

#include <gtest/gtest.h>

namespace {

struct WithWindowView : test_app::TestApp {
  // The colour is only a marker: a background that is set shows this function was called.
  static View view_window(const Model&, std::uint64_t) { return View {}.background(vector::Color { 1, 0, 0, 1 }); }
};

TEST(App, SecondaryWindowViewsDefaultToAnEmptyView) {
  test_app::Model m;
  EXPECT_FALSE(quorvel_ui::view_window<test_app::TestApp>(m, 1).background().has_value());
  EXPECT_TRUE(quorvel_ui::view_window<WithWindowView>(m, 1).background().has_value());
}

// Not an application: `update` takes the model by reference.
struct Broken {
  using Model = int;
  using Msg = int;
  static constexpr std::string_view title = "x";
  static Model init(quorvel_ui::Handle<Msg>&);
  static void update(Model&, Msg, quorvel_ui::Handle<Msg>&);
};
static_assert(!quorvel_ui::App<Broken>);

}  // namespace
