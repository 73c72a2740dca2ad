// Uploads and downloads one 500 MiB document through the real backend over
// loopback. Prints each direction's throughput next to `openssl enc
// -aes-256-cbc` on the same file in the same run, and the backend's peak
// resident memory (VmHWM).
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Reads the whole file as text; a file that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Reads the peak resident size in KiB from /proc/<pid>/status. For a line like VmHWM:    20480 kB,
// stol skips the spaces after the 6-character tag and stops at kB, giving 20480. Returns -1 when
// no such line is found.
long vm_hwm_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // File size in bytes comes from the first argument, else 524,288,000 = 500 × 1,048,576, i.e. 500
  // MiB.
  const uint64_t size = argc > 1 ? std::stoull(argv[1]) : 524288000ull;
  // KORVYN_BACKEND_EXE must be defined at build time as the backend executable's path.
  const fs::path exe = KORVYN_BACKEND_EXE;
  const fs::path dir = fs::temp_directory_path() / "korvyn-transfer-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "big.pdf";
  {
    // Random-looking content, written in 1 MiB pieces.
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    // Each byte is the low 8 bits of one xorshift step on 64-bit state (shifts 13, 7, 17); the
    // fixed seed gives the same file on every run.
    uint64_t x = 88172645463325252ull;
    for (uint64_t done = 0; done < size; done += block.size()) {
      for (auto& c : block) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
      }
      // The last piece is cut to what is left: for size 1,500,000 the second write is 1,500,000 −
      // 1,048,576 = 451,424 bytes.
      out.write(block.data(), static_cast<std::streamsize>(std::min<uint64_t>(block.size(), size - done)));
    }
  }

  // Reference: openssl enc on the same file.
  auto t0 = Clock::now();
  // openssl's -K and -iv take hex, so 64 digits give the 32-byte AES-256 key and 32 digits the
  // 16-byte IV. The time includes starting the openssl process.
  const std::string cmd = "openssl enc -aes-256-cbc -K " + std::string(64, '1') + " -iv " + std::string(32, '2') +
                          " -in " + file.string() + " -out " + (dir / "big.enc").string();
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "openssl enc failed\n");
    return 1;
  }
  const double openssl_s = seconds_since(t0);
  fs::remove(dir / "big.enc");

  // The backend, on a free port.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "KORVYN_PORT=0", "SECRET_KEY=bench", "ENCRYPTION_SECRET=bench",
                                  "KORVYN_BASE_DIR=" + dir.string()};
  // The backend gets only this environment, with KORVYN_PORT=0 so its port must be read back from
  // its output. envp points into env's strings, so env has to stay alive until posix_spawn has
  // run.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  const std::string log = (dir / "backend.log").string();
  // Redirects the backend's standard output (descriptor 1) to backend.log, where its listen
  // address is read below.
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string exe_s = exe.string();
  char* args[] = {exe_s.data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, exe_s.c_str(), &fa, nullptr, args, envp.data()) != 0) return 1;
  int port = -1;
  for (int i = 0; i < 200 && port < 0; ++i) {
    const std::string out = slurp(log);
    const auto at = out.find("127.0.0.1:");
    if (at != std::string::npos && out.find('\n', at) != std::string::npos) port = std::stoi(out.substr(at + 10));
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (port < 0) return 1;
  // Peak memory before any request, printed below as the idle figure.
  const long idle_kib = vm_hwm_kib(pid);

  httplib::Client client("127.0.0.1", port);
  // Ten-minute read and write timeouts, so a 500 MiB transfer is not cut off.
  client.set_read_timeout(600, 0);
  client.set_write_timeout(600, 0);
  auto reg = client.Post("/api/auth/register",
                         R"({"master_password":"bench-Passw0rd!","username":"bench","email":"bench@example.com"})",
                         "application/json");
  const std::string token = nlohmann::json::parse(reg->body)["token"];
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};

  // Upload, streamed from the file.
  const std::string boundary = "benchBoundary7MA4YWxk";
  // The multipart body is a category field set to Other, then the file part. The file bytes go
  // between head and tail and are never held in memory whole.
  const std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"category\"\r\n\r\nOther\r\n--" +
                           boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.pdf\"\r\n"
                           "Content-Type: application/pdf\r\n\r\n";
  const std::string tail = "\r\n--" + boundary + "--\r\n";
  std::ifstream in(file, std::ios::binary);
  std::vector<char> buf(1 << 20);
  t0 = Clock::now();
  auto up = client.Post(
      "/api/documents/upload", auth, head.size() + size + tail.size(),
      [&](size_t offset, size_t, httplib::DataSink& sink) {
        // httplib passes as offset the count of bytes already sent. The first call sends all of
        // head, and each call below head.size() + size sends the next 1 MiB of the file, the last
        // one shorter as gcount reports. The file is read in order, so this relies on each write
        // going out whole.
        if (offset < head.size()) {
          sink.write(head.data() + offset, head.size() - offset);
        } else if (offset < head.size() + size) {
          in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
          sink.write(buf.data(), static_cast<size_t>(in.gcount()));
        } else {
          // Position inside tail: at offset head.size() + size it is 0, so the whole tail is sent.
          const size_t at = offset - head.size() - size;
          sink.write(tail.data() + at, tail.size() - at);
        }
        return true;
      },
      "multipart/form-data; boundary=" + boundary);
  const double upload_s = seconds_since(t0);
  if (!up || up->status != 200) {
    std::fprintf(stderr, "upload failed: %s\n", up ? up->body.c_str() : "no answer");
    kill(pid, SIGKILL);
    return 1;
  }
  // The document id from the upload answer builds the download URL.
  const int64_t id = nlohmann::json::parse(up->body)["id"];

  uint64_t received = 0;
  t0 = Clock::now();
  auto down = client.Get("/api/documents/" + std::to_string(id) + "/download", auth,
                         [&](const char*, size_t len) {
                           received += len;
                           return true;
                         });
  const double download_s = seconds_since(t0);
  // Read after both transfers, so it is the backend's peak over upload and download together.
  const long peak_kib = vm_hwm_kib(pid);
  // SIGTERM and waitpid come before removing dir, so the backend has exited before its files are
  // deleted.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  fs::remove_all(dir);
  // Checked after cleanup, so a failed download still leaves no backend or files behind.
  if (!down || down->status != 200 || received != size) {
    std::fprintf(stderr, "download failed (%llu bytes)\n", static_cast<unsigned long long>(received));
    return 1;
  }

  const double mib = static_cast<double>(size) / (1 << 20);
  std::printf("file: %.0f MiB\n", mib);
  std::printf("openssl enc -aes-256-cbc: %.2f s (%.0f MiB/s)\n", openssl_s, mib / openssl_s);
  // Ratios are openssl time over transfer time: openssl at 2 s and upload at 4 s print 0.50, and
  // any value above 1 means faster than openssl.
  std::printf("upload:   %.2f s (%.0f MiB/s), ratio to openssl %.2f\n", upload_s, mib / upload_s, openssl_s / upload_s);
  std::printf("download: %.2f s (%.0f MiB/s), ratio to openssl %.2f\n", download_s, mib / download_s,
              openssl_s / download_s);
  std::printf("backend peak resident memory (VmHWM): %.1f MiB (idle %.1f MiB)\n", peak_kib / 1024.0, idle_kib / 1024.0);
  return 0;
}
