#include "accessibility/adapter.hpp"
#include "desktop_module.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <system_error>

namespace accessibility {

namespace desktop_module {

std::vector<std::filesystem::path> candidates(const std::filesystem::path& program_dir) {
  std::vector<std::filesystem::path> out;
  if (!program_dir.empty()) out.push_back((program_dir / ACCESSIBILITY_ATK_INSTALLED).lexically_normal());
  out.emplace_back(ACCESSIBILITY_ATK_BUILT);
  return out;
}

std::optional<std::filesystem::path> find(const std::vector<std::filesystem::path>& paths) {
  for (const auto& p : paths) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

tl::expected<AccessibilityAtkOpen, std::string> load(const std::filesystem::path& path) {
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    return tl::unexpected(std::string(why != nullptr ? why : "dlopen failed"));
  }
  void* entry = ::dlsym(module, ACCESSIBILITY_ATK_OPEN);
  if (entry == nullptr) {
    ::dlclose(module);
    return tl::unexpected(path.string() + ": no entry point " + ACCESSIBILITY_ATK_OPEN);
  }
  return reinterpret_cast<AccessibilityAtkOpen>(entry);
}

tl::expected<AccessibilityAtkOpen, std::string> entry(const std::vector<std::filesystem::path>& paths) {
  if (auto path = find(paths)) return load(*path);
  std::string looked = "no module at";
  for (std::size_t i = 0; i < paths.size(); ++i) looked += (i == 0 ? " " : ", ") + paths[i].string();
  return tl::unexpected(std::move(looked));
}

}  // namespace desktop_module

namespace {

// The folder of the running program, wherever it was started from; empty when the system
// will not say.
std::filesystem::path program_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

// The module's entry point, looked for and loaded by the first call; a failure, with its
// reason, stays for the whole run.
const tl::expected<AccessibilityAtkOpen, std::string>& module_entry() {
  static const tl::expected<AccessibilityAtkOpen, std::string> entry =
      desktop_module::entry(desktop_module::candidates(program_dir()));
  return entry;
}

}  // namespace

tl::expected<std::unique_ptr<Adapter>, OpenError> open_desktop_adapter(std::string application, Callbacks callbacks) {
  // What the bridge would refuse at once is refused before its libraries are loaded: a desktop
  // without an accessibility bus never loads them.
  const char* no_bridge = std::getenv("NO_AT_BRIDGE");
  if (no_bridge != nullptr && std::string_view(no_bridge) == "1") {
    return tl::unexpected(OpenError { .kind = AdapterError::BridgeFailed });
  }
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr && std::getenv("AT_SPI_BUS_ADDRESS") == nullptr) {
    return tl::unexpected(OpenError { .kind = AdapterError::NoAccessibilityBus });
  }
  const auto& open = module_entry();
  if (!open) return tl::unexpected(OpenError { .kind = AdapterError::ModuleMissing, .reason = open.error() });
  AdapterError error = AdapterError::BridgeFailed;
  Adapter* adapter = (*open)(application.c_str(), &callbacks, &error);
  if (adapter == nullptr) return tl::unexpected(OpenError { .kind = error });
  return std::unique_ptr<Adapter>(adapter);
}

}  // namespace accessibility
