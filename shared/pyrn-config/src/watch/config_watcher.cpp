#include "pyrn_config/config_watcher.hpp"

#include "pyrn_config/paths.hpp"
#include "watch/debounce.hpp"
#include "watch/layer_watcher.hpp"

#include <pthread.h>

namespace pyrn_config {
namespace {

// The system allows 15 characters.
constexpr const char* THREAD_NAME = "pyrn-config-deb";

}  // namespace

tl::expected<ConfigWatcher, ConfigError> ConfigWatcher::spawn(Callback callback) {
  auto [emisor, receptor] = detail::channel();

  const auto user = user_config_path();
  if (!user) return tl::unexpected(ConfigError::no_dirs());
  ConfigWatcher watcher;
  auto primero = detail::spawn_layer_watcher(*user, emisor, detail::CreateFolder::Yes);
  if (!primero) return tl::unexpected(std::move(primero.error()));
  watcher.watchers_.push_back(std::move(*primero));

  if (const auto context = context_config_path()) {
    auto segundo = detail::spawn_layer_watcher(*context, emisor, detail::CreateFolder::Yes);
    if (!segundo) return tl::unexpected(std::move(segundo.error()));
    watcher.watchers_.push_back(std::move(*segundo));
  }

  try {
    std::thread hilo([fuentes = detail::LoopSources::system(std::move(receptor)),
                      callback = std::move(callback)]() mutable {
      ::pthread_setname_np(::pthread_self(), THREAD_NAME);
      try {
        detail::debounce_loop(std::move(fuentes), std::move(callback));
      } catch (...) {
        // Nothing may escape the thread; a failed reload ends the watching quietly.
      }
    });
    watcher.thread_ = hilo.get_id();
    hilo.detach();
  } catch (const std::system_error&) {
    // Without the thread nothing calls back; the watchers keep running.
  }
  // `emisor` goes here: only the handlers keep the channel open.
  return watcher;
}

}  // namespace pyrn_config
