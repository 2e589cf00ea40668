// Saving a record sparsely, with the user layer's secrets split into their own file.
#include "atomic_file/atomic_file.hpp"
#include "layer_files.hpp"
#include "pyrn_config/config.hpp"
#include "pyrn_config/json_tree.hpp"
#include "pyrn_config/load.hpp"
#include "pyrn_config/paths.hpp"

#include <fmt/format.h>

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

SaveResult write_private(const std::filesystem::path& file, const Json& value) {
  auto text = pretty(value);
  if (!text) return tl::unexpected(std::move(text.error()));
  if (auto written = atomic_file::replace(file, *text, atomic_file::Mode::Private); !written) {
    return tl::unexpected(ConfigError::from_io(written.error()));
  }
  return {};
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

// The user layer's secrets: written to the credentials file, or that file deleted when
// there are none.
SaveResult save_secrets(const Json& secrets) {
  const auto path = credentials_path();
  if (!path) {
    // Dropping secrets silently would report a save that lost data.
    if (!secrets.empty()) return tl::unexpected(ConfigError::no_dirs());
    return {};
  }
  if (!secrets.empty()) {
    if (auto made = ensure_folder_of(*path); !made) return made;
    return write_private(*path, secrets);
  }
  std::error_code error;
  std::filesystem::remove(*path, error);  // a missing file is fine
  if (error) return tl::unexpected(ConfigError::from_io(error));
  return {};
}

}  // namespace

SaveResult PyrnConfig::save_to(ConfigLayer layer) const {
  const auto path = path_for(layer);
  if (!path) return tl::unexpected(ConfigError::no_dirs());
  if (auto made = ensure_folder_of(*path); !made) return made;
  if (auto clean = refuse_unless_clean(); !clean) return clean;

  const Json value = to_json_value();
  Json sparse = diff_sparse(efectiva_hasta(layer), value);
  if (layer == ConfigLayer::User) {
    const Json secrets = extraer_secretos(sparse);
    if (auto saved = save_secrets(secrets); !saved) return saved;
  }
  return write_private(*path, sparse);
}

SaveResult PyrnConfig::save() const { return save_to(ConfigLayer::User); }

}  // namespace pyrn_config
