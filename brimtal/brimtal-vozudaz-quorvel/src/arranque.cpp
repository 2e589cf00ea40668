#include "brimtal_vozudaz_quorvel/arranque.hpp"

#include <brimtal_vozudaz_cli/fecha.hpp>
#include <brimtal_vozudaz_cli/identidad.hpp>

#include <fmt/format.h>

#include <fstream>
#include <iterator>

namespace brimtal_vozudaz_quorvel {

std::vector<std::string> argumentos_del_proceso() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string todo{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> args;
  std::size_t inicio = 0;
  while (inicio < todo.size()) {
    const std::size_t fin = todo.find('\0', inicio);
    const std::size_t hasta = fin == std::string::npos ? todo.size() : fin;
    args.emplace_back(todo.substr(inicio, hasta - inicio));
    inicio = hasta + 1;
  }
  return args;
}

std::optional<std::string_view> valor_de(std::span<const std::string> args, std::string_view opcion) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != opcion) continue;
    if (i + 1 < args.size()) return std::string_view(args[i + 1]);
    return std::nullopt;
  }
  return std::nullopt;
}

std::uint32_t fecha_de(std::span<const std::string> args) {
  if (const auto v = valor_de(args, "--date")) {
    if (const auto fecha = leer_u32(*v)) return *fecha;
  }
  return brimtal_vozudaz_cli::hoy();
}

std::filesystem::path salida_de(std::span<const std::string> args, std::uint32_t fecha) {
  if (const auto v = valor_de(args, "--out")) return std::filesystem::path(std::string(*v));
  return nombre_del_dia(fecha);
}

Lugares lugares_de(std::span<const std::string> args) {
  return Lugares{.salida = salida_de(args, fecha_de(args)),
                 .historial = Historial::ruta(),
                 .identidad = brimtal_vozudaz_cli::ruta_de_identidad()};
}

std::optional<std::string> score_inservible(std::span<const std::string> args) {
  for (const ArchivoDeEstado& archivo : archivos_de_estado(lugares_de(args))) {
    if (!archivo.al_empezar || !archivo.nombre) continue;
    if (auto porque = salida_inservible(*archivo.nombre)) return porque;
  }
  return std::nullopt;
}

Modelo modelo_inicial(std::span<const std::string> args, const Seed& identidad, std::uint8_t origen) {
  const std::uint32_t fecha = fecha_de(args);
  // The runtime runs `init` while the window's GPU device is made, which on the software driver
  // takes longer than the first floor does on one thread for almost every seed: helper threads
  // would make it no sooner to the first frame and only spend the cores.
  Modelo m = Modelo::nuevo(fecha, identidad, salida_de(args, fecha), brimtal_vozudaz_core::Espera::Nadie);
  m.origen = origen;
  return m;
}

}  // namespace brimtal_vozudaz_quorvel
