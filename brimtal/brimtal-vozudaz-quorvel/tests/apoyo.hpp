// Shared by the game's model tests: a fixed player, a temporary working and data folder.
#pragma once

#include "brimtal_vozudaz_quorvel/modelo.hpp"
#include "brimtal_vozudaz_quorvel/update.hpp"

#include <atomic_file/atomic_file.hpp>
#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Another process in the middle of a write of `destino`: it holds the file's temporary, locked,
// from its construction until `soltar` (or its destruction), then removes the temporary and
// ends, as a writer does once its write is given up.
class OtroEscritor {
 public:
  explicit OtroEscritor(const std::filesystem::path& destino) {
    const std::string tmp = atomic_file::temporary_for(destino).string();
    int listo[2];
    int seguir[2];
    if (::pipe(listo) != 0 || ::pipe(seguir) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(listo[0]);
      ::close(seguir[1]);
      const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      (void)!::write(listo[1], "x", 1);
      char c = 0;
      (void)!::read(seguir[0], &c, 1);  // returns once the test closes its end
      ::unlink(tmp.c_str());
      ::_exit(0);
    }
    ::close(listo[1]);
    ::close(seguir[0]);
    seguir_ = seguir[1];
    char c = 0;
    listo_ = pid_ > 0 && ::read(listo[0], &c, 1) == 1;
    ::close(listo[0]);
  }
  OtroEscritor(const OtroEscritor&) = delete;
  OtroEscritor& operator=(const OtroEscritor&) = delete;
  ~OtroEscritor() { soltar(); }

  // The other process holds the temporary.
  [[nodiscard]] bool listo() const { return listo_; }
  void soltar() {
    if (seguir_ < 0) return;
    ::close(seguir_);
    seguir_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // The other process is killed in the middle of its write: its lock goes, its temporary stays.
  void matar() {
    if (seguir_ < 0) return;
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(seguir_);
    seguir_ = -1;
  }

 private:
  pid_t pid_{-1};
  int seguir_{-1};
  bool listo_{false};
};

}  // namespace apoyo
