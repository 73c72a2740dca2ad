/*
 * Byte-level helpers: hex and base64 conversion, strong random bytes and the unbiased random
 * integers built on them, version-4 UUIDs, UTF-8 validation and constant-time string comparison.
 * Base64 wraps OpenSSL's EVP block functions with stricter input checks, and all randomness comes
 * from getrandom.
 */
#include "bytes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace korvyn {

std::string to_hex(const uint8_t* data, size_t len) {
  static const char digits[] = "0123456789abcdef";
  // Two lowercase digits per byte, high nibble first, so 0xA5 becomes "a5".
  std::string out(len * 2, '0');
  for (size_t i = 0; i < len; ++i) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 0xf];
  }
  return out;
}

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Accepts either letter case; an empty string gives empty bytes.
Bytes from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) throw std::invalid_argument("Odd-length hexadecimal string");
  Bytes out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) throw std::invalid_argument("Non-hexadecimal digit found");
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return out;
}

std::string base64_encode(const uint8_t* data, size_t len) {
  // Exact output size of four characters per started three-byte group, so 5 bytes need 8.
  std::string out(4 * ((len + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(len));
  out.resize(static_cast<size_t>(n));
  return out;
}

Bytes base64_decode(std::string_view text) {
  // Rejects lengths that are not a multiple of four, characters outside the standard alphabet, '='
  // anywhere but the last two positions, and an '=' followed by a data character.
  if (text.size() % 4 != 0) throw std::invalid_argument("Invalid base64-encoded string");
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/' || (c == '=' && i >= text.size() - 2);
    if (!ok) throw std::invalid_argument("Invalid base64-encoded string");
  }
  if (text.size() >= 2 && text[text.size() - 2] == '=' && text.back() != '=')
    throw std::invalid_argument("Invalid base64-encoded string");
  // EVP_DecodeBlock counts padding as zero bytes, so its result is trimmed by the number of '='
  // below; "TWE=" decodes to 3 bytes and ends at 2.
  Bytes out(3 * (text.size() / 4));
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) throw std::invalid_argument("Invalid base64-encoded string");
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') ++pad;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

Bytes random_bytes(size_t n) {
  Bytes out(n);
  size_t got = 0;
  while (got < n) {
    // getrandom may return fewer bytes than asked or be interrupted, so the loop retries until all
    // n bytes are filled.
    ssize_t r = getrandom(out.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    got += static_cast<size_t>(r);
  }
  return out;
}

uint32_t random_below(uint32_t bound) {
  if (bound == 0) throw std::invalid_argument("random_below: empty range");
  // Reject the top sliver of the 32-bit range that would favour small values.
  const uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
  for (;;) {
    Bytes b = random_bytes(4);
    // Four random bytes read as a big-endian 32-bit value.
    uint32_t v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    if (v < limit) return v % bound;
  }
}

std::string uuid_v4() {
  Bytes b = random_bytes(16);
  // Sets the version nibble to 4 and the top two bits of byte 8 to 10, as version-4 UUIDs require.
  b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);
  std::string hex = to_hex(b);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

bool is_valid_utf8(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    // A lone continuation byte or a lead byte above 0xF7 falls through to the final else.
    if ((c & 0xe0) == 0xc0) { len = 2; cp = c & 0x1f; }
    else if ((c & 0xf0) == 0xe0) { len = 3; cp = c & 0x0f; }
    else if ((c & 0xf8) == 0xf0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Rejects overlong encodings, code points above U+10FFFF and UTF-16 surrogates.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += len;
  }
  return true;
}

bool constant_time_equals(std::string_view a, std::string_view b) {
  // Different lengths return at once; only equal-length contents are compared in constant time.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace korvyn
