// The editor's key parses within a budget of real time, and a loaded machine can stretch even a
// short text's parse past it, which would hand the parse off and leave a test's spans right after
// a key to the machine's load. So every test here starts with an ample budget; a test of what
// happens past the budget sets its own (`BudgetFor`), and the random runs set theirs.
#include "support.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace hl = quorvel_widget_text_editor_core::highlight;

class AmpleBudget : public ::testing::Environment {
 public:
  void SetUp() override {
    hl::ParseLimits limits = hl::parse_limits();
    limits.key_budget = std::chrono::hours(1);
    hl::set_parse_limits(limits);
  }
};

// Registered before the test runner's main starts the tests.
[[maybe_unused]] ::testing::Environment* const ample_budget = ::testing::AddGlobalTestEnvironment(new AmpleBudget);

}  // namespace
