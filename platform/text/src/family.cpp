/*
 * Converts between generic families and their names, and parses a family list into named and
 * generic entries, kept in source order. Both directions share one table indexed by the enum
 * value.
 */
#include <array>

#include "ascii.hpp"
#include "text/font.hpp"

namespace text {

namespace {
// The order must match the enumerators of `GenericFamily`, since both functions cast between index
// and enum.
constexpr std::array<std::string_view, generic_family_count> generic_names {
  "serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui", "emoji", "math",
};
}  // namespace

std::string_view generic_family_name(GenericFamily family) {
  return generic_names[static_cast<std::size_t>(family)];
}

FamilyList parse_family_list(std::string_view source) {
  FamilyList out;
  for_each_list_entry(source, [&](std::string_view entry) {
    // Quotes turn off the generic lookup: "serif" in quotes is a family of that name. The size
    // check stops a lone quote from matching itself, and empty quotes add no entry.
    const bool quoted = entry.size() >= 2 && (entry.front() == '"' || entry.front() == '\'') &&
                        entry.back() == entry.front();
    if (quoted) {
      std::string_view inner = entry.substr(1, entry.size() - 2);
      if (!inner.empty()) out.push_back(Family { .name = std::string(inner), .generic = {} });
      return;
    }
    for (std::size_t i = 0; i < generic_names.size(); ++i) {
      if (equals_ascii_case_insensitive(entry, generic_names[i])) {
        out.push_back(Family { .name = {}, .generic = static_cast<GenericFamily>(i) });
        return;
      }
    }
    out.push_back(Family { .name = std::string(entry), .generic = {} });
  });
  return out;
}

}  // namespace text
