// Writes the seed corpus of the typed-seed fuzzer: the seed field's text as the game fills it
// (a seed in decimal) and as players change it. Run by hand when the reader changes:
// brimtal-vozudaz-quorvel-fuzz-seeds brimtal/brimtal-vozudaz-quorvel/fuzz/corpus
#include <format_fuzz/seeds.hpp>

#include <cstdint>
#include <string>

int main(int argc, char** argv) {
  const format_fuzz::Seeds s(argc, argv);
  s.put("brimtal-seed", "del-dia", std::to_string(std::uint64_t{0x10094E1FE38DEA28}));
  s.put("brimtal-seed", "mayor", std::to_string(UINT64_MAX));
  s.put("brimtal-seed", "con-blancos", std::string_view(" \t+0042\u3000\n"));
  s.put("brimtal-seed", "fecha", std::string_view("20260114"));
  s.put("brimtal-seed", "letras", std::string_view("semilla"));
  return 0;
}
