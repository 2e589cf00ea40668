/*
 * Tests saving a PyrnConfig to its layer files in a temporary settings folder. Each test prepares
 * files, saves, and then reads them back raw or through PyrnConfig::load. A user save stores
 * differences from the defaults in config.json and moves the principal's secret to
 * credenciales.json, deleting that file when there is no secret. A context save stores differences
 * from what the layers below already give. The failure tests check that a refused save leaves the
 * existing files as they were.
 */
#include "config_dir_fixture.hpp"
#include "log/log.hpp"
#include "pyrn_config/load.hpp"
#include "test_support.hpp"

#include <atomic_file/atomic_file.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pyrn_config {
namespace {

class Save : public testing::ConfigDirTest {
 protected:
  // The mask keeps the set-id and sticky bits too, so a stray one would fail the comparison with
  // 0600 or 0700.
  mode_t mode_of(const std::filesystem::path& p) const {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
  // The directory iterator promises no order, so the names are sorted before they are compared.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Save, DefaultRecordWritesAnEmptyObjectAndDeletesTheCredentials) {
  // The record holds no secret, so the save must remove this file rather than leave an old key
  // behind.
  write("credenciales.json", R"({"token": "old"})");
  ASSERT_TRUE(PyrnConfig::defaults().save().has_value());
  EXPECT_EQ(read("config.json"), "{}");
  EXPECT_EQ(read("credenciales.json"), std::nullopt);
  // Saving again with no credentials file is fine too.
  EXPECT_TRUE(PyrnConfig::defaults().save().has_value());
}

TEST_F(Save, SecretsGoToTheCredentialsFileOnly) {
  PyrnConfig record;
  record.ai.llm.api_key = "sk-1";
  ASSERT_TRUE(record.save().has_value());
  EXPECT_EQ(read("credenciales.json"),
            "{\n  \"ai\": {\n    \"llm\": {\n      \"api_key\": \"sk-1\"\n    }\n  }\n}");
  // The secret is the one difference from the defaults, and it is taken out, so the user file is
  // an empty object without empty ai or llm sections.
  EXPECT_EQ(read("config.json"), "{}");
  EXPECT_EQ(PyrnConfig::load(), record);
}

TEST_F(Save, SecretInsideAListEntryStaysInTheUserFile) {
  PyrnConfig record;
  // The split covers the principal's key at ai.llm. A key inside the ias list stays with its entry
  // in config.json, and no credentials file is made for it.
  record.ai.ias.push_back({.nombre = "IA", .llm = {.backend = "", .model = "", .api_key = "sk-2",
                                                   .endpoint = "", .alcance = ""}});
  ASSERT_TRUE(record.save().has_value());
  const Json user = Json::parse(*read("config.json"));
  EXPECT_EQ(user.at("ai").at("ias").at(0).at("api_key"), "sk-2");
  EXPECT_EQ(read("credenciales.json"), std::nullopt);
}

TEST_F(Save, SparseSaveRoundTripsAndStoresOnlyDifferences) {
  const PyrnConfig record = testing::unusual_record();
  ASSERT_TRUE(record.save().has_value());
  EXPECT_EQ(PyrnConfig::load(), record);
  // The user file holds no secret of the principal; the credentials file holds only that.
  EXPECT_EQ(Json::parse(*read("config.json")).at("ai").at("llm").count("api_key"), 0u);
  EXPECT_EQ(Json::parse(*read("credenciales.json")),
            Json::parse(R"({"ai": {"llm": {"api_key": "k"}}})"));

  // Saved over the larger record above: the file is replaced, not merged, so nothing of the old
  // record may remain. Within lumeth, just the changed field is stored.
  PyrnConfig small;
  small.lang = "en";
  small.lumeth.reactiva = false;
  ASSERT_TRUE(small.save().has_value());
  EXPECT_EQ(Json::parse(*read("config.json")),
            Json::parse(R"({"lang": "en", "lumeth": {"reactiva": false}})"));
  EXPECT_EQ(PyrnConfig::load(), small);
}

TEST_F(Save, ContextLayerStoresWhatDiffersFromUserAndCredentialsAndKeepsItsSecrets) {
  write("config.json", R"({"lang": "en"})");
  write("credenciales.json", R"({"ai": {"llm": {"api_key": "k"}}})");
  // Starting from the loaded record makes lang and the key k part of the base, so lang is not
  // repeated in context.json. The new key k2 differs from k and is stored there, because this
  // layer has no separate credentials file.
  PyrnConfig record = PyrnConfig::load();
  record.theme_drift = false;
  record.ai.llm.model = "m";
  record.ai.voz.llamado = "hola";
  record.ai.llm.api_key = "k2";
  ASSERT_TRUE(record.save_to(ConfigLayer::Context).has_value());
  EXPECT_EQ(Json::parse(*read("context.json")),
            Json::parse(R"({"theme_drift": false,
                "ai": {"llm": {"model": "m", "api_key": "k2"}, "voz": {"llamado": "hola"}}})"));
  EXPECT_EQ(read("config.json"), R"({"lang": "en"})");  // untouched
  EXPECT_EQ(PyrnConfig::load(), record);
}

TEST_F(Save, SystemLayerCannotBeSaved) {
  auto saved = PyrnConfig::defaults().save_to(ConfigLayer::System);
  ASSERT_FALSE(saved.has_value());
  // The refusal comes before any folder is created, as the next check shows.
  EXPECT_EQ(saved.error().kind, ConfigErrorKind::NoDirs);
  EXPECT_FALSE(std::filesystem::exists(dir()));
}

TEST_F(Save, EveryWrittenFileIsOwnerOnlyAndNoTemporaryIsLeft) {
  PyrnConfig record;
  record.ai.llm.api_key = "sk";
  record.lang = "en";
  ASSERT_TRUE(record.save().has_value());
  // The user save has already stored both values, so nothing differs here, yet context.json is
  // still written; the list of names below counts on it.
  ASSERT_TRUE(record.save_to(ConfigLayer::Context).has_value());
  EXPECT_EQ(mode_of(dir()), 0700u);
  EXPECT_EQ(mode_of(root_ / "xdg"), 0700u);
  for (const char* name : {"config.json", "credenciales.json", "context.json"}) {
    EXPECT_EQ(mode_of(dir() / name), 0600u) << name;
  }
  // An exact list, so a temporary file left by either save would show up here.
  EXPECT_EQ(entries(), (std::vector<std::string>{"config.json", "context.json", "credenciales.json"}));

  // A file that others could read before is owner-only after the save.
  ::chmod((dir() / "config.json").c_str(), 0644);
  ASSERT_TRUE(record.save().has_value());
  EXPECT_EQ(mode_of(dir() / "config.json"), 0600u);
}

TEST_F(Save, WrittenFilesArePrettyWithSortedKeysAndNoFinalNewline) {
  PyrnConfig record;
  // The fields are set in another order than the one expected in the file, where the keys are
  // sorted.
  record.lang = "en";
  record.theme_drift = false;
  record.accent = "dolve";
  ASSERT_TRUE(record.save().has_value());
  EXPECT_EQ(read("config.json"),
            "{\n  \"accent\": \"dolve\",\n  \"lang\": \"en\",\n  \"theme_drift\": false\n}");
}

TEST_F(Save, BadFilesAreNeverWipedBySaving) {
  struct Case {
    const char* name;
    std::string config;     // content of config.json
    std::string context;    // content of context.json, empty for none
    ConfigErrorKind error;
  };
  // The first file does not parse; the second parses but holds a null where text is needed. In the
  // third the user file is fine and the negative number in context.json spoils the merged record,
  // which must block a save to the user layer as well.
  const Case cases[] = {
      {"user file not JSON", "{\"lang\": \"en\",", "", ConfigErrorKind::Json},
      {"user file with a null", R"({"lang": null, "theme_drift": false})", "",
       ConfigErrorKind::Json},
      {"context breaks the merged record", R"({"lang": "en"})", R"({"cuota": {"historias": -1}})",
       ConfigErrorKind::Json},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir());
    write("config.json", c.config);
    write("credenciales.json", R"({"ai": {"llm": {"api_key": "precious"}}})");
    if (!c.context.empty()) write("context.json", c.context);
    // Saving this fallback record would replace the user's settings with defaults and delete the
    // stored key, which is why both layers must refuse.
    const PyrnConfig loaded = PyrnConfig::load();  // fell back in every case
    for (ConfigLayer layer : {ConfigLayer::User, ConfigLayer::Context}) {
      auto saved = loaded.save_to(layer);
      ASSERT_FALSE(saved.has_value());
      EXPECT_EQ(saved.error().kind, c.error);
      // Error texts can end up in logs, so they must not quote the credentials.
      EXPECT_EQ(saved.error().text().find("precious"), std::string::npos);
    }
    EXPECT_EQ(read("config.json"), c.config);
    EXPECT_EQ(read("credenciales.json"), R"({"ai": {"llm": {"api_key": "precious"}}})");
    EXPECT_EQ(read("context.json"), c.context.empty() ? std::nullopt
                                                      : std::optional<std::string>(c.context));
  }
}

// The credentials are replaced or deleted only after the user file is: a save whose user file
// cannot be written leaves the stored secrets as they were.
TEST_F(Save, FailedUserFileLeavesTheCredentialsAlone) {
  PyrnConfig record;
  record.ai.llm.api_key = "precious";
  ASSERT_TRUE(record.save().has_value());
  const auto before = read("credenciales.json");
  // The user file's temporary is taken by a folder, so its new content cannot be written.
  std::filesystem::create_directories(atomic_file::temporary_for(dir() / "config.json") / "inside");
  PyrnConfig other;  // no secrets: would delete the credentials
  other.lang = "en";
  PyrnConfig changed = record;  // another secret: would replace them
  changed.ai.llm.api_key = "new";
  // One attempt would delete the credentials and the other would replace them; both must fail
  // before that step.
  for (const PyrnConfig* attempt : {&other, &changed}) {
    auto saved = attempt->save();
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, ConfigErrorKind::Io);
    EXPECT_EQ(read("credenciales.json"), before);
    // The first save left an empty object because its one difference, the key, went to the
    // credentials file.
    EXPECT_EQ(read("config.json"), "{}");
    // The new key must not stay behind in a temporary file either.
    EXPECT_FALSE(std::filesystem::exists(atomic_file::temporary_for(dir() / "credenciales.json")));
  }
}

