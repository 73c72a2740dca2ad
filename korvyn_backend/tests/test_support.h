#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/application.h"
#include "app/http/server.h"

namespace korvyn::test {

// A fresh directory under the system temp folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets an environment variable for one scope and restores the old value.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();

 private:
  std::string name_;
  bool had_;
  std::string old_;
};

// Serves a router on a free loopback port in a background thread.
class TestServer {
 public:
  explicit TestServer(const http::Router& router);
  ~TestServer();
  int port() const { return port_; }
  // A client whose Host header matches what the server expects.
  std::unique_ptr<httplib::Client> client() const;

 private:
  http::HttpServer server_;
  int port_;
  std::thread thread_;
};

// Sends a raw HTTP/1.1 request to 127.0.0.1:port and returns the raw
// response (headers as sent, no decoding).
std::string raw_request(int port, const std::string& request);

// The whole application over a temporary base directory.
class AppFixture : public ::testing::Test {
 protected:
  static constexpr const char* kSecretKey = "test-secret-key";
  static constexpr const char* kEncryptionSecret = "test-encryption-secret";

  void SetUp() override;
  void TearDown() override;

  Config make_config() const;

  struct Reply {
    int status = 0;
    http::Json body;  // null when the body is not JSON
    std::string raw;
  };
  Reply send(const std::string& method, const std::string& path, const http::Json& body = nullptr,
             const std::string& token = "");
  Reply get(const std::string& path, const std::string& token = "") { return send("GET", path, nullptr, token); }
  Reply post(const std::string& path, const http::Json& body, const std::string& token = "") {
    return send("POST", path, body, token);
  }

  struct Account {
    int64_t id;
    std::string token;
  };
  // Registers "<name>" with e-mail "<name>@example.com" and password "<name>-Passw0rd!".
  Account register_user(const std::string& name, const http::Json& pin = nullptr);

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<ScopedEnv> enc_env_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<http::Router> router_;
  std::unique_ptr<TestServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace korvyn::test
