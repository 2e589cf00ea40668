// The watchdog's record of slow call sites and the pieces of its lines.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_ui::vigia {

// The threshold a variable's value gives: none, empty or not a number (whole value, no
// trimming) gives the default; a NaN gives the default too, since it would compare as
// "never slow" or "always slow" depending on the test's direction.
[[nodiscard]] double threshold_from(std::optional<std::string_view> raw, double fallback);

struct Peor {
  double ms { 0.0 };
  std::uint32_t veces { 0 };
};

class Vigia {
 public:
  // The line to write for a slow `update` at `label`, or none.
  [[nodiscard]] std::optional<std::string> registrar(const std::string& label, double ms, double umbral);
  // The same for a view label ("view()", "view_overlay()").
  [[nodiscard]] std::optional<std::string> registrar_vista(const std::string& label, double ms, double umbral);
  [[nodiscard]] const std::map<std::string, Peor>& peores() const { return peores_; }

 private:
  // Counts the call; true with the record when it is the first or a new worst.
  Peor* count(const std::string& label, double ms, double umbral);
  std::map<std::string, Peor> peores_ {};
};

// The part of a path after its last "quorvel-ui/", or the whole path.
[[nodiscard]] std::string nombre_corto(std::string_view path);

void avisar_vista_primera(const std::string& label, double ms);

}  // namespace quorvel_ui::vigia
