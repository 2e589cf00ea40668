#include "espacios.hpp"

#include <unicode/white_space.hpp>

namespace veska_core::desafio::espacios {
namespace {

std::size_t largo_utf8(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;  // a stray byte: step over it alone
}

}  // namespace

std::string_view recortar(std::string_view text) { return unicode::trim(text); }

std::pair<std::size_t, std::size_t> primer_espacio(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = largo_utf8(static_cast<unsigned char>(text[i]));
    std::string_view rest = text.substr(i);
    if (unicode::trim_start(rest).size() < rest.size()) return {i, len};
    i += len;
  }
  return {text.size(), 0};
}

}  // namespace veska_core::desafio::espacios
