// ASCII helpers for family names and settings strings.
#pragma once

#include <string>
#include <string_view>

namespace text {

inline bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

// Calls `f` with each entry of a comma-separated list, trimmed of ASCII white space; empty
// entries are skipped.
template <typename F>
void for_each_list_entry(std::string_view source, F&& f) {
  std::size_t pos = 0;
  while (pos <= source.size()) {
    std::size_t comma = source.find(',', pos);
    if (comma == std::string_view::npos) comma = source.size();
    const std::string_view entry = trim_ascii(source.substr(pos, comma - pos));
    pos = comma + 1;
    if (!entry.empty()) f(entry);
  }
}

inline char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower_ascii(c);
  return out;
}

inline bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

}  // namespace text
