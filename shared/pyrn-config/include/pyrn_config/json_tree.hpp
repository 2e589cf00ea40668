// Operations on settings trees: deep merge, sparse difference and the splitting of secrets.
#pragma once

#include "pyrn_config/json_error.hpp"

#include <array>
#include <string_view>

namespace pyrn_config {

// Object members with these exact keys are secrets: saved only to "credenciales.json".
inline constexpr std::array<std::string_view, 5> SECRET_KEYS{"token", "secret", "api_key",
                                                             "password", "passphrase"};

// Merges `layer` into `base`: two objects merge member by member at every depth; anything
// else (arrays and null included) replaces what lies beneath whole.
void merge_json(Json& base, const Json& layer);

// Equality of settings values, stricter than nlohmann's: numbers are equal only within one
// kind (non-negative integer, negative integer, floating point), so 1 and 1.0 differ.
[[nodiscard]] bool json_equal(const Json& a, const Json& b);

// The parts of `value` that differ from `base`; an empty object means "nothing to store".
[[nodiscard]] Json diff_sparse(const Json& base, const Json& value);

// Moves every secret member out of the objects of `value` (arrays are not entered) into a new
// object of the same shape, removing members that are left empty, and returns it.
[[nodiscard]] Json extraer_secretos(Json& value);

}  // namespace pyrn_config
