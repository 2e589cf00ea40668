// The game's start-up against the least a window program with a software-drawn first frame can
// do: each round starts the game and the bare peer (`ventana-desnuda`: SDL2 window, Vulkan
// device and swap chain, one prepared image written by the CPU, copied through a staging buffer
// and presented), one after the other, taking turns at going first.
//
// Both programs are timed to the same two events: the first present returned (each writes
// "[quorvel-timing] primer-present" right after it), and, seen from outside on the X server,
// the first pixel of the program's window that differs from what the window showed when it was
// mapped (the damage the first image makes, read back). Processor time is read at each; once
// both have come the program is stopped and killed, so neither side's teardown is timed.
//
// Per round, as counters: wall milliseconds of each to its present (`*_present_ms`) and to its
// pixel (`*_ms`), processor milliseconds (user and system, every thread, those that ended
// included) at the present (`*_cpu_present_ms`) and at the pixel (`*_cpu_ms`), the game's main
// thread alone at the pixel, the four ratios game / peer, and the machine's load average over
// the last minute (`carga`); the reported time is the game's wall time to its pixel. The
// repetitions add the median, mean, spread (standard deviation, least and most) of each.
//
// Needs a display with the DAMAGE extension and a Vulkan driver, as the other window
// benchmarks do (docs/map.md), e.g.
//   brimtal-vozudaz-quorvel-bench --benchmark_filter=Arranque --benchmark_repetitions=20
#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

struct Medida {
  double present_ms = 0;      // wall, exec to the first present returned
  double pixel_ms = 0;        // wall, exec to the first pixel on the X server
  double cpu_present_ms = 0;  // processor time at the present
  double cpu_ms = 0;          // processor time at the pixel
  double hilo_principal_ms = 0;
};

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

// Starts `programa` in the game's folder with its standard error on a pipe, whose reading end
// goes to `err`.
pid_t lanzar(const char* programa, int* err) {
  std::vector<std::string> env = entorno();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string nombre(programa);
  char* argv[] = { nombre.data(), nullptr };
  int tubo[2] = { -1, -1 };
  if (::pipe2(tubo, O_CLOEXEC) != 0) return -1;
  const std::string dir = carpeta().string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int nulo = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nulo < 0 || ::dup2(nulo, STDOUT_FILENO) < 0 || ::dup2(tubo[1], STDERR_FILENO) < 0 ||
        ::chdir(dir.c_str()) != 0) {
      ::_exit(127);
    }
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  ::close(tubo[1]);
  if (pid < 0) {
    ::close(tubo[0]);
    return -1;
  }
  *err = tubo[0];
  return pid;
}

