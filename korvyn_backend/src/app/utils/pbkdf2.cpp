// The low-level SHA-256 block interface is deprecated in OpenSSL 3 but is the
// only public way to run single compressions on the CPU's SHA instructions.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "pbkdf2.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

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


#if defined(__x86_64__)
// SHA-256 on the CPU's SHA extensions, specialised for PBKDF2: the message of
// every iteration is one 32-byte digest after a 64-byte pad block, so the
// block's second half is constant and the digest never leaves the registers.
constexpr uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

bool cpu_has_sha_extensions() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return ssse3 && sse41 && (b & (1u << 29));
}

struct ShaState {
  __m128i abef, cdgh;
};

// Words A..H (lanes 0..3 = A..D and E..H) to the SHA extensions' layout.
__attribute__((target("sha,sse4.1"))) inline ShaState to_sha_layout(__m128i dcba, __m128i hgfe) {
  __m128i tmp = _mm_shuffle_epi32(dcba, 0xB1);   // CDAB
  __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);  // EFGH
  return {_mm_alignr_epi8(tmp, efgh, 8), _mm_blend_epi16(efgh, tmp, 0xF0)};
}

// One compression of (w0, w1, constant padding) from `init`; the resulting
// digest words replace w0 (A..D) and w1 (E..H).
__attribute__((target("sha,sse4.1"))) inline void compress_digest_block(const ShaState& init, __m128i& w0, __m128i& w1) {
  const __m128i* k = reinterpret_cast<const __m128i*>(kK);
  __m128i s0 = init.abef, s1 = init.cdgh;
  __m128i m[4] = {w0, w1, _mm_set_epi32(0, 0, 0, static_cast<int>(0x80000000u)), _mm_set_epi32(768, 0, 0, 0)};
#pragma GCC unroll 16
  for (int g = 0; g < 16; ++g) {
    __m128i& cur = m[g & 3];
    if (g >= 4) {
      // W[t..t+3] from the four groups before it.
      __m128i t = _mm_sha256msg1_epu32(cur, m[(g + 1) & 3]);
      t = _mm_add_epi32(t, _mm_alignr_epi8(m[(g + 3) & 3], m[(g + 2) & 3], 4));
      cur = _mm_sha256msg2_epu32(t, m[(g + 3) & 3]);
    }
    __m128i msg = _mm_add_epi32(cur, _mm_loadu_si128(k + g));
    s1 = _mm_sha256rnds2_epu32(s1, s0, msg);
    s0 = _mm_sha256rnds2_epu32(s0, s1, _mm_shuffle_epi32(msg, 0x0E));
  }
  s0 = _mm_add_epi32(s0, init.abef);
  s1 = _mm_add_epi32(s1, init.cdgh);
  __m128i feba = _mm_shuffle_epi32(s0, 0x1B);
  __m128i dchg = _mm_shuffle_epi32(s1, 0xB1);
  w0 = _mm_blend_epi16(feba, dchg, 0xF0);  // DCBA
  w1 = _mm_alignr_epi8(dchg, feba, 8);     // HGFE
}

// Iterations 2..n of one output block: acc and block hold U1 as words.
__attribute__((target("sha,sse4.1"))) void iterate_sha_ni(const SHA256_CTX& inner, const SHA256_CTX& outer,
                                                           uint32_t iterations, uint32_t u[8], uint32_t acc[8]) {
  const ShaState in = to_sha_layout(_mm_loadu_si128(reinterpret_cast<const __m128i*>(inner.h)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(inner.h + 4)));
  const ShaState out = to_sha_layout(_mm_loadu_si128(reinterpret_cast<const __m128i*>(outer.h)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(outer.h + 4)));
  __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
  __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 4));
  __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc));
  __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + 4));
  for (uint32_t it = 1; it < iterations; ++it) {
    compress_digest_block(in, w0, w1);
    compress_digest_block(out, w0, w1);
    a0 = _mm_xor_si128(a0, w0);
    a1 = _mm_xor_si128(a1, w1);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(acc), a0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + 4), a1);
}

const bool kHaveShaNi = cpu_has_sha_extensions();
#endif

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
#if defined(__x86_64__)
    if (kHaveShaNi) {
      uint32_t u_words[8];
      std::memcpy(u_words, acc, sizeof u_words);
      iterate_sha_ni(inner, outer, iterations, u_words, acc);
      OPENSSL_cleanse(u_words, sizeof u_words);
    } else
#endif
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
