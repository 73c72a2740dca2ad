/*
 * Reads UTF-8 text as code points and answers Unicode character-property and case-mapping
 * questions through ICU. is_digits combines code_points with is_digit to check for a fixed number
 * of digit characters.
 */
#include "unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace korvyn::unicode {

std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  // A string never has more code points than bytes, so this one reservation covers the worst case.
  out.reserve(s.size());
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < n) {
    UChar32 c;
    // U8_NEXT moves i past one sequence and yields a negative value for an ill-formed one.
    U8_NEXT(p, i, n, c);
    out.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
  }
  return out;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), so "é" (0xC3 0xA9) counts as 1;
// nothing is decoded.
size_t length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xc0) != 0x80) ++n;
  return n;
}

bool is_uppercase(char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)); }
bool is_lowercase(char32_t c) { return u_isULowercase(static_cast<UChar32>(c)); }
bool is_cased(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED); }

bool is_digit(char32_t c) {
  const int type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
  return type == U_NT_DECIMAL || type == U_NT_DIGIT;
}

std::string to_lower(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  // The root locale gives the language-neutral mapping.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool is_digits(std::string_view s, size_t count) {
  const auto cps = code_points(s);
  if (cps.size() != count) return false;
  for (char32_t c : cps)
    if (!is_digit(c)) return false;
  return true;
}

}  // namespace korvyn::unicode
