#include "jugador_x.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <test_support/x_drag.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

bool en_path(const char* programa) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view resto(path);
  while (!resto.empty()) {
    const auto fin = resto.find(':');
    const std::filesystem::path dir(std::string(resto.substr(0, fin)));
    if (::access((dir / programa).c_str(), X_OK) == 0) return true;
    if (fin == std::string_view::npos) break;
    resto.remove_prefix(fin + 1);
  }
  return false;
}

// Runs a program to its end with the arguments given and returns its standard output.
std::string ejecutar(std::vector<std::string> args) {
  int tubo[2];
  if (::pipe(tubo) != 0) return {};
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&acciones, tubo[0]);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int r = posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  ::close(tubo[1]);
  std::string out;
  if (r == 0) {
    char buf[4096];
    for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(tubo[0]);
  return out;
}

std::string xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return ejecutar(std::move(args));
}

// The last X error met on this thread, as the handler below describes it.
thread_local std::string ultimo_error_x;

int al_recibir_error_x(Display* d, XErrorEvent* e) {
  char texto[256] = {};
  XGetErrorText(d, e->error_code, texto, sizeof texto);
  char peticion[128] = {};
  const std::string codigo = std::to_string(e->request_code);
  XGetErrorDatabaseText(d, "XRequest", codigo.c_str(), codigo.c_str(), peticion, sizeof peticion);
  ultimo_error_x = fmt::format("X error {} in request {} on 0x{:x}", texto, peticion, e->resourceid);
  return 0;
}

// A connection to the display. Xlib's own handler ends the whole process at the first error,
// taking every later test of the program with it: here an error only fails the call that met
// it, which reads `ultimo_error_x`.
//
// An X server started without -noreset resets itself whenever its last client leaves, and a
// connection made meanwhile fails; every capture connects anew, so one connection stays open for
// the program's life, and a connection that fails anyway is tried again for a little while.
Display* abrir_pantalla() {
  static std::once_flag instalado;
  std::call_once(instalado, [] {
    XSetErrorHandler(al_recibir_error_x);
    static Display* const ANCLA = XOpenDisplay(nullptr);
    (void)ANCLA;
  });
  ultimo_error_x.clear();
  Display* d = nullptr;
  (void)Partida::esperar([&] { return (d = XOpenDisplay(nullptr)) != nullptr; }, 2s);
  return d;
}

// What the last X call on this thread failed with, or `sin_error` when it met no X error.
std::string error_x_o(std::string sin_error) { return ultimo_error_x.empty() ? sin_error : ultimo_error_x; }

}  // namespace

std::optional<std::string> falta_algo() {
  if (!std::getenv("DISPLAY")) return "no X display (run the tests through scripts/build-and-test, which starts Xvfb)";
  if (!en_path("xdotool")) return "xdotool is missing (scripts/setup installs it)";
  Display* d = abrir_pantalla();
  if (!d) return "the X display cannot be opened";
  XCloseDisplay(d);
  if (!std::filesystem::exists(GAME_EXE)) return std::string("the game is not built: ") + GAME_EXE;
  return std::nullopt;
}

PantallaPropia::PantallaPropia() {
  if (const char* d = std::getenv("DISPLAY")) anterior_ = d;
  int tubo[2];
  if (::pipe(tubo) != 0) return;
  const pid_t padre = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != padre) ::_exit(127);
    ::close(tubo[0]);
    if (::dup2(tubo[1], 3) < 0) ::_exit(127);
    const int nulo = ::open("/dev/null", O_WRONLY);
    if (nulo >= 0) {
      ::dup2(nulo, STDOUT_FILENO);
      ::dup2(nulo, STDERR_FILENO);
    }
    ::close_range(4, ~0U, 0);
    // The server picks a free display itself and writes its number on fd 3 once it listens.
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(tubo[1]);
  if (pid < 0) {
    ::close(tubo[0]);
    return;
  }
  pid_ = pid;
  std::string numero;
  char c = 0;
  while (::read(tubo[0], &c, 1) == 1 && c != '\n') numero += c;
  ::close(tubo[0]);
  if (numero.empty()) return;
  nombre_ = ":" + numero;
  ::setenv("DISPLAY", nombre_.c_str(), 1);
}

void PantallaPropia::cortar() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

PantallaPropia::~PantallaPropia() {
  cortar();
  if (anterior_.empty()) {
    ::unsetenv("DISPLAY");
  } else {
    ::setenv("DISPLAY", anterior_.c_str(), 1);
  }
}

