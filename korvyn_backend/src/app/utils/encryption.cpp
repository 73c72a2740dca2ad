/*
 * Encrypts and decrypts with AES-256-CBC, adding and removing PKCS#7-style padding by hand,
 * derives keys with PBKDF2, and streams whole files. OpenSSL runs with its own padding turned off,
 * so every cipher call takes and returns whole 16-byte blocks. BlockFeeder carries a partial block
 * over to the next call. CbcEncryptor and CbcDecryptor add or strip the pad only in finish(), so
 * each stream needs all of its update() calls first and then one finish(). The one-shot methods
 * apply the same padding rules to whole buffers, decrypted_size decrypts only the last block, and
 * pump_file drives either stream class over a file.
 */
#include "encryption.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "pbkdf2.h"

namespace korvyn {
namespace {

constexpr size_t kBlock = 16;
constexpr size_t kKeySize = 32;
constexpr size_t kIvSize = 16;
// Shared by derive_key and get_master_key, so changing it changes every key they derive.
constexpr uint32_t kIterations = 100000;

EVP_CIPHER_CTX* new_cbc_ctx(const Bytes& key, const Bytes& iv, bool encrypt) {
  if (key.size() != kKeySize) throw std::invalid_argument("AES-256 key must be 32 bytes");
  if (iv.size() != kIvSize) throw std::invalid_argument("IV must be 16 bytes");
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) throw std::bad_alloc();
  if (EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
    EVP_CIPHER_CTX_free(ctx);
    throw std::runtime_error("Cipher initialisation failed");
  }
  // With padding off, OpenSSL neither appends a block when encrypting nor holds back the last
  // block when decrypting. Each whole-block update then returns exactly as many bytes as it was
  // given, which cipher_into checks and the manual padding relies on.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  return ctx;
}

// Runs whole blocks through the cipher and appends the result to out.
void cipher_blocks(EVP_CIPHER_CTX* ctx, const uint8_t* data, size_t len, std::string& out) {
  if (len == 0) return;
  size_t at = out.size();
  // Grows out by len first so the cipher can write in place; n is the count actually written,
  // which equals len for whole blocks.
  out.resize(at + len);
  int n = 0;
  if (EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data() + at), &n, data,
                       static_cast<int>(len)) != 1)
    throw std::runtime_error("Cipher operation failed");
  out.resize(at + static_cast<size_t>(n));
}

// Plaintext kept back until the end: more than the largest pad count (255).
constexpr size_t kHeldBack = 256;

// Feeds at most this much to the cipher at once (keeps the int casts safe).
constexpr size_t kMaxChunk = 1 << 24;

}  // namespace

namespace {

// Runs input through the cipher in whole blocks, keeping a partial block
// for the next call.
struct BlockFeeder {
  EVP_CIPHER_CTX* ctx;
  uint8_t pending[kBlock] = {};
  size_t pending_len = 0;

  // Takes ownership of the context; the destructor frees it, which is why copying is deleted.
  explicit BlockFeeder(EVP_CIPHER_CTX* c) : ctx(c) {}
  ~BlockFeeder() {
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(pending, sizeof pending);
  }
  BlockFeeder(const BlockFeeder&) = delete;
  BlockFeeder& operator=(const BlockFeeder&) = delete;

  void feed(const uint8_t* data, size_t len, std::string& out) {
    // Tops up an earlier partial block first. Example: with 10 bytes pending and 40 new, 6 bytes
    // complete the block and it is ciphered; of the 34 left, 32 go through below and 2 become the
    // new pending bytes.
    if (pending_len > 0) {
      const size_t take = std::min(len, kBlock - pending_len);
      std::memcpy(pending + pending_len, data, take);
      pending_len += take;
      data += take;
      len -= take;
      if (pending_len < kBlock) return;
      cipher_blocks(ctx, pending, kBlock, out);
      pending_len = 0;
    }
    // Only whole blocks reach the cipher, in pieces of at most kMaxChunk so the int length cast in
    // cipher_blocks stays in range.
    const size_t whole = len - len % kBlock;
    for (size_t off = 0; off < whole; off += kMaxChunk)
      cipher_blocks(ctx, data + off, std::min(kMaxChunk, whole - off), out);
    std::memcpy(pending, data + whole, len - whole);
    pending_len = len - whole;
  }
};

}  // namespace

