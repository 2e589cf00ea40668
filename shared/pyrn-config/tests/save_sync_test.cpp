// Which folders a save makes durable when the settings files are symbolic links into other
// folders. The test program is linked with fsync wrapped (see CMakeLists.txt), so every folder
// synced in it is recorded here by its identity on the disk.
#include "config_dir_fixture.hpp"
#include "pyrn_config/config.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

extern "C" int __real_fsync(int fd);  // NOLINT(bugprone-reserved-identifier)

namespace {

using FolderId = std::pair<dev_t, ino_t>;

std::mutex synced_mutex;
std::map<FolderId, int>& synced() {
  static std::map<FolderId, int> counts;
  return counts;
}

}  // namespace

extern "C" int __wrap_fsync(int fd) {  // NOLINT(bugprone-reserved-identifier)
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    const std::lock_guard lock(synced_mutex);
    ++synced()[{st.st_dev, st.st_ino}];
  }
  return __real_fsync(fd);
}

namespace pyrn_config {
namespace {

class SaveSync : public testing::ConfigDirTest {
 protected:
  static FolderId id_of(const std::filesystem::path& folder) {
    struct stat st {};
    EXPECT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    return {st.st_dev, st.st_ino};
  }
  // How often each of these folders was synced since the last call.
  static std::map<std::string, int> take_counts(const std::map<std::string, std::filesystem::path>& folders) {
    const std::lock_guard lock(synced_mutex);
    std::map<std::string, int> out;
    for (const auto& [name, folder] : folders) {
      const auto it = synced().find(id_of(folder));
      out[name] = it == synced().end() ? 0 : it->second;
    }
    synced().clear();
    return out;
  }
};

// Each row places config.json and credenciales.json (as links or as files) and saves the user
// layer with or without a secret; every folder whose entries the save changed must be synced
// once: the folder the layer file's rename lands in, and the one where the credentials were
// replaced or deleted (at the end of their link; a link that leads nowhere changes nothing).
// Afterwards no file the pair can reach holds the old key, and the user's links are still there.
TEST_F(SaveSync, SyncsTheFolderEachFileChangesInOnce) {
  struct Row {
    const char* what;
    const char* config_link;  // where config.json leads, relative to the settings folder; "" for a file
    const char* secrets_link; // the same for credenciales.json
    bool secret;              // the record holds a secret, so the credentials are written
    std::map<std::string, int> expected;
    bool key_at_link_end = false;  // the credentials link leads to a file holding the old key
    // Files holding the old key that killed saves left, relative to the settings folder.
    std::vector<const char*> leftovers = {};
  };
  const Row rows[] = {
      {"both files in the settings folder", "", "", true, {{"settings", 1}, {"other", 0}}},
      {"credentials are a link into another folder", "", "../other/creds.json", true, {{"settings", 1}, {"other", 1}}},
      {"config.json is a link into another folder", "../other/config.json", "", true, {{"settings", 1}, {"other", 1}}},
      {"config.json is a link and the credentials are deleted", "../other/config.json", "", false,
       {{"settings", 1}, {"other", 1}}},
      {"both are links into the same other folder", "../other/config.json", "../other/creds.json", true,
       {{"settings", 0}, {"other", 1}}},
      {"the credentials link into another folder leads nowhere", "", "../other/creds.json", false,
       {{"settings", 1}, {"other", 0}}},
      {"the credentials link into another folder leads to the old key", "", "../other/creds.json", false,
       {{"settings", 1}, {"other", 1}}, true},
      {"the credentials link stays in the folder by another name", "", "./real-creds.json", true,
       {{"settings", 1}, {"other", 0}}},
      {"a killed save's temporary beside the deleted credentials", "", "", false, {{"settings", 1}, {"other", 0}},
       false, {".credenciales.json.atomic-tmp"}},
      {"an earlier build's temporary beside the deleted credentials", "", "", false,
       {{"settings", 1}, {"other", 0}}, false, {".credenciales.json.tmp-0123456789abcdef"}},
      {"a killed save's temporary beside the end of the deleted credentials' link", "", "../other/creds.json", false,
       {{"settings", 1}, {"other", 1}}, true, {"../other/.creds.json.atomic-tmp"}},
      {"a killed save's temporary beside the end of a credentials link that leads nowhere", "",
       "../other/creds.json", false, {{"settings", 1}, {"other", 1}}, false, {"../other/.creds.json.atomic-tmp"}},
      {"killed saves' temporaries beside the replaced credentials' link and its end", "", "../other/creds.json", true,
       {{"settings", 1}, {"other", 1}}, false,
       {".credenciales.json.atomic-tmp", "../other/.creds.json.tmp-0123456789abcdef"}},
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(root_ / "xdg");
    const auto settings = dir();
    const auto other = root_ / "xdg" / "other";
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(other);
    write("credenciales.json", R"({"token": "sk-old"})");
    for (const auto& [name, link] : {std::pair{"config.json", row.config_link}, {"credenciales.json", row.secrets_link}}) {
      if (*link == '\0') continue;
      std::filesystem::remove(settings / name);
      std::filesystem::create_symlink(link, settings / name);
    }
    if (row.key_at_link_end) std::ofstream(settings / row.secrets_link) << R"({"token": "sk-old"})";
    for (const char* leftover : row.leftovers) std::ofstream(settings / leftover) << R"({"token": "sk-old"})";
    PyrnConfig record;
    record.lang = "en";
    if (row.secret) record.ai.llm.api_key = "sk-new";
    (void)take_counts({});
    ASSERT_TRUE(record.save().has_value()) << row.what;
    EXPECT_EQ(take_counts({{"settings", settings}, {"other", other}}), row.expected) << row.what;
    EXPECT_EQ(PyrnConfig::load(), record) << row.what;
    for (const auto& [name, link] : {std::pair{"config.json", row.config_link}, {"credenciales.json", row.secrets_link}}) {
      if (*link != '\0') EXPECT_TRUE(std::filesystem::is_symlink(settings / name)) << row.what << ": " << name;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_ / "xdg")) {
      if (!entry.is_regular_file() || entry.is_symlink()) continue;
      std::ifstream in(entry.path());
      const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(content.find("sk-old"), std::string::npos) << row.what << ": " << entry.path();
    }
  }
}

}  // namespace
}  // namespace pyrn_config
