/*
 * Gives each codec error a fixed Spanish text, for direct use or through a stream.
 */
#include "format/error.hpp"

#include <ostream>

namespace format {

std::string_view to_string(Error error) {
  // With no default label, compilers that warn about unhandled enumerators can point out one added
  // without a text.
  switch (error) {
    case Error::UnexpectedEnd: return "fin de entrada inesperado";
    case Error::InvalidBool: return "booleano no valido (ni 0 ni 1)";
    case Error::VarintTooLong: return "varint demasiado largo";
    case Error::VarintOverflow: return "varint fuera de rango";
    case Error::InvalidUtf8: return "texto no es utf-8 valido";
    case Error::InvalidOptionTag: return "etiqueta de opcion no valida (ni 0 ni 1)";
    case Error::UnknownVariant: return "indice de variante fuera de rango";
    case Error::TooDeep: return "anidamiento demasiado profundo";
    case Error::InvalidValue: return "valor no valido";
    case Error::NotCanonical: return "codificacion no canonica";
  }
  // Reached by a value that matches no case, such as an integer cast to `Error`.
  return "error de codificacion desconocido";
}

std::ostream& operator<<(std::ostream& out, Error error) { return out << to_string(error); }

}  // namespace format