struct CbcEncryptor::Impl {
  BlockFeeder blocks;
};

CbcEncryptor::CbcEncryptor(const Bytes& key, const Bytes& iv) : impl_(new Impl{BlockFeeder(new_cbc_ctx(key, iv, true))}) {}
CbcEncryptor::~CbcEncryptor() = default;

void CbcEncryptor::update(const uint8_t* data, size_t len, std::string& out) { impl_->blocks.feed(data, len, out); }

void CbcEncryptor::finish(std::string& out) {
  BlockFeeder& b = impl_->blocks;
  // Example: 5 pending bytes get 11 bytes of value 11; an empty tail gets a full block of 16s. No
  // EVP final call follows, since the cipher adds nothing itself.
  const uint8_t n = static_cast<uint8_t>(kBlock - b.pending_len);  // 1..16
  std::memset(b.pending + b.pending_len, n, n);
  cipher_blocks(b.ctx, b.pending, kBlock, out);
  b.pending_len = 0;
}

struct CbcDecryptor::Impl {
  BlockFeeder blocks;
  std::string held;  // the newest plaintext, kept back for unpadding
  ~Impl() { OPENSSL_cleanse(held.data(), held.size()); }
};

CbcDecryptor::CbcDecryptor(const Bytes& key, const Bytes& iv)
    : impl_(new Impl{BlockFeeder(new_cbc_ctx(key, iv, false)), {}}) {}
CbcDecryptor::~CbcDecryptor() = default;

// Keeps the newest min(total, 256) plaintext bytes in held and appends everything older to out, so
// finish() still has every byte the pad count can reach. Example: a first 48-byte result emits
// nothing; a later 512-byte result emits the 48 held bytes plus the first 256 new ones and holds
// the last 256.
void CbcDecryptor::update(const uint8_t* data, size_t len, std::string& out) {
  Impl& s = *impl_;
  std::string plain;
  s.blocks.feed(data, len, plain);
  if (plain.empty()) return;
  if (plain.size() >= kHeldBack) {
    out += s.held;
    out.append(plain, 0, plain.size() - kHeldBack);
    OPENSSL_cleanse(s.held.data(), s.held.size());
    s.held.assign(plain, plain.size() - kHeldBack, kHeldBack);
  } else {
    // A smaller result joins held, and any excess over 256 bytes is released from the front,
    // keeping output in order.
    s.held += plain;
    if (s.held.size() > kHeldBack) {
      const size_t release = s.held.size() - kHeldBack;
      out.append(s.held, 0, release);
      s.held.erase(0, release);
    }
  }
  OPENSSL_cleanse(plain.data(), plain.size());
}

void CbcDecryptor::finish(std::string& out) {
  Impl& s = *impl_;
  // A leftover partial block means the total input was not whole blocks; an empty held means no
  // input at all.
  if (s.blocks.pending_len != 0 || s.held.empty())
    throw DecryptionError("Ciphertext length must be a non-zero multiple of 16 bytes");
  // The count is one byte, so holding back 256 bytes makes this exactly the
  // in-memory rule: a count of zero, or one reaching the start, leaves nothing.
  size_t p = static_cast<uint8_t>(s.held.back());
  // Example: 256 held bytes ending in 0x05 append the first 251. With fewer than 256 held, held is
  // the whole plaintext.
  if (p != 0 && p < s.held.size()) out.append(s.held, 0, s.held.size() - p);
  OPENSSL_cleanse(s.held.data(), s.held.size());
  s.held.clear();
}

Bytes EncryptionManager::generate_iv() const { return random_bytes(kIvSize); }
// Salts are 32 bytes, twice the IV size.
Bytes EncryptionManager::generate_salt() const { return random_bytes(32); }

