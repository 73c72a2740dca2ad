// The low-level SHA-256 block interface is deprecated in OpenSSL 3 but is the
// only public way to run single compressions on the CPU's SHA instructions.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "pbkdf2.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstring>

namespace korvyn {
namespace {

inline void store_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// State after absorbing one 64-byte pad block.
void pad_state(const uint8_t key[64], uint8_t pad, SHA256_CTX& ctx) {
  uint8_t block[64];
  for (int i = 0; i < 64; ++i) block[i] = key[i] ^ pad;
  SHA256_Init(&ctx);
  SHA256_Update(&ctx, block, sizeof block);
  OPENSSL_cleanse(block, sizeof block);
}

}  // namespace

void pbkdf2_hmac_sha256(const uint8_t* password, size_t password_len,
                        const uint8_t* salt, size_t salt_len,
                        uint32_t iterations, uint8_t* out, size_t out_len) {
  uint8_t key[64] = {0};
  if (password_len > 64) {
    SHA256(password, password_len, key);
  } else if (password_len > 0) {
    std::memcpy(key, password, password_len);
  }
  SHA256_CTX inner, outer;
  pad_state(key, 0x36, inner);
  pad_state(key, 0x5c, outer);
  OPENSSL_cleanse(key, sizeof key);

  // One block holding a 32-byte digest after the 64-byte pad, already padded:
  // 0x80, zeros, and the message length (96 bytes = 768 bits) big-endian.
  uint8_t block[64] = {0};
  block[32] = 0x80;
  block[62] = 0x03;
  block[63] = 0x00;

  SHA256_CTX work;
  uint32_t acc[8];
  uint32_t counter = 1;
  for (size_t done = 0; done < out_len; ++counter) {
    // U1 = HMAC(password, salt || INT(counter))
    uint8_t be_counter[4];
    store_be32(be_counter, counter);
    uint8_t u[32];
    work = inner;
    SHA256_Update(&work, salt, salt_len);
    SHA256_Update(&work, be_counter, 4);
    SHA256_Final(u, &work);
    work = outer;
    SHA256_Update(&work, u, 32);
    SHA256_Final(block, &work);  // writes the digest into block[0..32)
    for (int i = 0; i < 8; ++i) {
      acc[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) |
               (uint32_t(block[4 * i + 2]) << 8) | uint32_t(block[4 * i + 3]);
    }
    for (uint32_t it = 1; it < iterations; ++it) {
      std::memcpy(work.h, inner.h, sizeof work.h);
      SHA256_Transform(&work, block);
      for (int i = 0; i < 8; ++i) store_be32(block + 4 * i, work.h[i]);
      std::memcpy(work.h, outer.h, sizeof work.h);
      SHA256_Transform(&work, block);
      for (int i = 0; i < 8; ++i) {
        store_be32(block + 4 * i, work.h[i]);
        acc[i] ^= work.h[i];
      }
    }
    uint8_t t[32];
    for (int i = 0; i < 8; ++i) store_be32(t + 4 * i, acc[i]);
    size_t take = out_len - done < 32 ? out_len - done : 32;
    std::memcpy(out + done, t, take);
    done += take;
    OPENSSL_cleanse(t, sizeof t);
    OPENSSL_cleanse(u, sizeof u);
  }
  OPENSSL_cleanse(block, sizeof block);
  OPENSSL_cleanse(acc, sizeof acc);
  OPENSSL_cleanse(&work, sizeof work);
  OPENSSL_cleanse(&inner, sizeof inner);
  OPENSSL_cleanse(&outer, sizeof outer);
}

std::vector<uint8_t> pbkdf2_hmac_sha256(std::string_view password,
                                        const std::vector<uint8_t>& salt,
                                        uint32_t iterations, size_t out_len) {
  std::vector<uint8_t> out(out_len);
  pbkdf2_hmac_sha256(reinterpret_cast<const uint8_t*>(password.data()), password.size(),
                     salt.data(), salt.size(), iterations, out.data(), out_len);
  return out;
}

}  // namespace korvyn
