// Where the clock file lives, reading it and replacing it.
#include "atomic_file/atomic_file.hpp"
#include "dirs/dirs.hpp"
#include "layer_files.hpp"
#include "pyrn_config/reloj.hpp"

namespace pyrn_config::reloj {

std::optional<std::filesystem::path> ruta_del_reloj(
    const std::optional<std::filesystem::path>& home) {
  if (home) return *home / ".local" / "state" / "pyrn" / NOMBRE_DEL_ARCHIVO;
  const auto state = dirs::state_home();
  if (!state) return std::nullopt;
  return *state / "pyrn" / NOMBRE_DEL_ARCHIVO;
}

RelojDeGrabacion reloj_de_grabacion_en(const std::optional<std::filesystem::path>& home) {
  const auto path = ruta_del_reloj(home);
  if (!path) return {};
  auto bytes = detail::read_file(*path);
  if (!bytes || !*bytes) return {};
  auto estado = de_texto(**bytes);
  return estado ? std::move(*estado) : RelojDeGrabacion{};
}

void guardar(const RelojDeGrabacion& estado, const std::optional<std::filesystem::path>& home,
             const std::optional<Propietario>& /*propietario*/) {
  const auto path = ruta_del_reloj(home);
  if (!path) return;
  // The folders keep the owner and mode the process gives them; no ownership is changed.
  (void)atomic_file::ensure_private_dir(path->parent_path());
  const auto text = a_texto(estado);
  if (!text) return;
  (void)atomic_file::replace(*path, *text, atomic_file::Mode::Private);
}

}  // namespace pyrn_config::reloj
