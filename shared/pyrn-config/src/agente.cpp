/*
 * Maps the AgenteSettings record to and from its JSON section through one field table. Reading and
 * writing both walk AGENTE_FIELDS, so a key's spelling and its member are paired in a single
 * place. A new setting needs its row there to be loaded and saved.
 */
#include "pyrn_config/agente.hpp"

#include "sections.hpp"

namespace pyrn_config::detail {

// Switches that are not set are never written, neither as null nor as false; the six trailing
// lists only when they hold something.
static const std::array AGENTE_FIELDS{
    field<&AgenteSettings::perfil>("perfil"),
    field<&AgenteSettings::turno>("turno"),
    field<&AgenteSettings::observe>("observe"),
    field<&AgenteSettings::compositor>("compositor"),
    field<&AgenteSettings::control_plane>("control_plane"),
    field<&AgenteSettings::deploy>("deploy"),
    field<&AgenteSettings::unit_restart>("unit_restart"),
    field<&AgenteSettings::identity_bus>("identity_bus"),
    field<&AgenteSettings::network>("network"),
    field<&AgenteSettings::document_write>("document_write"),
    field<&AgenteSettings::root>("root"),
    field<&AgenteSettings::vencimiento>("vencimiento"),
    field<&AgenteSettings::sesion>("sesion"),
    field<&AgenteSettings::concedido_en>("concedido_en"),
    field<&AgenteSettings::revocado>("revocado"),
    field<&AgenteSettings::exigir_firma>("exigir_firma"),
    field<&AgenteSettings::autoridades>("autoridades"),  // an empty list is still written, as []
    field<&AgenteSettings::concesion_path>("concesion_path"),
    field<&AgenteSettings::escritorios, Written::WhenNotEmpty>("escritorios"),
    field<&AgenteSettings::unidades, Written::WhenNotEmpty>("unidades"),
    field<&AgenteSettings::deploy_origenes, Written::WhenNotEmpty>("deploy_origenes"),
    field<&AgenteSettings::deploy_destinos, Written::WhenNotEmpty>("deploy_destinos"),
    field<&AgenteSettings::equipos, Written::WhenNotEmpty>("equipos"),
    field<&AgenteSettings::documentos, Written::WhenNotEmpty>("documentos"),
};
// The array takes its size from its rows, so this stops the build when a row is added or dropped
// without updating the count.
static_assert(AGENTE_FIELDS.size() == 24);

// Resetting `out` first keeps values of an earlier read from surviving in a reused record; the
// previous content is gone even when the read then fails.
ReadResult read_value(const Json& value, AgenteSettings& out, const ReadContext& ctx) {
  out = AgenteSettings{};
  return read_record(value, out, AGENTE_FIELDS, "struct AgenteSettings", ctx);
}

// The write context is left unnamed because nothing in this section depends on it.
Json write_value(const AgenteSettings& section, WriteContext) { return write_record(section, AGENTE_FIELDS); }

}  // namespace pyrn_config::detail