Bytes EncryptionManager::derive_key(std::string_view master_password, const Bytes& salt) const {
  // Always 32 bytes, which is exactly what new_cbc_ctx requires of a key.
  return pbkdf2_hmac_sha256(master_password, salt, kIterations, kKeySize);
}

namespace {

// Runs whole blocks through the cipher straight into `out`.
void cipher_into(EVP_CIPHER_CTX* ctx, const uint8_t* in, size_t len, uint8_t* out) {
  for (size_t off = 0; off < len; off += kMaxChunk) {
    const size_t n = std::min(kMaxChunk, len - off);
    int written = 0;
    if (EVP_CipherUpdate(ctx, out + off, &written, in + off, static_cast<int>(n)) != 1 ||
        static_cast<size_t>(written) != n)
      throw std::runtime_error("Cipher operation failed");
  }
}

struct CtxGuard {
  EVP_CIPHER_CTX* ctx;
  ~CtxGuard() { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

Bytes EncryptionManager::encrypt(std::string_view plaintext, const Bytes& key, const Bytes& iv) const {
  CtxGuard g{new_cbc_ctx(key, iv, true)};
  const uint8_t* in = reinterpret_cast<const uint8_t*>(plaintext.data());
  // Example: a 20-byte plaintext gives whole = 16 and a 32-byte result whose last block is 4 data
  // bytes plus 12 bytes of value 12. Empty input gives one block of sixteen 16s, so the output is
  // always 1 to 16 bytes longer than the input.
  const size_t whole = plaintext.size() - plaintext.size() % kBlock;
  Bytes out(whole + kBlock);
  cipher_into(g.ctx, in, whole, out.data());
  // Last block: the remaining bytes plus n bytes of value n (1..16).
  uint8_t last[kBlock];
  const size_t rest = plaintext.size() - whole;
  std::memcpy(last, in + whole, rest);
  std::memset(last + rest, static_cast<int>(kBlock - rest), kBlock - rest);
  cipher_into(g.ctx, last, kBlock, out.data() + whole);
  // The last block held plaintext, so it is wiped before returning.
  OPENSSL_cleanse(last, sizeof last);
  return out;
}

Bytes EncryptionManager::encrypt(const Bytes& plaintext, const Bytes& key, const Bytes& iv) const {
  return encrypt(std::string_view(reinterpret_cast<const char*>(plaintext.data()), plaintext.size()),
                 key, iv);
}

Bytes EncryptionManager::decrypt_to_bytes(const Bytes& data, const Bytes& key, const Bytes& iv) const {
  // Empty or partial-block input is refused before any cipher call.
  if (data.empty() || data.size() % kBlock != 0)
    throw DecryptionError("Ciphertext length must be a non-zero multiple of 16 bytes");
  CtxGuard g{new_cbc_ctx(key, iv, false)};
  Bytes plain(data.size());
  cipher_into(g.ctx, data.data(), data.size(), plain.data());
  // Remove the count from the last byte; the other pad bytes are not checked,
  // and a count of zero or one covering the whole plaintext leaves nothing.
  const size_t p = plain.back();
  // Example: a 32-byte plaintext ending in 4 keeps 28 bytes; one ending in 40 keeps none.
  const size_t keep = (p == 0 || p >= plain.size()) ? 0 : plain.size() - p;
  // Wipes the dropped tail first, because resize would leave it in the buffer's spare capacity.
  OPENSSL_cleanse(plain.data() + keep, plain.size() - keep);
  plain.resize(keep);
  return plain;
}

std::string EncryptionManager::decrypt(const Bytes& data, const Bytes& key, const Bytes& iv) const {
  Bytes plain = decrypt_to_bytes(data, key, iv);
  // The byte copy is wiped as soon as the string exists, and the UTF-8 check comes after that, so
  // plain is cleared on both the return path and the throw path.
  std::string text(plain.begin(), plain.end());
  OPENSSL_cleanse(plain.data(), plain.size());
  if (!is_valid_utf8(text)) throw DecryptionError("Decrypted data is not valid UTF-8 text");
  return text;
}

uint64_t EncryptionManager::decrypted_size(std::istream& in, uint64_t cipher_size, const Bytes& key,
                                          const Bytes& iv) const {
  if (cipher_size == 0 || cipher_size % kBlock != 0)
    throw DecryptionError("Ciphertext length must be a non-zero multiple of 16 bytes");
  uint8_t tail[2 * kBlock];
  // Reads the last two blocks when there are at least two, otherwise the single block. seekg takes
  // an absolute offset, so the ciphertext must begin at position 0 of in.
  const size_t n = cipher_size >= 2 * kBlock ? 2 * kBlock : kBlock;
  in.seekg(static_cast<std::streamoff>(cipher_size - n));
  in.read(reinterpret_cast<char*>(tail), static_cast<std::streamsize>(n));
  if (!in) throw DecryptionError("Cannot read the ciphertext");
  // In CBC the last block decrypts on its own, chained to the block before it.
  const Bytes chain = n == 2 * kBlock ? Bytes(tail, tail + kBlock) : iv;
  CtxGuard g{new_cbc_ctx(key, chain, false)};
  uint8_t last[kBlock];
  cipher_into(g.ctx, tail + n - kBlock, kBlock, last);
  // Same rule as decrypt_to_bytes, applied to the cipher size. Example: 48 bytes whose last
  // plaintext byte is 5 report 43. A single block is chained to the IV and judged the same way.
  const uint64_t p = last[kBlock - 1];
  OPENSSL_cleanse(last, sizeof last);
  return (p == 0 || p >= cipher_size) ? 0 : cipher_size - p;
}

namespace {

// Streams in_path through any type with update() and finish() (CbcEncryptor or CbcDecryptor) into
// out_path, which is created or truncated before the first read. Reads are 1 MiB, and chunk is
// cleared before each call because update() appends.
template <typename Stream>
void pump_file(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
               Stream& stream) {
  std::ifstream in(in_path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open " + in_path.string());
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot create " + out_path.string());
  std::vector<char> buf(1 << 20);
  std::string chunk;
  // The last short read sets failbit but still yields its bytes, which are processed before the
  // loop ends; bad() then tells a read error apart from end of file.
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    std::streamsize got = in.gcount();
    if (got <= 0) break;
    chunk.clear();
    stream.update(reinterpret_cast<const uint8_t*>(buf.data()), static_cast<size_t>(got), chunk);
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  if (in.bad()) throw std::runtime_error("Cannot read " + in_path.string());
  chunk.clear();
  // Emits the pad block, or for decryption the held-back tail with its pad removed. The decryptor
  // throws here on empty or partial-block input, after earlier chunks are already in the output
  // file.
  stream.finish(chunk);
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  out.flush();
  if (!out) throw std::runtime_error("Cannot write " + out_path.string());
}

}  // namespace

void EncryptionManager::encrypt_file(const std::filesystem::path& file_path, const Bytes& key,
                                     const Bytes& iv, const std::filesystem::path& output_path) const {
  CbcEncryptor enc(key, iv);
  pump_file(file_path, output_path, enc);
}

void EncryptionManager::decrypt_file(const std::filesystem::path& encrypted_path, const Bytes& key,
                                     const Bytes& iv, const std::filesystem::path& output_path) const {
  CbcDecryptor dec(key, iv);
  pump_file(encrypted_path, output_path, dec);
}

Bytes get_master_key(int64_t user_id) {
  const char* secret = std::getenv("ENCRYPTION_SECRET");
  if (!secret) throw std::runtime_error("ENCRYPTION_SECRET is not set");
  // Example: user 42 uses the secret's value followed by "_42". With the fixed salt, the same
  // secret and id always give the same key, and the material is wiped once the key exists.
  std::string material = std::string(secret) + "_" + std::to_string(user_id);
  Bytes salt = to_bytes(kUserKeySalt);
  Bytes key = pbkdf2_hmac_sha256(material, salt, kIterations, kKeySize);
  OPENSSL_cleanse(material.data(), material.size());
  return key;
}

}  // namespace korvyn
