// The power source, from the kernel's power-supply class folder.
#include <chrono>
#include <dirent.h>
#include <mutex>
#include <string>
#include <string_view>

#include "layer_files.hpp"
#include "pyrn_config/deriva.hpp"
#include "unicode/white_space.hpp"

namespace pyrn_config {
namespace {

constexpr std::chrono::seconds MAX_AGE{10};

std::string read_trimmed(const std::filesystem::path& file) {
  auto bytes = detail::read_file(file);
  if (!bytes || !*bytes) return {};
  return std::string(unicode::trim(**bytes));
}

struct PowerSourceCache {
  std::mutex mutex;
  std::optional<std::pair<std::chrono::steady_clock::time_point, bool>> reading;
};

PowerSourceCache& cache() {
  // Never destroyed: threads that outlive the statics may still consult it at exit.
  static auto* instance = new PowerSourceCache;
  return *instance;
}

}  // namespace

// Every entry the folder lists is looked at: one whose files cannot be read (missing, not a
// regular file, a FIFO, unreadable) reads as empty and the scan goes on with the next.
bool en_corriente_en(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return true;
  bool bateria = false;
  bool red_en_linea = false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::filesystem::path entrada = folder / name;
    const std::string tipo = read_trimmed(entrada / "type");
    if (tipo == "Mains") {
      if (read_trimmed(entrada / "online") == "1") red_en_linea = true;
    } else if (tipo == "Battery") {
      bateria = true;
    }
  }
  ::closedir(dir);
  return !(bateria && !red_en_linea);
}

bool en_corriente_ahora() { return en_corriente_en("/sys/class/power_supply"); }

bool en_corriente() {
  PowerSourceCache& c = cache();
  {
    std::lock_guard lock(c.mutex);
    if (c.reading && std::chrono::steady_clock::now() - c.reading->first < MAX_AGE) {
      return c.reading->second;
    }
  }
  // The folder is read without the lock; a concurrent reader's later store wins.
  const bool flag = en_corriente_ahora();
  std::lock_guard lock(c.mutex);
  c.reading = std::pair{std::chrono::steady_clock::now(), flag};
  return flag;
}

}  // namespace pyrn_config
