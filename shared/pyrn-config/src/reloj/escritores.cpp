// The writers: read the file, apply one transition, write it back.
#include "pyrn_config/reloj.hpp"

namespace pyrn_config::reloj {

// Without a `home`, both the read and the write use the process's own state folder. A missing file
// reads as a default state, so `arranque` has one to work on even the first time.
void empezar_grabacion_en(const std::optional<std::filesystem::path>& home,
                          const std::optional<Propietario>& propietario, const PyrnConfig& config) {
  guardar(arranque(reloj_de_grabacion_en(home), config, reloj_real()), home, propietario);
}

void terminar_grabacion_en(const std::optional<std::filesystem::path>& home,
                           const std::optional<Propietario>& propietario) {
  guardar(cierre(reloj_de_grabacion_en(home), reloj_real()), home, propietario);
}

void clavar_estaca_en(const std::optional<std::filesystem::path>& home,
                      const std::optional<Propietario>& propietario, std::string archivo) {
  guardar(clavar(reloj_de_grabacion_en(home), reloj_real(), std::move(archivo)), home, propietario);
}

void elegir_estaca(std::optional<std::uint32_t> n) {
  RelojDeGrabacion estado = reloj_de_grabacion_en(std::nullopt);
  // A number that no stake carries clears the choice: with stakes 0 and 1, asking for 7 stores
  // none.
  estado.desde = n && estado.estaca(*n) != nullptr ? n : std::nullopt;
  guardar(estado, std::nullopt, std::nullopt);
}

// The file is overwritten with a default state, not deleted, so the recording fields are reset
// along with the stakes.
void borrar_estacas() { guardar(RelojDeGrabacion{}, std::nullopt, std::nullopt); }

std::vector<std::string> borrar_tomas(const std::vector<std::uint32_t>& numeros) {
  auto [estado, archivos] = quitar_estacas(reloj_de_grabacion_en(std::nullopt), numeros);
  guardar(estado, std::nullopt, std::nullopt);
  // A structured binding is not moved implicitly on return; without std::move the vector would be
  // copied.
  return std::move(archivos);
}

}  // namespace pyrn_config::reloj
