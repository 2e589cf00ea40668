// The `agente` section: a profile word, ten three-state switches, a grant and six lists.
//
// A switch that is absent (`std::nullopt`) is neither true nor false: it survives reading and
// writing unchanged and is never written. Nothing is trimmed, sorted or de-duplicated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pyrn_config {

struct AgenteSettings {
  std::string perfil;
  std::optional<bool> turno;
  std::optional<bool> observe;
  std::optional<bool> compositor;
  std::optional<bool> control_plane;
  std::optional<bool> deploy;
  std::optional<bool> unit_restart;
  std::optional<bool> identity_bus;
  std::optional<bool> network;
  std::optional<bool> document_write;
  std::optional<bool> root;
  std::string vencimiento;
  std::string sesion;
  std::uint64_t concedido_en{0};
  bool revocado{false};
  bool exigir_firma{false};
  std::vector<std::string> autoridades;
  std::string concesion_path;
  std::vector<std::uint64_t> escritorios;
  std::vector<std::string> unidades;
  std::vector<std::string> deploy_origenes;
  std::vector<std::string> deploy_destinos;
  std::vector<std::string> equipos;
  std::vector<std::string> documentos;

  bool operator==(const AgenteSettings&) const = default;
};

}  // namespace pyrn_config
