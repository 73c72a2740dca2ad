#pragma once

#include <string>
#include <string_view>

namespace korvyn::text {

// Without surrounding white space (space, tab, line breaks, form feed, vertical tab).
inline std::string trim(std::string_view s) {
  constexpr std::string_view ws = " \t\n\r\f\v";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return "";
  return std::string(s.substr(b, s.find_last_not_of(ws) - b + 1));
}

// ASCII letters in lower case, everything else unchanged (the folding of
// SQL's LOWER() and of HTTP header names).
inline std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace korvyn::text
