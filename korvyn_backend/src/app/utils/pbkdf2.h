#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korvyn {

// PBKDF2-HMAC-SHA256 (RFC 8018), bit-identical to OpenSSL's PKCS5_PBKDF2_HMAC
// with EVP_sha256(). The HMAC pad states are computed once per derivation, so
// each iteration costs exactly two SHA-256 block compressions.
void pbkdf2_hmac_sha256(const uint8_t* password, size_t password_len,
                        const uint8_t* salt, size_t salt_len,
                        uint32_t iterations, uint8_t* out, size_t out_len);

std::vector<uint8_t> pbkdf2_hmac_sha256(std::string_view password,
                                        const std::vector<uint8_t>& salt,
                                        uint32_t iterations, size_t out_len);

}  // namespace korvyn
