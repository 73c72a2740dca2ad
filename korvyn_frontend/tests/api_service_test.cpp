// The API client against the real backend executable (and, for answers the
// backend never gives, a small stand-in server).
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>

#include "await.h"
#include "backend_process.h"
#include "services/api_service.h"

using namespace korvyn::client;
namespace fs = std::filesystem;

namespace {

// The message of the failure a future ends with, or "" when it succeeds.
template <typename T>
QString failureOf(QFuture<T> f) {
  // Drives the future to completion with the test event loop, turning its outcome into a string so
  // a test can compare failures directly.
  try {
    await(f);
  } catch (const ClientError& e) {
    return e.message();
  } catch (const std::exception& e) {
    // Exceptions that are not ClientError get an "other: " prefix, so tests can tell client-side
    // error messages apart from decoder or type errors.
    return "other: " + QString::fromUtf8(e.what());
  }
  return "";
}

// Answers every request with a fixed status and body, counting requests.
struct StandIn {
  // The server runs on its own thread. The handler may touch hits from that thread, hence the
  // atomic counter.
  httplib::Server server;
  std::thread thread;
  int port;
  std::atomic<int> hits{0};
  StandIn(int status, std::string body) {
    auto handler = [this, status, body](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.status = status;
      res.set_content(body, "application/json");
    };
    server.set_keep_alive_max_count(1);  // no idle connection outlives a test
    // The ".*" pattern routes every path of each of the four methods to the same fixed answer.
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  // stop() must come before join(), or listen_after_bind would never return and the join would
  // block.
  ~StandIn() {
    server.stop();
    thread.join();
  }
};

// One backend process and one data directory are shared by every test in the suite. Each test
// registers its own account name so the tests do not collide.
class ApiServiceTest : public ::testing::Test {
 protected:
  static inline std::unique_ptr<korvyn::test::BackendProcess> backend;
  static inline std::unique_ptr<QTemporaryDir> base;
  static inline int port = -1;

  static void SetUpTestSuite() {
    base = std::make_unique<QTemporaryDir>();
    // The temporary directory is both the working base and KORVYN_BASE_DIR, so all backend data
    // disappears with it after the suite.
    backend = std::make_unique<korvyn::test::BackendProcess>(
        KORVYN_BACKEND_EXE, base->path().toStdString(),
        std::map<std::string, std::string>{{"SECRET_KEY", "client-tests"}, {"ENCRYPTION_SECRET", "client-tests"},
                                           {"KORVYN_BASE_DIR", base->path().toStdString()}});
    port = backend->wait_for_port();
  }
  static void TearDownTestSuite() {
    backend.reset();
    base.reset();
  }

  QTemporaryDir settings_dir;
  void SetUp() override {
    // On a startup failure this prints the backend's captured error output instead of running the
    // test against no server.
    ASSERT_GT(port, 0) << backend->err();
    usePort(port);
    // A fresh settings file per test keeps a token stored by one test from being seen in the next.
    ApiService::init(std::make_shared<QSettings>(settings_dir.filePath("prefs.ini"), QSettings::IniFormat));
  }
  void usePort(int p) { qputenv("KORVYN_PORT", QByteArray::number(p)); }

