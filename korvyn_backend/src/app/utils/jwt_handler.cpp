/*
 * Signs and checks HS256 tokens whose payload holds user_id, exp, iat and type. An injectable
 * clock replaces system time both when issuing a token and when checking its expiry.
 */
#include "jwt_handler.h"

#include <jwt/jwt.hpp>

#include <iostream>

namespace korvyn {

JWTManager::JWTManager(std::string secret_key, int expire_minutes, Clock clock)
    : secret_key_(std::move(secret_key)), expire_minutes_(expire_minutes), clock_(std::move(clock)) {}

std::chrono::system_clock::time_point JWTManager::now() const {
  // A null Clock falls back to the system clock.
  return clock_ ? clock_() : std::chrono::system_clock::now();
}

std::string JWTManager::create_token(int64_t user_id) const {
  using namespace std::chrono;
  const int64_t iat = duration_cast<seconds>(now().time_since_epoch()).count();
  // Widening before multiplying keeps a large minute count from overflowing int. Example: iat 1000
  // with 30 minutes gives exp 2800.
  const int64_t exp = iat + int64_t{expire_minutes_} * 60;
  jwt::jwt_object obj{jwt::params::algorithm("HS256"), jwt::params::secret(secret_key_)};
  obj.add_claim("user_id", user_id).add_claim("exp", exp).add_claim("iat", iat).add_claim("type", "access");
  return obj.signature();
}

std::optional<int64_t> JWTManager::verify_token(const std::string& token) const {
  nlohmann::json claims;
  try {
    // Signature and algorithm only; the time checks below use our own clock
    // so that they can be tested and never depend on the local time zone.
    auto obj = jwt::decode(token, jwt::params::algorithms({"HS256"}), jwt::params::secret(secret_key_),
                           jwt::params::verify(true));
    if (obj.header().algo() != jwt::algorithm::HS256) throw std::runtime_error("Algorithm not allowed");
    claims = obj.payload().create_json_obj();
    if (!claims.is_object()) throw std::runtime_error("Claims are not a JSON object");
    if (claims.contains("exp")) {
      const auto& exp = claims["exp"];
      if (!exp.is_number()) throw std::runtime_error("Expiration Time claim (exp) must be a number");
      // The fractional current time is compared with exp: exp 2800 still passes at exactly 2800.0
      // and fails at 2800.5. A token without exp is not checked for expiry here.
      const double now_s =
          std::chrono::duration<double>(now().time_since_epoch()).count();
      if (now_s > exp.get<double>()) throw std::runtime_error("Signature has expired");
    }
    if (claims.contains("iat") && !claims["iat"].is_number())
      throw std::runtime_error("Issued At claim (iat) must be a number");
  } catch (const std::exception& e) {
    // Every failure above lands here, so a bad token never makes verify_token throw.
    std::cout << "JWT Verification error: " << e.what() << std::endl;
    return std::nullopt;
  }
  auto it = claims.find("user_id");
  // A missing or non-integer user_id is refused silently, without the log line.
  if (it == claims.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int64_t>();
}

}  // namespace korvyn
