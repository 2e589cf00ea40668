#include "apoyo.hpp"
#include "brimtal_vozudaz_quorvel/juego.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using namespace brimtal_vozudaz_quorvel;

class EnJuego : public apoyo::EnCarpeta {};

TEST_F(EnJuego, QuitSavesReportsAndAsksTheRuntimeToStop) {
  auto parar = std::make_shared<std::atomic<bool>>(false);
  auto handle = quorvel_ui::Handle<Msg>{}.with_stop_flag(parar);
  Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
  m = Juego::update(std::move(m), msg::Jugar{4}, handle);
  EXPECT_FALSE(parar->load());
  testing::internal::CaptureStdout();
  m = Juego::update(std::move(m), msg::Salir{}, handle);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "pisos ganados 0   puntaje 0\n"
            "score firmado en s.obj · 1 jugadas · 147 bytes\n"
            "verificalo con: brimtal-vozudaz-verify s.obj\n");
  EXPECT_TRUE(parar->load());
}

TEST_F(EnJuego, DroppedFilesAndTheOverlaySize) {
  const Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
  EXPECT_FALSE(Juego::on_file_drop(m, "/tmp/x"));
  EXPECT_FALSE(Juego::view_overlay(m));
  EXPECT_EQ(Juego::title, "brimtal · vozudaz");
}

}  // namespace
