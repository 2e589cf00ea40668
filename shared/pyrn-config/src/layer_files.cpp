/*
 * Turns a settings file into bytes and then into a JSON value, reporting failures on the way.
 * read_layer_value calls read_file and parse_text in turn, and a failure of either is logged and,
 * on request, added to the problem list. Its caller gets no value for an absent file and for a bad
 * one alike; only the log and the list tell them apart.
 */
#include "layer_files.hpp"

#include "json_text.hpp"
#include "log/log.hpp"

#include "atomic_file/atomic_file.hpp"

namespace pyrn_config::detail {

tl::expected<std::optional<std::string>, std::error_code> read_file(
    const std::filesystem::path& path) {
  auto bytes = atomic_file::read_regular(path, MAX_FILE_BYTES);
  if (!bytes) {
    // Absence is a success holding an empty optional, so callers must test the result first and
    // the optional second.
    if (bytes.error() == std::errc::no_such_file_or_directory) return std::optional<std::string>{};
    return tl::unexpected(bytes.error());
  }
  return std::optional<std::string>(std::move(*bytes));
}

void warn_read_failed(const std::filesystem::path& path, const std::error_code& error) {
  logging::warn(LOG_TARGET, "pyrn-config: read failed",
                {{"path", path.native()}, {"error", error.message()}});
}

void warn_parse_failed(const std::filesystem::path& path, const JsonError& error) {
  logging::warn(LOG_TARGET, "pyrn-config: parse failed",
                {{"path", path.native()}, {"error", error.text()}});
}

std::optional<Json> read_layer_value(const std::filesystem::path& path,
                                     std::vector<LoadProblem>* problems) {
  auto bytes = read_file(path);
  if (!bytes) {
    warn_read_failed(path, bytes.error());
    if (problems) {
      problems->push_back({.kind = LoadProblemKind::ReadFailed, .path = path, .io = bytes.error(),
                           .error = bytes.error().message()});
    }
    return std::nullopt;
  }
  if (!*bytes) return std::nullopt;  // absent: nothing to report
  auto parsed = parse_text(**bytes);
  if (!parsed) {
    warn_parse_failed(path, parsed.error());
    if (problems) {
      problems->push_back({.kind = LoadProblemKind::ParseFailed, .path = path, .io = {},
                           .error = parsed.error().text()});
    }
    return std::nullopt;
  }
  // Only the tree moves out; the record of repeated keys is dropped with `parsed`, so repeats
  // raise no problem here.
  return std::move(parsed->value);
}

}  // namespace pyrn_config::detail
