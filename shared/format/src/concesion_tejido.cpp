/*
 * Checks the name patterns of fabric grants, decides whether a grant covers a given use, and turns
 * grants into bytes and back. A grant read from bytes passes `validar` before the caller gets it,
 * while `serializar` runs no such check. `permite` does not look at the version, so it relies on a
 * body that `validar` has accepted.
 */
#include "format/concesion_tejido.hpp"

#include "cuerpo_firmado.hpp"
#include "nombre_punteado.hpp"

namespace format::concesion_tejido {

namespace {

constexpr std::string_view kTodos = "*";
constexpr std::string_view kMiembros = ".*";

}  // namespace

// Three shapes pass: a lone `*`, one undotted namespace followed by `.*`, or an exact dotted name
// without a star. So `red.*` is accepted, while `.*`, `a.b.*` and `red.x*` are refused.
bool patron_bien_formado(std::string_view patron) {
  if (patron == kTodos) return true;
  if (patron.ends_with(kMiembros)) {
    const std::string_view ns = patron.substr(0, patron.size() - kMiembros.size());
    return !ns.empty() && ns.find_first_of(".*") == std::string_view::npos;
  }
  return patron.find('*') == std::string_view::npos && nombre_punteado(patron);
}

bool patron_cubre(std::string_view patron, std::string_view nombre) {
  if (patron == kTodos) return true;
  if (patron.size() >= 2 && patron.ends_with(kMiembros)) {
    const std::string_view ns = patron.substr(0, patron.size() - kMiembros.size());
    // At least one byte must follow the dot: `red.*` covers `red.a` (5 >= 3 + 2) but not `red.`,
    // and `redes.a` fails on the dot. The size test also keeps the index in range.
    return nombre.size() >= ns.size() + 2 && nombre.starts_with(ns) && nombre[ns.size()] == '.';
  }
  return patron == nombre;
}

tl::expected<cable::Hash, ErrorConcesion> CuerpoConcesion::id() const {
  return cuerpo_firmado::id(*this, ErrorConcesion{ErrorConcesion::Codificacion{}});
}

tl::expected<void, ErrorConcesion> CuerpoConcesion::validar() const {
  if (version != kVersion) return tl::unexpected(ErrorConcesion{ErrorConcesion::VersionDesconocida{version}});
  if (desde >= hasta) return tl::unexpected(ErrorConcesion{ErrorConcesion::VentanaVacia{}});
  if (!patron_bien_formado(patron)) return tl::unexpected(ErrorConcesion{ErrorConcesion::PatronMalFormado{}});
  return {};
}

bool CuerpoConcesion::permite(const std::array<std::uint8_t, 32>& clave, std::string_view nombre,
                              std::uint64_t instante) const {
  // The window is half-open: with 10 and 20, instant 10 passes and 20 does not.
  return clave == titular && desde <= instante && instante < hasta && patron_cubre(patron, nombre);
}

tl::expected<Bytes, ErrorConcesion> ConcesionTejido::serializar() const {
  return cuerpo_firmado::encode_as(*this, ErrorConcesion{ErrorConcesion::Codificacion{}});
}

tl::expected<ConcesionTejido, ErrorConcesion> ConcesionTejido::deserializar(std::span<const std::uint8_t> bytes) {
  return cuerpo_firmado::decode_validated<ConcesionTejido>(bytes, ErrorConcesion{ErrorConcesion::Codificacion{}});
}

}  // namespace format::concesion_tejido
