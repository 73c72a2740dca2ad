/*
 * Checks the crypto helpers against independent references. PBKDF2-HMAC-SHA256 is compared with
 * fixed vectors and with OpenSSL's PKCS5_PBKDF2_HMAC. The AES-256-CBC EncryptionManager is checked
 * against a fixed vector, for output lengths, errors, lenient unpadding and wrong-IV behaviour,
 * and the streaming CbcDecryptor and file forms are checked against the in-memory form. The tests
 * also pin how get_master_key derives a per-user key from ENCRYPTION_SECRET, how HashManager
 * hashes master passwords and PINs, and the hex, base64 and UUID helpers. Keys come from
 * random_bytes, so most tests assert relations between outputs rather than fixed values.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <random>

#include "app/utils/bytes.h"
#include "app/utils/encryption.h"
#include "app/utils/hashing.h"
#include "app/utils/pbkdf2.h"
#include "test_support.h"

using namespace korvyn;

namespace {

// The reference derivation: OpenSSL PBKDF2 with HMAC-SHA256, used as the oracle for
// pbkdf2_hmac_sha256. Sizes are narrowed to int because the OpenSSL API takes int lengths.
Bytes openssl_pbkdf2(const std::string& pw, const Bytes& salt, int iterations, size_t len) {
  Bytes out(len);
  PKCS5_PBKDF2_HMAC(pw.data(), static_cast<int>(pw.size()), salt.data(), static_cast<int>(salt.size()), iterations,
                    EVP_sha256(), static_cast<int>(len), out.data());
  return out;
}

std::string hex_of(const std::string& s) { return to_hex(to_bytes(s)); }

}  // namespace

// Fixed inputs with expected outputs: one, two and 4096 iterations, plus 64-byte outputs, which
// need two 32-byte SHA-256 blocks.
TEST(Pbkdf2, PublishedVectors) {
  struct Case {
    std::string password, salt;
    uint32_t iterations;
    size_t len;
    std::string hex;
  } cases[] = {
      {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000, 64,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
  };
  // The streamed password, salt and iteration count name the failing case in the test output.
  for (const auto& c : cases) {
    EXPECT_EQ(to_hex(pbkdf2_hmac_sha256(c.password, to_bytes(c.salt), c.iterations, c.len)), c.hex)
        << c.password << "/" << c.salt << "/" << c.iterations;
  }
}

TEST(Pbkdf2, MatchesOpenSslOnRandomInputs) {
  // A fixed seed makes every random round reproducible when a comparison fails.
  std::mt19937 rng(12345);
  for (int round = 0; round < 60; ++round) {
    // Password lengths cross the 64-byte point where HMAC hashes the key.
    std::string pw(rng() % 130, '\0');
    // Password characters take any byte value, including NUL, so the implementation must use the
    // string's size rather than stop at a terminator.
    for (char& ch : pw) ch = static_cast<char>(rng());
    // Salt lengths run from 0 to 69, so the empty salt is covered.
    Bytes salt(rng() % 70);
    for (auto& b : salt) b = static_cast<uint8_t>(rng());
    const int iterations = 1 + static_cast<int>(rng() % 300);
    // With 32-byte SHA-256 blocks, a length of 70 takes two full blocks and 6 bytes of a third.
    const size_t len = 1 + rng() % 100;  // several output blocks, partial last one
    // ASSERT stops at the first mismatching round instead of reporting every later one.
    ASSERT_EQ(pbkdf2_hmac_sha256(pw, salt, iterations, len), openssl_pbkdf2(pw, salt, iterations, len))
        << "round " << round;
  }
  // Runs the full 100000-iteration, 32-byte derivation once with kUserKeySalt, the same shape that
  // get_master_key is pinned to further down.
  EXPECT_EQ(pbkdf2_hmac_sha256("secret_1", to_bytes(kUserKeySalt), 100000, 32),
            openssl_pbkdf2("secret_1", to_bytes(kUserKeySalt), 100000, 32));
}

TEST(Aes, NistCbcVector) {
  // SP 800-38A F.2.5; our padding adds one block after the four given ones.
  const Bytes key = from_hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const Bytes iv = from_hex("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = from_hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  EncryptionManager em;
  Bytes cipher = em.encrypt(plain, key, iv);
  // The 64-byte plaintext is already block-aligned, so padding adds a whole 16-byte block: 64 + 16
  // = 80.
  ASSERT_EQ(cipher.size(), 80u);
  // Only the first four blocks are compared, because the fixed vector has no padding block.
  EXPECT_EQ(to_hex(Bytes(cipher.begin(), cipher.begin() + 64)),
            "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
            "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
  // Decryption strips the added block and gives back exactly the 64 input bytes.
  EXPECT_EQ(em.decrypt_to_bytes(cipher, key, iv), plain);
}

TEST(Aes, CiphertextLengthsAndRoundTrip) {
  EncryptionManager em;
  const Bytes key = random_bytes(32), iv = em.generate_iv();
  // Output is the input rounded up to the next multiple of 16, always with at least one padding
  // byte: 15 becomes 16, 16 becomes 32, and 1000 (62 blocks plus 8) becomes 1008.
  struct Case { size_t in, out; } sizes[] = {{0, 16}, {15, 16}, {16, 32}, {17, 32}, {1000, 1008}};
  for (auto c : sizes) EXPECT_EQ(em.encrypt(std::string(c.in, 'x'), key, iv).size(), c.out) << c.in;
  // Multi-byte UTF-8 text has to survive the string encrypt and decrypt pair unchanged.
  const std::string text = "Grüße, 密码, 🔐 and plain ASCII";
  EXPECT_EQ(em.decrypt(em.encrypt(text, key, iv), key, iv), text);
}

TEST(Aes, DecryptionErrors) {
  EncryptionManager em;
  const Bytes key = random_bytes(32), iv = random_bytes(16);
  // 15 bytes is not a whole AES block.
  EXPECT_THROW(em.decrypt(Bytes(15, 1), key, iv), DecryptionError);
  EXPECT_THROW(em.decrypt(Bytes{}, key, iv), DecryptionError);
  // Not UTF-8: text decryption fails, byte decryption does not.
  const Bytes binary{0xff, 0xfe, 0x80, 0x00};
  Bytes cipher = em.encrypt(binary, key, iv);
  // The string form rejects output that is not valid UTF-8; the 0xff lead byte is never valid.
  EXPECT_THROW(em.decrypt(cipher, key, iv), DecryptionError);
  EXPECT_EQ(em.decrypt_to_bytes(cipher, key, iv), binary);
}

// In CBC each plaintext block is the block decryption XORed with the previous ciphertext block,
// and only the first block uses the IV. A wrong IV therefore changes only bytes 0 to 15.
TEST(Aes, WrongIvGarblesOnlyFirstBlock) {
  EncryptionManager em;
  const Bytes key = random_bytes(32), iv = random_bytes(16), other_iv = random_bytes(16);
  const std::string text(40, 'a');
  Bytes plain = em.decrypt_to_bytes(em.encrypt(text, key, iv), key, other_iv);
  // The length survives the wrong IV because the padding lies in the third block of the 48-byte
  // ciphertext, which the IV never touches.
  ASSERT_EQ(plain.size(), text.size());
  EXPECT_NE(std::string(plain.begin(), plain.begin() + 16), text.substr(0, 16));
  EXPECT_EQ(std::string(plain.begin() + 16, plain.end()), text.substr(16));
}

TEST(Aes, LenientUnpadding) {
  // Crafted plaintexts whose last byte is the pad count, encrypted raw.
  EncryptionManager em;
  const Bytes key = random_bytes(32), iv = random_bytes(16);
  // Encrypts with padding switched off, so the test rather than the library chooses the final byte
  // that decryption reads as the pad count.
  auto raw_encrypt = [&](const Bytes& padded) {
    Bytes out(padded.size());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n, padded.data(), static_cast<int>(padded.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
  };
  // Apart from the zero case, the expected length is the data length minus the last byte, floored
  // at zero. For example 32 − 3 = 29 and 512 − 100 = 412, while counts of 32 or 200 on 32 bytes
  // leave nothing. A count of 0 also gives empty output.
  struct Case { Bytes padded; size_t expect_len; } cases[] = {
      {Bytes(16, 0), 0},                                        // count 0 leaves nothing
      {[] { Bytes b(32, 'x'); b.back() = 3; b[30] = 9; return b; }(), 29},  // other pad bytes unchecked
      {[] { Bytes b(32, 'x'); b.back() = 32; return b; }(), 0}, // as large as the data
      {[] { Bytes b(32, 'x'); b.back() = 200; return b; }(), 0},
      {[] { Bytes b(512, 'x'); b.back() = 100; return b; }(), 412},  // count beyond one block
  };
  for (const auto& c : cases) {
    Bytes cipher = raw_encrypt(c.padded);
    EXPECT_EQ(em.decrypt_to_bytes(cipher, key, iv).size(), c.expect_len);
    // The streaming decryptor agrees however the input is split.
    for (size_t split : {size_t{1}, size_t{7}, size_t{16}, size_t{300}}) {
      CbcDecryptor dec(key, iv);
      std::string out;
      for (size_t off = 0; off < cipher.size(); off += split)
        dec.update(cipher.data() + off, std::min(split, cipher.size() - off), out);
      // The output length is checked only after finish, because the pad count sits in the final
      // block.
      dec.finish(out);
      EXPECT_EQ(out.size(), c.expect_len) << "split " << split;
    }
  }
}

TEST(Aes, FilesStreamRoundTrip) {
  test::TempDir dir;
  EncryptionManager em;
  const Bytes key = random_bytes(32), iv = random_bytes(16);
  // The content size is deliberately not a multiple of 16, so the file ciphertext ends with a
  // partial padding block.
  const Bytes content = random_bytes(3 * (1 << 20) + 5);
  {
    // The temporary stream is destroyed at the end of the statement, which flushes the file before
    // encrypt_file opens it.
    std::ofstream(dir.path() / "in.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  }
  em.encrypt_file(dir.path() / "in.bin", key, iv, dir.path() / "enc.bin");
  // 3 × 2^20 is a multiple of 16, so the 5 extra bytes need 11 bytes of padding to finish their
  // block.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "enc.bin"), content.size() + 11);
  em.decrypt_file(dir.path() / "enc.bin", key, iv, dir.path() / "out.bin");
  std::ifstream in(dir.path() / "out.bin", std::ios::binary);
  Bytes back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, content);
  // The file form equals the in-memory form.
  std::ifstream enc(dir.path() / "enc.bin", std::ios::binary);
  Bytes file_cipher((std::istreambuf_iterator<char>(enc)), std::istreambuf_iterator<char>());
  // The same key and IV must give byte-identical output, so file encryption has to run one
  // continuous CBC chain across all its reads.
  EXPECT_EQ(file_cipher, em.encrypt(content, key, iv));
}

TEST(MasterKey, DependsOnSecretAndUser) {
  test::ScopedEnv env("ENCRYPTION_SECRET", "first-secret");
  const Bytes k1 = get_master_key(1);
  // 32 bytes, the AES-256 key size.
  EXPECT_EQ(k1.size(), 32u);
  EXPECT_EQ(get_master_key(1), k1);
  // User 11 extends the text derived for user 1, so the id must be separated from the secret
  // rather than simply concatenated into a clashing string.
  EXPECT_NE(get_master_key(11), k1);
  // Pins the exact derivation: the secret, an underscore and the user id as password, salt
  // "korvyn_kdf", 100000 iterations and 32 bytes.
  EXPECT_EQ(k1, pbkdf2_hmac_sha256("first-secret_1", to_bytes("korvyn_kdf"), 100000, 32));
  // The new value is set while the first scope is still active. The key must therefore be read
  // from the environment on each call, not cached.
  test::ScopedEnv changed("ENCRYPTION_SECRET", "second-secret");
  EXPECT_NE(get_master_key(1), k1);
}

TEST(MasterPassword, HashAndVerify) {
  HashManager hm;
  auto [h1, s1] = hm.hash_master_password("correct horse");
  auto [h2, s2] = hm.hash_master_password("correct horse");
  // 64 hex characters, which is 32 bytes for both the hash and the salt.
  EXPECT_EQ(h1.size(), 64u);
  EXPECT_EQ(s1.size(), 64u);
  // Each call draws a fresh salt, so equal passwords give different hashes.
  EXPECT_NE(s1, s2);
  EXPECT_NE(h1, h2);
  EXPECT_TRUE(hm.verify_master_password("correct horse", h1, s1));
  EXPECT_TRUE(hm.verify_master_password("correct horse", h2, s2));
  EXPECT_FALSE(hm.verify_master_password("correct horse", h1, s2));
  // Verification is case-sensitive.
  EXPECT_FALSE(hm.verify_master_password("Correct horse", h1, s1));
  // Passing the salt explicitly reproduces the hash, which equals the hex of a 100000-iteration
  // PBKDF2-SHA256 over that salt.
  EXPECT_EQ(hm.hash_master_password("pw", from_hex(s1)).first,
            to_hex(openssl_pbkdf2("pw", from_hex(s1), 100000, 32)));
  // A salt that is not hex throws instead of failing verification quietly.
  EXPECT_THROW(hm.verify_master_password("x", h1, "not hex"), std::invalid_argument);
}

TEST(Pin, HashAndVerify) {
  HashManager hm;
  const std::string a = hm.hash_pin("1234"), b = hm.hash_pin("1234");
  // The PIN hash uses the crypt-style $5$ SHA-256 format with an explicit rounds field.
  EXPECT_EQ(a.rfind("$5$rounds=", 0), 0u) << a;
  EXPECT_NE(a, b);
  EXPECT_TRUE(hm.verify_pin("1234", a));
  EXPECT_TRUE(hm.verify_pin("1234", b));
  EXPECT_FALSE(hm.verify_pin("1235", a));
  // A stored value that is not in hash format throws rather than comparing as unequal.
  EXPECT_THROW(hm.verify_pin("1234", "plain text"), std::invalid_argument);
}

TEST(Bytes, HexBase64Uuid) {
  EXPECT_EQ(base64_encode(to_bytes("foobar")), "Zm9vYmFy");
  EXPECT_EQ(to_string(base64_decode("Zm9vYg==")), "foob");
  // '!' is outside the base64 alphabet.
  EXPECT_THROW(base64_decode("Zm9v!"), std::invalid_argument);
  // An odd number of hex digits cannot form whole bytes.
  EXPECT_THROW(from_hex("abc"), std::invalid_argument);
  const std::string id = uuid_v4();
  EXPECT_EQ(id.size(), 36u);
  // Index 14 is the version digit in the 8-4-4-4-12 layout.
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(uuid_v4(), id);
}
