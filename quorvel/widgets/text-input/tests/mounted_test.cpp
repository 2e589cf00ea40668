// The field's view mounted and laid out as a frame lays it out, and read back from the tree.
#include "fixed_advance.hpp"
#include "text_input/view.hpp"

#include <quorvel_compositor/testing/test_mount.hpp>

#include <gtest/gtest.h>

namespace {

using namespace quorvel_widget_text_input;
namespace qc = quorvel_compositor;
using qc::testing::TestMount;

struct Msg {
  TextInputEvent event;
};

qc::View<Msg> field(const TextInputState& s, bool focused) {
  return qc::View<Msg>{}.width(qc::px(240)).children(
      {text_input_view_full<Msg>(s, "Seed", focused, TextInputPalette{}, [](TextInputEvent e) { return Msg{e}; })});
}

TEST(MountedTextInput, BoxesRoleAndBorder) {
  TextInputState s;
  s.set_text("42");
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused);
    TestMount<Msg> m(field(s, focused), 400, 300);
    std::vector<std::size_t> inputs = m.find_role(qc::Role::TextInput);
    ASSERT_EQ(inputs.size(), 1u);
    std::size_t outer = inputs[0];
    const auto& node = m.node(outer);
    EXPECT_EQ(node.radius, 8.0);
    EXPECT_EQ(node.rare().cursor, std::optional<qc::CursorKind>(qc::CursorKind::Text));
    EXPECT_EQ(node.semantics->focused.value_or(false), focused);
    ASSERT_TRUE(m.rect(outer));
    EXPECT_EQ(m.rect(outer)->w, 240.0f);
    EXPECT_EQ(m.rect(outer)->h, 34.0f);
    // The inner box sits inside the border, which is 2 px wide while focused.
    float border = focused ? 2.0f : 1.0f;
    auto inner = m.rect(outer + 1);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->x - m.rect(outer)->x, border);
    EXPECT_EQ(inner->w, 240.0f - 2 * border);
    EXPECT_EQ(inner->h, 34.0f - 2 * border);
    // The text starts 10 px inside the inner box and is centred vertically.
    auto text = m.find_text("42");
    ASSERT_TRUE(text);
    EXPECT_EQ(m.rect(*text)->x, inner->x + 10.0f);
    EXPECT_NEAR(m.rect(*text)->y + m.rect(*text)->h / 2, inner->y + inner->h / 2, 1.0f);
  }
}

TEST(MountedTextInput, ClicksGiveTheFieldsEvents) {
  TextInputState s;
  TestMount<Msg> m(field(s, false), 400, 300);
  std::size_t outer = m.find_role(qc::Role::TextInput).at(0);
  EXPECT_EQ(m.click(outer, 30.0f, 5.0f)->event, TextInputEvent(event::Click{30.0f}));
  auto placeholder = m.find_text("Seed");
  ASSERT_TRUE(placeholder);
  // A click on the text lands on the field, whose handler holds the position.
  auto hit = m.clickable_at(m.rect(*placeholder)->x + 2, m.rect(*placeholder)->y + 2);
  EXPECT_EQ(hit, std::optional<std::size_t>(outer));
}

}  // namespace
