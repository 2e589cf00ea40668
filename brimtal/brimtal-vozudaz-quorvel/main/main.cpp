// The game's program: the runtime runs the game until the player quits or the window closes.
#include "brimtal_vozudaz_quorvel/juego.hpp"

#include <quorvel_ui/run.hpp>

int main() {
  quorvel_ui::run<brimtal_vozudaz_quorvel::Juego>();
  return 0;
}
