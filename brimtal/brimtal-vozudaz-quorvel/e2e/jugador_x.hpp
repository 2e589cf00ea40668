// Drives the real game like a player: starts the program in a temporary folder, finds its
// window on the X server, sends keys and clicks through xdotool, reads pixels from the window
// and, at the end, the program's output, status and files.
//
// Every wait polls a condition until a deadline; nothing sleeps for a fixed time.
//
// An X error (reading a window that is gone, or pixels off the screen) fails only the call that
// met it, which says why; it never ends the test program. The game never outlives the test
// program that started it, however that ends: when the thread that started it ends, the kernel
// kills the game too.
#pragma once

#include <test_support/temp_dir.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// Why the scenarios cannot run here, or none when they can.
[[nodiscard]] std::optional<std::string> falta_algo();

struct Pixel {
  std::uint8_t r{0}, g{0}, b{0};
  bool operator==(const Pixel&) const = default;
};

// A picture as rows of RGB, top row first.
struct Imagen {
  int ancho{0};
  int alto{0};
  std::vector<Pixel> px;
  [[nodiscard]] bool vacia() const { return px.empty(); }
  [[nodiscard]] Pixel en(int x, int y) const {
    return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(ancho) + static_cast<std::size_t>(x)];
  }
  bool operator==(const Imagen&) const = default;
};

// Saves a picture as a PPM file under the build folder's artefacts, for a reviewer to look at;
// `borrar_imagen` removes one left by an earlier run.
void guardar_imagen(const std::string& nombre, const Imagen& imagen);
void borrar_imagen(const std::string& nombre);

// The pixels of a rectangle of window `ventana` (a negative size reaches the window's edge; the
// rectangle is clipped to the window), or an empty picture with `fallo` saying why.
[[nodiscard]] Imagen captura_de(std::uint64_t ventana, int x, int y, int ancho, int alto, std::string& fallo);

// Whether the X server still has window `ventana` (true when the display cannot be opened).
[[nodiscard]] bool hay_ventana(std::uint64_t ventana);

// Where a window stands on its screen, and the screen's size.
struct Lugar {
  int x{0}, y{0};
  int pantalla_ancho{0}, pantalla_alto{0};
  // The largest size the window can take from where it stands with every pixel on the screen,
  // which is where pixels can be read.
  [[nodiscard]] int ancho_libre() const { return pantalla_ancho - x; }
  [[nodiscard]] int alto_libre() const { return pantalla_alto - y; }
};

struct Final {
  int status{-1};
  std::string out;
  std::string err;
};

// An X server of the test's own, which the games started while it lives use (and the scenario's
// keys and captures with them), so that it can be taken from under a game: `cortar` ends it, as
// a display server that goes away does.
class PantallaPropia {
 public:
  PantallaPropia();
  ~PantallaPropia();
  PantallaPropia(const PantallaPropia&) = delete;
  PantallaPropia& operator=(const PantallaPropia&) = delete;

  // Whether the server runs and accepts connections.
  [[nodiscard]] bool lista() const { return !nombre_.empty(); }
  void cortar();

 private:
  int pid_{-1};
  std::string nombre_;    // ":N"
  std::string anterior_;  // DISPLAY before
};

// One standard stream of a game: by default the harness's own (standard input the test
// program's, output and error the files "stdout" and "stderr" of the game's folder), else closed
// or a descriptor of the test.
struct Flujo {
  enum class Como : std::uint8_t { DelArnes, Cerrado, Descriptor };
  Como como{Como::DelArnes};
  int fd{-1};  // with `Descriptor`

  [[nodiscard]] static Flujo cerrado() { return {.como = Como::Cerrado, .fd = -1}; }
  [[nodiscard]] static Flujo en(int fd) { return {.como = Como::Descriptor, .fd = fd}; }
};
struct Flujos {
  Flujo entrada, salida, error;
};