Partida::Partida(std::vector<std::string> args, std::optional<std::string> brimtal_id,
                 const std::function<void(const std::filesystem::path&)>& preparar, int fd_salida, Flujos flujos) {
  if (flujos.salida.como == Flujo::Como::Descriptor) fd_salida = flujos.salida.fd;
  std::filesystem::create_directories(dir_.path / "home");
  if (preparar) preparar(dir_.path);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("HOME=") || v.starts_with("XDG_DATA_HOME=") || v.starts_with("BRIMTAL_ID=") ||
        v.starts_with("VESKA_ID=") || v.starts_with("VESKA_PASSPHRASE=") || v.starts_with("QUORVEL_DEBUG_KEY=")) {
      continue;
    }
    env.emplace_back(v);
  }
  env.push_back("HOME=" + (dir_.path / "home").string());
  env.push_back("XDG_DATA_HOME=" + (dir_.path / "datos").string());
  if (brimtal_id) env.push_back("BRIMTAL_ID=" + *brimtal_id);
  // Every key the runtime gets is logged on standard error, for the failure messages.
  env.push_back("QUORVEL_DEBUG_KEY=1");

  args.insert(args.begin(), GAME_EXE);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Everything the child needs is made before the fork: between fork and exec it only makes
  // calls that are safe in the child of a process with threads.
  const std::string salida = (dir_.path / "stdout").string(), errores = (dir_.path / "stderr").string();
  const std::string carpeta = dir_.path.string();
  const pid_t padre = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The kernel kills the game when the thread that started it ends, which covers every way a
    // test program can end: a failed assertion, an exception, a crash, exit, a kill. Checked
    // against the parent afterwards, for a parent that ended before the request was made.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != padre) ::_exit(127);
    const int out =
        fd_salida >= 0 ? fd_salida : ::open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = flujos.error.como == Flujo::Como::Descriptor
                        ? flujos.error.fd
                        : ::open(errores.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
        ::chdir(carpeta.c_str()) != 0) {
      ::_exit(127);
    }
    if (flujos.entrada.como == Flujo::Como::Descriptor && ::dup2(flujos.entrada.fd, STDIN_FILENO) < 0) ::_exit(127);
    // Nothing else of the test program's: a pipe the game kept open would keep whoever reads
    // its other end waiting.
    ::close_range(3, ~0U, 0);
    // The streams the game is started without, as `2>&-` starts it.
    if (flujos.entrada.como == Flujo::Como::Cerrado) ::close(STDIN_FILENO);
    if (flujos.salida.como == Flujo::Como::Cerrado) ::close(STDOUT_FILENO);
    if (flujos.error.como == Flujo::Como::Cerrado) ::close(STDERR_FILENO);
    // The game starts as from a terminal, whatever the test runner ignores or blocks (a runner
    // started under nohup ignores SIGHUP, and an ignored signal stays ignored across exec).
    struct sigaction por_defecto {};
    por_defecto.sa_handler = SIG_DFL;
    sigemptyset(&por_defecto.sa_mask);
    for (int s : { SIGTERM, SIGINT, SIGHUP }) (void)::sigaction(s, &por_defecto, nullptr);
    sigset_t ninguna;
    sigemptyset(&ninguna);
    (void)::sigprocmask(SIG_SETMASK, &ninguna, nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (pid > 0) pid_ = pid;
}

