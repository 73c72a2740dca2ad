/*
 * Exercises the JWT manager: issuing a token and reading its claims back, refusing tokens signed
 * with another key, expired, tampered, unsigned or malformed, and verifying hand-signed tokens
 * with unusual claims. Each refusal is checked through captured standard output, which must begin
 * with the verification-error prefix. The last test checks that the verdict does not change with
 * the process time zone.
 */
#include <gtest/gtest.h>
#include <jwt/jwt.hpp>

#include "app/utils/bytes.h"
#include "app/utils/jwt_handler.h"

using namespace korvyn;
using namespace std::chrono;

namespace {

// Builds an unpadded base64url segment so hand-made headers and payloads match the form the
// manager emits: '+' becomes '-', '/' becomes '_', and trailing '=' padding is dropped.
std::string b64url(const std::string& s) {
  std::string b = base64_encode(to_bytes(s));
  for (char& c : b) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!b.empty() && b.back() == '=') b.pop_back();
  return b;
}

// Capture the one-line log of refused tokens.
struct StdoutCapture {
  // Capture begins on construction, so each object must be created just before the call whose
  // output it checks; take() ends the capture.
  StdoutCapture() { testing::internal::CaptureStdout(); }
  std::string take() { return testing::internal::GetCapturedStdout(); }
};

}  // namespace

TEST(Jwt, IssueAndVerify) {
  JWTManager jwt("k1");
  const std::string token = jwt.create_token(42);
  EXPECT_EQ(jwt.verify_token(token), 42);
  // Decodes the payload segment by undoing base64url: it swaps '-' and '_' back and pads to a
  // multiple of four, so a 22-character segment gains two '='.
  auto claims = nlohmann::json::parse(
      to_string(base64_decode([&] {
        std::string p = token.substr(token.find('.') + 1);
        p = p.substr(0, p.find('.'));
        for (char& c : p) c = c == '-' ? '+' : c == '_' ? '/' : c;
        while (p.size() % 4) p += '=';
        return p;
      }())));
  EXPECT_EQ(claims["user_id"], 42);
  EXPECT_EQ(claims["type"], "access");
  // The default lifetime is 30 minutes, so exp minus iat is 1800 seconds.
  EXPECT_EQ(claims["exp"].get<int64_t>() - claims["iat"].get<int64_t>(), 30 * 60);
}

TEST(Jwt, RefusedTokensLogOneLine) {
  JWTManager jwt("k1");
  JWTManager other("k2");
  // The third argument supplies the clock; issuing 31 minutes ago with a 30-minute lifetime yields
  // a token that expired a minute ago.
  JWTManager past("k1", 30, [] { return system_clock::now() - minutes(31); });
  const std::string good = jwt.create_token(7);
  std::string tampered = good;
  {
    // Swap the claims for ones naming another user, keeping the signature.
    size_t a = good.find('.'), b = good.rfind('.');
    // Keeps the header and the original signature, from the last dot on, so only the payload
    // differs from the signed one.
    tampered = good.substr(0, a + 1) +
               b64url(R"({"user_id":8,"exp":9999999999,"iat":1,"type":"access"})") + good.substr(b);
  }
  // The trailing empty segment leaves the token with no signature at all.
  const std::string none_alg = b64url(R"({"alg":"none","typ":"JWT"})") + "." +
                               b64url(R"({"user_id":7,"exp":9999999999})") + ".";
  struct Case { const char* what; std::string token; } cases[] = {
      {"other key", other.create_token(7)},
      {"expired", past.create_token(7)},
      {"tampered", tampered},
      {"alg none", none_alg},
      {"malformed", "null"},
      {"garbage", "a.b.c"},
  };
  for (const auto& c : cases) {
    StdoutCapture cap;
    EXPECT_EQ(jwt.verify_token(c.token), std::nullopt) << c.what;
    std::string out = cap.take();
    // rfind starting at position 0 tests that the output begins with the prefix.
    EXPECT_EQ(out.rfind("JWT Verification error: ", 0), 0u) << c.what << ": " << out;
  }
}

TEST(Jwt, ClaimEdgeCases) {
  JWTManager jwt("k1");
  auto sign = [](nlohmann::json payload) {
    jwt::jwt_object obj{jwt::params::algorithm("HS256"), jwt::params::secret("k1")};
    for (auto& [k, v] : payload.items()) {
      if (v.is_number_integer()) obj.add_claim(k, v.get<int64_t>());
      else obj.add_claim(k, v.get<std::string>());
    }
    return obj.signature();
  };
  // Ten minutes ahead in epoch seconds, so these hand-signed tokens are unexpired.
  const int64_t later = duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + 600;
  // A user id of 0 is accepted, and the next line shows that a "refresh" type still verifies.
  EXPECT_EQ(jwt.verify_token(sign({{"user_id", 0}, {"exp", later}})), 0);
  EXPECT_EQ(jwt.verify_token(sign({{"user_id", 5}, {"exp", later}, {"type", "refresh"}})), 5);
  EXPECT_EQ(jwt.verify_token(sign({{"user_id", 99999}, {"exp", later}})), 99999);
  StdoutCapture cap;
  EXPECT_EQ(jwt.verify_token(sign({{"exp", later}})), std::nullopt);
  EXPECT_EQ(cap.take(), "");  // no user id is not a verification error
  StdoutCapture cap2;
  // A string iat is reported as a verification error, unlike the missing user id above.
  EXPECT_EQ(jwt.verify_token(sign({{"user_id", 5}, {"exp", later}, {"iat", "yesterday"}})), std::nullopt);
  EXPECT_NE(cap2.take().find("JWT Verification error: "), std::string::npos);
}

TEST(Jwt, VerdictIgnoresTimeZone) {
  JWTManager jwt("k1");
  const std::string token = jwt.create_token(3);
  for (const char* tz : {"UTC", "Pacific/Kiritimati", "America/Adak"}) {
    // Overwrite flag 1 replaces any existing TZ, and tzset makes the C library reread it.
    setenv("TZ", tz, 1);
    tzset();
    EXPECT_EQ(jwt.verify_token(token), 3) << tz;
  }
  // Restores the default zone so later tests are not affected.
  unsetenv("TZ");
  tzset();
}
