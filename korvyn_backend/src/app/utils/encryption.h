#pragma once

#include <filesystem>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bytes.h"

namespace korvyn {

class Config;

// Raised for ciphertext that cannot be decrypted (bad length, not UTF-8 text).
class DecryptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Incremental AES-256-CBC encryption with PKCS#7 padding added by us (the
// cipher itself pads nothing). Feed plaintext in any chunk sizes; output is
// appended to `out`. Used for fields, whole files and streamed uploads alike.
class CbcEncryptor {
 public:
  CbcEncryptor(const Bytes& key, const Bytes& iv);
  ~CbcEncryptor();
  CbcEncryptor(const CbcEncryptor&) = delete;
  CbcEncryptor& operator=(const CbcEncryptor&) = delete;

  void update(const uint8_t* data, size_t len, std::string& out);
  // Appends the padded last block.
  void finish(std::string& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Incremental AES-256-CBC decryption. Holds back the newest plaintext until
// finish(), where the padding is removed leniently: the last byte is taken as
// the count, the other pad bytes are not checked, and a count of zero or one
// reaching the start of the data leaves nothing.
class CbcDecryptor {
 public:
  CbcDecryptor(const Bytes& key, const Bytes& iv);
  ~CbcDecryptor();
  CbcDecryptor(const CbcDecryptor&) = delete;
  CbcDecryptor& operator=(const CbcDecryptor&) = delete;

  void update(const uint8_t* data, size_t len, std::string& out);
  // Throws DecryptionError when the total input is empty or not whole blocks.
  void finish(std::string& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class EncryptionManager {
 public:
  Bytes generate_iv() const;
  Bytes generate_salt() const;
  Bytes derive_key(std::string_view master_password, const Bytes& salt) const;

  Bytes encrypt(std::string_view plaintext, const Bytes& key, const Bytes& iv) const;
  Bytes encrypt(const Bytes& plaintext, const Bytes& key, const Bytes& iv) const;
  std::string decrypt(const Bytes& encrypted_data, const Bytes& key, const Bytes& iv) const;
  Bytes decrypt_to_bytes(const Bytes& encrypted_data, const Bytes& key, const Bytes& iv) const;

  // Size of the plaintext behind `cipher_size` bytes of ciphertext read from
  // `in`, found from the last block alone (under the lenient unpadding).
  uint64_t decrypted_size(std::istream& in, uint64_t cipher_size, const Bytes& key, const Bytes& iv) const;

  // Whole files, streamed in fixed-size chunks so memory stays flat.
  void encrypt_file(const std::filesystem::path& file_path, const Bytes& key, const Bytes& iv,
                    const std::filesystem::path& output_path) const;
  void decrypt_file(const std::filesystem::path& encrypted_path, const Bytes& key,
                    const Bytes& iv, const std::filesystem::path& output_path) const;
};

// The salt of the per-user key derivation: ten ASCII bytes, part of every
// deployment's key material; changing it makes all stored data unreadable.
inline constexpr std::string_view kUserKeySalt = "korvyn_kdf";

// The user's 32-byte data key, derived from ENCRYPTION_SECRET (read from the
// process environment on every call) and the user id.
Bytes get_master_key(int64_t user_id);

}  // namespace korvyn