Partida::~Partida() {
  if (pid_ > 0 && !final_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

bool Partida::esperar(const std::function<bool()>& condicion, std::chrono::milliseconds limite) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (true) {
    if (condicion()) return true;
    if (std::chrono::steady_clock::now() >= fin) return false;
    std::this_thread::sleep_for(20ms);  // polling interval, not a wait for the program
  }
}

bool Partida::viva() const {
  if (pid_ <= 0 || final_) return false;
  int status = 0;
  return ::waitpid(pid_, &status, WNOHANG) == 0;
}

bool Partida::esperar_ventana(std::chrono::milliseconds limite) {
  const bool hallada = esperar(
      [&] {
        if (!viva()) return true;
        // --all: by default the search takes a window that meets any one condition, and a window
        // of the same name that an earlier game has not yet taken down (a killed game's
        // connection closes only once its last thread has ended) would then pass for this one.
        const std::string ids =
            xdo({"search", "--all", "--onlyvisible", "--pid", std::to_string(pid_), "--name", "brimtal"});
        if (ids.empty()) return false;
        ventana_ = std::stoull(ids);
        return true;
      },
      limite);
  if (!hallada || ventana_ == 0) return false;
  (void)xdo({"windowfocus", "--sync", std::to_string(ventana_)});
  return esperar([&] { return !captura().vacia(); }, limite);
}

void Partida::tecla(const std::string& nombre) {
  (void)xdo({"windowfocus", "--sync", std::to_string(ventana_)});
  (void)xdo({"key", "--clearmodifiers", nombre});
}

void Partida::teclas(const std::vector<std::string>& nombres) {
  (void)xdo({"windowfocus", "--sync", std::to_string(ventana_)});
  std::vector<std::string> args{"key", "--clearmodifiers", "--delay", "0"};
  args.insert(args.end(), nombres.begin(), nombres.end());
  (void)xdo(std::move(args));
}

void Partida::escribir(const std::string& texto) {
  (void)xdo({"windowfocus", "--sync", std::to_string(ventana_)});
  (void)xdo({"type", "--delay", "30", texto});
}

void Partida::click(int x, int y, int boton) {
  (void)xdo({"mousemove", "--window", std::to_string(ventana_), std::to_string(x), std::to_string(y), "click",
             std::to_string(boton)});
}

void Partida::rueda(int x, int y, bool arriba) { click(x, y, arriba ? 4 : 5); }

void Partida::mover_puntero(int x, int y) {
  (void)xdo({"mousemove", "--window", std::to_string(ventana_), std::to_string(x), std::to_string(y)});
}

void Partida::detener() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void Partida::seguir() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

void Partida::volver_a_enfocar() {
  Display* d = abrir_pantalla();
  if (!d) return;
  XSetInputFocus(d, DefaultRootWindow(d), RevertToParent, CurrentTime);
  XSetInputFocus(d, static_cast<Window>(ventana_), RevertToParent, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
}

void Partida::cerrar_ventana() {
  Display* d = abrir_pantalla();
  if (!d) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<Window>(ventana_);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, static_cast<Window>(ventana_), False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
}

void Partida::destruir_ventana() {
  Display* d = abrir_pantalla();
  if (!d) return;
  XDestroyWindow(d, static_cast<Window>(ventana_));
  XSync(d, False);
  XCloseDisplay(d);
}

bool Partida::portapapeles_con_dueno() const {
  Display* d = abrir_pantalla();
  if (!d) return false;
  const bool con_dueno = XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False)) != 0;
  XCloseDisplay(d);
  return con_dueno;
}

void Partida::pedir_portapapeles_y_desaparecer() {
  Display* d = abrir_pantalla();
  if (!d) return;
  const Window pide = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "UTF8_STRING", False),
                    XInternAtom(d, "RESPUESTA", False), pide, CurrentTime);
  XDestroyWindow(d, pide);
  XSync(d, False);
  XCloseDisplay(d);
}

void Partida::arrastrar_y_desaparecer() {
  Display* d = abrir_pantalla();
  if (!d) return;
  const Window fuente = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XWindowAttributes a{};
  Window hijo = 0;
  int x = 0;
  int y = 0;
  if (XGetWindowAttributes(d, static_cast<Window>(ventana_), &a) != 0) {
    XTranslateCoordinates(d, static_cast<Window>(ventana_), DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y,
                          &hijo);
  }
  test_support::send_drag_start(d, static_cast<Window>(ventana_), fuente, x, y);
  XDestroyWindow(d, fuente);
  XSync(d, False);
  XCloseDisplay(d);
}

bool Partida::redimensionar(int ancho, int alto, std::chrono::milliseconds limite) {
  (void)xdo({"windowsize", "--sync", std::to_string(ventana_), std::to_string(ancho), std::to_string(alto)});
  return esperar(
      [&] {
        const Imagen i = captura();
        return i.ancho == ancho && i.alto == alto;
      },
      limite);
}

Imagen captura_de(std::uint64_t ventana, int x, int y, int ancho, int alto, std::string& fallo) {
  Imagen out;
  fallo.clear();
  if (ventana == 0) {
    fallo = "no window to read yet";
    return out;
  }
  Display* d = abrir_pantalla();
  if (!d) {
    fallo = "the X display cannot be opened";
    return out;
  }
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, static_cast<Window>(ventana), &a)) {
    fallo = error_x_o("the window's attributes cannot be read");
  } else {
    // A negative size means up to the window's edge; the rectangle is clipped to the window.
    x = std::clamp(x, 0, a.width);
    y = std::clamp(y, 0, a.height);
    ancho = std::min(ancho < 0 ? a.width : ancho, a.width - x);
    alto = std::min(alto < 0 ? a.height : alto, a.height - y);
    XImage* img = ancho > 0 && alto > 0 ? XGetImage(d, static_cast<Window>(ventana), x, y, static_cast<unsigned>(ancho),
                                                    static_cast<unsigned>(alto), AllPlanes, ZPixmap)
                                        : nullptr;
    if (img) {
      out.ancho = ancho;
      out.alto = alto;
      out.px.reserve(static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto));
      for (int fy = 0; fy < alto; ++fy) {
        for (int fx = 0; fx < ancho; ++fx) {
          const unsigned long p = XGetPixel(img, fx, fy);
          out.px.push_back({static_cast<std::uint8_t>((p & img->red_mask) >> 16),
                            static_cast<std::uint8_t>((p & img->green_mask) >> 8),
                            static_cast<std::uint8_t>(p & img->blue_mask)});
        }
      }
      XDestroyImage(img);
    } else {
      fallo = ancho > 0 && alto > 0
                  ? fmt::format("the {}×{} pixels at ({},{}) of a {}×{} window cannot be read: {}", ancho, alto, x, y,
                                a.width, a.height, error_x_o("XGetImage gave no image"))
                  : fmt::format("the rectangle lies outside the {}×{} window", a.width, a.height);
    }
  }
  XCloseDisplay(d);
  return out;
}

