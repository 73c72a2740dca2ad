// Documents: streamed encrypted upload, listing, streamed preview and
// download, delete, and the open file-sensitivity check.
#include <fstream>
#include <iostream>

#include "../application.h"
#include "../http/server.h"
#include "../models/schemas.h"
#include "../utils/file_encryptor.h"
#include "../utils/paths.h"
#include "../utils/unicode.h"
#include "routes.h"

namespace korvyn {

using http::HttpError;
using http::Json;
using http::RequestContext;
using http::Response;
using http::Route;
namespace fs = std::filesystem;

namespace {

// Sizes above this are refused and exactly 524288000 bytes is still accepted; kMaxFileSize /
// 1048576 gives the 500 shown in the error messages.
constexpr uint64_t kMaxFileSize = 524288000;  // 500 MiB, inclusive
// 1 << 20 = 1048576 bytes: upload plaintext is buffered to at least this size before each
// encryptor write, and downloads read ciphertext in blocks of this size.
constexpr size_t kChunk = 1 << 20;
// Upload categories are compared exactly, so case matters: "ids" is refused.
const std::vector<std::string> kCategories = {"IDs", "Certificates", "Contracts", "Finance", "Other"};

// Takes the part after the last dot and lowercases it: "report.PDF" gives "pdf", "a.tar.gz" gives
// "gz", and a name with no dot or ending in a dot gives "".
std::string extension_of(const std::string& file_name) {
  const size_t dot = file_name.rfind('.');
  return dot == std::string::npos ? "" : unicode::to_lower(file_name.substr(dot + 1));
}

// The file type of an allowed extension, or "" when none allows it.
std::string file_type_of(const std::string& file_name) {
  // Groups are scanned in order and the first match wins; no extension appears in two groups, so
  // the order does not change the result.
  static const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
      {"video", {"mp4", "avi", "mkv", "mov", "wmv", "flv", "webm"}},
      {"audio", {"mp3", "wav", "flac", "aac", "ogg", "m4a"}},
      {"image", {"jpg", "jpeg", "png", "gif", "bmp", "tiff", "webp"}},
      {"pdf", {"pdf"}},
      {"document", {"doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "rtf", "odt"}},
  };
  const std::string ext = extension_of(file_name);
  for (const auto& [type, exts] : groups)
    for (const auto& e : exts)
      if (e == ext) return type;
  return "";
}

// Gives the media type for inline previews; any extension not listed, such as "docx" or "mkv",
// falls back to application/octet-stream.
std::string preview_media_type(const std::string& file_name) {
  static const std::vector<std::pair<std::string, std::string>> types = {
      {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"png", "image/png"},     {"gif", "image/gif"},
      {"bmp", "image/bmp"},  {"webp", "image/webp"}, {"pdf", "application/pdf"}, {"txt", "text/plain"},
      {"mp4", "video/mp4"},  {"mp3", "audio/mpeg"}};
  const std::string ext = extension_of(file_name);
  for (const auto& [e, t] : types)
    if (e == ext) return t;
  return "application/octet-stream";
}

// Any level other than exactly "Low" or "Medium", including an empty string, maps to "red".
std::string sensitivity_color(const std::string& level) {
  return level == "Low" ? "green" : level == "Medium" ? "amber" : "red";
}

// "inline; filename=<name>" as the routes promise. A name the header cannot
// carry (control characters, characters outside ISO-8859-1) is written with
// those characters replaced, followed by its exact RFC 6266 form.
std::string content_disposition(const std::string& kind, const std::string& file_name) {
  // Each code point is checked alone. C0 controls below 0x20, DEL and the C1 range 0x7F–0x9F, and
  // anything above 0xFF each become one '_'.
  const auto cps = unicode::code_points(file_name);
  std::string latin1;
  bool representable = true;
  for (char32_t c : cps) {
    const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
    if (c > 0xff || control) {
      representable = false;
      latin1 += '_';
    } else {
      // Code points 0xA0–0xFF are written as single Latin-1 bytes, so "é" (U+00E9) goes out as
      // byte 0xE9, not as its two UTF-8 bytes.
      latin1 += static_cast<char>(c);
    }
  }
  std::string header = kind + "; filename=" + latin1;
  if (!representable) {
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    // Percent-encoding runs over the UTF-8 bytes of the original name, not over code points: "€"
    // (E2 82 AC) becomes "%E2%82%AC" and a space becomes "%20".
    for (unsigned char c : file_name) {
      if (std::isalnum(c) || std::strchr("!#$&+-.^_`|~", c)) encoded += static_cast<char>(c);
      else {
        encoded += '%';
        encoded += hex[c >> 4];
        encoded += hex[c & 15];
      }
    }
    header += "; filename*=UTF-8''" + encoded;
  }
  return header;
}

// Removes a file on scope exit unless it was kept.
struct FileGuard {
  fs::path path;
  bool keep = false;
  // An empty path means no ciphertext file was started or it was already removed; removal errors
  // are ignored through the error_code overload.
  ~FileGuard() {
    if (!keep && !path.empty()) {
      std::error_code ec;
      fs::remove(path, ec);
    }
  }
};

// Streams a multipart upload, encrypting the file part to disk as it arrives. It then validates
// the form fields, refuses a bad category, type or size, and records the row. The ciphertext file
// is deleted on every exit path except a successful insert.
Response upload_document(const Services& s, RequestContext& ctx) {
  const int64_t user = ctx.user();
  // A body the server would not even read cannot hold an acceptable file.
  if (ctx.http.has_header("Content-Length") &&
      std::strtoull(ctx.http.get_header_value("Content-Length").c_str(), nullptr, 10) > http::HttpServer::kMaxPayload)
    throw HttpError(413, "File too large. Max size: " + std::to_string(kMaxFileSize / 1048576) + " MB");
  // Key, IV and stored name are fixed before parsing. The same IV is saved in the row so
  // send_document can build its decryptor from it.
  const Bytes key = get_master_key(user);
  const Bytes iv = s.encryption_manager.generate_iv();
  const std::string stored_name = uuid_v4() + ".encrypted";
  FileGuard guard;

  // The parts arrive in any order: text fields are kept (bounded), the file
  // part is encrypted to its ciphertext file as it arrives.
  std::map<std::string, std::string> fields;
  std::string current_field;
  // Says where the bytes of the current part go. Skip covers extra file parts, which are read but
  // dropped.
  enum class Part { None, Field, File, Skip } part = Part::None;
  bool have_file = false, too_large = false, field_too_long = false;
  std::string file_name, file_type;
  uint64_t size = 0;
  std::unique_ptr<PipelinedFileEncryptor> encryptor;
  std::string plain;

  // Moves the buffered plaintext into the encryptor and starts a fresh buffer. The buffer reserves
  // kChunk + 8192 because a chunk is appended before the size check. With last set, it finishes
  // and drops the encryptor, so later checks see it as null.
  auto flush = [&](bool last) {
    if (!plain.empty()) encryptor->write(std::move(plain));
    plain = std::string();
    plain.reserve(kChunk + 8192);
    if (last) {
      encryptor->finish();
      encryptor.reset();
    }
  };
  // Clears guard.path after removing the partial ciphertext, so the guard's destructor does not
  // try again.
  auto abandon_file = [&] {
    encryptor->abandon();
    encryptor.reset();
    std::error_code ec;
    fs::remove(guard.path, ec);
    guard.path.clear();
  };

  const bool read_ok = (*ctx.reader)(
      [&](const httplib::MultipartFormData& h) {
        // A new part header ends any file part before it, so the remaining plaintext is written
        // and the encryptor finished before other parts are handled.
        if (part == Part::File && encryptor) flush(true);
        // Only the first part named "file" with a filename is the upload. Later file parts, and
        // file parts under other names, fall to Skip.
        if (h.name == "file" && !h.filename.empty() && !have_file) {
          have_file = true;
          file_name = h.filename;
          file_type = file_type_of(file_name);
          part = Part::File;
          if (!file_type.empty()) {  // nothing is stored for a type that is refused anyway
            guard.path = s.config.UPLOADS_DIR / stored_name;
            encryptor = std::make_unique<PipelinedFileEncryptor>(guard.path, key, iv);
          }
        } else if (h.filename.empty()) {
          part = Part::Field;
          current_field = h.name;
          fields[current_field].clear();
        } else {
          part = Part::Skip;
        }
        return true;
      },
      [&](const char* data, size_t len) {
        if (part == Part::Field) {
          std::string& v = fields[current_field];
          // Each field is capped at 4096 bytes. A chunk that would cross the cap is dropped whole
          // and sets the flag, which later becomes a 422 issue.
          if (v.size() + len > 4096) field_too_long = true;
          else v.append(data, len);
        } else if (part == Part::File) {
          // Every byte of the file part is counted, even for a refused type or after storage
          // stopped.
          size += len;
          // For example, 524288001 bytes triggers this once; later chunks see too_large already
          // set and only add to size.
          if (size > kMaxFileSize && !too_large) {
            too_large = true;  // stop storing at once; the rest is only counted
            if (encryptor) abandon_file();
          }
          if (encryptor) {
            plain.append(data, len);
            if (plain.size() >= kChunk) flush(false);
          }
        }
        return true;
      });
  // Finishes the file part when it was the last part of the body, since no further header callback
  // ran.
  if (encryptor) flush(true);
  // A failed read is tolerated once the file was too large, so the client gets the size error
  // rather than a generic form error.
  if (!read_ok && !too_large) throw HttpError(400, "Could not read the uploaded form");

  // Issues are collected so that a single 422 lists every missing or invalid field together.
  std::vector<http::ValidationIssue> issues;
  if (!have_file) issues.push_back({Json{"body", "file"}, "Field required", "missing"});
  auto text_field = [&](const http::Field& f) {
    auto it = fields.find(f.name);
    std::optional<std::string> raw;
    if (it != fields.end()) raw = it->second;
    return http::validate_text(f, raw, Json{"body", f.name}, issues);
  };
  const Json category = text_field(http::str("category"));
  // delete_original is checked as a boolean and may be absent. The response reports
  // original_deleted as false.
  text_field(http::boolean("delete_original").optional(true));
  if (field_too_long) issues.push_back({Json{"body"}, "Form field too long", "string_too_long"});
  if (!issues.empty()) throw HttpError(422, http::issues_to_json(issues));

  // Checks run in order: category, then file type, then size. So a bad category is reported even
  // for an oversized file.
  if (std::find(kCategories.begin(), kCategories.end(), category.get<std::string>()) == kCategories.end())
    throw HttpError(400, "Category must be one of: IDs, Certificates, Contracts, Finance, Other");
  if (file_type.empty()) throw HttpError(400, "File type not allowed");
  if (too_large) throw HttpError(400, "File too large. Max size: " + std::to_string(kMaxFileSize / 1048576) + " MB");

  // Classification uses only the client-supplied file name, never the file contents.
  const SensitivityResult sensitivity = FileSensitivityClassifier::classify_sensitivity(file_name);
  try {
    // The path is stored as a relative "uploads/<uuid>.encrypted" blob; send_document and
    // delete_document resolve it against BASE_DIR.
    const int64_t id = s.db_manager.insert(
        "INSERT INTO Documents (user_id, file_name, file_path_encrypted, file_size, file_type, sensitivity_score, iv, "
        "category) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {user, file_name, to_bytes("uploads/" + stored_name), static_cast<int64_t>(size), file_type,
         sensitivity.sensitivity, iv, category.get<std::string>()});
    Json j = Json::object();
    j["id"] = id;
    j["file_name"] = file_name;
    j["file_size"] = size;
    j["file_type"] = file_type;
    j["sensitivity_score"] = sensitivity.sensitivity;
    j["sensitivity_color"] = sensitivity.color;
    j["sensitivity_reason"] = sensitivity.reason;
    j["category"] = category;
    j["message"] = "File uploaded and encrypted successfully";
    j["original_deleted"] = false;
    // keep is set only after the insert succeeded; if the insert throws, the guard deletes the
    // ciphertext.
    guard.keep = true;
    return Response::json(j);
  } catch (const std::exception& e) {
    throw http::server_failure("Failed to save document: ", e);
  }
}

// The column order matches the indices read by document_json.
const char* kDocumentColumns = "id, file_name, file_size, file_type, sensitivity_score, category, uploaded_at";

// Builds the document JSON, with nullable columns coming out as JSON null. with_color adds a
// colour derived from column 4; list_documents sets it, and get_document does not.
Json document_json(const DbRow& r, bool with_color) {
  Json j = Json::object();
  j["id"] = r.integer(0);
  j["file_name"] = r.text(1);
  j["file_size"] = r.integer(2);
  j["file_type"] = r.optional_text(3) ? Json(r.text(3)) : Json(nullptr);
  j["sensitivity_score"] = r.optional_text(4) ? Json(r.text(4)) : Json(nullptr);
  if (with_color) j["sensitivity_color"] = sensitivity_color(r.text(4));
  j["category"] = r.optional_text(5) ? Json(r.text(5)) : Json(nullptr);
  j["uploaded_at"] = schemas::iso_datetime(r.optional_text(6));
  return j;
}

Response list_documents(const Services& s, RequestContext& ctx) {
  std::string sql = std::string("SELECT ") + kDocumentColumns + " FROM Documents WHERE user_id = ?";
  std::vector<DbValue> params{ctx.user()};
  const Json& category = ctx.query["category"];
  // A missing, empty or non-string category means no filter.
  if (category.is_string() && !category.get_ref<const std::string&>().empty()) {
    sql += " AND category = ?";
    params.emplace_back(category.get<std::string>());
  }
  // id DESC breaks ties between equal timestamps, so the order is stable.
  sql += " ORDER BY uploaded_at DESC, id DESC";
  Json list = Json::array();
  for (const DbRow& r : s.db_manager.select(sql, params)) list.push_back(document_json(r, true));
  return Response::json(list);
}

Response get_document(const Services& s, RequestContext& ctx) {
  // Filtering on both id and user_id makes another user's document a 404, the same as a missing
  // one.
  auto rows = s.db_manager.select(std::string("SELECT ") + kDocumentColumns + " FROM Documents WHERE id = ? AND user_id = ?",
                                  {ctx.path["document_id"].get<int64_t>(), ctx.user()});
  if (rows.empty()) throw HttpError(404, "Document not found");
  return Response::json(document_json(rows[0], false));
}

// Looks up the caller's row, checks the ciphertext file, and computes the exact plaintext length
// before any header is sent. It then returns a stream that decrypts on demand as the client reads.
Response send_document(const Services& s, RequestContext& ctx, bool inline_preview) {
  auto rows = s.db_manager.select("SELECT id, file_name, file_path_encrypted, iv FROM Documents WHERE id = ? AND user_id = ?",
                                  {ctx.path["document_id"].get<int64_t>(), ctx.user()});
  if (rows.empty()) throw HttpError(404, "Document not found");
  const DbRow& r = rows[0];
  const std::string file_name = r.text(1);
  // The stored path is accepted only when resolve_inside returns one; otherwise, or if no regular
  // file is there, the answer is 404.
  const auto path = resolve_inside(s.config.BASE_DIR, to_string(r.blob(2)), s.config.UPLOADS_DIR);
  std::error_code ec;
  if (!path || !fs::is_regular_file(*path, ec)) throw HttpError(404, "Encrypted file not found on disk");

  // Decryption state lives in a shared_ptr captured by the provider, so it outlives this handler
  // and persists between provider calls.
  struct Stream {
    std::ifstream in;
    std::unique_ptr<CbcDecryptor> decryptor;
    std::string out;
    size_t out_pos = 0;
    bool done = false;
    std::vector<char> buf = std::vector<char>(kChunk);
  };
  auto st = std::make_shared<Stream>();
  uint64_t length = 0;
  try {
    const uint64_t cipher_size = fs::file_size(*path);
    // CBC ciphertext must be whole 16-byte blocks. An empty file or one of, say, 1000 bytes is
    // refused before the key is fetched.
    if (cipher_size == 0 || cipher_size % 16 != 0)
      throw DecryptionError("Ciphertext length must be a non-zero multiple of 16 bytes");
    const Bytes key = get_master_key(ctx.user());
    const Bytes iv = r.blob(3);
    st->in.open(*path, std::ios::binary);
    if (!st->in) throw std::runtime_error("Cannot open the ciphertext file");
    // This reads the file to find the plaintext length, which becomes the response length, so the
    // stream is rewound before real decryption starts.
    length = s.encryption_manager.decrypted_size(st->in, cipher_size, key, iv);
    st->in.seekg(0);
    st->decryptor = std::make_unique<CbcDecryptor>(key, iv);
  } catch (const std::exception& e) {
    throw http::server_failure("Decryption failed: ", e);
  }

  Response resp;
  resp.headers.emplace_back("Content-Disposition",
                            content_disposition(inline_preview ? "inline" : "attachment", file_name));
  const std::string media = inline_preview ? preview_media_type(file_name) : "application/octet-stream";
  resp.stream = [st, length, media](httplib::Response& res) {
    res.set_content_provider(length, media, [st, length](size_t offset, size_t, httplib::DataSink& sink) {
      // A refill happens only after the previous output is fully sent. Blocks are read and
      // decrypted until some plaintext appears or the file ends, and finish runs once when a read
      // comes up short.
      if (st->out_pos == st->out.size()) {
        st->out.clear();
        st->out_pos = 0;
        while (st->out.empty() && !st->done) {
          st->in.read(st->buf.data(), static_cast<std::streamsize>(st->buf.size()));
          const auto got = st->in.gcount();
          if (got > 0)
            st->decryptor->update(reinterpret_cast<const uint8_t*>(st->buf.data()), static_cast<size_t>(got), st->out);
          if (!st->in) {
            st->decryptor->finish(st->out);
            st->done = true;
          }
        }
      }
      // want is what the declared length still needs. take is limited by the decrypted bytes on
      // hand, so a short final block never overruns the length.
      const size_t want = static_cast<size_t>(length - offset);
      const size_t take = std::min(want, st->out.size() - st->out_pos);
      if (take == 0) return false;  // the file changed under us
      sink.write(st->out.data() + st->out_pos, take);
      st->out_pos += take;
      return true;
    });
  };
  return resp;
}

Response preview_document(const Services& s, RequestContext& ctx) { return send_document(s, ctx, true); }
Response download_document(const Services& s, RequestContext& ctx) { return send_document(s, ctx, false); }

// The row is read first for its name and path. The row is deleted before the file, and a path that
// does not resolve or fails to remove still counts as a success.
Response delete_document(const Services& s, RequestContext& ctx) {
  const int64_t id = ctx.path["document_id"].get<int64_t>();
  auto rows = s.db_manager.select("SELECT file_name, file_path_encrypted FROM Documents WHERE id = ? AND user_id = ?",
                                  {id, ctx.user()});
  if (rows.empty()) throw HttpError(404, "Document not found");
  // Zero affected rows means the row vanished after the select, for example through a concurrent
  // delete.
  if (s.db_manager.execute("DELETE FROM Documents WHERE id = ? AND user_id = ?", {id, ctx.user()}) == 0)
    throw HttpError(404, "Document not found");
  if (auto path = resolve_inside(s.config.BASE_DIR, to_string(rows[0].blob(1)), s.config.UPLOADS_DIR)) {
    std::error_code ec;
    fs::remove(*path, ec);
  }
  Json j = Json::object();
  j["message"] = "Document deleted successfully";
  j["id"] = id;
  j["file_name"] = rows[0].text(0);
  return Response::json(j);
}

// Requires a non-empty string file_name and returns the classifier result for that name alone.
Response classify_file(const Services&, RequestContext& ctx) {
  const Json& name = ctx.body["file_name"];
  if (!name.is_string() || name.get_ref<const std::string&>().empty()) throw HttpError(400, "file_name field required");
  return Response::json(FileSensitivityClassifier::classify_sensitivity(name.get<std::string>()).to_json());
}

}  // namespace

// Sets auth on all six document routes, and stream_body only on upload. The sensitivity check
// route sets no auth field.
std::vector<Route> document_routes(const Services& s) {
  using namespace schemas;
  const std::vector<http::Field> doc_id = {http::integer("document_id")};
  const std::vector<std::string> documents = {"Documents"};
  return {
      Route{.method = "POST", .path = "/documents/upload", .summary = "Upload Document", .tags = documents,
            .auth = true, .form = document_upload_form(), .stream_body = true,
            .response = document_upload_response(), .handler = bind(s, upload_document)},
      Route{.method = "GET", .path = "/documents", .summary = "List Documents", .tags = documents, .auth = true,
            .query_params = {http::str("category").optional()}, .handler = bind(s, list_documents)},
      Route{.method = "GET", .path = "/documents/{document_id}", .summary = "Get Document", .tags = documents,
            .auth = true, .path_params = doc_id, .response = document_response(), .handler = bind(s, get_document)},
      Route{.method = "GET", .path = "/documents/{document_id}/preview", .summary = "Preview Document",
            .tags = documents, .auth = true, .path_params = doc_id, .handler = bind(s, preview_document)},
      Route{.method = "GET", .path = "/documents/{document_id}/download", .summary = "Download Document",
            .tags = documents, .auth = true, .path_params = doc_id, .handler = bind(s, download_document)},
      Route{.method = "DELETE", .path = "/documents/{document_id}", .summary = "Delete Document", .tags = documents,
            .auth = true, .path_params = doc_id, .handler = bind(s, delete_document)},
      Route{.method = "POST", .path = "/ziva/file-sensitivity", .summary = "Check File Sensitivity", .tags = {"ZIVA"},
            .body = file_sensitivity_request(), .response = file_sensitivity_response(),
            .handler = bind(s, classify_file)},
  };
}

}  // namespace korvyn
