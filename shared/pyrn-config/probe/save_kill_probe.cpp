// Kills a process that keeps saving the settings at random moments and counts how often the
// settings file and the credentials file are left from different saves. Run by hand:
//
//   pyrn-config-save-kill-probe [kills] [longest delay in microseconds]
//
// Each saver writes generation g into both files (the model name into the settings file, the
// key into the credentials file) and starts again with g + 1. After each kill the two
// generations are read back; a pair that differs is mixed. The pair is then made whole again
// before the next kill.
#include "pyrn_config/config.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Saves generations from `first` on; forever unless `once`.
[[noreturn]] void saver(std::uint64_t first, bool once) {
  for (std::uint64_t g = first;; ++g) {
    pyrn_config::PyrnConfig record;
    record.ai.llm.model = fmt::format("m{}", g);
    record.ai.llm.api_key = fmt::format("k{}", g);
    if (auto saved = record.save(); !saved) {
      fmt::print(stderr, "save failed: {}\n", saved.error().text());
      ::_exit(2);
    }
    if (once) ::_exit(0);
  }
}

std::optional<std::uint64_t> generation(const fs::path& file, const char* key, char prefix) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  const auto json = nlohmann::json::parse(text.str(), nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  const auto* at = &json;
  for (const char* step : {"ai", "llm", key}) {
    if (!at->is_object() || !at->contains(step)) return std::nullopt;
    at = &at->at(step);
  }
  if (!at->is_string()) return std::nullopt;
  const std::string value = at->get<std::string>();
  if (value.empty() || value[0] != prefix) return std::nullopt;
  return std::stoull(value.substr(1));
}

pid_t start(std::uint64_t first, bool once) {
  const pid_t pid = ::fork();
  if (pid == 0) saver(first, once);
  return pid;
}

bool finished_cleanly(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 100;
  const int longest_us = argc > 2 ? std::atoi(argv[2]) : 20000;
  char templ[] = "/tmp/pyrn-kill-probe-XXXXXX";
  if (::mkdtemp(templ) == nullptr) return 1;
  const fs::path root = templ;
  ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  const fs::path folder = root / "pyrn";

  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay(0, longest_us);
  std::uint64_t next = 1;
  int mixed_new_main = 0, mixed_new_credentials = 0, unreadable = 0;
  if (!finished_cleanly(start(next++, true))) return 1;
  for (int k = 0; k < kills; ++k) {
    const pid_t pid = start(next, false);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto main_g = generation(folder / "config.json", "model", 'm');
    const auto secret_g = generation(folder / "credenciales.json", "api_key", 'k');
    if (!main_g || !secret_g) {
      ++unreadable;
    } else if (*main_g > *secret_g) {
      ++mixed_new_main;
    } else if (*secret_g > *main_g) {
      ++mixed_new_credentials;
    }
    // Past every generation the killed saver could have reached, then whole again.
    next = std::max(main_g.value_or(0), secret_g.value_or(0)) + 1;
    if (!finished_cleanly(start(next++, true))) return 1;
  }
  fmt::print("{} kills: {} mixed (new settings beside old credentials), {} mixed (new credentials beside old "
             "settings), {} unreadable\n",
             kills, mixed_new_main, mixed_new_credentials, unreadable);
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