bool hay_ventana(std::uint64_t ventana) {
  Display* d = abrir_pantalla();
  if (!d) return true;  // unknown: whoever waits for it to go waits on
  XWindowAttributes a{};
  const bool hay = XGetWindowAttributes(d, static_cast<Window>(ventana), &a) != 0;
  XCloseDisplay(d);
  return hay;
}

Imagen Partida::captura() const { return captura(0, 0, -1, -1); }

Imagen Partida::captura(int x, int y, int ancho, int alto) const {
  return captura_de(ventana_, x, y, ancho, alto, fallo_de_lectura_);
}

std::optional<Lugar> Partida::lugar() const {
  Display* d = abrir_pantalla();
  if (!d) {
    fallo_de_lectura_ = "the X display cannot be opened";
    return std::nullopt;
  }
  std::optional<Lugar> out;
  XWindowAttributes a{};
  int x = 0, y = 0;
  Window hijo = 0;
  if (ventana_ != 0 && XGetWindowAttributes(d, static_cast<Window>(ventana_), &a) &&
      XTranslateCoordinates(d, static_cast<Window>(ventana_), a.root, 0, 0, &x, &y, &hijo)) {
    out = Lugar{.x = x, .y = y, .pantalla_ancho = WidthOfScreen(a.screen), .pantalla_alto = HeightOfScreen(a.screen)};
  } else {
    fallo_de_lectura_ = error_x_o("where the window stands cannot be read");
  }
  XCloseDisplay(d);
  return out;
}

namespace {
std::filesystem::path ruta_de_imagen(const std::string& nombre) {
  return std::filesystem::path(ARTEFACTOS) / "capturas" / (nombre + ".ppm");
}
}  // namespace

void guardar_imagen(const std::string& nombre, const Imagen& imagen) {
  if (imagen.vacia()) return;
  const auto ruta = ruta_de_imagen(nombre);
  std::filesystem::create_directories(ruta.parent_path());
  std::ofstream out(ruta, std::ios::binary);
  out << "P6\n" << imagen.ancho << " " << imagen.alto << "\n255\n";
  for (const Pixel& p : imagen.px) out.put(static_cast<char>(p.r)).put(static_cast<char>(p.g)).put(static_cast<char>(p.b));
}

void borrar_imagen(const std::string& nombre) {
  std::error_code ec;
  std::filesystem::remove(ruta_de_imagen(nombre), ec);
}

std::string Partida::ultimas_lineas_de_error(std::size_t lineas) const {
  const std::string err = test_support::read_text(dir_.path / "stderr");
  // Back from the end over `lineas` line breaks, the final one not counted.
  std::size_t desde = err.size() > 0 && err.back() == '\n' ? err.size() - 1 : err.size();
  for (std::size_t n = 0; n < lineas; ++n) {
    const std::size_t salto = err.rfind('\n', desde == 0 ? 0 : desde - 1);
    if (salto == std::string::npos || desde == 0) return err;
    desde = salto;
  }
  return err.substr(desde + 1);
}

std::string Partida::descriptor(int fd) const {
  if (pid_ <= 0) return {};
  std::error_code ec;
  const auto destino = std::filesystem::read_symlink(fmt::format("/proc/{}/fd/{}", pid_, fd), ec);
  return ec ? std::string() : destino.string();
}

Final Partida::terminar(std::chrono::milliseconds limite) {
  if (final_) return *final_;
  Final f;
  if (pid_ > 0) {
    int status = 0;
    const bool acabo = esperar([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limite);
    if (!acabo) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      f.status = -2;
    } else if (WIFEXITED(status)) {
      f.status = WEXITSTATUS(status);
    } else {
      f.status = -WTERMSIG(status);
    }
  }
  f.out = test_support::read_text(dir_.path / "stdout");
  f.err = test_support::read_text(dir_.path / "stderr");
  final_ = f;
  return f;
}

}  // namespace e2e
