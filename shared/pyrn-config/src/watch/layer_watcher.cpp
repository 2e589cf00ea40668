/*
 * Builds a folder watcher for a settings file and turns its events into messages on the debounce
 * channel. Setup first makes or checks the folder, then creates the watcher with a handler bound
 * to the file's name, and starts the watch last. From then on the handler filters what arrives and
 * sends a bare signal, leaving the reload to the receiver. Setup failures come back as
 * ConfigError, folder problems as I/O errors and watcher problems as text.
 */
#include "watch/layer_watcher.hpp"

#include "atomic_file/atomic_file.hpp"
#include "layer_files.hpp"
#include "log/log.hpp"

#include <algorithm>
#include <memory>

namespace pyrn_config::detail {
namespace {

class LayerErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "pyrn_config"; }
  std::string message(int code) const override {
    switch (static_cast<LayerError>(code)) {
      case LayerError::NoParent: return "config path sin parent";
      case LayerError::Missing: return "directorio de capa de sistema ausente";
    }
    return "pyrn_config error";
  }
  // Missing compares equal to std::errc::no_such_file_or_directory, so generic "not found" checks
  // match it; other codes match only within this category.
  std::error_condition default_error_condition(int code) const noexcept override {
    if (static_cast<LayerError>(code) == LayerError::Missing) {
      return std::errc::no_such_file_or_directory;
    }
    return {code, *this};
  }
};

// An error_code keeps a pointer to its category and compares categories by address, so there must
// be one instance that outlives every code.
const std::error_category& layer_error_category() noexcept {
  static const LayerErrorCategory category;
  return category;
}

bool counts(fswatch::EventKind kind) {
  using fswatch::EventKind;
  return kind == EventKind::Create || kind == EventKind::Modify || kind == EventKind::Remove;
}

}  // namespace

std::error_code make_error_code(LayerError error) noexcept {
  return {static_cast<int>(error), layer_error_category()};
}

fswatch::Handler file_handler(std::optional<std::filesystem::path> nombre, Sender emisor) {
  // The handler must be copyable; the sender it holds is shared, not cloned.
  auto compartido = std::make_shared<Sender>(std::move(emisor));
  return [nombre = std::move(nombre), compartido](const tl::expected<fswatch::Event, fswatch::Error>& r) {
    if (!r) {
      logging::warn(LOG_TARGET, "pyrn-config: watcher error", {{"error", r.error().text}});
      return;
    }
    // Lost events may have included a change of the file.
    if (r->kind == fswatch::EventKind::Rescan) {
      (void)compartido->send();
      return;
    }
    if (nombre) {
      // An event can carry several paths; one with the right file name is enough. Only the last
      // component is compared, since the watch covers a single folder.
      const bool nuestro = std::any_of(r->paths.begin(), r->paths.end(), [&](const auto& p) {
        return p.filename().native() == nombre->native();
      });
      if (!nuestro) return;
    }
    if (counts(r->kind)) (void)compartido->send();  // a gone receiver is not an error here
  };
}

tl::expected<fswatch::Watcher, ConfigError> spawn_layer_watcher(const std::filesystem::path& path,
                                                                Sender emisor, CreateFolder crear) {
  const std::filesystem::path carpeta = path.parent_path();
  // A bare "config.json" has an empty parent path, so there is no folder to watch.
  if (carpeta.empty()) return tl::unexpected(ConfigError::from_io(make_error_code(LayerError::NoParent)));
  if (crear == CreateFolder::Yes) {
    if (auto hecho = atomic_file::ensure_private_dir(carpeta); !hecho) {
      return tl::unexpected(ConfigError::from_io(hecho.error()));
    }
  } else {
    std::error_code error;
    const auto estado = std::filesystem::status(carpeta, error);
    // A status failure of another sort, such as denied access to a parent folder, is also reported
    // as Missing.
    if (error || estado.type() == std::filesystem::file_type::not_found) {
      return tl::unexpected(ConfigError::from_io(make_error_code(LayerError::Missing)));
    }
  }
  std::optional<std::filesystem::path> nombre;
  // A path ending in a slash has no file name; the handler then gets no name and lets every entry
  // through.
  if (path.has_filename()) nombre = path.filename();

  auto watcher = fswatch::Watcher::create(file_handler(std::move(nombre), std::move(emisor)));
  if (!watcher) return tl::unexpected(ConfigError::from_watch(watcher.error().message()));
  if (auto watching = watcher->watch(carpeta); !watching) {
    return tl::unexpected(ConfigError::from_watch(watching.error().message()));
  }
  return std::move(*watcher);
}

}  // namespace pyrn_config::detail
