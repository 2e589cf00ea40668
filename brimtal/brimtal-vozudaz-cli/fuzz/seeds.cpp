// Writes the seed corpus of the identity file's fuzzer: what the game writes to "vozudaz.id",
// and the same text with the white space a hand edit leaves. Run by hand when the writer
// changes: brimtal-vozudaz-cli-fuzz-seeds brimtal/brimtal-vozudaz-cli/fuzz/corpus
#include "brimtal_vozudaz_cli/identidad.hpp"

#include <format_fuzz/seeds.hpp>

#include <array>
#include <string>

int main(int argc, char** argv) {
  const format_fuzz::Seeds s(argc, argv);
  std::array<std::uint8_t, 32> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const std::string digits = brimtal_vozudaz_cli::hex(bytes);
  s.put("brimtal-identity", "escrito", digits);
  s.put("brimtal-identity", "con-linea", digits + "\n");
  s.put("brimtal-identity", "con-blancos", " \t" + digits + "\r\n");
  return 0;
}
