// What the end-to-end tests share: the player and the command line every game starts with, and
// the skip of a test where the scenarios cannot run.
#pragma once

#include "jugador_x.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

inline const std::string ID = "6a1f0c9e3b7d2a58e4c6b0f19d3e7a2c5b8f1e4d7a0c3b6e9f2d5a8c1b4e7f00";
inline const std::vector<std::string> ARGS{"--date", "20250101", "--out", "s.obj"};

}  // namespace e2e

#define SIN_ENTORNO_SALTAR()                                    \
  do {                                                          \
    if (auto falta = e2e::falta_algo()) GTEST_SKIP() << *falta; \
  } while (0)
