/*
 * Helpers shared by the backend tests: a throwaway directory, a scoped environment override, an
 * in-process HTTP server on a free loopback port, a raw-socket request sender, and a gtest fixture
 * that wires these into a running application. AppFixture::SetUp creates the directory, sets
 * ENCRYPTION_SECRET, then builds the configuration, services, router, server and client in that
 * order, and TearDown releases them in reverse. send() is the single request path: get(), post()
 * and register_user() all go through it and get back the status, the parsed JSON body and the raw
 * body.
 */
#include "test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

namespace korvyn::test {

TempDir::TempDir() {
  std::random_device rd;
  // Two random_device draws are joined into the name so that concurrent test runs get distinct
  // folders.
  path_ = std::filesystem::temp_directory_path() / ("korvyn-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  // The getenv result is copied at once, since a later setenv may invalidate that pointer.
  if (had_) old_ = old;
  // A null value means the variable is removed for the lifetime of this object.
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_) setenv(name_.c_str(), old_.c_str(), 1);
  else unsetenv(name_.c_str());
}

TestServer::TestServer(const http::Router& router) : server_(router, /*log_requests=*/false) {
  // Port 0 asks the system for any free port; a negative result means binding failed.
  port_ = server_.bind(0);
  if (port_ < 0) throw std::runtime_error("cannot bind a test port");
  // listen() blocks, so it runs on its own thread, and the constructor then spins until the server
  // reports running so that the first request cannot race startup.
  thread_ = std::thread([this] { server_.listen(); });
  while (!server_.is_running()) std::this_thread::yield();
}

TestServer::~TestServer() {
  // stop() makes listen() return, which lets the join complete.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<httplib::Client> TestServer::client() const {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
  c->set_read_timeout(30, 0);
  return c;
}

std::string raw_request(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    throw std::runtime_error("connect failed");
  }
  send(fd, request.data(), request.size(), 0);
  std::string out;
  char buf[4096];
  // recv is called until it returns 0 or less, so this waits for the server to close the
  // connection before returning.
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return out;
}

Config AppFixture::make_config() const {
  Config c;
  c.BASE_DIR = dir_->path();
  c.RESOURCE_DIR = KORVYN_SOURCE_RESOURCE_DIR;
  c.UPLOADS_DIR = c.BASE_DIR / "uploads";
  c.BACKUPS_DIR = c.BASE_DIR / "backups";
  c.DB_PATH = c.BASE_DIR / "data" / "korvyn.db";
  c.SECRET_KEY = kSecretKey;
  return c;
}

void AppFixture::SetUp() {
  dir_ = std::make_unique<TempDir>();
  // Set before Services is constructed, and restored when TearDown resets it.
  enc_env_ = std::make_unique<ScopedEnv>("ENCRYPTION_SECRET", kEncryptionSecret);
  Config c = make_config();
  c.create_directories();
  services_ = std::make_unique<Services>(c);
  router_ = build_application(*services_);
  server_ = std::make_unique<TestServer>(*router_);
  client_ = server_->client();
}

AppFixture::Reply AppFixture::send(const std::string& method, const std::string& path, const http::Json& body,
                                   const std::string& token) {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  const std::string payload = body.is_null() ? "" : body.dump();
  // Any method other than GET, DELETE or PUT is sent as POST; a null body becomes an empty
  // payload.
  httplib::Result r = method == "GET"      ? client_->Get(path, headers)
                      : method == "DELETE" ? client_->Delete(path, headers)
                      : method == "PUT"    ? client_->Put(path, headers, payload, "application/json")
                                           : client_->Post(path, headers, payload, "application/json");
  if (!r) throw std::runtime_error("request failed: " + method + " " + path);
  Reply reply{r->status, nullptr, r->body};
  // A body that does not parse as JSON leaves body null, and raw still holds the text.
  try {
    reply.body = http::Json::parse(r->body);
  } catch (const std::exception&) {
  }
  return reply;
}

AppFixture::Account AppFixture::register_user(const std::string& name, const http::Json& pin) {
  http::Json body = {{"master_password", name + "-Passw0rd!"}, {"username", name}, {"email", name + "@example.com"}};
  if (!pin.is_null()) body["pin"] = pin;
  Reply r = post("/api/auth/register", body);
  // Any status other than 201 throws with the response text, so a test fails at the registration
  // step and shows why.
  if (r.status != 201) throw std::runtime_error("registration failed: " + r.raw);
  return {r.body["user_id"].get<int64_t>(), r.body["token"].get<std::string>()};
}

void AppFixture::TearDown() {
  // Reverse of SetUp: the client and server go before the router and services the server was built
  // from, and the temporary directory is removed last.
  client_.reset();
  server_.reset();
  router_.reset();
  services_.reset();
  enc_env_.reset();
  dir_.reset();
}

}  // namespace korvyn::test
