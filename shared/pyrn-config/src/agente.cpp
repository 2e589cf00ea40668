#include "pyrn_config/agente.hpp"

#include "sections.hpp"

namespace pyrn_config::detail {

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
    field<&AgenteSettings::autoridades>("autoridades"),
    field<&AgenteSettings::concesion_path>("concesion_path"),
    field<&AgenteSettings::escritorios>("escritorios"),
    field<&AgenteSettings::unidades>("unidades"),
    field<&AgenteSettings::deploy_origenes>("deploy_origenes"),
    field<&AgenteSettings::deploy_destinos>("deploy_destinos"),
    field<&AgenteSettings::equipos>("equipos"),
    field<&AgenteSettings::documentos>("documentos"),
};
static_assert(AGENTE_FIELDS.size() == 24);

ReadResult read_value(const Json& value, AgenteSettings& out, const ReadContext& ctx) {
  out = AgenteSettings{};
  return read_record(value, out, AGENTE_FIELDS, "struct AgenteSettings", ctx);
}

namespace {

// Absent switches are never written, neither as null nor as false.
void put_switch(Json& j, const char* key, const std::optional<bool>& value) {
  if (value) j[key] = *value;
}

// The six trailing lists are written only when they hold something.
template <class T>
void put_list_if_any(Json& j, const char* key, const std::vector<T>& list) {
  if (!list.empty()) j[key] = list;
}

}  // namespace

Json to_json(const AgenteSettings& s) {
  Json j = Json::object();
  j["perfil"] = s.perfil;
  put_switch(j, "turno", s.turno);
  put_switch(j, "observe", s.observe);
  put_switch(j, "compositor", s.compositor);
  put_switch(j, "control_plane", s.control_plane);
  put_switch(j, "deploy", s.deploy);
  put_switch(j, "unit_restart", s.unit_restart);
  put_switch(j, "identity_bus", s.identity_bus);
  put_switch(j, "network", s.network);
  put_switch(j, "document_write", s.document_write);
  put_switch(j, "root", s.root);
  j["vencimiento"] = s.vencimiento;
  j["sesion"] = s.sesion;
  j["concedido_en"] = s.concedido_en;
  j["revocado"] = s.revocado;
  j["exigir_firma"] = s.exigir_firma;
  j["autoridades"] = Json(s.autoridades);  // an empty list is still written, as []
  j["concesion_path"] = s.concesion_path;
  put_list_if_any(j, "escritorios", s.escritorios);
  put_list_if_any(j, "unidades", s.unidades);
  put_list_if_any(j, "deploy_origenes", s.deploy_origenes);
  put_list_if_any(j, "deploy_destinos", s.deploy_destinos);
  put_list_if_any(j, "equipos", s.equipos);
  put_list_if_any(j, "documentos", s.documentos);
  return j;
}

}  // namespace pyrn_config::detail
