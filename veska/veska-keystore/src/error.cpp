/*
 * Turns an Error into its Spanish text: kind picks the message, and each case reads only the
 * detail fields that belong to that kind.
 */
#include "veska_keystore/keystore.hpp"

#include <fmt/format.h>

namespace veska_keystore {

std::string Error::mensaje() const {
  switch (kind) {
    case ErrorKind::Io: return "I/O: " + io.message();
    case ErrorKind::BadMagic: return "magic inválido — el archivo no parece un keystore de veska";
    case ErrorKind::UnknownVersion:
      return fmt::format("versión de esquema desconocida: {} (esta build soporta {})", version, VERSION);
    case ErrorKind::BadLength:
      return fmt::format("largo de blob inválido: {} bytes (se esperaba exactamente {})", length,
                         KEY_FILE_LEN);
    case ErrorKind::Kdf: return "no se pudo derivar la clave desde la passphrase: " + kdf;
    // Keystore::load also returns this kind when the file decrypts but its seed yields a different
    // identity.
    case ErrorKind::AuthFailed: return "autenticación fallida — passphrase incorrecta o archivo manipulado";
    case ErrorKind::NoDataDir: return "no se pudo resolver el directorio de datos del usuario";
    // The identity is shortened: bytes ab cd ef 01 23 45 67 and so on print as abcdef012345 and an
    // ellipsis.
    case ErrorKind::NotFound: return "identidad no encontrada en el keystore: " + identity.corto();
  }
  // A kind that matches no case gives an empty string.
  return {};
}

}  // namespace veska_keystore
