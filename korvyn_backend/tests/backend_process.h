#pragma once

// Runs the real korvyn_backend executable as a child process with its own
// environment, for tests and benchmarks that need the whole program.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korvyn::test {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The child starts with only PATH, KORVYN_PORT=0 and `env`; its output goes
// to stdout.txt and stderr.txt in `cwd`.
class BackendProcess {
 public:
  BackendProcess(const fs::path& exe, const fs::path& cwd, const std::map<std::string, std::string>& env)
      : out_(cwd / "stdout.txt"), err_(cwd / "stderr.txt") {
    std::vector<std::string> env_strings = {"PATH=/usr/bin:/bin", "KORVYN_PORT=0"};
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    std::string exe_s = exe.string();
    char* argv[] = {exe_s.data(), nullptr};
    if (posix_spawn(&pid_, exe_s.c_str(), &fa, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~BackendProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The port from the start-up line, or -1 when the process ended first.
  int wait_for_port() {
    const std::string marker = "listening on http://127.0.0.1:";
    for (int i = 0; i < 200; ++i) {
      std::string out = slurp(out_);
      size_t at = out.find(marker);
      if (at != std::string::npos && out.find('\n', at) != std::string::npos)
        return std::stoi(out.substr(at + marker.size()));
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

  int wait_exit() {
    if (!exited_) {
      int status;
      waitpid(pid_, &status, 0);
      exited_ = true;
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return exit_code_;
  }

  void terminate() { kill(pid_, SIGTERM); }
  pid_t pid() const { return pid_; }
  std::string out() const { return slurp(out_); }
  std::string err() const { return slurp(err_); }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_code_ = -1;
};

}  // namespace korvyn::test
