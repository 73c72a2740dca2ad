/*
 * Exercises the backup routes end to end: export, restore with smart merge, verify, history,
 * deletion and download. The helpers read and write backup files in the layout the tests assert: a
 * 17-byte text header, a 16-byte IV, the encrypted JSON document and an 11-byte end marker, using
 * EncryptionManager with the per-user key from get_master_key. write_backup forges files so that
 * key owner, claimed user_id and content can be chosen separately, and form posts multipart fields
 * the way the restore and verify routes expect.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app/utils/encryption.h"
#include "test_support.h"

using korvyn::Bytes;
using korvyn::http::Json;
namespace fs = std::filesystem;

namespace {

// 17 bytes with the newline; the IV starts right after it.
const std::string kHeader = "KORVYN_BACKUP_V1\n";
// 11 bytes; the payload ends where this marker is found.
const std::string kMarker = "\nKORVYN_END";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every test starts with alice registered and acts with her token unless another is given.
class BackupTest : public korvyn::test::AppFixture {
 protected:
  Account alice;
  void SetUp() override {
    AppFixture::SetUp();
    alice = register_user("alice");
  }
  std::string exported() {
    Reply r = post("/api/backup/export", nullptr, alice.token);
    // Throws so a failed export stops the test with the raw reply instead of going on with a bad
    // path.
    if (r.status != 200) throw std::runtime_error("export failed: " + r.raw);
    return r.body["file_path"];
  }
  // Decrypted backup document text of a file.
  std::string payload_text(const std::string& path, int64_t user) {
    const std::string file = slurp(path);
    // Bytes 17 to 32 are the IV, the payload runs from 33 to where the marker starts, and it is
    // decrypted with the given user's key.
    const size_t end = file.find(kMarker);
    const Bytes iv(file.begin() + 17, file.begin() + 33);
    const Bytes payload(file.begin() + 33, file.begin() + static_cast<std::ptrdiff_t>(end));
    return korvyn::EncryptionManager().decrypt(payload, korvyn::get_master_key(user), iv);
  }
  fs::path write_backup(const Json& doc, int64_t key_user, const std::string& name = "crafted.korvyn") {
    // A fresh random IV per file; the document is dumped with a two-space indent like the exports.
    const Bytes iv = korvyn::random_bytes(16);
    // Encrypted with key_user's key, which need not match the document's user_id.
    const Bytes payload = korvyn::EncryptionManager().encrypt(doc.dump(2), korvyn::get_master_key(key_user), iv);
    const fs::path path = dir_->path() / name;
    std::ofstream out(path, std::ios::binary);
    out << kHeader << std::string(iv.begin(), iv.end()) << std::string(payload.begin(), payload.end()) << kMarker;
    return path;
  }
  Reply form(const std::string& route, const std::string& path, const std::string& password,
             const std::string& token = "") {
    // Both values go as plain multipart fields with no file name or content type, so the route
    // gets a server-side path rather than an upload.
    httplib::MultipartFormDataItems items = {{"backup_file_path", path, "", ""}, {"master_password", password, "", ""}};
    auto r = client_->Post(route, {{"Authorization", "Bearer " + (token.empty() ? alice.token : token)}}, items);
    Reply reply{r->status, nullptr, r->body};
    // Bodies that are not JSON leave body null and keep the text in raw.
    try {
      reply.body = Json::parse(r->body);
    } catch (...) {
    }
    return reply;
  }
  Reply restore(const std::string& path, const std::string& password = "alice-Passw0rd!") {
    return form("/api/backup/restore", path, password);
  }
  Reply verify(const std::string& path, const std::string& password = "alice-Passw0rd!") {
    return form("/api/backup/verify", path, password);
  }
  int64_t add_password(const std::string& title, const std::string& user, const std::string& pw) {
    return post("/api/passwords", {{"title", title}, {"username", user}, {"password", pw}}, alice.token).body["id"];
  }
};

}  // namespace

TEST_F(BackupTest, EmptyExportFileLayout) {
  Reply r = post("/api/backup/export", nullptr, alice.token);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["message"], "Backup created successfully");
  EXPECT_EQ(r.body["includes"], (Json{{"passwords", 0}, {"documents", 0}, {"notes", 0}}));
  const std::string path = r.body["file_path"];
  EXPECT_EQ(fs::path(path).parent_path(), services_->config.BACKUPS_DIR);
  EXPECT_EQ(fs::path(path).filename().string().rfind("korvyn_backup_", 0), 0u);
  const std::string file = slurp(path);
  EXPECT_EQ(file.substr(0, 17), kHeader);
  EXPECT_EQ(file.substr(file.size() - 11), kMarker);
  // Taking away header, IV and marker (17 + 16 + 11 = 44 bytes) must leave whole 16-byte blocks.
  EXPECT_EQ((file.size() - 17 - 16 - 11) % 16, 0u);
  // file_size in the reply counts the whole file, header and marker included.
  EXPECT_EQ(r.body["file_size"], file.size());
  const std::string text = payload_text(path, alice.id);
  // The first 37 characters cover the opening brace, version and the exported_at key, which fixes
  // the two-space layout and the key order.
  EXPECT_EQ(text.substr(0, 37), "{\n  \"version\": \"1.0\",\n  \"exported_at\"");
  // user_id is followed directly by the three empty lists in this order, ending the document.
  EXPECT_NE(text.find("\"user_id\": " + std::to_string(alice.id) + ",\n  \"passwords\": [],\n  \"documents\": [],\n  \"notes\": []\n}"),
            std::string::npos)
      << text;
  // An untouched export verifies, with counts matching the export and a null error.
  Reply v = verify(path);
  EXPECT_EQ(v.body["valid"], true);
  EXPECT_EQ(v.body["contains"], (Json{{"passwords", 0}, {"documents", 0}, {"notes", 0}}));
  EXPECT_EQ(v.body["error"], nullptr);
}

TEST_F(BackupTest, DocumentIsAsciiWithEscapes) {
  add_password("Café ☕ 🔐", "ü", "pw");
  const std::string text = payload_text(exported(), alice.id);
  for (unsigned char c : text) ASSERT_LT(c, 0x80);
  EXPECT_NE(text.find(R"("title": "Caf\u00e9 \u2615 \ud83d\udd10")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("username_plain": "\u00fc")"), std::string::npos);
}

TEST_F(BackupTest, ExportThenRestoreUpdatesEverything) {
  add_password("Bank", "al", "pw1");
  add_password("Mail", "al@x", "pw2");
  httplib::MultipartFormDataItems items = {{"category", "IDs", "", ""}, {"file", "doc bytes", "id.pdf", "application/pdf"}};
  const int64_t doc = Json::parse(client_->Post("/api/documents/upload", {{"Authorization", "Bearer " + alice.token}}, items)->body)["id"];
  post("/api/notes", {{"title", "Plan"}, {"content", "text"}, {"folder", "Work"}}, alice.token);
  const std::string path = exported();
  // Restoring an unchanged export matches every item, so all land in the _updated counts and none
  // are inserted.
  Reply r = restore(path);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body, (Json{{"message", "Backup restored successfully using smart merge"},
                          {"restored", {{"passwords", 0}, {"documents", 0}, {"notes", 0}, {"passwords_updated", 2},
                                        {"documents_updated", 1}, {"notes_updated", 1}}},
                          {"mode", "merge"}}));
  // The document's stored bytes still read back after the merge.
  auto preview = client_->Get("/api/documents/" + std::to_string(doc) + "/preview", {{"Authorization", "Bearer " + alice.token}});
  EXPECT_EQ(preview->body, "doc bytes");
  EXPECT_EQ(get("/api/passwords", alice.token).body.size(), 2u);
}

TEST_F(BackupTest, MergeInsertsMissingAndKeepsNewItems) {
  const int64_t bank = add_password("Bank", "al", "old-pw");
  const int64_t mail = add_password("  MAIL ", "Al@X", "pw2");
  post("/api/notes", {{"title", "Ideas"}, {"content", "v1"}}, alice.token);
  const std::string path = exported();

  // After the export: Bank deleted, Mail's password changed, a new entry added and the note
  // renamed, so each merge case occurs once.
  send("DELETE", "/api/passwords/" + std::to_string(bank), nullptr, alice.token);
  send("PUT", "/api/passwords/" + std::to_string(mail), {{"password", "changed"}}, alice.token);
  const int64_t added = add_password("New since", "x", "keep-me");
  const int64_t note = get("/api/notes", alice.token).body[0]["id"];
  send("PUT", "/api/notes/" + std::to_string(note), {{"title", "Ideas renamed"}}, alice.token);

  Reply r = restore(path);
  // Bank is inserted again and Mail updated; the renamed note no longer matches, so the backup's
  // note is inserted, giving 1 and 0 for notes.
  EXPECT_EQ(r.body["restored"], (Json{{"passwords", 1}, {"documents", 0}, {"notes", 1}, {"passwords_updated", 1},
                                      {"documents_updated", 0}, {"notes_updated", 0}}));
  Json list = get("/api/passwords", alice.token).body;
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(get("/api/passwords/" + std::to_string(mail), alice.token).body["password"], "pw2");  // backup wins
  EXPECT_EQ(get("/api/passwords/" + std::to_string(added), alice.token).body["password"], "keep-me");
  bool reinserted = false;
  for (const auto& p : list)
    if (p["title"] == "Bank") {
      reinserted = true;
      // A re-inserted item gets a new id rather than its old one.
      EXPECT_NE(p["id"], bank);
      EXPECT_EQ(get("/api/passwords/" + std::to_string(p["id"].get<int64_t>()), alice.token).body["password"], "old-pw");
    }
  EXPECT_TRUE(reinserted);
  EXPECT_EQ(get("/api/notes", alice.token).body.size(), 2u);  // renamed note kept, backup's inserted beside it
}

TEST_F(BackupTest, RefusedFiles) {
  const fs::path bad_header = dir_->path() / "bad.korvyn";
  std::ofstream(bad_header) << "NOT_A_BACKUP\nwhatever";
  const fs::path no_marker = dir_->path() / "nomarker.korvyn";
  std::ofstream(no_marker) << kHeader << std::string(48, 'x');
  const Account bob = register_user("bob");
  const fs::path bobs = write_backup({{"version", "1.0"}, {"user_id", bob.id}, {"passwords", Json::array()}}, bob.id, "bob.korvyn");
  // Encrypted with alice's key but claiming bob's id, so it decrypts for alice and fails only the
  // ownership check.
  const fs::path claims_bob = write_backup({{"user_id", bob.id}}, alice.id, "claims.korvyn");

  // restore answers with an HTTP error and a detail; verify always answers 200 with valid false
  // and its own, shorter error text for the same file.
  struct Case { std::string path, password; int status; std::string detail, verify_error; } cases[] = {
      {(dir_->path() / "missing.korvyn").string(), "alice-Passw0rd!", 404, "Backup file not found", "Backup file not found"},
      {bad_header.string(), "alice-Passw0rd!", 400, "Invalid backup file: Invalid backup file format",
       "Invalid backup file format"},
      {no_marker.string(), "alice-Passw0rd!", 400, "Invalid backup file: Invalid backup file: missing signature",
       "Missing signature"},
      {claims_bob.string(), "alice-Passw0rd!", 403, "Backup belongs to a different user",
       "Backup belongs to a different user"},
      {bobs.string(), "wrong", 401, "Master password is incorrect", "Master password is incorrect"},
  };
  for (const auto& c : cases) {
    Reply r = restore(c.path, c.password);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.body["detail"], c.detail) << c.path;
    Reply v = verify(c.path, c.password);
    EXPECT_EQ(v.status, 200);
    EXPECT_EQ(v.body["valid"], false);
    EXPECT_EQ(v.body["error"], c.verify_error) << c.path;
  }
  // With alice's right password the bob-keyed file fails only at decryption: restore reports a
  // decrypt error and verify an invalid backup.
  Reply other = restore(bobs.string());
  EXPECT_EQ(other.status, 401);
  EXPECT_EQ(other.body["detail"].get<std::string>().rfind("Failed to decrypt backup: ", 0), 0u);
  EXPECT_EQ(verify(bobs.string()).body["error"].get<std::string>().rfind("Invalid backup: ", 0), 0u);
  // None of the refused files added anything.
  EXPECT_EQ(get("/api/passwords", alice.token).body, Json::array());
}

TEST_F(BackupTest, MalformedObjectStopsButKeepsEarlierItems) {
  const auto key = korvyn::get_master_key(alice.id);
  korvyn::EncryptionManager em;
  const Bytes iv = em.generate_iv();
  auto b64 = [](const Bytes& b) { return korvyn::base64_encode(b); };
  // One IV serves both fields; entries carry base64 text for the encrypted fields and the IV.
  Json good = {{"title", "Good"}, {"username_encrypted", b64(em.encrypt(std::string("u"), key, iv))},
               {"password_encrypted", b64(em.encrypt(std::string("p"), key, iv))}, {"iv", b64(iv)}};
  // The second entry lacks the encrypted fields and IV, so restore fails with 500 after the first
  // entry was already stored; earlier items are not undone.
  Json doc = {{"user_id", alice.id}, {"passwords", {good, {{"title", "Broken"}}}}};
  Reply r = restore(write_backup(doc, alice.id).string());
  EXPECT_EQ(r.status, 500);
  Json list = get("/api/passwords", alice.token).body;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(get("/api/passwords/" + std::to_string(list[0]["id"].get<int64_t>()), alice.token).body["password"], "p");
}

TEST_F(BackupTest, HistoryDeleteAndDownload) {
  const std::string first = exported(), second = exported(), third = exported();
  // Exports within one second never replace each other's files.
  EXPECT_EQ(std::set<std::string>({first, second, third}).size(), 3u);
  for (const auto& p : {first, second, third}) EXPECT_TRUE(fs::exists(p)) << p;

  Json history = get("/api/backup/history", alice.token).body;
  ASSERT_EQ(history.size(), 3u);
  std::map<std::string, int64_t> ids;
  // History rows are keyed by file path to find each export's record id.
  for (const auto& h : history) ids[h["backup_file_path"]] = h["id"];
  const std::string base = "/api/backup/";
  auto dl = client_->Get(base + "download/" + std::to_string(ids[first]), {{"Authorization", "Bearer " + alice.token}});
  EXPECT_EQ(dl->body, slurp(first));
  // Download returns the file bytes unchanged, with its file name as the attachment name.
  EXPECT_EQ(dl->get_header_value("Content-Disposition"), "attachment; filename=\"" + fs::path(first).filename().string() + "\"");

  // delete_file=false removes only the record; without the parameter the file is removed too.
  Reply keep = send("DELETE", base + "history/" + std::to_string(ids[first]) + "?delete_file=false", nullptr, alice.token);
  EXPECT_EQ(keep.body, (Json{{"message", "Backup record deleted successfully"}, {"file_deleted", false}}));
  EXPECT_TRUE(fs::exists(first));
  Reply removed = send("DELETE", base + "history/" + std::to_string(ids[second]), nullptr, alice.token);
  EXPECT_EQ(removed.body["file_deleted"], true);
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(get(base + "history/" + std::to_string(ids[second]), alice.token).body["detail"], "Backup record not found");

  // A history row naming a file outside the backups directory never reaches it.
  const fs::path outside = dir_->path() / "data" / "korvyn.db";
  // Rewrites the record directly in the database so that it names the database file itself.
  services_->db_manager.execute("UPDATE Backups SET backup_file_path = ? WHERE id = ?", {outside.string(), ids[third]});
  EXPECT_EQ(get(base + "download/" + std::to_string(ids[third]), alice.token).body["detail"], "Backup file not found on disk");
  EXPECT_EQ(send("DELETE", base + "history/" + std::to_string(ids[third]), nullptr, alice.token).body["file_deleted"], false);
  EXPECT_TRUE(fs::exists(outside));
  const Account bob = register_user("bob");
  // History is per user: bob sees none of alice's records.
  EXPECT_EQ(get("/api/backup/history", bob.token).body, Json::array());
}
