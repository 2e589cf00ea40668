// The game's program: the runtime runs the game until it is left, whichever way: q, the window
// closed, SIGTERM, SIGINT or SIGHUP, the display lost or the window destroyed by another X
// client. Every way runs the game's one closing sequence (`Juego::on_close`), and its status (0
// with everything written, 1 with a record or history left unwritten or the quit report unsaid)
// ends the process from inside `run`.
#include "brimtal_vozudaz_quorvel/juego.hpp"

#include <quorvel_ui/run.hpp>
#include <std_streams/std_streams.hpp>

int main() {
  // First of all: a standard stream the game was started without (`2>&-`) must not become the
  // number of the display connection or of a file, which its lines would then be written into.
  std_streams::ensure_open();
  quorvel_ui::run<brimtal_vozudaz_quorvel::Juego>();
  return 0;
}
