// Key derivation and bulk encryption against OpenSSL's own routines, measured
// in the same run. Prints each figure and its ratio to the reference.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "app/utils/bytes.h"
#include "app/utils/encryption.h"

using namespace korvyn;

namespace {

void BM_GetMasterKey(benchmark::State& state) {
  // Set before the loop so get_master_key can read it. The reference below hashes this secret and
  // the argument 42 joined as bench-secret_42.
  setenv("ENCRYPTION_SECRET", "bench-secret", 1);
  for (auto _ : state) benchmark::DoNotOptimize(get_master_key(42));
}

void BM_OpenSslPbkdf2(benchmark::State& state) {
  const std::string material = "bench-secret_42";
  const Bytes salt = to_bytes(kUserKeySalt);
  unsigned char out[32];
  for (auto _ : state) {
    // Uses 100,000 iterations, SHA-256, kUserKeySalt as salt and a 32-byte output.
    PKCS5_PBKDF2_HMAC(material.data(), static_cast<int>(material.size()), salt.data(), static_cast<int>(salt.size()),
                      100000, EVP_sha256(), 32, out);
    benchmark::DoNotOptimize(out);
  }
}

// 64 << 20 = 67,108,864 bytes, which still fits the int length EVP_EncryptUpdate takes.
constexpr size_t kBulk = 64u << 20;

void BM_Encrypt64MiB(benchmark::State& state) {
  EncryptionManager em;
  // Key and IV are made once, outside the timed loop, so only encryption is measured.
  const Bytes key = random_bytes(32), iv = random_bytes(16);
  const std::string data(kBulk, 'k');
  for (auto _ : state) benchmark::DoNotOptimize(em.encrypt(data, key, iv));
  // Lets the library report throughput as iterations × 67,108,864 bytes over the elapsed time.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBulk));
}

void BM_EvpEncrypt64MiB(benchmark::State& state) {
  const Bytes key = random_bytes(32), iv = random_bytes(16);
  const std::string data(kBulk, 'k');
  for (auto _ : state) {
    // The same work as ours: allocate the output and encrypt with padding.
    Bytes out(kBulk + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, m = 0;
    // AES-256-CBC takes the 32-byte key and 16-byte IV made above.
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
    EVP_EncryptUpdate(ctx, out.data(), &n, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(kBulk));
    // 67,108,864 is a multiple of the 16-byte block, so padding adds one whole block; n + m ends
    // at kBulk + 16, which is why out has 16 spare bytes.
    EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBulk));
}

// At least 2 s each; MinTime also adds /min_time:2.000 to the names main looks up.
BENCHMARK(BM_GetMasterKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenSslPbkdf2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Encrypt64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EvpEncrypt64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's time per iteration for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    // Values are in each benchmark's time unit, which is milliseconds for all four here.
    for (const Run& r : runs) seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Prints nothing for a pair where either side did not run. The speed-up is reference over ours:
  // 50 ms against 40 ms prints 1.25x, and any value above 1 means ours is faster.
  auto ratio = [&](const char* ours, const char* ref, const char* what) {
    auto a = reporter.seconds.find(ours), b = reporter.seconds.find(ref);
    if (a == reporter.seconds.end() || b == reporter.seconds.end()) return;
    std::printf("%s: %.2f ms, reference %.2f ms, speed-up %.2fx\n", what, a->second, b->second, b->second / a->second);
  };
  ratio("BM_GetMasterKey/min_time:2.000", "BM_OpenSslPbkdf2/min_time:2.000",
        "get_master_key vs PKCS5_PBKDF2_HMAC");
  ratio("BM_Encrypt64MiB/min_time:2.000", "BM_EvpEncrypt64MiB/min_time:2.000",
        "encrypt 64 MiB vs EVP AES-256-CBC");
  benchmark::Shutdown();
  return 0;
}
