// The game's start-up against the least a Vulkan window program can do: each round starts the
// game and the bare peer (`ventana-desnuda`: SDL2 window, Vulkan device and swap chain, one
// cleared frame presented, exit), one after the other, taking turns at going first. The game is
// timed from the exec to its "primer-present" milestone, the peer over its whole life, so the
// peer's figures hold everything a first frame needs and nothing more.
//
// Per round, as counters: wall milliseconds of each, processor milliseconds (user and system,
// every thread) of each, the game's main thread alone, and both ratios; the reported time is
// the game's wall time. The game is stopped as it writes the milestone and its processor time
// read while it is stopped, so at most the milestone's own write is counted beyond it.
//
// Needs a display and a Vulkan driver, as the other window benchmarks do (docs/map.md), e.g.
//   brimtal-vozudaz-quorvel-bench --benchmark_filter=Arranque --benchmark_repetitions=10
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

struct Medida {
  double pared_ms = 0;
  double cpu_ms = 0;
  double hilo_principal_ms = 0;  // only the game's
};

double ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }
double ms_desde(Reloj::time_point t0) {
  return std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
}

// The game's own folder: a home and data folder of its own, so the user's identity, history and
// settings are neither read nor written, and the score file lands there too. Made once; the
// identity file the first start creates is read by every start after it, as a player's is.
struct Carpeta {
  fs::path path = fs::temp_directory_path() / fmt::format("brimtal-bench-arranque-{}", ::getpid());
  Carpeta() {
    fs::remove_all(path);
    fs::create_directories(path / "home");
  }
  ~Carpeta() {
    std::error_code ignorado;
    fs::remove_all(path, ignorado);
  }
};
const fs::path& carpeta() {
  static const Carpeta c;
  return c.path;
}

std::vector<std::string> entorno() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    constexpr std::array<std::string_view, 7> fuera { "HOME=",   "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_STATE_HOME=",
                                                     "BRIMTAL_ID=", "VESKA_", "QUORVEL_" };
    if (std::none_of(fuera.begin(), fuera.end(), [&](std::string_view f) { return v.starts_with(f); })) {
      env.emplace_back(v);
    }
  }
  env.push_back("HOME=" + (carpeta() / "home").string());
  env.push_back("XDG_DATA_HOME=" + (carpeta() / "datos").string());
  env.push_back("XDG_CONFIG_HOME=" + (carpeta() / "config").string());
  env.push_back("XDG_STATE_HOME=" + (carpeta() / "estado").string());
  env.push_back("QUORVEL_TIMING=1");
  return env;
}

// Starts `programa` in the game's folder with its standard error on a pipe (or on /dev/null);
// the pipe's reading end goes to `err`.
pid_t lanzar(const char* programa, int* err) {
  std::vector<std::string> env = entorno();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string nombre(programa);
  char* argv[] = { nombre.data(), nullptr };
  int tubo[2] = { -1, -1 };
  if (err != nullptr && ::pipe2(tubo, O_CLOEXEC) != 0) return -1;
  const std::string dir = carpeta().string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int nulo = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nulo < 0 || ::dup2(nulo, STDOUT_FILENO) < 0 || ::dup2(err ? tubo[1] : nulo, STDERR_FILENO) < 0 ||
        ::chdir(dir.c_str()) != 0) {
      ::_exit(127);
    }
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  if (err != nullptr) {
    ::close(tubo[1]);
    if (pid < 0) ::close(tubo[0]);
    *err = tubo[0];
  }
  return pid;
}

// Processor milliseconds a thread of a stopped process has run, from its scheduler line.
std::optional<double> hilo_ms(pid_t pid, pid_t hilo) {
  std::ifstream in(fmt::format("/proc/{}/task/{}/schedstat", pid, hilo));
  unsigned long long ns = 0;
  if (!(in >> ns)) return std::nullopt;
  return static_cast<double>(ns) / 1e6;
}

// Reads the game's standard error until the milestone's line; false at its end or after a
// minute without it.
bool esperar_primer_present(int fd) {
  std::string visto;
  const auto limite = Reloj::now() + std::chrono::minutes(1);
  char buf[4096];
  while (Reloj::now() < limite) {
    pollfd p { .fd = fd, .events = POLLIN, .revents = 0 };
    if (::poll(&p, 1, 1000) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    visto.append(buf, static_cast<std::size_t>(n));
    if (visto.find("[quorvel-timing] primer-present ") != std::string::npos) return true;
    // Keep only a tail long enough to hold a line split over two reads.
    if (visto.size() > 8192) visto.erase(0, visto.size() - 256);
  }
  return false;
}

std::optional<Medida> juego() {
  int err = -1;
  const auto t0 = Reloj::now();
  const pid_t pid = lanzar(GAME_EXE, &err);
  if (pid < 0) return std::nullopt;
  const bool llego = esperar_primer_present(err);
  Medida m { .pared_ms = ms_desde(t0) };
  ::kill(pid, SIGSTOP);
  int status = 0;
  (void)::waitpid(pid, &status, WUNTRACED);
  m.hilo_principal_ms = hilo_ms(pid, pid).value_or(0);
  ::kill(pid, SIGKILL);
  rusage uso {};
  (void)::wait4(pid, &status, 0, &uso);
  ::close(err);
  if (!llego) return std::nullopt;
  m.cpu_ms = ms(uso.ru_utime) + ms(uso.ru_stime);
  return m;
}

std::optional<Medida> par() {
  const auto t0 = Reloj::now();
  const pid_t pid = lanzar(PAR_EXE, nullptr);
  if (pid < 0) return std::nullopt;
  int status = 0;
  rusage uso {};
  if (::wait4(pid, &status, 0, &uso) != pid) return std::nullopt;
  Medida m { .pared_ms = ms_desde(t0), .cpu_ms = ms(uso.ru_utime) + ms(uso.ru_stime) };
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return m;
}

void BM_ArranqueJuntoAlPar(benchmark::State& state) {
  static bool calentado = false;
  if (!calentado) {
    // The first start creates the identity file and fills the page cache for both programs.
    (void)par();
    (void)juego();
    calentado = true;
  }
  static int ronda = 0;
  for (auto _ : state) {
    std::optional<Medida> j, p;
    if (ronda++ % 2 == 0) {
      p = par();
      j = juego();
    } else {
      j = juego();
      p = par();
    }
    if (!j || !p) {
      state.SkipWithError(!j ? "the game showed no first frame (display and Vulkan driver?)"
                             : "the bare peer failed (display and Vulkan driver?)");
      return;
    }
    state.SetIterationTime(j->pared_ms / 1e3);
    state.counters["juego_ms"] = j->pared_ms;
    state.counters["par_ms"] = p->pared_ms;
    state.counters["razon_pared"] = j->pared_ms / p->pared_ms;
    state.counters["juego_cpu_ms"] = j->cpu_ms;
    state.counters["par_cpu_ms"] = p->cpu_ms;
    state.counters["razon_cpu"] = j->cpu_ms / p->cpu_ms;
    state.counters["hilo_principal_ms"] = j->hilo_principal_ms;
  }
}
// One round per repetition: ask for ten or more (--benchmark_repetitions) and read the medians.
BENCHMARK(BM_ArranqueJuntoAlPar)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
