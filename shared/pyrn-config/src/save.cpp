// Saving a record sparsely, with the user layer's secrets split into their own file.
#include "atomic_file/atomic_file.hpp"
#include "layer_files.hpp"
#include "pyrn_config/config.hpp"
#include "pyrn_config/json_tree.hpp"
#include "pyrn_config/load.hpp"
#include "pyrn_config/paths.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <span>
#include <vector>

namespace pyrn_config {
namespace {

using SaveResult = tl::expected<void, ConfigError>;

// Two-space indentation, no newline at the end. Texts that are not UTF-8 cannot be written.
tl::expected<std::string, ConfigError> pretty(const Json& value) {
  try {
    return value.dump(2);
  } catch (const Json::type_error&) {
    return tl::unexpected(ConfigError::from_json(
        JsonError{.message = "a text is not valid UTF-8", .path = {}}));
  }
}

SaveResult ensure_folder_of(const std::filesystem::path& file) {
  const auto folder = file.parent_path();
  if (folder.empty()) return {};
  if (auto made = atomic_file::ensure_private_dir(folder); !made) {
    return tl::unexpected(ConfigError::from_io(made.error()));
  }
  return {};
}

// The file's new content written beside it, not yet in place.
tl::expected<atomic_file::Pending, ConfigError> prepare_private(const std::filesystem::path& file, const Json& value) {
  auto text = pretty(value);
  if (!text) return tl::unexpected(std::move(text.error()));
  auto pending = atomic_file::prepare_replace(
      file, std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()), atomic_file::Mode::Private);
  if (!pending) return tl::unexpected(ConfigError::from_io(pending.error()));
  return std::move(*pending);
}

// A save computed over settings that did not load cleanly would write the fallback over the
// user's files (a bad value makes the whole record default, so saving would wipe every
// setting and key). Refuse instead and leave the files for the user to mend.
SaveResult refuse_unless_clean() {
  const LoadReport report = load_report();
  if (report.clean()) return {};
  const LoadProblem& first = report.problems.front();
  if (first.kind == LoadProblemKind::ReadFailed) return tl::unexpected(ConfigError::from_io(first.io));
  const std::string where = first.path.empty() ? std::string("the merged settings")
                                               : first.path.string();
  return tl::unexpected(ConfigError::from_json(JsonError{
      .message = fmt::format("{} do not load ({}); nothing was saved", where, first.error),
      .path = {}}));
}

// What a save does to the credentials file, decided and written before anything is replaced.
struct SecretsStep {
  std::optional<std::filesystem::path> path {};       // none: no credentials file to touch
  std::optional<atomic_file::Pending> replacement {};  // none: the file is deleted
};

// The user layer's secrets: the credentials file's new content written beside it, or its
// deletion planned when there are none.
tl::expected<SecretsStep, ConfigError> prepare_secrets(const Json& secrets) {
  const auto path = credentials_path();
  if (!path) {
    // Dropping secrets silently would report a save that lost data.
    if (!secrets.empty()) return tl::unexpected(ConfigError::no_dirs());
    return SecretsStep {};
  }
  if (secrets.empty()) return SecretsStep { .path = *path };
  if (auto made = ensure_folder_of(*path); !made) return tl::unexpected(std::move(made.error()));
  auto pending = prepare_private(*path, secrets);
  if (!pending) return tl::unexpected(std::move(pending.error()));
  return SecretsStep { .path = *path, .replacement = std::move(*pending) };
}

// Puts the credentials in place without syncing their folder: the caller syncs it once after
// both files are in place. Without secrets the file the name leads to goes, not a link that may
// stand for it: removing the link would leave the key readable where it led, and the next
// secrets would land beside it as a plain file. True when a folder's entries changed.
tl::expected<bool, ConfigError> finish_secrets(SecretsStep& step) {
  if (!step.path) return false;
  if (step.replacement) {
    if (auto done = step.replacement->commit_unsynced(); !done) {
      return tl::unexpected(ConfigError::from_io(done.error()));
    }
    return true;
  }
  auto removed = atomic_file::remove_target(*step.path);  // a missing file is fine
  if (!removed) return tl::unexpected(ConfigError::from_io(removed.error()));
  return *removed;
}

// Holds a file that is about to be replaced open, so that its old content is freed when the
// hold ends rather than inside the rename that replaces it: freeing takes the filesystem
// about as long as the rename itself, and between the two renames of a save every moment
// counts.
class HeldOpen {
 public:
  explicit HeldOpen(const std::filesystem::path& file) {
    const auto resolved = atomic_file::resolve_target(file);  // where the rename lands
    if (resolved) fd_ = ::open(resolved->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  ~HeldOpen() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ { -1 };
};

}  // namespace

SaveResult PyrnConfig::save_to(ConfigLayer layer) const {
  const auto path = path_for(layer);
  if (!path) return tl::unexpected(ConfigError::no_dirs());
  if (auto made = ensure_folder_of(*path); !made) return made;
  if (auto clean = refuse_unless_clean(); !clean) return clean;

  const Json value = to_json_value();
  Json sparse = diff_sparse(efectiva_hasta(layer), value);
  // Both new files are written and synced whole before either is put in place, and the
  // credentials are replaced or deleted only once the layer's own file is: a save that fails (a
  // full disk, say) never costs the user the stored secrets. The two renames follow each other
  // with nothing between them and the folder is synced once after both, so a kill leaves a new
  // layer file beside the old credentials only within that short window, and never the new
  // credentials beside the old layer file.
  SecretsStep secrets;
  std::vector<std::filesystem::path> changed{*path};
  if (layer == ConfigLayer::User) {
    // A killed save leaves the secrets it was writing in its temporary, beside the credentials'
    // name or beside the file their link leads to, and a save that clears them writes no
    // temporary that would sweep it: every save of the pair sweeps them first, and one it may
    // not remove fails the save rather than report the secrets gone.
    if (const auto credentials = credentials_path()) {
      auto swept = atomic_file::sweep_leftovers(*credentials);
      if (!swept) return tl::unexpected(ConfigError::from_io(swept.error()));
      changed.insert(changed.end(), swept->begin(), swept->end());
    }
    auto prepared = prepare_secrets(extraer_secretos(sparse));
    if (!prepared) return tl::unexpected(std::move(prepared.error()));
    secrets = std::move(*prepared);
  }
  auto main = prepare_private(*path, sparse);
  if (!main) return tl::unexpected(std::move(main.error()));
  std::optional<HeldOpen> old_secrets;
  if (secrets.path) old_secrets.emplace(*secrets.path);
  std::optional<HeldOpen> old_main(*path);
  if (auto done = main->commit_unsynced(); !done) return tl::unexpected(ConfigError::from_io(done.error()));
  const auto finished = finish_secrets(secrets);
  old_main.reset();
  old_secrets.reset();
  // Resolved after the renames and the removal, each name leads to the folder whose entry
  // changed: a link's target folder, for a replaced file as for a removed one. Either file may be
  // a link into a folder of its own, so the two folders are compared on the disk.
  if (finished && *finished) changed.push_back(*secrets.path);
  atomic_file::sync_folders_of(changed);
  if (!finished) return tl::unexpected(finished.error());
  return {};
}

SaveResult PyrnConfig::save() const { return save_to(ConfigLayer::User); }

}  // namespace pyrn_config
