/*
 * Renders a layout error for people or for debugging.
 */
#include "quorvel_layout/error.hpp"

namespace quorvel_layout {

std::string to_string(const LayoutError& error) { return "layout: " + error.message; }

std::string debug_string(const LayoutError& error) {
  std::string out = "Engine(\"";
  for (const char c : error.message) {
    // A message a"b becomes Engine("a\"b"), so its quotes stay distinguishable.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\")";
}

}  // namespace quorvel_layout