  // Registers a fresh account; its token is stored.
  void signUp(const QString& name) { await(apiService().registerUser(name + "-Passw0rd!", name, name + "@example.com")); }
};

}  // namespace

// This must run before any ApiServiceTest calls init in the same process; the ASSERT_FALSE checks
// that.
TEST(ApiServiceBeforeInit, EverythingNeedsInit) {
  ASSERT_FALSE(ApiService::initialized());
  const QString message = "ApiService not initialized. Call ApiService.init() first.";
  // Future-returning calls fail with the init message, saveToken throws at once, and getPasswords
  // resolves to an empty list.
  EXPECT_EQ(failureOf(apiService().getRiskReport()), message);
  EXPECT_EQ(failureOf(apiService().uploadDocument("IDs", "/nonexistent")), message);
  EXPECT_THROW(apiService().saveToken("x"), ClientError);
  EXPECT_TRUE(await(apiService().getPasswords()).isEmpty());  // swallows every failure
}

TEST_F(ApiServiceTest, AccountsAndTokens) {
  signUp("alice");
  // Registration alone stores a token, with no separate login.
  ASSERT_TRUE(apiService().getToken().has_value());
  EXPECT_EQ(failureOf(apiService().login("alice@example.com", "wrong")),
            "Connection failed: Exception: Invalid email or password");
  LoginResponse ok = await(apiService().login("alice@example.com", "alice-Passw0rd!"));
  EXPECT_EQ(ok.username, "alice");
  EXPECT_EQ(apiService().getToken(), ok.token);
  EXPECT_EQ(await(apiService().getAccountInfo()).value("email").toString(), "alice@example.com");
  EXPECT_EQ(failureOf(apiService().loginWithPin("alice@example.com", "12")),
            "Connection failed: Exception: PIN must be exactly 4 digits");
  // The two stripping operations hand over the backend's text unchanged.
  EXPECT_EQ(failureOf(apiService().changeMasterPassword("wrong", "Another-pass1")), "Current password is incorrect");
  EXPECT_EQ(failureOf(apiService().setOrChangePin("alice-Passw0rd!", "12")), "PIN must be 4 digits");
  // The duplicate username is reported even though the password "short" is also given, so the name
  // clash comes back first.
  EXPECT_EQ(failureOf(apiService().registerUser("short", "alice", "x@y.z")),
            "Connection failed: Exception: Username already exists");
}

TEST_F(ApiServiceTest, EmptyBodiesAndStoppedBackend) {
  {
    // A 200 answer with an empty body gets its own message, not a parse error.
    StandIn empty(200, "");
    usePort(empty.port);
    EXPECT_EQ(failureOf(apiService().login("a@b.c", "x")),
              "Connection failed: Exception: Server returned empty response. Make sure backend is running on port 8000");
  }
  // Nothing listens on that port any more.
  StandIn probe(200, "");
  const int closed = probe.port;
  probe.server.stop();
  usePort(closed);
  apiService().saveToken("t");
  // Even with a token, getPasswords turns the refused connection into an empty list.
  EXPECT_TRUE(await(apiService().getPasswords()).isEmpty());
  const QString refused = failureOf(apiService().login("a@b.c", "x"));
  EXPECT_TRUE(refused.startsWith("Connection failed: ")) << refused.toStdString();
  EXPECT_NE(failureOf(apiService().getRiskReport()), "");
}

TEST_F(ApiServiceTest, SearchAndFolderNamesAreEncoded) {
  signUp("bob");
  // The title and query contain "&" and the folder name contains spaces and "&". These values only
  // round-trip if they are encoded in the URL.
  PasswordCreateRequest req{"a&b portal", "bob", "S3cret!pass", std::nullopt, "Work"};
  await(apiService().createPassword(req));
  EXPECT_EQ(await(apiService().getPasswords()).size(), 1);
  SearchResponse found = await(apiService().search("a&b"));
  EXPECT_EQ(found.query, "a&b");
  ASSERT_EQ(found.passwords().size(), 1);
  EXPECT_EQ(found.passwords()[0].title, "a&b portal");
  // A query made only of spaces yields zero results.
  EXPECT_EQ(await(apiService().search("   ")).total, 0);

  const QString folder = "Tax & Bills 2024";
  await(apiService().createFolder(folder));
  EXPECT_EQ(failureOf(apiService().createFolder(folder)), "Folder 'Tax & Bills 2024' already exists");
  await(apiService().createNote("[]", folder));
  // One note goes into the folder and one has no folder, so the filtered list has 1 entry and the
  // unfiltered list has 2.
  await(apiService().createNote("[]", std::nullopt));
  const auto inFolder = await(apiService().getNotes(folder));
  ASSERT_EQ(inFolder.size(), 1);
  EXPECT_EQ(inFolder[0].folder, folder);
  EXPECT_EQ(await(apiService().getNotes()).size(), 2);
  EXPECT_TRUE(await(apiService().getFolders()).contains(folder));
  await(apiService().deleteFolder(folder));
  EXPECT_EQ(failureOf(apiService().deleteFolder(folder)), "Folder not found");
}

TEST_F(ApiServiceTest, UploadPreviewAndRestore) {
  signUp("carol");
  QTemporaryDir dir;
  const QString path = dir.filePath("scan.pdf");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // 3·1024·1024 + 7 = 3,145,735 bytes. The preview must return every byte.
  QByteArray content(3 * 1024 * 1024 + 7, 'k');
  f.write(content);
  f.close();
  DocumentUploadResponse up = await(apiService().uploadDocument("IDs", path));
  EXPECT_EQ(up.fileName, "scan.pdf");
  EXPECT_EQ(up.fileSize, content.size());
  EXPECT_EQ(await(apiService().previewDocument(up.id)), content);
  EXPECT_EQ(await(apiService().getDocuments()).size(), 1);

  // A missing file with the right password reports the file, but with a wrong password it reports
  // the password, so the password is checked first.
  EXPECT_EQ(failureOf(apiService().restoreBackup(dir.filePath("missing.korvyn"), "carol-Passw0rd!")),
            "Backup file not found");
  EXPECT_EQ(failureOf(apiService().restoreBackup(dir.filePath("missing.korvyn"), "wrong")), "Invalid master password");
  BackupExportResponse exported = await(apiService().exportBackup());
  BackupRestoreResponse restored = await(apiService().restoreBackup(exported.filePath, "carol-Passw0rd!"));
  EXPECT_EQ(restored.count("documents_updated"), 1);
  const auto history = await(apiService().getBackupHistory());
  ASSERT_EQ(history.size(), 1);
  const QString copy = dir.filePath("copy.korvyn");
  await(apiService().downloadBackupFile(history[0].id, copy));
  // The downloaded copy must match the exported file's size exactly.
  EXPECT_EQ(QFileInfo(copy).size(), exported.fileSize);

  StandIn other(403, R"({"detail":"Backup belongs to a different user"})");
  usePort(other.port);
  EXPECT_EQ(failureOf(apiService().restoreBackup("/x.korvyn", "p")), "Backup belongs to a different user");
  // With the token cleared, upload and download fail before sending anything; the hit count below
  // proves it.
  apiService().clearToken();
  EXPECT_EQ(failureOf(apiService().uploadDocument("IDs", path)), "Not authenticated");
  EXPECT_EQ(failureOf(apiService().downloadBackupFile(1, copy)), "Not authenticated");
  EXPECT_EQ(other.hits.load(), 1);  // only the restore reached the server
}

TEST_F(ApiServiceTest, UnexpectedAnswersBecomeErrorsNotCrashes) {
  apiService().saveToken("t");
  {
    // One non-JSON 500 answer produces four different outcomes depending on the operation.
    StandIn plain(500, "Internal Server Error");  // not JSON
    usePort(plain.port);
    EXPECT_TRUE(failureOf(apiService().loginWithPin("a@b.c", "1234")).startsWith("Connection failed: FormatException"));
    EXPECT_EQ(failureOf(apiService().getPasswordById(1)), "Failed to load password details");
    EXPECT_TRUE(failureOf(apiService().deleteFolder("x")).startsWith("other: "));  // the decoder's own error
    EXPECT_TRUE(await(apiService().getPasswords()).isEmpty());
  }
  {
    // An id given as a string breaks decoding of a note record, while getFolders only looks for
    // names.
    StandIn wrongShape(200, R"([{"id":"seven","title":"t"}])");
    usePort(wrongShape.port);
    EXPECT_TRUE(failureOf(apiService().getNotes()).startsWith("other: "));  // a type error of the record
    EXPECT_TRUE(await(apiService().getFolders()).isEmpty());  // objects without a name give no names
  }
  {
    StandIn odd(200, R"({"unexpected":1})");
    usePort(odd.port);
    EXPECT_TRUE(await(apiService().getFolders()).isEmpty());
  }
  {
    // A FastAPI-style list "detail" is shown as raw JSON text by deleteFolder, but replaced by a
    // fixed message by createFolder.
    StandIn listDetail(422, R"({"detail":[{"loc":["body","name"],"msg":"Field required","type":"missing"}]})");
    usePort(listDetail.port);
    const QString shown = failureOf(apiService().deleteFolder("x"));
    EXPECT_TRUE(shown.startsWith("[{")) << shown.toStdString();  // a list detail is shown as text
    EXPECT_EQ(failureOf(apiService().createFolder("x")), "Failed to create folder");
  }
}
