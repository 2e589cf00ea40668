// Shared by the game's model tests: a fixed player, a temporary working and data folder.
#pragma once

#include "brimtal_vozudaz_quorvel/modelo.hpp"
#include "brimtal_vozudaz_quorvel/update.hpp"

#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace apoyo {

inline brimtal_vozudaz_quorvel::Seed jugador() {
  std::array<std::uint8_t, 32> b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return brimtal_vozudaz_quorvel::Seed(b);
}

// Runs each test in a fresh folder that is also the data folder, so score files and the
// history land there. The folder is entered in the constructor, before the members of a derived
// fixture (a model that reads the history) are built, so none of them sees the real data folder.
class EnCarpeta : public ::testing::Test {
 protected:
  EnCarpeta() : anterior_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path);
    ::setenv("XDG_DATA_HOME", (dir_.path / "datos").c_str(), 1);
  }
  ~EnCarpeta() override { std::filesystem::current_path(anterior_); }

  [[nodiscard]] std::filesystem::path ruta(const char* nombre) const { return dir_.path / nombre; }
  [[nodiscard]] std::filesystem::path historial() const { return dir_.path / "datos" / "brimtal" / "historial.obj"; }

  test_support::TempDir dir_;
  std::filesystem::path anterior_;
};

// The whole content of a temporary file written by the quit report; closes it.
inline std::string leer(std::FILE* f) {
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}

// Handles one message and waits for the save it asked for, so that the file and the status
// can be checked at once.
inline brimtal_vozudaz_quorvel::Modelo enviar(brimtal_vozudaz_quorvel::Modelo m,
                                              const brimtal_vozudaz_quorvel::Msg& mensaje) {
  bool salir = false;
  m = brimtal_vozudaz_quorvel::update(std::move(m), mensaje, salir);
  m.esperar_guardado();
  return m;
}

}  // namespace apoyo
