// Password scoring (run on every keystroke) and a full login over loopback,
// with the share of the login spent deriving the master-password hash.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "bench_app.h"
#include "app/utils/pbkdf2.h"

using namespace korvyn;

namespace {

void BM_AnalyzeStrength64(benchmark::State& state) {
  PasswordIntelligenceEngine engine;
  // A 64-character password of mixed classes, scored once per iteration; DoNotOptimize keeps the
  // result so the call is not dropped.
  const std::string pw = "Xk#9vQ!2mZ@7pL$4wR%8tY^6nB&3cV*5Xk#9vQ!2mZ@7pL$4wR%8tY^6nB&3cV*5";
  for (auto _ : state) benchmark::DoNotOptimize(engine.analyze_strength(pw));
}
BENCHMARK(BM_AnalyzeStrength64);

// The derivation a login verifies: PBKDF2-HMAC-SHA256, 100,000 iterations.
void BM_LoginKeyDerivation(benchmark::State& state) {
  // A fixed 32-byte salt, so every run derives the same key from the same input.
  const Bytes salt(32, 7);
  for (auto _ : state) benchmark::DoNotOptimize(pbkdf2_hmac_sha256("bench-Passw0rd!", salt, 100000, 32));
}
BENCHMARK(BM_LoginKeyDerivation)->Unit(benchmark::kMillisecond);

void BM_LoginOverLoopback(benchmark::State& state) {
  BenchApp app("korvyn-bench-api");
  httplib::Client client("127.0.0.1", app.port());
  // Registers the account once, outside the timed loop. The answer is not checked, so a failed
  // registration shows up as refused logins below.
  client.Post("/api/auth/register",
              R"({"master_password":"bench-Passw0rd!","username":"bench","email":"bench@example.com"})",
              "application/json");
  const std::string body = R"({"email":"bench@example.com","master_password":"bench-Passw0rd!"})";
  for (auto _ : state) {
    auto r = client.Post("/api/auth/login", body, "application/json");
    // Any lost connection or non-200 answer marks the run as errored.
    if (!r || r->status != 200) state.SkipWithError("login failed");
  }
}
// Wall-clock time over at least 2 s, because the server's work happens on another thread and this
// thread's CPU time would leave it out.
BENCHMARK(BM_LoginOverLoopback)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

class Reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    // Stores each run's per-iteration real time in the benchmark's own unit, which is milliseconds
    // for both benchmarks main reads.
    for (const Run& r : runs) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto kdf = reporter.ms.find("BM_LoginKeyDerivation");
  // The registered name carries the MinTime and UseRealTime settings as suffixes, so the lookup
  // needs the full name.
  auto login = reporter.ms.find("BM_LoginOverLoopback/min_time:2.000/real_time");
  // Prints only when both benchmarks ran. For example, a 120 ms login with 90 ms of derivation
  // prints 75%.
  if (kdf != reporter.ms.end() && login != reporter.ms.end())
    std::printf("login over loopback: %.2f ms, of which key derivation %.2f ms (%.0f%%)\n", login->second, kdf->second,
                100.0 * kdf->second / login->second);
  benchmark::Shutdown();
  return 0;
}
