/*
 * End-to-end tests of the documents API through a running app. They cover the order of upload
 * checks, the inclusive 500 MB limit, streamed preview and download of the decrypted content,
 * header-safe Content-Disposition, missing or escaping stored paths, cleanup after a failed
 * insert, category filtering and the file-sensitivity route. DocumentsTest registers alice before
 * each test and wraps uploads as multipart posts; upload_zeros generates a body too large to build
 * in memory. files_in_uploads counts entries in the configured uploads directory, so tests can
 * check that ciphertext files appear and disappear along with their rows.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "test_support.h"

using korvyn::Bytes;
using korvyn::http::Json;
namespace fs = std::filesystem;

namespace {

class DocumentsTest : public korvyn::test::AppFixture {
 protected:
  Account alice;
  void SetUp() override {
    AppFixture::SetUp();
    alice = register_user("alice");
  }
  httplib::Headers auth(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

  // Uploads as alice unless a token is given, always asking for the original to be deleted.
  Reply upload(const std::string& name, const std::string& content, const std::string& category = "IDs",
               const std::string& token = "") {
    httplib::MultipartFormDataItems items = {{"category", category, "", ""},
                                             {"delete_original", "true", "", ""},
                                             {"file", content, name, "application/octet-stream"}};
    auto r = client_->Post("/api/documents/upload", auth(token.empty() ? alice.token : token), items);
    if (!r) throw std::runtime_error("upload failed to send");
    // The body starts as null and raw keeps the text, so a reply that is not JSON can still be
    // inspected after the parse below fails.
    Reply reply{r->status, nullptr, r->body};
    try {
      reply.body = Json::parse(r->body);
    } catch (...) {
    }
    return reply;
  }

  // A multipart upload of `size` zero bytes, generated as it is sent.
  Reply upload_zeros(const std::string& name, uint64_t size) {
    const std::string boundary = "korvynTestBoundary";
    const std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"category\"\r\n\r\nOther\r\n--" +
                             boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
                             "\"\r\nContent-Type: application/pdf\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    // This exact total is sent as Content-Length, so the provider below must write exactly head,
    // size zero bytes, then tail.
    const uint64_t total = head.size() + size + tail.size();
    // One 1 MiB buffer is reused for every chunk, so a 500 MB body never sits in memory.
    static const std::string zeros(1 << 20, '\0');
    // httplib passes the count of bytes already written. Each call writes the rest of whichever
    // part that offset falls in, and at most 1 MiB of zeros. For example, at offset head.size()
    // with size 3 MiB, the call writes 1 MiB of zeros.
    auto r = client_->Post(
        "/api/documents/upload", auth(alice.token), total,
        [&](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset < head.size()) {
            sink.write(head.data() + offset, head.size() - offset);
          } else if (offset < head.size() + size) {
            sink.write(zeros.data(), std::min<uint64_t>(zeros.size(), head.size() + size - offset));
          } else {
            // The position within the tail, counted after the head and every zero byte.
            const size_t at = offset - head.size() - size;
            sink.write(tail.data() + at, tail.size() - at);
          }
          return true;
        },
        "multipart/form-data; boundary=" + boundary);
    if (!r) throw std::runtime_error("upload failed to send");
    // Assumes a JSON reply, which both the success and the error answers of this route give.
    return {r->status, Json::parse(r->body), r->body};
  }

  size_t files_in_uploads() {
    return static_cast<size_t>(std::distance(fs::directory_iterator(services_->config.UPLOADS_DIR), fs::directory_iterator()));
  }
};

}  // namespace

TEST_F(DocumentsTest, UploadChecksInOrder) {
  // "archive.zip" with a wrong-case category gets the category message, so the category is checked
  // before the extension and is case-sensitive. A name with no extension is refused like a
  // disallowed one.
  struct Case { std::string name, category; int status; std::string detail; } cases[] = {
      {"archive.zip", "ids", 400, "Category must be one of: IDs, Certificates, Contracts, Finance, Other"},
      {"archive.zip", "IDs", 400, "File type not allowed"},
      {"README", "IDs", 400, "File type not allowed"},
  };
  for (const auto& c : cases) {
    Reply r = upload(c.name, "data", c.category);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.body["detail"], c.detail) << c.name;
  }
  // Rejected uploads leave no file behind.
  EXPECT_EQ(files_in_uploads(), 0u);
  // The upper-case extension is accepted and reported in lower case.
  Reply r = upload("report.PDF", "%PDF-1.4");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["file_type"], "pdf");
  EXPECT_EQ(r.body["sensitivity_score"], "Medium");
  r = upload("passport_scan.jpg", "jpeg bytes", "IDs");
  // The raw body starts as a JSON object.
  EXPECT_EQ(r.raw.substr(0, 2), "{\"");
  EXPECT_EQ(r.body["sensitivity_score"], "High");
  EXPECT_EQ(r.body["sensitivity_color"], "red");
  // The reply reports false even though delete_original was sent as true.
  EXPECT_EQ(r.body["original_deleted"], false);
  EXPECT_EQ(r.body["message"], "File uploaded and encrypted successfully");
  Json list = get("/api/documents", alice.token).body;
  ASSERT_EQ(list.size(), 2u);
  // The listing is newest first: the passport scan uploaded second comes first.
  EXPECT_EQ(list[0]["file_name"], "passport_scan.jpg");
  EXPECT_EQ(list[0]["sensitivity_color"], "red");
  EXPECT_EQ(files_in_uploads(), 2u);

  // Missing parts are a validation failure; no token sends nothing further.
  auto missing = client_->Post("/api/documents/upload", auth(alice.token),
                               httplib::MultipartFormDataItems{{"category", "IDs", "", ""}});
  // A missing file part is a validation error, 422.
  EXPECT_EQ(missing->status, 422);
  auto anonymous = client_->Post("/api/documents/upload", httplib::MultipartFormDataItems{{"category", "IDs", "", ""}});
  EXPECT_EQ(anonymous->status, 401);
  EXPECT_EQ(Json::parse(anonymous->body)["detail"], "Not authenticated");
}

TEST_F(DocumentsTest, SizeLimitIsInclusive) {
  // 500 × 1024 × 1024 bytes, the limit named in the error detail.
  constexpr uint64_t kLimit = 524288000;
  Reply over = upload_zeros("big.pdf", kLimit + 1);
  EXPECT_EQ(over.status, 400);
  EXPECT_EQ(over.body["detail"], "File too large. Max size: 500 MB");
  // The refused upload leaves no ciphertext behind.
  EXPECT_EQ(files_in_uploads(), 0u);
  Reply at = upload_zeros("big.pdf", kLimit);
  ASSERT_EQ(at.status, 200) << at.raw;
  EXPECT_EQ(at.body["file_size"], kLimit);
  ASSERT_EQ(files_in_uploads(), 1u);
  // 524288000 is a multiple of 16, so padding adds a whole block to the file: kLimit + 16.
  EXPECT_EQ(fs::file_size(fs::directory_iterator(services_->config.UPLOADS_DIR)->path()), kLimit + 16);
  // Deleting the document removes its ciphertext file as well.
  send("DELETE", "/api/documents/" + std::to_string(at.body["id"].get<int64_t>()), nullptr, alice.token);
  EXPECT_EQ(files_in_uploads(), 0u);
  // A body announced beyond what the server reads is refused before reading.
  const std::string raw = korvyn::test::raw_request(
      server_->port(), "POST /api/documents/upload HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) +
                           "\r\nAuthorization: Bearer " + alice.token +
                           "\r\nContent-Type: multipart/form-data; boundary=x\r\nContent-Length: 2000000000\r\n\r\n--x");
  // Only the status line is checked as a prefix; the request announces 2 GB but sends just "--x",
  // so the answer cannot have waited for the body.
  EXPECT_EQ(raw.rfind("HTTP/1.1 413", 0), 0u) << raw.substr(0, 200);
  EXPECT_NE(raw.find(R"({"detail":"File too large. Max size: 500 MB"})"), std::string::npos);
}

TEST_F(DocumentsTest, PreviewAndDownloadStreamThePlaintext) {
  // A few megabytes of random bytes, so the body is binary and not block-aligned.
  const Bytes content = korvyn::random_bytes(3 * (1 << 20) + 123);
  const std::string text(content.begin(), content.end());
  const int64_t id = upload("photo.webp", text).body["id"];
  const std::string base = "/api/documents/" + std::to_string(id);
  auto preview = client_->Get(base + "/preview", auth(alice.token));
  ASSERT_EQ(preview->status, 200);
  EXPECT_EQ(preview->body, text);
  // Preview gives the type matched to the file; download below always uses
  // application/octet-stream with an attachment disposition.
  EXPECT_EQ(preview->get_header_value("Content-Type"), "image/webp");
  EXPECT_EQ(preview->get_header_value("Content-Disposition"), "inline; filename=photo.webp");
  // Content-Length is the plaintext size, not the padded ciphertext size.
  EXPECT_EQ(preview->get_header_value("Content-Length"), std::to_string(text.size()));
  auto download = client_->Get(base + "/download", auth(alice.token));
  EXPECT_EQ(download->body, text);
  EXPECT_EQ(download->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(download->get_header_value("Content-Disposition"), "attachment; filename=photo.webp");
  Json meta = get(base, alice.token).body;
  // uploaded_at is copied from the reply because it depends on the clock; every other field is
  // compared exactly.
  EXPECT_EQ(meta, (Json{{"id", id}, {"file_name", "photo.webp"}, {"file_size", text.size()}, {"file_type", "image"},
                        {"sensitivity_score", "Low"}, {"category", "IDs"}, {"uploaded_at", meta["uploaded_at"]}}));
  const Account bob = register_user("bob");
  // Another user's document answers as not found rather than forbidden.
  EXPECT_EQ(get(base + "/preview", bob.token).body["detail"], "Document not found");
}

TEST_F(DocumentsTest, FileNamesCannotAddHeaders) {
  struct Case { std::string name, disposition; } cases[] = {
      {"résumé.pdf", "attachment; filename=r\xe9sum\xe9.pdf"},  // ISO-8859-1 fits
      {"evil\r\nSet-Cookie: x=1.pdf", "attachment; filename=evil__Set-Cookie: x=1.pdf; filename*=UTF-8''evil%0D%0ASet-Cookie%3A%20x%3D1.pdf"},
      {"报告.pdf", "attachment; filename=__.pdf; filename*=UTF-8''%E6%8A%A5%E5%91%8A.pdf"},
  };
  for (const auto& c : cases) {
    // Names arrive from uploads and from restored backups alike; set it on the row.
    Reply r = upload("plain.pdf", "x");
    ASSERT_EQ(r.status, 200) << r.raw;
    // The name is written straight to the row, bypassing any cleaning at upload.
    services_->db_manager.execute("UPDATE Documents SET file_name = ? WHERE id = ?", {c.name, r.body["id"].get<int64_t>()});
    // A raw request shows the header bytes exactly as sent, before any client parsing.
    const std::string raw = korvyn::test::raw_request(
        server_->port(), "GET /api/documents/" + std::to_string(r.body["id"].get<int64_t>()) +
                             "/download HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) +
                             "\r\nAuthorization: Bearer " + alice.token + "\r\nConnection: close\r\n\r\n");
    // The head runs up to and including the CRLF that ends the last header line, so every header
    // is surrounded by CRLFs in the searches below.
    const std::string head = raw.substr(0, raw.find("\r\n\r\n") + 2);
    EXPECT_NE(head.find("\r\nContent-Disposition: " + c.disposition + "\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("\r\nSet-Cookie"), std::string::npos);  // never a header of its own
  }
}

TEST_F(DocumentsTest, MissingOrEscapingFilesAreNotFound) {
  const int64_t gone = upload("a.pdf", "aaa").body["id"];
  const int64_t escaped = upload("b.pdf", "bbb").body["id"];
  // Deleting every file in uploads leaves the rows pointing at nothing.
  for (const auto& e : fs::directory_iterator(services_->config.UPLOADS_DIR)) fs::remove(e.path());
  // A stored path that leaves the uploads directory counts as no file.
  const fs::path outside = dir_->path() / "outside.encrypted";
  // The outside file really exists, so the 404 for it must come from the path check, not from the
  // file being absent.
  std::ofstream(outside) << std::string(32, 'x');
  services_->db_manager.execute("UPDATE Documents SET file_path_encrypted = ? WHERE id = ?",
                                {korvyn::to_bytes("uploads/../outside.encrypted"), escaped});
  for (int64_t id : {gone, escaped}) {
    Reply r = get("/api/documents/" + std::to_string(id) + "/preview", alice.token);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body["detail"], "Encrypted file not found on disk");
    Reply d = send("DELETE", "/api/documents/" + std::to_string(id), nullptr, alice.token);
    // Delete still succeeds and removes the row even when the file is missing or outside uploads.
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body["message"], "Document deleted successfully");
  }
  // The file outside the uploads directory is left untouched.
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(get("/api/documents", alice.token).body, Json::array());
}

TEST_F(DocumentsTest, FailedInsertRemovesTheCiphertext) {
  const std::string ghost = services_->jwt_manager.create_token(424242);  // no such user: the row is refused
  Reply r = upload("x.pdf", "content", "IDs", ghost);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body["detail"].get<std::string>().rfind("Failed to save document: ", 0), 0u);
  // The ciphertext written before the failed insert has been removed.
  EXPECT_EQ(files_in_uploads(), 0u);
}

TEST_F(DocumentsTest, CategoryFilterAndSensitivityRoute) {
  upload("f1.pdf", "1", "Finance");
  upload("c1.pdf", "2", "Contracts");
  upload("f2.pdf", "3", "Finance");
  Json finance = get("/api/documents?category=Finance", alice.token).body;
  ASSERT_EQ(finance.size(), 2u);
  // The filtered list is also newest first.
  EXPECT_EQ(finance[0]["file_name"], "f2.pdf");
  // An unknown category filters to an empty list instead of failing validation.
  EXPECT_EQ(get("/api/documents?category=Nope", alice.token).body, Json::array());
  Reply s = post("/api/ziva/file-sensitivity", {{"file_name", "nda_scan.docx"}});
  // "nda" inside the name is enough to mark the file High and require confirmation.
  EXPECT_EQ(s.body, (Json{{"sensitivity", "High"}, {"color", "red"},
                          {"reason", "Contains keyword: 'nda' - This file contains sensitive information"},
                          {"requires_confirmation", true}}));
  EXPECT_EQ(post("/api/ziva/file-sensitivity", Json::object()).body["detail"], "file_name field required");
}
