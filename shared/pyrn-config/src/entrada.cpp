/*
 * Reads and writes the wheel settings of mouse and touchpad and tells whether each asks for
 * natural scrolling. The words are kept as read and judged only when asked, so an unknown or empty
 * word is no error and simply means not natural.
 */
#include "pyrn_config/entrada.hpp"

#include "sections.hpp"
#include "unicode/white_space.hpp"

namespace pyrn_config {
namespace {

// Blanks around the word are ignored but case is not: " natural " matches, "Natural" does not.
bool is_natural(std::string_view word) noexcept { return unicode::trim(word) == "natural"; }

}  // namespace

bool EntradaConfig::raton_natural() const noexcept { return is_natural(rueda_raton); }
bool EntradaConfig::touchpad_natural() const noexcept { return is_natural(rueda_touchpad); }

namespace detail {

static const std::array ENTRADA_FIELDS{
    field<&EntradaConfig::rueda_raton>("rueda_raton"),
    field<&EntradaConfig::rueda_touchpad>("rueda_touchpad"),
};

ReadResult read_value(const Json& value, EntradaConfig& out, const ReadContext& ctx) {
  out = EntradaConfig{};
  return read_record(value, out, ENTRADA_FIELDS, "struct EntradaConfig", ctx);
}

Json write_value(const EntradaConfig& section, WriteContext) { return write_record(section, ENTRADA_FIELDS); }

}  // namespace detail
}  // namespace pyrn_config
