// JSON form of the whole settings record.
#include "pyrn_config/config.hpp"

#include "json_text.hpp"
#include "sections.hpp"

namespace pyrn_config {
namespace detail {
namespace {

// Declaration order: the order of the positional array form.
const std::array CONFIG_FIELDS{
    field<&PyrnConfig::theme_variant>("theme_variant"),
    field<&PyrnConfig::theme_drift>("theme_drift"),
    field<&PyrnConfig::theme_drift_hours>("theme_drift_hours"),
    field<&PyrnConfig::accent_gradient_span>("accent_gradient_span"),
    field<&PyrnConfig::accent_gradient_intensity>("accent_gradient_intensity"),
    field<&PyrnConfig::accent_gradient_speed>("accent_gradient_speed"),
    field<&PyrnConfig::recording_fake_time>("recording_fake_time"),
    field<&PyrnConfig::recording_gradient_span>("recording_gradient_span"),
    field<&PyrnConfig::recording_gradient_speed>("recording_gradient_speed"),
    field<&PyrnConfig::accent>("accent"),
    field<&PyrnConfig::palette>("palette"),
    field<&PyrnConfig::icon_palette>("icon_palette"),
    field<&PyrnConfig::accents>("accents"),
    field<&PyrnConfig::lang>("lang"),
    field<&PyrnConfig::timefmt_24h>("timefmt_24h"),
    field<&PyrnConfig::confirmar_destructivas>("confirmar_destructivas"),
    field<&PyrnConfig::modules>("modules"),
    field<&PyrnConfig::dientes_outside>("dientes_outside"),
    field<&PyrnConfig::sidebar_docked>("sidebar_docked"),
    field<&PyrnConfig::prask_opacidad>("prask_opacidad"),
    field<&PyrnConfig::wallpaper_provider>("wallpaper_provider"),
    field<&PyrnConfig::wallpaper_interval_hours>("wallpaper_interval_hours"),
    field<&PyrnConfig::wallpaper_kind>("wallpaper_kind"),
    field<&PyrnConfig::wallpaper_anim_path>("wallpaper_anim_path"),
    field<&PyrnConfig::wallpaper_procedural>("wallpaper_procedural"),
    field<&PyrnConfig::ai>("ai"),
    field<&PyrnConfig::cuota>("cuota"),
    field<&PyrnConfig::entrada>("entrada"),
    field<&PyrnConfig::lumeth>("lumeth"),
    field<&PyrnConfig::agente>("agente"),
};
// Adding or dropping a row stops the build until this count is changed too, a reminder that row
// positions are part of the array form.
static_assert(CONFIG_FIELDS.size() == 30);

// The record as a reader sees it before the first key: the default record except for the
// three values that a missing key leaves empty.
PyrnConfig missing_key_record() {
  PyrnConfig record;
  record.wallpaper_kind.clear();
  record.wallpaper_procedural.clear();
  // Matters only when the ai key is absent: a value under that key goes through its own
  // read_value, which resets the section again.
  record.ai = AiConfig{};
  return record;
}

// Both public readers end here. An object may leave out keys and an array may stop early, and what
// is missing keeps the values set by missing_key_record; 31 elements are one too many and give an
// invalid length error.
tl::expected<PyrnConfig, JsonError> read_config(const Json& value, const ReadContext& ctx) {
  PyrnConfig record = missing_key_record();
  // Fields are filled in place before a later one may fail, so the record stays local and a failed
  // read hands out nothing half-filled.
  if (auto r = read_record(value, record, CONFIG_FIELDS, "struct PyrnConfig", ctx); !r) {
    return tl::unexpected(std::move(r.error()));
  }
  return record;
}

}  // namespace
}  // namespace detail

// Writes the object form only; the array form is accepted on reading but not produced.
Json PyrnConfig::to_json_value() const { return detail::write_record(*this, detail::CONFIG_FIELDS); }

// A tree has already merged repeated keys, so with no duplicates table they go unnoticed here.
tl::expected<PyrnConfig, JsonError> PyrnConfig::from_json_value(const Json& value) {
  return detail::read_config(value, detail::ReadContext{});
}

// Stricter than reading a tree: a text that gives "lang" twice fails with a duplicate field error.
// Repeated keys that no field table names are let through.
tl::expected<PyrnConfig, JsonError> PyrnConfig::from_json_text(std::string_view text) {
  auto parsed = detail::parse_text(text);
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  // The context only borrows the duplicates table, which stays alive in `parsed` until the read is
  // over. The table is searched by object, so it has to go with the tree from the same parse.
  return detail::read_config(parsed->value, detail::ReadContext{.duplicates = &parsed->duplicates});
}

}  // namespace pyrn_config
