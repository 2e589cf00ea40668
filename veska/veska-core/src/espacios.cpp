/*
 * Finds the first whitespace by stepping through the text one UTF-8 character at a time.
 */
#include "espacios.hpp"

#include <unicode/utf8.hpp>
#include <unicode/white_space.hpp>

namespace veska_core::desafio::espacios {

std::pair<std::size_t, std::size_t> primer_espacio(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = unicode::utf8::decode(text, i).len;  // a stray byte steps alone
    std::string_view rest = text.substr(i);
    // Trimming shortens the rest only when it starts with whitespace; "a b" returns {1, 1}.
    if (unicode::trim_start(rest).size() < rest.size()) return {i, len};
    i += len;
  }
  return {text.size(), 0};
}

}  // namespace veska_core::desafio::espacios