// Processor milliseconds a process has run, over all its threads, those that ended included.
std::optional<double> proceso_ms(pid_t pid) {
  clockid_t reloj {};
  timespec t {};
  if (::clock_getcpuclockid(pid, &reloj) != 0 || ::clock_gettime(reloj, &t) != 0) return std::nullopt;
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Processor milliseconds one thread has run, from its scheduler line.
std::optional<double> hilo_ms(pid_t pid, pid_t hilo) {
  std::ifstream in(fmt::format("/proc/{}/task/{}/schedstat", pid, hilo));
  unsigned long long ns = 0;
  if (!(in >> ns)) return std::nullopt;
  return static_cast<double>(ns) / 1e6;
}

double carga() {
  std::ifstream in("/proc/loadavg");
  double uno = 0;
  in >> uno;
  return uno;
}

// The X server as the bench watches it: every top-level window made is given a damage
// record before it can be drawn into, so the first image drawn into it is never missed.
class Pantalla {
 public:
  static Pantalla* abrir() {
    static std::unique_ptr<Pantalla> p = [] {
      std::unique_ptr<Pantalla> nueva;
      Display* d = XOpenDisplay(nullptr);
      int evento = 0, error = 0;
      if (d == nullptr) return nueva;
      if (!XDamageQueryExtension(d, &evento, &error)) {
        XCloseDisplay(d);
        return nueva;
      }
      XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
      XSync(d, False);
      nueva.reset(new Pantalla(d, evento));
      return nueva;
    }();
    return p.get();
  }

  // Runs `programa` until its first pixel shows (or a minute passes) and measures it.
  std::optional<Medida> medir(const char* programa) {
    vistas_.clear();
    descartar_eventos();
    int err = -1;
    const auto t0 = Reloj::now();
    const pid_t pid = lanzar(programa, &err);
    if (pid < 0) return std::nullopt;
    Medida m;
    bool presentado = false, visto = false;
    std::string linea;
    const auto limite = t0 + std::chrono::minutes(1);
    // The two may come in either order: a present that puts the image on the server itself
    // returns after the server has it.
    while (!(visto && presentado) && Reloj::now() < limite) {
      std::array<pollfd, 2> p { pollfd { .fd = err, .events = POLLIN, .revents = 0 },
                                pollfd { .fd = ConnectionNumber(d_), .events = POLLIN, .revents = 0 } };
      if (XPending(d_) == 0 && ::poll(p.data(), p.size(), 1000) <= 0) continue;
      if ((p[0].revents & (POLLIN | POLLHUP)) != 0) {
        char buf[4096];
        const ssize_t n = ::read(err, buf, sizeof buf);
        if (n <= 0) break;  // the program ended before its pixel showed
        linea.append(buf, static_cast<std::size_t>(n));
        if (!presentado && linea.find("[quorvel-timing] primer-present ") != std::string::npos) {
          m.present_ms = ms_desde(t0);
          m.cpu_present_ms = proceso_ms(pid).value_or(0);
          presentado = true;
        }
        if (linea.size() > 8192) linea.erase(0, linea.size() - 256);
      }
      while (XPending(d_) > 0) {
        XEvent e;
        XNextEvent(d_, &e);
        if (!visto && atender(e, pid)) {
          m.pixel_ms = ms_desde(t0);
          m.cpu_ms = proceso_ms(pid).value_or(0);
          m.hilo_principal_ms = hilo_ms(pid, pid).value_or(0);
          visto = true;
        }
      }
    }
    ::kill(pid, SIGSTOP);
    int status = 0;
    (void)::waitpid(pid, &status, WUNTRACED);
    ::kill(pid, SIGKILL);
    (void)::waitpid(pid, &status, 0);
    ::close(err);
    olvidar();
    if (!presentado || !visto) {
      std::fprintf(stderr, "BM_ArranqueJuntoAlPar: %s %s\n", programa,
                   !presentado ? "wrote no first-present line" : "showed no pixel");
      return std::nullopt;
    }
    return m;
  }

 private:
  // One top-level window, with what the screen showed where it lies before it was mapped: a
  // window without a background of its own shows that until something is drawn into it.
  struct Vista {
    Window ventana = 0;
    Damage dano = 0;
    bool del_programa = false;
    XImage* fondo = nullptr;
  };

  Pantalla(Display* d, int evento_dano) : d_(d), evento_dano_(evento_dano) {
    pid_atom_ = XInternAtom(d_, "_NET_WM_PID", False);
  }

  void descartar_eventos() {
    XSync(d_, False);
    while (XPending(d_) > 0) {
      XEvent e;
      XNextEvent(d_, &e);
    }
  }

  Vista* vista(Window w) {
    for (Vista& v : vistas_) {
      if (v.ventana == w) return &v;
    }
    return nullptr;
  }

  std::optional<pid_t> pid_de(Window w) {
    Atom tipo = 0;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* datos = nullptr;
    std::optional<pid_t> pid;
    if (XGetWindowProperty(d_, w, pid_atom_, 0, 1, False, XA_CARDINAL, &tipo, &formato, &n, &resto, &datos) ==
            Success &&
        datos != nullptr && n == 1 && formato == 32) {
      pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(datos));
    }
    if (datos != nullptr) XFree(datos);
    return pid;
  }

  XImage* imagen(Window w) {
    XWindowAttributes a {};
    if (!XGetWindowAttributes(d_, w, &a) || a.width <= 0 || a.height <= 0) return nullptr;
    return XGetImage(d_, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                     ZPixmap);
  }
  // What the screen shows in a rectangle (clipped to the screen), through the root window.
  XImage* imagen_bajo(const XCreateWindowEvent& c) {
    const int ancho = std::min(c.width, DisplayWidth(d_, DefaultScreen(d_)) - c.x);
    const int alto = std::min(c.height, DisplayHeight(d_, DefaultScreen(d_)) - c.y);
    if (c.x < 0 || c.y < 0 || ancho <= 0 || alto <= 0) return nullptr;
    return XGetImage(d_, DefaultRootWindow(d_), c.x, c.y, static_cast<unsigned>(ancho), static_cast<unsigned>(alto),
                     AllPlanes, ZPixmap);
  }
  // Whether the window shows something its background lacked.
  bool pinta_algo(const Vista& v) {
    XImage* ahora = imagen(v.ventana);
    if (ahora == nullptr) return false;
    const bool nuevo = difiere(v.fondo, ahora);
    XDestroyImage(ahora);
    return nuevo;
  }

  // Whether any pixel of `ahora` differs from the same pixel of `antes` (which may be smaller,
  // where the window reaches past the screen's edge).
  static bool difiere(XImage* antes, XImage* ahora) {
    for (int y = 0; y < std::min(antes->height, ahora->height); ++y) {
      for (int x = 0; x < std::min(antes->width, ahora->width); ++x) {
        if (XGetPixel(antes, x, y) != XGetPixel(ahora, x, y)) return true;
      }
    }
    return false;
  }

  // True once the event shows a pixel of the program's window that its background lacked.
  bool atender(const XEvent& e, pid_t pid) {
    if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(d_)) {
      vistas_.push_back({ .ventana = e.xcreatewindow.window,
                          .dano = XDamageCreate(d_, e.xcreatewindow.window, XDamageReportNonEmpty),
                          .fondo = imagen_bajo(e.xcreatewindow) });
      return false;
    }
    if (e.type == MapNotify) {
      Vista* v = vista(e.xmap.window);
      if (v == nullptr || v->fondo == nullptr) return false;
      v->del_programa = pid_de(v->ventana) == pid;
      // A bench slowed down past the program's first image has missed its damage report: the
      // image is there already, late but not lost.
      return v->del_programa && pinta_algo(*v);
    }
    if (e.type == evento_dano_ + XDamageNotify) {
      const auto& de = reinterpret_cast<const XDamageNotifyEvent&>(e);
      XDamageSubtract(d_, de.damage, None, None);
      Vista* v = vista(de.drawable);
      return v != nullptr && v->del_programa && v->fondo != nullptr && pinta_algo(*v);
    }
    if (e.type == DestroyNotify) {
      // The record goes with its window; freeing it again later would be an X error.
      if (Vista* v = vista(e.xdestroywindow.window)) v->dano = 0;
    }
    return false;
  }

  void olvidar() {
    // Errors about windows already gone are expected here.
    auto anterior = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    for (Vista& v : vistas_) {
      if (v.dano != 0) XDamageDestroy(d_, v.dano);
      if (v.fondo != nullptr) XDestroyImage(v.fondo);
    }
    XSync(d_, False);
    XSetErrorHandler(anterior);
    vistas_.clear();
  }

  Display* d_;
  int evento_dano_;
  Atom pid_atom_ = 0;
  std::vector<Vista> vistas_;
};

