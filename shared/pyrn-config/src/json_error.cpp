/*
 * Joins an error's message and key path into one line, or gives the message alone when there is no
 * path.
 */
#include "pyrn_config/json_error.hpp"

namespace pyrn_config {

std::string JsonError::text() const {
  if (path.empty()) return message;
  return message + " at " + path;
}

}  // namespace pyrn_config