// A killed save's temporary that still holds the secrets is removed by the next save; one that
// a live save holds is not a leftover and cannot be removed, so a save that would report the
// secrets gone fails instead, and leaves the files as they were; an empty one holds nothing.
TEST_F(Save, CredentialsTemporaryHeldByALiveSaveFailsTheSave) {
  write("credenciales.json", R"({"token": "old"})");
  const auto temporary = atomic_file::temporary_for(dir() / "credenciales.json");
  for (const bool holds_secret : {true, false}) {
    SCOPED_TRACE(holds_secret ? "holding the secret" : "empty");
    std::ofstream(temporary) << (holds_secret ? R"({"token": "old"})" : "");
    const int held = ::open(temporary.c_str(), O_WRONLY);
    ASSERT_GE(held, 0);
    // A flock belongs to the open file description, so this lock also blocks a save in the same
    // process that opens the file for itself. That lets the test play the part of another live
    // save.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto saved = PyrnConfig::defaults().save();
    ::close(held);
    if (!holds_secret) {
      EXPECT_TRUE(saved.has_value());
      continue;
    }
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, ConfigErrorKind::Io);
    EXPECT_EQ(read("credenciales.json"), R"({"token": "old"})");
    // The user file is normally written before the credentials are touched, so its absence shows
    // that the held temporary was noticed before anything was written.
    EXPECT_EQ(read("config.json"), std::nullopt);
  }
  // With the lock released, the same save succeeds and clears the leftover temporary along with
  // the credentials.
  ASSERT_TRUE(PyrnConfig::defaults().save().has_value());
  EXPECT_EQ(entries(), std::vector<std::string>{"config.json"});
}

