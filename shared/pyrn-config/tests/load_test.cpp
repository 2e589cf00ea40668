/*
 * Runs the loaders against real files in a test folder and checks how the layers combine: defaults
 * first, then config.json, credenciales.json and context.json, each merged over the result so far.
 * Only the merged tree is read as a record, so a file that cannot be read or parsed drops out
 * alone, while a wrong value in any layer turns the whole record into the defaults. The tests also
 * cover the warnings logged, the report of problems, the paths taken from the environment, and the
 * readers that take one file without merging.
 */
#include "config_dir_fixture.hpp"
#include "layer_files.hpp"
#include "log/log.hpp"
#include "pyrn_config/load.hpp"
#include "pyrn_config/paths.hpp"
#include "test_support.hpp"

#include <functional>
#include <sys/stat.h>

namespace pyrn_config {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

class Load : public testing::ConfigDirTest {};

using testing::missing_key_values;

// A warning is expected only when a file fails to parse. A merged tree that is no valid record,
// such as one with a null lang, gives the defaults without a log entry.
TEST_F(Load, LayerOrderAndTheCredentialsLayer) {
  struct Case {
    const char* name;
    Files files;
    std::function<bool(const PyrnConfig&)> check;
    std::vector<std::string> warnings;  // messages, in order
  };
  const Case cases[] = {
      {"no files", {}, [](auto& c) { return c == PyrnConfig::defaults(); }, {}},
      {"context wins over user",
       {{"config.json", R"({"theme_drift": false})"}, {"context.json", R"({"theme_drift": true})"}},
       [](auto& c) { return c.theme_drift; }, {}},
      {"user alone",
       {{"config.json", R"({"theme_drift": false, "lang": "en"})"}},
       [](auto& c) { return !c.theme_drift && c.lang == "en" && c.wallpaper_kind == "remoto"; }, {}},
      {"objects merge at every depth",
       {{"config.json", R"({"ai": {"llm": {"model": "m"}}})"},
        {"credenciales.json", R"({"ai": {"llm": {"api_key": "k"}}})"}},
       [](auto& c) {
         // The backend comes from the defaults beneath both files. A record read without that
         // layer would have it empty.
         return c.ai.llm.model == "m" && c.ai.llm.api_key == "k" && c.ai.llm.backend == "deepseek";
       },
       {}},
      {"credentials beneath context",
       {{"credenciales.json", R"({"lang": "cred"})"}, {"context.json", R"({"lang": "ctx"})"}},
       [](auto& c) { return c.lang == "ctx"; }, {}},
      {"arrays replace",
       {{"config.json", R"({"accents": ["#000000"]})"}},
       [](auto& c) { return c.accents == std::vector<std::string>{"#000000"}; }, {}},
      {"a null makes the whole record default",
       {{"config.json", R"({"lang": null, "theme_drift": false})"}},
       [](auto& c) { return c == PyrnConfig::defaults(); }, {}},
      {"top-level number, no context",
       {{"config.json", "5"}}, [](auto& c) { return c == PyrnConfig::defaults(); }, {}},
      {"top-level number replaced by the context object",
       {{"config.json", "5"}, {"context.json", R"({"lang": "en"})"}},
       [](auto& c) {
         // The 5 replaces the whole defaults tree, and the context object then replaces the 5.
         // What is left is {"lang": "en"} alone, so the other keys get their missing-key values,
         // not the defaults.
         PyrnConfig expected = missing_key_values();
         expected.lang = "en";
         return c == expected;
       },
       {}},
      {"invalid JSON is skipped, context still merges",
       {{"config.json", "{nope"}, {"context.json", R"({"lang": "en"})"}},
       [](auto& c) { return c.lang == "en" && c.wallpaper_kind == "remoto"; },
       {"pyrn-config: parse failed"}},
      {"empty file is a parse failure",
       {{"config.json", ""}}, [](auto& c) { return c == PyrnConfig::defaults(); },
       {"pyrn-config: parse failed"}},
      {"repeated key in a layer file keeps the later value",
       {{"config.json", R"({"lang": "a", "lang": "b"})"}},
       [](auto& c) { return c.lang == "b"; }, {}},
      {"byte-order mark is a parse failure",
       {{"config.json", "\xEF\xBB\xBF{\"lang\": \"en\"}"}},
       [](auto& c) { return c.lang == "es-PE"; }, {"pyrn-config: parse failed"}},
      {"top-level array read in array form",
       {{"config.json", R"(["noche"])"}},
       [](auto& c) { return c.theme_variant == "noche" && c.lang == "es-PE"; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files left from the previous case would otherwise join this one as extra layers.
    std::filesystem::remove_all(dir());
    for (const auto& [name, content] : c.files) write(name, content);
    // Starts after the files are written and before the load, and lives for one case, so each case
    // sees only its own warnings.
    logging::Capture capture;
    const PyrnConfig loaded = PyrnConfig::load();
    EXPECT_TRUE(c.check(loaded));
    std::vector<std::string> messages;
    for (const auto& r : capture.records()) {
      messages.push_back(r.message);
      EXPECT_EQ(r.level, logging::Level::Warn);
      EXPECT_EQ(r.target, "pyrn_config");
      // The path is fixed, so in this table only config.json may be the file that fails.
      EXPECT_EQ(r.field("path"), (dir() / "config.json").string());
      EXPECT_TRUE(r.field("error").has_value());
    }
    // The messages were gathered before load_report() runs, so whatever it logs is not counted
    // here.
    EXPECT_EQ(messages, c.warnings);
    // The reporting loader returns the same record and says whether it fell back.
    const LoadReport report = load_report();
    EXPECT_EQ(report.config, loaded);
  }
}

TEST_F(Load, EffectiveValueStopsBeforeTheGivenLayer) {
  write("config.json", R"({"lang": "user"})");
  write("credenciales.json", R"({"token": "t"})");
  write("context.json", R"({"theme_variant": "ctx"})");
  const Json defaults = PyrnConfig::defaults().to_json_value();
  EXPECT_EQ(efectiva_hasta(ConfigLayer::System), defaults);
  EXPECT_EQ(efectiva_hasta(ConfigLayer::User), defaults);
  Json up_to_context = defaults;
  up_to_context["lang"] = "user";
  up_to_context["token"] = "t";
  EXPECT_EQ(efectiva_hasta(ConfigLayer::Context), up_to_context);
  Json all = up_to_context;
  all["theme_variant"] = "ctx";
  // With no layer given, nothing is left out and the context file counts too.
  EXPECT_EQ(efectiva_hasta(std::nullopt), all);
}

// Whatever is not a regular settings file of a sensible size is unreadable: it is warned about
// and left out at once, never waited on (a FIFO) nor read without end (/dev/zero).
TEST_F(Load, UnreadableFileIsWarnedAboutAndLeftOut) {
  using Plant = std::function<void(const std::filesystem::path&)>;
  const std::vector<std::pair<const char*, Plant>> cases = {
      {"folder", [](const auto& p) { std::filesystem::create_directories(p); }},
      {"fifo", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link to /dev/zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"too large", [](const auto& p) {
         // Valid JSON, so only its size can get it refused: the text value alone has
         // MAX_FILE_BYTES characters, and the JSON around it adds 12 more.
         std::ofstream(p) << "{\"lang\": \"" << std::string(detail::MAX_FILE_BYTES, 'x') << "\"}";
       }},
  };
  for (const char* name : {"config.json", "credenciales.json"}) {
    for (const auto& [kind, plant] : cases) {
      SCOPED_TRACE(::testing::Message() << name << ": " << kind);
      std::filesystem::remove_all(dir());
      // Written before the bad file is planted, because mkfifo and create_symlink need the parent
      // folder to exist. Its lang also proves that later layers still merge after a read failure.
      write("context.json", R"({"lang": "en"})");
      plant(dir() / name);
      logging::Capture capture;
      EXPECT_EQ(PyrnConfig::load().lang, "en");
      const auto records = capture.records();
      // Exactly one warning: the failing file is named once, and the absent one of the two is not
      // mentioned.
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].message, "pyrn-config: read failed");
      EXPECT_EQ(records[0].field("path"), (dir() / name).string());
    }
  }
}

// The two problems come from different stages. The cut-off config.json fails to parse and is
// skipped; the null from the context then makes the merged record invalid, which is reported after
// the file problems and leaves the defaults.
TEST_F(Load, ReportSaysWhyItFellBack) {
  write("config.json", "{\"lang\": \"sk-SECRET");
  write("context.json", R"({"theme_drift": null})");
  const LoadReport report = load_report();
  EXPECT_FALSE(report.clean());
  ASSERT_EQ(report.problems.size(), 2u);
  EXPECT_EQ(report.problems[0].kind, LoadProblemKind::ParseFailed);
  EXPECT_EQ(report.problems[0].path, dir() / "config.json");
  EXPECT_EQ(report.problems[0].error.find("SECRET"), std::string::npos);
  EXPECT_EQ(report.problems[1].kind, LoadProblemKind::InvalidRecord);
  EXPECT_NE(report.problems[1].error.find("theme_drift"), std::string::npos);
  EXPECT_EQ(report.config, PyrnConfig::defaults());

  // Absent files are no problem: with the folder gone the report is clean.
  std::filesystem::remove_all(dir());
  EXPECT_TRUE(load_report().clean());
}

// With neither variable set there is no folder to build a path from. Loading still yields a
// record, a single layer yields nothing, and saving fails with NoDirs.
TEST_F(Load, WithoutAnyFolderEverythingIsDefault) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(config_dir(), std::nullopt);
  EXPECT_EQ(PyrnConfig::path(), std::nullopt);
  EXPECT_EQ(PyrnConfig::path_for(ConfigLayer::Context), std::nullopt);
  EXPECT_EQ(PyrnConfig::load(), PyrnConfig::defaults());
  EXPECT_EQ(PyrnConfig::load_layer(ConfigLayer::User), std::nullopt);
  auto saved = PyrnConfig::defaults().save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().kind, ConfigErrorKind::NoDirs);
}

TEST_F(Load, PathsFollowTheEnvironmentOnEveryCall) {
  EXPECT_EQ(PyrnConfig::path(), dir() / "config.json");
  EXPECT_EQ(credentials_path(), dir() / "credenciales.json");
  EXPECT_EQ(PyrnConfig::path_for(ConfigLayer::Context), dir() / "context.json");
  // The system layer has no file of its own.
  EXPECT_EQ(PyrnConfig::path_for(ConfigLayer::System), std::nullopt);
  ::unsetenv("XDG_CONFIG_HOME");
  // Without XDG_CONFIG_HOME the folder is .config/pyrn under HOME, and the change is seen at once
  // because no earlier path is kept.
  EXPECT_EQ(config_dir(), root_ / "home" / ".config" / "pyrn");
}

TEST_F(Load, SingleLayerReadsTheFileAlone) {
  write("config.json", R"({"lang": "en"})");
  write("context.json", R"({"lang": "a", "lang": "b"})");  // a repeated record key
  logging::Capture capture;
  EXPECT_EQ(PyrnConfig::load_layer(ConfigLayer::System), std::nullopt);
  const auto user = PyrnConfig::load_layer(ConfigLayer::User);
  ASSERT_TRUE(user.has_value());
  // A single layer is not merged over the defaults, so absent keys take their missing-key values.
  PyrnConfig expected = missing_key_values();
  expected.lang = "en";
  EXPECT_EQ(*user, expected);
  EXPECT_TRUE(capture.records().empty());
  // Refused here although the merged load accepts a repeated key: this path reads the text
  // straight into a record, where a repeated field is an error, while merging goes through a tree
  // that keeps the later value.
  EXPECT_EQ(PyrnConfig::load_layer(ConfigLayer::Context), std::nullopt);
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].message, "pyrn-config: parse failed");
  std::filesystem::remove(dir() / "context.json");
  EXPECT_EQ(PyrnConfig::load_layer(ConfigLayer::Context), std::nullopt);
  EXPECT_EQ(capture.records().size(), 1u);  // a missing file is silent
}

// Both failures, a missing file and a lang of the wrong type, give the full defaults and log
// nothing. A file that reads gives its own keys over the missing-key values, as for a single
// layer.
TEST_F(Load, HomeFolderReaderFallsBackSilently) {
  const auto home = root_ / "elsewhere";
  logging::Capture capture;
  EXPECT_EQ(PyrnConfig::de_casa(home), PyrnConfig::defaults());
  std::filesystem::create_directories(home / ".config" / "pyrn");
  std::ofstream(home / ".config" / "pyrn" / "config.json") << R"({"lang": "en"})";
  PyrnConfig expected = missing_key_values();
  expected.lang = "en";
  EXPECT_EQ(PyrnConfig::de_casa(home), expected);
  // Opening the stream again truncates the file, so the earlier content is gone.
  std::ofstream(home / ".config" / "pyrn" / "config.json") << R"({"lang": 1})";
  EXPECT_EQ(PyrnConfig::de_casa(home), PyrnConfig::defaults());
  EXPECT_TRUE(capture.records().empty());
}

}  // namespace
}  // namespace pyrn_config
