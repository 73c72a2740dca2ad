#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bytes.h"

namespace korvyn {

class HashManager {
 public:
  // SHA-256-crypt rounds recorded in every new PIN hash.
  static constexpr unsigned long kPinRounds = 535000;

  // (hash hex, salt hex) of PBKDF2-HMAC-SHA256, 100000 iterations, 32 bytes.
  std::pair<std::string, std::string> hash_master_password(
      std::string_view password, const std::optional<Bytes>& salt = std::nullopt) const;
  // Throws std::invalid_argument when the stored salt is not hexadecimal.
  bool verify_master_password(std::string_view password, std::string_view stored_hash_hex,
                              std::string_view stored_salt_hex) const;

  std::string hash_pin(std::string_view pin) const;
  // Throws std::invalid_argument when the stored text is not a SHA-256-crypt hash.
  bool verify_pin(std::string_view pin, std::string_view hashed_pin) const;
};

}  // namespace korvyn
