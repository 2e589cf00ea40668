/*
 * Turns a publishing error into one message, a fixed prefix followed by texto.
 */
#include "fork_proof/publicacion.hpp"

namespace fork_proof::publicacion {

std::string ErrorPublicacion::mostrar() const { return "no se pudo publicar el sello: " + texto; }

}  // namespace fork_proof::publicacion
