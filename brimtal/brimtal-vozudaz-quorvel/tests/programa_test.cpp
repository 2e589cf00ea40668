// The program itself: its dynamic symbol table carries the two grammars' entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The defined dynamic symbols of the program, one "address type name" line each.
std::string simbolos_dinamicos() {
  const std::string orden = std::string("nm -D --defined-only '") + PROGRAMA + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> nm(::popen(orden.c_str(), "r"), ::pclose);
  if (!nm) return {};
  std::string salida;
  char bloque[4096];
  for (std::size_t n; (n = std::fread(bloque, 1, sizeof bloque, nm.get())) > 0;) salida.append(bloque, n);
  return salida;
}

TEST(Programa, ExportsEveryGrammarLanguageFunction) {
  const std::string simbolos = simbolos_dinamicos();
  ASSERT_FALSE(simbolos.empty()) << "nm could not read " << PROGRAMA;
  std::istringstream nombres(GRAMMAR_FUNCTIONS);
  std::size_t cuantos = 0;
  for (std::string nombre; nombres >> nombre; ++cuantos) {
    EXPECT_NE(simbolos.find(" T " + nombre + "\n"), std::string::npos) << nombre << " is not exported";
  }
  EXPECT_GT(cuantos, 0u) << "the build names no grammar";
}

}  // namespace
