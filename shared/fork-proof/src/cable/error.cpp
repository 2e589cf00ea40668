/*
 * Turns codec errors into text errors, and shows that text behind a fixed Spanish prefix.
 */
#include "fork_proof/cable/error.hpp"

namespace fork_proof::cable {

ErrorCable ErrorCable::de(format::Error error) { return ErrorCable{std::string(format::to_string(error))}; }

std::string ErrorCable::mostrar() const { return "(de)serializacion compacta: " + texto; }

}  // namespace fork_proof::cable
