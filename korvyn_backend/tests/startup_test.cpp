// Runs the real korvyn_backend executable with its own base directory.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "backend_process.h"
#include "test_support.h"

namespace fs = std::filesystem;
using korvyn::test::BackendProcess;
using korvyn::test::TempDir;

namespace {

// Path of the backend binary, supplied by the build as a compile-time definition.
const fs::path kExe = KORVYN_BACKEND_EXE;
// The two settings the backend will not start without; tests add entries to this base or remove
// entries from it.
const std::map<std::string, std::string> kSecrets = {{"SECRET_KEY", "s1"}, {"ENCRYPTION_SECRET", "e1"}};

// Returns a copy of a with every key of b written over it, so b wins on duplicates; for example,
// with(kSecrets, {{"SECRET_KEY","x"}}) keeps ENCRYPTION_SECRET and replaces SECRET_KEY.
std::map<std::string, std::string> with(std::map<std::string, std::string> a, const std::map<std::string, std::string>& b) {
  for (const auto& [k, v] : b) a[k] = v;
  return a;
}

}  // namespace

TEST(Startup, ServesAndCreatesDirectoriesThenStopsCleanly) {
  TempDir base;
  BackendProcess p(kExe, base.path(), with(kSecrets, {{"KORVYN_BASE_DIR", base.path().string()}}));
  // A positive port means the process came up and is listening; err() carries its stderr when it
  // did not.
  const int port = p.wait_for_port();
  ASSERT_GT(port, 0) << p.err();
  for (const char* d : {"data", "uploads", "backups"}) EXPECT_TRUE(fs::is_directory(base.path() / d)) << d;
  EXPECT_TRUE(fs::exists(base.path() / "data" / "korvyn.db"));

  httplib::Client c("127.0.0.1", port);
  // The query string is sent only so that the log check at the end can prove it is never written
  // out.
  auto r = c.Get("/?secret=abc");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, R"({"message":"Korvyn API is running","status":"healthy"})");
  EXPECT_EQ(c.Get("/docs/swagger-ui-bundle.js")->status, 200);
  EXPECT_EQ(c.Get("/docs/swagger-ui.css")->status, 200);

  // Stopping by signal must still give exit status 0 and the shutdown line in the log.
  p.terminate();
  EXPECT_EQ(p.wait_exit(), 0);
  const std::string log = p.out();
  EXPECT_NE(log.find("GET / 200"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret=abc"), std::string::npos) << "query strings stay out of the log";
  EXPECT_NE(log.find("Korvyn backend stopped"), std::string::npos);
}

TEST(Startup, MissingSettingsAreNamed) {
  // Each setting is removed in turn, with a fresh base directory per run, and startup must fail
  // with a message naming the one that is absent.
  for (const char* missing : {"SECRET_KEY", "ENCRYPTION_SECRET"}) {
    TempDir base;
    auto env = with(kSecrets, {{"KORVYN_BASE_DIR", base.path().string()}});
    env.erase(missing);
    BackendProcess p(kExe, base.path(), env);
    EXPECT_EQ(p.wait_for_port(), -1);
    EXPECT_NE(p.wait_exit(), 0);
    EXPECT_NE(p.err().find(std::string(missing) + " is not set"), std::string::npos) << p.err();
  }
}

TEST(Startup, MissingSchemaStopsStartup) {
  TempDir dir;
  // The binary runs from a copy in an empty directory, so no schema file sits beside it; the
  // expected message names that directory.
  fs::copy_file(kExe, dir.path() / "korvyn_backend");
  BackendProcess p(dir.path() / "korvyn_backend", dir.path(), kSecrets);
  EXPECT_EQ(p.wait_for_port(), -1);
  EXPECT_EQ(p.wait_exit(), 1);
  EXPECT_NE(p.err().find("sqlite_schema.sql not found at " + (dir.path() / "sqlite_schema.sql").string() +
                         ". This file must ship alongside the backend."),
            std::string::npos)
      << p.err();
}

TEST(Startup, DotEnvFillsOnlyWhatIsMissing) {
  TempDir base;
  std::ofstream(base.path() / ".env") << "# local settings\n"
                                      << "SECRET_KEY=from-dotenv\n"
                                      << "ENCRYPTION_SECRET=\"quoted value\"\n"
                                      << "DB_PATH=" << (base.path() / "dotenv-db" / "v.db").string() << "\n";
  const fs::path env_db = base.path() / "env-db" / "nested" / "vault.db";
  // Only the base directory and DB_PATH come from the environment, so both secrets must be read
  // from the .env file, and its DB_PATH must lose to the environment one.
  BackendProcess p(kExe, base.path(), {{"KORVYN_BASE_DIR", base.path().string()}, {"DB_PATH", env_db.string()}});
  ASSERT_GT(p.wait_for_port(), 0) << p.err();
  // The parent folders of the environment DB_PATH, two levels deep, are created, while the .env
  // location is never created.
  EXPECT_TRUE(fs::exists(env_db));
  EXPECT_FALSE(fs::exists(base.path() / "dotenv-db"));
  EXPECT_TRUE(fs::is_directory(base.path() / "uploads"));
  EXPECT_TRUE(fs::is_directory(base.path() / "backups"));
  p.terminate();
  EXPECT_EQ(p.wait_exit(), 0);
}
