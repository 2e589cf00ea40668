// The program itself: its dynamic symbol table carries the two grammars' entry points, and the
// shared libraries it names are those its first frame draws with.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace {

// What `herramienta` (a binutils program with its options) prints about the program.
std::string sobre_el_programa(const std::string& herramienta) {
  const std::string orden = herramienta + " '" + PROGRAMA + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> salida_de(::popen(orden.c_str(), "r"), ::pclose);
  if (!salida_de) return {};
  std::string salida;
  char bloque[4096];
  for (std::size_t n; (n = std::fread(bloque, 1, sizeof bloque, salida_de.get())) > 0;) salida.append(bloque, n);
  return salida;
}

// The defined dynamic symbols of the program, one "address type name" line each.
std::string simbolos_dinamicos() { return sobre_el_programa("nm -D --defined-only"); }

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

// Every shared library the program names is mapped, relocated and searched before its first
// frame. Assistive tools' libraries come with the accessibility module, only on a desktop that
// has an accessibility bus; the highlighter's, the hash's, the vector painter's (cairo and
// pixman, whose X backends the painter does not draw to), fontconfig, libsodium and fmt are
// linked in whole.
TEST(Programa, NamesNoLibraryItsFirstFrameDoesNotUse) {
  const std::string dinamica = sobre_el_programa("readelf -d");
  ASSERT_NE(dinamica.find("(NEEDED)"), std::string::npos) << "readelf could not read " << PROGRAMA;
  for (const char* fuera : { "[libatk-1.0.so", "[libatk-bridge-2.0.so", "[libatspi.so", "[libtree-sitter.so",
                             "[libxxhash.so", "[libcairo.so", "[libpixman-1.so", "[libxcb-render.so",
                             "[libxcb-shm.so", "[libfontconfig.so", "[libsodium.so", "[libfmt.so" }) {
    EXPECT_EQ(dinamica.find(fuera), std::string::npos) << PROGRAMA << " names " << fuera << "]";
  }
}

// A library linked in whole keeps its functions to the program: exported, they would stand in
// for those of the shared copy that a library loaded later (a module, a driver) brings along, and
// that copy's callers would work on the program's state.
TEST(Programa, ExportsNoFunctionOfTheLibrariesItHoldsWhole) {
  const std::string simbolos = simbolos_dinamicos();
  ASSERT_FALSE(simbolos.empty()) << "nm could not read " << PROGRAMA;
  for (const char* prefijo : { " cairo_", " pixman_", " Fc", " sodium_", " crypto_", " XXH", " ts_" }) {
    EXPECT_EQ(simbolos.find(prefijo), std::string::npos) << PROGRAMA << " exports" << prefijo << "…";
  }
}

}  // namespace