TEST_F(Save, UnreadableFileBlocksTheSaveWithAnIoError) {
  // A folder in the file's place exists but can't be read as text. That is not the same as a
  // missing context.json, and it stops the save even though the user layer is the one being
  // written.
  std::filesystem::create_directories(dir() / "context.json");
  auto saved = PyrnConfig::defaults().save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().kind, ConfigErrorKind::Io);
  EXPECT_EQ(read("config.json"), std::nullopt);
}

TEST_F(Save, TextThatIsNotUtf8IsAJsonErrorAndWritesNothing) {
  write("config.json", R"({"lang": "en"})");
  PyrnConfig record;
  // The byte 0xFF is not valid UTF-8, so the record can't be turned into JSON text, and the old
  // file must survive the attempt.
  record.lang = "\xFF";
  auto saved = record.save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().kind, ConfigErrorKind::Json);
  EXPECT_EQ(read("config.json"), R"({"lang": "en"})");
}

TEST(ConfigErrorText, DisplayTexts) {
  EXPECT_FALSE(ConfigError::no_dirs().text().empty());
  EXPECT_EQ(ConfigError::from_io(std::make_error_code(std::errc::permission_denied)).text(),
            "io: " + std::make_error_code(std::errc::permission_denied).message());
  EXPECT_EQ(ConfigError::from_json(JsonError{.message = "bad", .path = "a.b"}).text(),
            "json: bad at a.b");
  EXPECT_EQ(ConfigError::from_watch("gone").text(), "notify: gone");
}

TEST(Modules, MissingEntriesCountAsOnAndToggleInsertsOff) {
  PyrnConfig record;
  record.modules.clear();
  EXPECT_TRUE(record.module_enabled("tolsen"));
  // A missing entry counts as on, so the first toggle has to store false. The second stores true
  // instead of removing the entry.
  record.toggle_module("tolsen");
  EXPECT_EQ(record.modules, (std::map<std::string, bool>{{"tolsen", false}}));
  EXPECT_FALSE(record.module_enabled("tolsen"));
  record.toggle_module("tolsen");
  EXPECT_EQ(record.modules, (std::map<std::string, bool>{{"tolsen", true}}));
  EXPECT_TRUE(PyrnConfig::defaults().module_enabled("veska"));
  EXPECT_TRUE(PyrnConfig::defaults().module_enabled("Veska"));  // no entry: on
}

}  // namespace
}  // namespace pyrn_config
