// Reading the settings: the layered merge and the single-file readers.
#include "pyrn_config/load.hpp"

#include "layer_files.hpp"
#include "pyrn_config/json_tree.hpp"
#include "pyrn_config/paths.hpp"

namespace pyrn_config {
namespace detail {

Json effective_until(std::optional<ConfigLayer> hasta, std::vector<LoadProblem>* problems) {
  Json merged = PyrnConfig::defaults().to_json_value();
  // The sources in merge order; the credentials file has no layer of its own, so the walk
  // can never stop at it.
  struct Source {
    std::optional<ConfigLayer> layer;
    std::optional<std::filesystem::path> (*path)();
  };
  const Source sources[] = {
      {ConfigLayer::System, nullptr},
      {ConfigLayer::User, user_config_path},
      {std::nullopt, credentials_path},
      {ConfigLayer::Context, context_config_path},
  };
  for (const Source& source : sources) {
    if (hasta && source.layer == hasta) break;
    if (source.path == nullptr) continue;  // the system layer contributes nothing here
    const auto path = source.path();      // the folder is looked up again for each file
    if (!path) continue;
    if (auto value = read_layer_value(*path, problems)) merge_json(merged, *value);
  }
  return merged;
}

}  // namespace detail

Json efectiva_hasta(std::optional<ConfigLayer> hasta) {
  return detail::effective_until(hasta, nullptr);
}

LoadReport load_report() {
  LoadReport report;
  const Json merged = detail::effective_until(std::nullopt, &report.problems);
  auto record = PyrnConfig::from_json_value(merged);
  if (record) {
    report.config = std::move(*record);
  } else {
    report.problems.push_back({.kind = LoadProblemKind::InvalidRecord, .path = {}, .io = {},
                               .error = record.error().text()});
  }
  return report;
}

PyrnConfig PyrnConfig::load() {
  // A merged value that is no valid record gives the default record, without a report.
  auto record = from_json_value(efectiva_hasta(std::nullopt));
  return record ? std::move(*record) : defaults();
}

std::optional<PyrnConfig> PyrnConfig::load_layer(ConfigLayer layer) {
  const auto path = path_for(layer);
  if (!path) return std::nullopt;
  auto bytes = detail::read_file(*path);
  if (!bytes) {
    detail::warn_read_failed(*path, bytes.error());
    return std::nullopt;
  }
  if (!*bytes) return std::nullopt;
  auto record = from_json_text(**bytes);
  if (!record) {
    detail::warn_parse_failed(*path, record.error());
    return std::nullopt;
  }
  return std::move(*record);
}

PyrnConfig PyrnConfig::de_casa(const std::filesystem::path& home) {
  auto bytes = detail::read_file(home / ".config" / "pyrn" / "config.json");
  if (!bytes || !*bytes) return defaults();
  auto record = from_json_text(**bytes);
  return record ? std::move(*record) : defaults();
}

}  // namespace pyrn_config
