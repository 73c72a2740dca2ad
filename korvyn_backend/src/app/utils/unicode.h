#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvyn::unicode {

// Code points of UTF-8 text (invalid bytes become U+FFFD).
std::vector<char32_t> code_points(std::string_view utf8);
size_t length(std::string_view utf8);

// Character properties from the Unicode database.
bool is_uppercase(char32_t c);  // Uppercase property
bool is_lowercase(char32_t c);  // Lowercase property
bool is_cased(char32_t c);
// A digit is any character with a digit value: Numeric_Type Decimal or Digit,
// which takes in the decimal digits of every script and superscript digits.
bool is_digit(char32_t c);

// Full Unicode lower-case mapping of the text.
std::string to_lower(std::string_view utf8);

// Exactly `count` characters, each a digit.
bool is_digits(std::string_view utf8, size_t count);

}  // namespace korvyn::unicode
