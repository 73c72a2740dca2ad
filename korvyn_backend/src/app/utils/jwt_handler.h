#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvyn {

// Issues and checks HS256 access tokens. Holds only the signing key.
class JWTManager {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  explicit JWTManager(std::string secret_key, int expire_minutes = 30, Clock clock = nullptr);

  std::string create_token(int64_t user_id) const;
  // The token's user id, or nothing when the token is not acceptable. Refused
  // tokens leave one "JWT Verification error: " line on standard output.
  std::optional<int64_t> verify_token(const std::string& token) const;

 private:
  std::chrono::system_clock::time_point now() const;

  std::string secret_key_;
  int expire_minutes_;
  Clock clock_;
};

}  // namespace korvyn
