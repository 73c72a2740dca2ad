#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvyn {

using Bytes = std::vector<uint8_t>;

inline Bytes to_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline std::string to_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::string to_hex(const uint8_t* data, size_t len);
inline std::string to_hex(const Bytes& b) { return to_hex(b.data(), b.size()); }
// Throws std::invalid_argument on odd length or a non-hex character.
Bytes from_hex(std::string_view hex);

std::string base64_encode(const uint8_t* data, size_t len);
inline std::string base64_encode(const Bytes& b) { return base64_encode(b.data(), b.size()); }
// Strict RFC 4648 decoding; throws std::invalid_argument on malformed input.
Bytes base64_decode(std::string_view text);

// Bytes from the operating system's strong random source.
Bytes random_bytes(size_t n);
// Uniform integer in [0, bound) without modulo bias.
uint32_t random_below(uint32_t bound);
// RFC 4122 version-4 UUID, lower case with hyphens.
std::string uuid_v4();

bool is_valid_utf8(std::string_view s);
// Constant-time comparison of two equal-length strings (length leaks).
bool constant_time_equals(std::string_view a, std::string_view b);

}  // namespace korvyn