class Partida {
 public:
  // Starts the game with `args` in a fresh working folder (HOME and XDG_DATA_HOME inside it)
  // and `BRIMTAL_ID` set when given, after `preparar` (when given) has made ready what the game
  // needs in the folder. Its standard output is the file "stdout" of the folder, or the
  // descriptor `fd_salida` when one is given (the file then stays empty). The game lives no
  // longer than the calling thread.
  // `flujos` gives the game other standard streams (a descriptor there stands before
  // `fd_salida`).
  explicit Partida(std::vector<std::string> args, std::optional<std::string> brimtal_id = std::nullopt,
                   const std::function<void(const std::filesystem::path&)>& preparar = {}, int fd_salida = -1,
                   Flujos flujos = {});
  ~Partida();
  Partida(const Partida&) = delete;
  Partida& operator=(const Partida&) = delete;

  // Waits until the window is mapped and has the focus; false on timeout.
  [[nodiscard]] bool esperar_ventana(std::chrono::milliseconds limite = 60s);
  [[nodiscard]] bool viva() const;

  void tecla(const std::string& nombre);  // an xdotool key name: "q", "space", "Right"
  // Several keys in one burst, without delay between them.
  void teclas(const std::vector<std::string>& nombres);
  void escribir(const std::string& texto);
  // Points are in window pixels.
  void click(int x, int y, int boton = 1);
  void rueda(int x, int y, bool arriba);
  void mover_puntero(int x, int y);
  // Holds the game still until `seguir`, as a busy machine does: what the X server sends it
  // meanwhile waits, and the game then reads it all in one batch.
  void detener();
  void seguir();
  // Gives the keyboard focus to the screen's root window and back to the game's window, and
  // returns once the server has done both.
  void volver_a_enfocar();
  // Asks the window to close as a window manager does when the player clicks its close button
  // (WM_DELETE_WINDOW), and returns once the server has sent the request.
  void cerrar_ventana();
  // Destroys the window from a connection of the test's own, as a tool that kills windows may,
  // and returns once the server has done it.
  void destruir_ventana();
  // Whether some program holds the clipboard (CLIPBOARD): after a copy, the game.
  [[nodiscard]] bool portapapeles_con_dueno() const;
  // Another program asks for the clipboard as text and destroys its window at once, before any
  // answer can reach it; returns once the server has done both.
  void pedir_portapapeles_y_desaparecer();
  // Another program drags something over the middle of the window (the drag's first message
  // and a position) and destroys its window at once; returns once the server has done it all.
  void arrastrar_y_desaparecer();
  // Resizes the window and waits until its pixels have the new size; false on timeout.
  [[nodiscard]] bool redimensionar(int ancho, int alto, std::chrono::milliseconds limite = 20s);

  // The window's pixels, or those of a rectangle of it (faster to read); empty while they
  // cannot be read, and then `fallo_de_lectura` says why.
  [[nodiscard]] Imagen captura() const;
  [[nodiscard]] Imagen captura(int x, int y, int ancho, int alto) const;
  // Why the last capture, or the last `lugar`, came back empty; empty when it did not.
  [[nodiscard]] const std::string& fallo_de_lectura() const { return fallo_de_lectura_; }
  // Where the window stands now; none (with why in `fallo_de_lectura`) when that cannot be read.
  [[nodiscard]] std::optional<Lugar> lugar() const;

  // Polls `condicion` until it holds or the deadline passes.
  [[nodiscard]] static bool esperar(const std::function<bool()>& condicion, std::chrono::milliseconds limite);

  // Waits for the program to end (killing it after the deadline) and collects its output.
  [[nodiscard]] Final terminar(std::chrono::milliseconds limite = 30s);

  // The last lines the program wrote on standard error so far (its key log among them).
  [[nodiscard]] std::string ultimas_lineas_de_error(std::size_t lineas = 12) const;

  [[nodiscard]] const std::filesystem::path& carpeta() const { return dir_.path; }
  [[nodiscard]] std::uint64_t ventana() const { return ventana_; }
  // The game's process id; -1 when it could not be started.
  [[nodiscard]] int pid() const { return pid_; }
  // What the game's descriptor `fd` is now, as the system names it ("/dev/null",
  // "socket:[…]"); empty when it is closed or cannot be read.
  [[nodiscard]] std::string descriptor(int fd) const;

 private:
  test_support::TempDir dir_;
  int pid_{-1};
  std::uint64_t ventana_{0};
  std::optional<Final> final_;
  mutable std::string fallo_de_lectura_;
};

}  // namespace e2e
