// The settings reader against a JSON parsing conformance suite: every text the suite says a
// parser must refuse is refused, every text it must accept is read. The suite's files are kept
// as JavaScript strings, so byte sequences that are not UTF-8 did not survive its packaging;
// those cases, and a few of the suite's own, are kept byte for byte under tests/data.
#include "json_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pyrn_config::detail {
namespace {

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct SuiteCase {
  std::string name;
  std::string text;
};

// The suite is a module exporting one array of { name, input }: JSON once the export is cut.
std::vector<SuiteCase> suite_cases() {
  const std::string module = slurp(JSON_SUITE_FILE);
  const std::size_t open = module.find('[');
  const std::size_t close = module.rfind(']');
  EXPECT_TRUE(open != std::string::npos && close != std::string::npos);
  std::vector<SuiteCase> out;
  for (const Json& c : Json::parse(module.substr(open, close - open + 1))) {
    out.push_back({c.at("name").get<std::string>(), c.at("input").get<std::string>()});
  }
  return out;
}

TEST(JsonConformance, RefusesWhatTheSuiteRefusesAndReadsWhatItAccepts) {
  ASSERT_TRUE(std::filesystem::is_regular_file(JSON_SUITE_FILE))
      << "the JSON conformance suite is missing at " << JSON_SUITE_FILE << ": run scripts/setup";
  std::size_t refused = 0;
  std::size_t accepted = 0;
  for (const SuiteCase& c : suite_cases()) {
    if (c.name.starts_with("n_")) {
      EXPECT_FALSE(parse_text(c.text).has_value()) << c.name;
      ++refused;
    } else if (c.name.starts_with("y_")) {
      const auto read = parse_text(c.text);
      EXPECT_TRUE(read.has_value()) << c.name << ": " << read.error().message;
      ++accepted;
    }
  }
  // An empty or misread suite would pass the loop above without checking anything.
  EXPECT_GT(refused, 100u);
  EXPECT_GT(accepted, 50u);
}

TEST(JsonConformance, RefusesTheKeptMustRefuseFiles) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TEST_DATA_DIR) / "json-refuse")) {
    const auto read = parse_text(slurp(entry.path()));
    EXPECT_FALSE(read.has_value()) << entry.path().filename();
    ++files;
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace pyrn_config::detail
