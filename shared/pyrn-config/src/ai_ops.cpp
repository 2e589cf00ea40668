// Listing, looking up and editing the assistants of the `ai` section.
#include "pyrn_config/ai.hpp"

#include "unicode/white_space.hpp"

#include <algorithm>

namespace pyrn_config {
namespace {

// Every lookup is a scan in list order; the first entry with the name wins.
auto find_entry(std::vector<NamedLlm>& ias, std::string_view name) {
  // The match is exact: case and surrounding blanks count, so callers that take typed names trim
  // them first.
  return std::find_if(ias.begin(), ias.end(), [&](const NamedLlm& e) { return e.nombre == name; });
}
auto find_entry(const std::vector<NamedLlm>& ias, std::string_view name) {
  return std::find_if(ias.begin(), ias.end(), [&](const NamedLlm& e) { return e.nombre == name; });
}

// Matches on the value, since the maps run from a role or application to an assistant's name.
void erase_values(std::map<std::string, std::string>& map, std::string_view value) {
  std::erase_if(map, [&](const auto& pair) { return pair.second == value; });
}

void replace_values(std::map<std::string, std::string>& map, std::string_view from,
                    std::string_view to) {
  for (auto& [key, value] : map) {
    if (value == from) value = std::string(to);
  }
}

}  // namespace

// A back end made only of white space counts as unset; model, key and endpoint are not looked at.
bool LlmSettings::is_set() const noexcept { return !unicode::is_blank(backend); }

// The view points into llamado unless the fallback is used, so it must not be kept past a change
// to that field.
std::string_view VozSettings::effective_llamado() const noexcept {
  const std::string_view word = unicode::trim(llamado);
  return word.empty() ? std::string_view("prask") : word;
}

// An unnamed principal still answers to "principal", and the methods below compare against this
// label rather than principal_nombre.
std::string AiConfig::principal_label() const {
  const std::string_view name = unicode::trim(principal_nombre);
  return name.empty() ? std::string("principal") : std::string(name);
}

std::vector<std::string> AiConfig::nombres() const {
  std::vector<std::string> names;
  // One more than the list, for the principal, which comes first.
  names.reserve(ias.size() + 1);
  names.push_back(principal_label());
  for (const NamedLlm& entry : ias) names.push_back(entry.nombre);
  return names;
}

// The principal is tried first, so it hides a list entry of the same name. The pointer refers into
// this section: adding or removing assistants can leave it dangling.
const LlmSettings* AiConfig::por_nombre(std::string_view name) const {
  if (name == principal_label()) return &llm;
  auto it = find_entry(ias, name);
  return it == ias.end() ? nullptr : &it->llm;
}

// With "IA" and "IA 2" taken, a base of "IA" gives "IA 3". A blank base becomes "IA", and the
// principal's label counts as taken.
std::string AiConfig::nombre_ia_unico(std::string_view base) const {
  std::string stem(unicode::trim(base));
  if (stem.empty()) stem = "IA";
  const auto is_free = [&](const std::string& candidate) {
    return candidate != principal_label() && find_entry(ias, candidate) == ias.end();
  };
  if (is_free(stem)) return stem;
  // At most one try per assistant can fail, so this ends.
  for (std::int32_t n = 2;; ++n) {
    std::string candidate = stem + " " + std::to_string(n);
    if (is_free(candidate)) return candidate;
  }
}

// Does not fail: a dangling, blank or absent choice ends at the principal's settings. The
// reference points into this section, so it lasts only as long as the entry it came from.
const LlmSettings& AiConfig::resolve(std::optional<std::string_view> rol,
                                     std::optional<std::string_view> app) const {
  const std::string* chosen = nullptr;
  if (app) {
    if (auto it = por_app.find(std::string(*app)); it != por_app.end()) chosen = &it->second;
  }
  // Once the application has an entry the role is not consulted, even if that entry leads
  // nowhere.
  if (chosen == nullptr && rol) {
    if (auto it = por_rol.find(std::string(*rol)); it != por_rol.end()) chosen = &it->second;
  }
  if (chosen == nullptr || *chosen == principal_label() || unicode::is_blank(*chosen)) return llm;
  auto it = find_entry(ias, *chosen);
  return it == ias.end() ? llm : it->llm;
}

std::string AiConfig::agregar_ia() {
  std::string name = nombre_ia_unico("IA");
  ias.push_back(NamedLlm{.nombre = name, .llm = LlmSettings{}});
  return name;
}

// Copying "Ana" gives "Ana copia", and copying it again gives "Ana copia 2". The principal can be
// copied too; its copy joins the list. An unknown name changes nothing.
std::optional<std::string> AiConfig::duplicar_ia(std::string_view name) {
  const LlmSettings* found = por_nombre(name);
  if (found == nullptr) return std::nullopt;
  LlmSettings copy = *found;  // taken before the list grows and moves its entries
  std::string copy_name = nombre_ia_unico(std::string(name) + " copia");
  ias.push_back(NamedLlm{.nombre = copy_name, .llm = std::move(copy)});
  return copy_name;
}

bool AiConfig::eliminar_ia(std::string_view name_view) {
  const std::string name(name_view);  // the view may point into the entry about to go
  if (name == principal_label()) return false;
  auto it = find_entry(ias, name);
  if (it == ias.end()) return false;
  ias.erase(it);
  // Roles and applications that used the assistant go back to default resolution. Left in place,
  // their entries would attach to a later assistant given the same name.
  erase_values(por_rol, name);
  erase_values(por_app, name);
  return true;
}

// Each check runs before the first write, so a false result leaves the section as it was.
bool AiConfig::renombrar_ia(std::string_view old_view, std::string_view new_name) {
  const std::string old_name(old_view);  // the views may point into the section
  const std::string trimmed(unicode::trim(new_name));
  if (trimmed.empty()) return false;
  const std::string label = principal_label();
  // Keeping the same name is allowed, so renaming "Ana" to " Ana " succeeds; any other name
  // already in use is refused.
  if (trimmed != old_name && (trimmed == label || find_entry(ias, trimmed) != ias.end())) {
    return false;
  }
  if (old_name == label) {
    principal_nombre = trimmed;
  } else {
    auto it = find_entry(ias, old_name);
    if (it == ias.end()) return false;
    it->nombre = trimmed;
  }
  // The maps refer to assistants by name, so they must follow the rename; otherwise resolve would
  // send those roles and applications to the principal.
  replace_values(por_rol, old_name, trimmed);
  replace_values(por_app, old_name, trimmed);
  return true;
}

// The value is stored as given, without trimming, and an unknown name or member changes nothing.
bool AiConfig::set_ia_campo(std::string_view name, std::string_view member,
                            std::string_view value) {
  LlmSettings* target = nullptr;
  if (name == principal_label()) {
    target = &llm;
  } else if (auto it = find_entry(ias, name); it != ias.end()) {
    target = &it->llm;
  } else {
    return false;
  }
  std::string* slot = member == "backend"    ? &target->backend
                      : member == "model"    ? &target->model
                      : member == "api_key"  ? &target->api_key
                      : member == "endpoint" ? &target->endpoint
                                             : nullptr;
  if (slot == nullptr) return false;  // "alcance" and anything else
  *slot = std::string(value);
  return true;
}

// Swaps an assistant with the principal. With "principal" in charge and the list Ana, Beto,
// promoting Beto leaves Ana, principal. Both names survive the swap, so por_rol and por_app need
// no edit.
bool AiConfig::hacer_principal(std::string_view name) {
  const std::string label = principal_label();
  if (name == label) return false;
  auto it = find_entry(ias, name);
  if (it == ias.end()) return false;
  // Kept as an index because the erase invalidates the iterator; the former principal goes back
  // into the same place.
  const auto position = it - ias.begin();
  NamedLlm promoted = std::move(*it);
  ias.erase(it);
  // The label is stored as a real name, so a principal that had none becomes an entry called
  // "principal". This must happen before llm is overwritten below.
  NamedLlm former{.nombre = label, .llm = std::move(llm)};
  llm = std::move(promoted.llm);
  principal_nombre = std::move(promoted.nombre);
  ias.insert(ias.begin() + position, std::move(former));
  return true;
}

}  // namespace pyrn_config
