/*
 * Hashes master passwords with PBKDF2-HMAC-SHA256, stored as a hex hash plus a hex salt, and PINs
 * with SHA-256-crypt through libcrypt's reentrant crypt_r. Verification recomputes the hash with
 * the stored salt or setting and compares the results in constant time.
 */
#include "hashing.h"

#include <crypt.h>
#include <openssl/crypto.h>

#include <memory>
#include <stdexcept>

#include "pbkdf2.h"

namespace korvyn {
namespace {
constexpr uint32_t kIterations = 100000;
constexpr size_t kSaltSize = 32;

std::string sha256_crypt(std::string_view secret, const char* setting) {
  auto data = std::make_unique<crypt_data>();  // large; keep it off the stack
  // crypt_r needs a NUL-terminated string, so the secret is copied and the copy is wiped right
  // after the call.
  std::string secret_z(secret);
  const char* out = crypt_r(secret_z.c_str(), setting, data.get());
  OPENSSL_cleanse(secret_z.data(), secret_z.size());
  // libcrypt reports failure either as null or as a result starting with '*'.
  if (!out || out[0] == '*') throw std::invalid_argument("Invalid SHA-256-crypt hash");
  std::string result(out);
  OPENSSL_cleanse(data.get(), sizeof(crypt_data));
  return result;
}
}  // namespace

std::pair<std::string, std::string> HashManager::hash_master_password(
    std::string_view password, const std::optional<Bytes>& salt) const {
  // A salt supplied by the caller makes the result repeatable; otherwise 32 fresh random bytes are
  // used.
  Bytes s = salt ? *salt : random_bytes(kSaltSize);
  Bytes hash = pbkdf2_hmac_sha256(password, s, kIterations, 32);
  return {to_hex(hash), to_hex(s)};
}

bool HashManager::verify_master_password(std::string_view password, std::string_view stored_hash_hex,
                                         std::string_view stored_salt_hex) const {
  Bytes salt = from_hex(stored_salt_hex);
  Bytes hash = pbkdf2_hmac_sha256(password, salt, kIterations, 32);
  // The comparison is on hex text, so the stored hash must be in exactly the form to_hex writes.
  return constant_time_equals(to_hex(hash), stored_hash_hex);
}

std::string HashManager::hash_pin(std::string_view pin) const {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // A null random buffer makes libcrypt draw the salt from the OS source.
  if (!crypt_gensalt_rn("$5$", kPinRounds, nullptr, 0, setting, sizeof setting))
    throw std::runtime_error("Cannot generate a PIN salt");
  return sha256_crypt(pin, setting);
}

bool HashManager::verify_pin(std::string_view pin, std::string_view hashed_pin) const {
  if (hashed_pin.substr(0, 3) != "$5$") throw std::invalid_argument("Invalid SHA-256-crypt hash");
  std::string stored(hashed_pin);
  // The stored hash also serves as the setting, so crypt_r reuses its salt and rounds. A hash made
  // with a different round count still verifies, and the whole string must match.
  return constant_time_equals(sha256_crypt(pin, stored.c_str()), stored);
}

}  // namespace korvyn