void BM_ArranqueJuntoAlPar(benchmark::State& state) {
  Pantalla* pantalla = Pantalla::abrir();
  if (pantalla == nullptr) {
    state.SkipWithError("no X display with the DAMAGE extension");
    return;
  }
  static bool calentado = false;
  if (!calentado) {
    // The first start creates the identity file and fills the page cache for both programs.
    (void)pantalla->medir(PAR_EXE);
    (void)pantalla->medir(GAME_EXE);
    calentado = true;
  }
  static int ronda = 0;
  for (auto _ : state) {
    std::optional<Medida> j, p;
    // A start that showed nothing is tried again: on a loaded machine the bench itself may
    // have been held up past the moment it had to see.
    auto medir = [&](const char* programa) {
      std::optional<Medida> m;
      for (int intento = 0; intento < 4 && !m; ++intento) m = pantalla->medir(programa);
      return m;
    };
    if (ronda++ % 2 == 0) {
      p = medir(PAR_EXE);
      j = medir(GAME_EXE);
    } else {
      j = medir(GAME_EXE);
      p = medir(PAR_EXE);
    }
    if (!j || !p) {
      // Not a skipped repetition: the statistics over repetitions cannot take one.
      std::fprintf(stderr, "BM_ArranqueJuntoAlPar: %s\n",
                   !j ? "the game showed no first frame (display and Vulkan driver?)"
                      : "the bare peer showed no frame (display and Vulkan driver?)");
      std::exit(1);
    }
    state.SetIterationTime(j->pixel_ms / 1e3);
    // Each figure of both programs and their ratio, under its name.
    auto par_de = [&](std::string_view nombre, std::string_view razon, double Medida::*campo) {
      state.counters[fmt::format("juego{}", nombre)] = (*j).*campo;
      state.counters[fmt::format("par{}", nombre)] = (*p).*campo;
      state.counters[std::string(razon)] = (*j).*campo / (*p).*campo;
    };
    par_de("_ms", "razon_pared", &Medida::pixel_ms);
    par_de("_cpu_ms", "razon_cpu", &Medida::cpu_ms);
    par_de("_present_ms", "razon_pared_present", &Medida::present_ms);
    par_de("_cpu_present_ms", "razon_cpu_present", &Medida::cpu_present_ms);
    state.counters["hilo_principal_ms"] = j->hilo_principal_ms;
    state.counters["carga"] = carga();
  }
}

double menor(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double mayor(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// One round per repetition: ask for twenty or more (--benchmark_repetitions) and read the
// medians and the spread.
BENCHMARK(BM_ArranqueJuntoAlPar)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", menor)
    ->ComputeStatistics("max", mayor);

}  // namespace
