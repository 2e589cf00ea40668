// Presence records: what an application would tell the desktop about itself and the items it
// holds open (its artefacts). This platform has no place to publish them, so publishing only
// lets go of what it was handed.
#pragma once

#include <string>
#include <vector>

namespace quorvel_plaza {

// One item the application holds open, as a desktop would list it.
struct Artefacto {
  std::string id;      // stable within the application
  std::string titulo;  // what a person reads
  std::string ruta;    // the item's file, empty when it has none
  friend bool operator==(const Artefacto&, const Artefacto&) = default;
};

// The application's own presence: its name as the desktop shows it.
struct Presencia {
  std::string aplicacion;
};

// Publishes the presence with its artefacts; on this platform the list is released and
// nothing is published.
void publicar_presencia(const Presencia& presencia, std::vector<Artefacto> artefactos);

}  // namespace quorvel_plaza
