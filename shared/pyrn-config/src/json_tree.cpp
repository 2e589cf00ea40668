/*
 * Combines, compares and splits settings trees by walking objects member by member, while arrays
 * and scalars are handled as whole values. merge_json lays a layer over a base, and diff_sparse
 * goes the other way, keeping the members of a value that differ from a base, with json_equal
 * deciding at the leaves. In diff_sparse and extraer_secretos an empty object means "nothing
 * found", and the recursive caller drops it.
 */
#include "pyrn_config/json_tree.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace pyrn_config {
namespace {

enum class NumberKind : std::uint8_t { NonNegative, Negative, Float };

// nlohmann calls unsigned numbers integers too, so the sign has to be checked apart. A 5 stored
// signed and a 5 stored unsigned are both NonNegative and compare equal, while 5 and 5.0 differ in
// kind.
NumberKind number_kind(const Json& n) {
  if (n.is_number_float()) return NumberKind::Float;
  if (n.is_number_integer() && !n.is_number_unsigned() && n.get<std::int64_t>() < 0) {
    return NumberKind::Negative;
  }
  return NumberKind::NonNegative;
}

bool is_secret_key(std::string_view key) {
  return std::find(SECRET_KEYS.begin(), SECRET_KEYS.end(), key) != SECRET_KEYS.end();
}

bool is_empty_object(const Json& value) { return value.is_object() && value.empty(); }

}  // namespace

void merge_json(Json& base, const Json& layer) {
  if (!base.is_object() || !layer.is_object()) {
    // A null in the layer replaces as well; it does not remove the key.
    base = layer;
    return;
  }
  auto& members = base.get_ref<Json::object_t&>();
  for (const auto& [key, value] : layer.get_ref<const Json::object_t&>()) {
    auto it = members.find(key);
    if (it == members.end()) {
      members.emplace(key, value);
    } else {
      merge_json(it->second, value);
    }
  }
}

bool json_equal(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    const NumberKind kind = number_kind(a);
    if (kind != number_kind(b)) return false;
    switch (kind) {
      case NumberKind::Float: return a.get<double>() == b.get<double>();
      case NumberKind::Negative: return a.get<std::int64_t>() == b.get<std::int64_t>();
      case NumberKind::NonNegative: return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    }
  }
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    const auto& x = a.get_ref<const Json::object_t&>();
    const auto& y = b.get_ref<const Json::object_t&>();
    // The sizes must match first, because this form of std::equal reads `y` for as many members as
    // `x` has.
    if (x.size() != y.size()) return false;
    return std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
      return p.first == q.first && json_equal(p.second, q.second);
    });
  }
  if (a.is_array()) {
    const auto& x = a.get_ref<const Json::array_t&>();
    const auto& y = b.get_ref<const Json::array_t&>();
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), json_equal);
  }
  return a == b;  // null, booleans, strings, binary
}

// Base {"a":1,"b":{"c":2,"d":3}} and value {"a":1,"b":{"c":2,"d":4}} give {"b":{"d":4}}. A key
// found only in the base leaves no trace in the result.
Json diff_sparse(const Json& base, const Json& value) {
  if (base.is_object() && value.is_object()) {
    Json result = Json::object();
    const auto& beneath = base.get_ref<const Json::object_t&>();
    for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
      auto it = beneath.find(key);
      if (it == beneath.end()) {
        result[key] = member;  // kept whole, even an empty object
        continue;
      }
      Json changed = diff_sparse(it->second, member);
      if (!is_empty_object(changed)) result[key] = std::move(changed);
    }
    return result;
  }
  if (json_equal(base, value)) return Json::object();
  return value;
}

// Secrets keep their nesting: with k a secret key, {"a":{"k":"x"},"b":1} returns {"a":{"k":"x"}}
// and leaves {"b":1}.
Json extraer_secretos(Json& value) {
  Json secrets = Json::object();
  if (!value.is_object()) return secrets;
  auto& members = value.get_ref<Json::object_t&>();
  std::vector<std::string> removed;
  for (auto& [key, member] : members) {
    if (is_secret_key(key)) {
      secrets[key] = std::exchange(member, nullptr);
      removed.push_back(key);
      continue;
    }
    Json nested = extraer_secretos(member);
    if (!is_empty_object(nested)) secrets[key] = std::move(nested);
    if (is_empty_object(member)) removed.push_back(key);
  }
  // Erasing inside the loop would invalidate the iterator it stands on, so the keys are gathered
  // first.
  for (const std::string& key : removed) members.erase(key);
  return secrets;
}

}  // namespace pyrn_config
