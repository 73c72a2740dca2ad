// Encrypted backup files: export, smart-merge restore, verify and history.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

#include "../application.h"
#include "../models/schemas.h"
#include "../utils/paths.h"
#include "../utils/text.h"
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

// A backup file is this header line, the 16-byte IV that read_backup takes from the front, the
// encrypted JSON, then kEndMarker.
const std::string kHeader = "KORVYN_BACKUP_V1\n";
const std::string kEndMarker = "\nKORVYN_END";

// The matching key for restore: "  GitHub " and "github" compare equal.
std::string trim_lower(const std::string& s) { return unicode::to_lower(text::trim(s)); }

// The local time, for the file name and the export's own time stamps.
struct LocalNow {
  std::tm tm{};
  long micros = 0;
  // Local time, unlike schemas::now_iso which uses UTC; file names and the exported_at member both
  // follow the local clock.
  LocalNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    micros = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000);
    localtime_r(&t, &tm);
  }
  // The buffer holds 64 bytes, room for every pattern used in this file.
  std::string format(const char* f) const {
    char buf[64];
    std::strftime(buf, sizeof buf, f, &tm);
    return buf;
  }
  std::string iso() const {
    std::string s = format("%Y-%m-%dT%H:%M:%S");
    // As in now_iso, a time exactly on the second gets no fraction.
    if (micros) {
      char frac[16];
      std::snprintf(frac, sizeof frac, ".%06ld", micros);
      s += frac;
    }
    return s;
  }
};

Json text_or_null(const DbRow& r, size_t i) { return r.is_null(i) ? Json(nullptr) : Json(r.text(i)); }
Json timestamp_or_null(const DbRow& r, size_t i) {
  // An empty stored timestamp is exported as null, like a missing one.
  return r.is_null(i) || r.text(i).empty() ? Json(nullptr) : Json(r.text(i));
}

// Two-space indented JSON in pure ASCII. The serializer also escapes DEL,
// which is ASCII and is written as it is.
std::string backup_json_text(const Json& doc) {
  const std::string raw = doc.dump(2, ' ', true);
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      if (raw.compare(i, 6, "\\u007f") == 0) {
        out += '\x7f';
        i += 5;
      } else {
        out += raw[i];
        out += raw[++i];
      }
      continue;
    }
    out += raw[i];
  }
  return out;
}

// Passwords, documents and notes keep their stored ciphertexts, base64-encoded, together with
// their IVs. For passwords the decrypted username is added as username_plain so a restore can
// match entries by title and username. Documents carry only their metadata and encrypted path, not
// file contents.
Json build_document(const Services& s, int64_t user, const Bytes& key, const LocalNow& now) {
  const auto& db = s.db_manager;
  const auto& em = s.encryption_manager;
  Json passwords = Json::array(), documents = Json::array(), notes = Json::array();
  for (const DbRow& r : db.select("SELECT id, title, username_encrypted, password_encrypted, iv, url, tag, "
                                  "strength_score, created_at FROM Passwords WHERE user_id = ?",
                                  {user})) {
    std::string username;
    // A username that will not decrypt is exported as "" rather than ending the export.
    try {
      username = em.decrypt(r.blob(2), key, r.blob(4));
    } catch (const std::exception&) {
    }
    Json p = Json::object();
    p["title"] = r.text(1);
    p["username_encrypted"] = base64_encode(r.blob(2));
    p["password_encrypted"] = base64_encode(r.blob(3));
    p["iv"] = base64_encode(r.blob(4));
    p["url"] = text_or_null(r, 5);
    p["tag"] = text_or_null(r, 6);
    p["strength_score"] = r.integer(7);
    p["created_at"] = timestamp_or_null(r, 8);
    p["username_plain"] = username;
    passwords.push_back(std::move(p));
  }
  for (const DbRow& r : db.select("SELECT file_name, file_path_encrypted, file_size, file_type, sensitivity_score, iv, "
                                  "category, uploaded_at FROM Documents WHERE user_id = ?",
                                  {user})) {
    Json d = Json::object();
    d["file_name"] = r.text(0);
    d["file_path_encrypted"] = base64_encode(r.blob(1));
    d["file_size"] = r.integer(2);
    d["file_type"] = r.text(3);
    d["sensitivity_score"] = r.text(4);
    d["iv"] = base64_encode(r.blob(5));
    d["category"] = text_or_null(r, 6);
    d["uploaded_at"] = timestamp_or_null(r, 7);
    documents.push_back(std::move(d));
  }
  for (const DbRow& r : db.select("SELECT title, content_encrypted, iv, folder, created_at FROM Notes WHERE user_id = ?",
                                  {user})) {
    Json n = Json::object();
    n["title"] = r.text(0);
    n["content_encrypted"] = base64_encode(r.blob(1));
    n["iv"] = base64_encode(r.blob(2));
    n["folder"] = text_or_null(r, 3);
    n["created_at"] = timestamp_or_null(r, 4);
    notes.push_back(std::move(n));
  }
  Json doc = Json::object();
  doc["version"] = "1.0";
  doc["exported_at"] = now.iso();
  // read_backup compares this id with the requesting user and refuses a mismatch.
  doc["user_id"] = user;
  doc["passwords"] = std::move(passwords);
  doc["documents"] = std::move(documents);
  doc["notes"] = std::move(notes);
  return doc;
}

// Creates a new backup file; an existing one is never replaced: a taken
// name gets "_2", "_3", ... before the extension.
std::pair<fs::path, int> create_backup_file(const fs::path& dir, const std::string& stem) {
  // O_EXCL makes a taken name fail with EEXIST instead of being reused: if the base name exists
  // the next try adds "_2", then "_3", and so on. Any other error ends the loop with an exception.
  // Mode 0600 leaves the file readable by its owner only.
  for (int n = 1;; ++n) {
    const fs::path path = dir / (stem + (n == 1 ? "" : "_" + std::to_string(n)) + ".korvyn");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return {path, fd};
    if (errno != EEXIST) throw std::runtime_error("Cannot create " + path.string() + ": " + std::strerror(errno));
  }
}

Response export_backup(const Services& s, RequestContext& ctx) {
  const int64_t user = ctx.user();
  // The same per-user key encrypts the whole file and decrypts the usernames above.
  const Bytes key = get_master_key(user);
  const LocalNow now;
  const Json doc = build_document(s, user, key, now);
  const Bytes iv = s.encryption_manager.generate_iv();
  // A fresh IV for every export; it is stored in plain form right after the header.
  const Bytes payload = s.encryption_manager.encrypt(backup_json_text(doc), key, iv);

  std::string file = kHeader;
  file.append(iv.begin(), iv.end());
  file.append(payload.begin(), payload.end());
  file += kEndMarker;
  auto [path, fd] = create_backup_file(s.config.BACKUPS_DIR, now.format("korvyn_backup_%Y%m%d_%H%M%S"));
  size_t written = 0;
  // write may write only part of the buffer or be interrupted; the loop retries until all of it is
  // out, and on a real error it closes and removes the partial file.
  while (written < file.size()) {
    const ssize_t n = ::write(fd, file.data() + written, file.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      std::error_code ec;
      fs::remove(path, ec);
      throw std::runtime_error(std::string("Cannot write the backup file: ") + std::strerror(err));
    }
    written += static_cast<size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  // The size is taken from the file on disk after it is closed.
  const auto size = static_cast<int64_t>(fs::file_size(path));
  s.db_manager.execute("INSERT INTO Backups (user_id, backup_file_path, file_size) VALUES (?, ?, ?)",
                       {user, path.string(), size});
  Json includes = Json::object();
  // The counts come from the document just written, so they equal what a later verify reports.
  includes["passwords"] = doc["passwords"].size();
  includes["documents"] = doc["documents"].size();
  includes["notes"] = doc["notes"].size();
  Json j = Json::object();
  j["message"] = "Backup created successfully";
  j["file_path"] = path.string();
  j["file_size"] = size;
  j["created_at"] = now.iso();
  j["includes"] = std::move(includes);
  return Response::json(j);
}

// Outcome of reading a backup file for one user.
struct ReadBackup {
  // restore_backup turns each failure status into an HTTP error; verify_backup turns it into an
  // error text in a 200 answer.
  enum class Status { Ok, NotFound, BadHeader, NoMarker, Undecryptable, OtherUser } status = Status::Ok;
  std::string error;  // decryption or JSON failure text
  Json doc;
};

ReadBackup read_backup(const Services& s, const std::string& path_text, int64_t user) {
  using S = ReadBackup::Status;
  ReadBackup r;
  const fs::path path(path_text);
  std::error_code ec;
  // An empty path, a missing file, a directory or a failed stat all count as NotFound.
  if (path_text.empty() || !fs::is_regular_file(path, ec)) {
    r.status = S::NotFound;
    return r;
  }
  std::ifstream in(path, std::ios::binary);
  std::string head(kHeader.size(), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than the header fails the read and counts as BadHeader too.
  if (!in || head != kHeader) {
    r.status = S::BadHeader;
    return r;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string rest = ss.str();
  // The first occurrence of the marker ends the payload; any bytes after it are ignored.
  const size_t marker = rest.find(kEndMarker);
  if (marker == std::string::npos) {
    r.status = S::NoMarker;
    return r;
  }
  try {
    // Fewer than 16 bytes before the marker cannot hold an IV; this and every decryption or JSON
    // error land in the catch below as Undecryptable.
    if (marker < 16) throw DecryptionError("Backup file is truncated");
    const Bytes iv(rest.begin(), rest.begin() + 16);
    const Bytes payload(rest.begin() + 16, rest.begin() + static_cast<std::ptrdiff_t>(marker));
    const std::string text = s.encryption_manager.decrypt(payload, get_master_key(user), iv);
    r.doc = Json::parse(text);
    if (!r.doc.is_object()) throw std::runtime_error("Backup document is not a JSON object");
  } catch (const std::exception& e) {
    r.status = S::Undecryptable;
    r.error = e.what();
    return r;
  }
  // OtherUser is only reached after decryption and parsing succeed.
  const auto owner = r.doc.find("user_id");
  // A missing, non-integer or different user_id gives OtherUser; doc is still filled, but callers
  // go by the status.
  if (owner == r.doc.end() || !owner->is_number_integer() || owner->get<int64_t>() != user) r.status = S::OtherUser;
  return r;
}

bool master_password_matches(const Services& s, int64_t user, const std::string& password) {
  auto rows = s.db_manager.select("SELECT master_password_hash, salt FROM Users WHERE user_id = ?", {user});
  // A user row that no longer exists counts as a wrong password.
  return !rows.empty() && s.hash_manager.verify_master_password(password, rows[0].text(0), rows[0].text(1));
}

const Json& list_of(const Json& doc, const char* name) {
  // A missing or non-array member reads as this shared empty array, so merges and counts see zero
  // items.
  static const Json empty = Json::array();
  auto it = doc.find(name);
  return it != doc.end() && it->is_array() ? *it : empty;
}

// Required members throw, which ends the request with the generic 500 and
// keeps what was merged before.
std::string req_text(const Json& o, const char* k) { return o.at(k).get<std::string>(); }
// Required as a base64 string; a missing member or other type throws, as with req_text.
Bytes req_b64(const Json& o, const char* k) { return base64_decode(o.at(k).get<std::string>()); }
DbValue opt_text(const Json& o, const char* k) {
  auto it = o.find(k);
  // A missing or null member stores NULL; any other non-string throws.
  return it == o.end() || it->is_null() ? DbValue(nullptr) : DbValue(it->get<std::string>());
}

// Entries match on trimmed, lowercased title and username joined by '_': title " Mail" with
// username "Bob" gives "mail_bob". Rows are read in id order, so when two existing rows share a
// key the later one is the one updated. A row whose username cannot be decrypted is logged and
// left out, so an incoming match for it is inserted as new.
std::pair<int, int> merge_passwords(const Services& s, int64_t user, const Bytes& key, const Json& items) {
  const auto& db = s.db_manager;
  const auto& em = s.encryption_manager;
  std::map<std::string, int64_t> existing;
  for (const DbRow& r : db.select("SELECT id, title, username_encrypted, iv FROM Passwords WHERE user_id = ? ORDER BY id",
                                  {user})) {
    try {
      existing[trim_lower(r.text(1)) + "_" + trim_lower(em.decrypt(r.blob(2), key, r.blob(3)))] = r.integer(0);
    } catch (const std::exception& e) {
      std::cout << "Error decrypting existing password: " << e.what() << std::endl;
    }
  }
  int inserted = 0, updated = 0;
  for (const Json& o : items) {
    const std::string title = req_text(o, "title");
    const Bytes user_enc = req_b64(o, "username_encrypted"), pass_enc = req_b64(o, "password_encrypted");
    const Bytes iv = req_b64(o, "iv");
    // username_plain is preferred; when it is missing or empty the username is decrypted with the
    // current key, and if that also fails it stays "" and the key becomes "title_".
    std::string username = o.contains("username_plain") && o["username_plain"].is_string()
                               ? o["username_plain"].get<std::string>()
                               : "";
    if (username.empty()) {
      try {
        username = em.decrypt(user_enc, key, iv);
      } catch (const std::exception&) {
      }
    }
    // A missing or non-numeric score is stored as 0.
    const int64_t score = o.contains("strength_score") && o["strength_score"].is_number() ? o["strength_score"].get<int64_t>() : 0;
    auto match = existing.find(trim_lower(title) + "_" + trim_lower(username));
    // existing is not extended with inserted rows, so two incoming items sharing a key that is not
    // yet stored are both inserted.
    if (match != existing.end()) {
      // An update keeps the stored title and creation time and replaces ciphertexts, IV, url, tag
      // and score.
      db.execute("UPDATE Passwords SET username_encrypted = ?, password_encrypted = ?, iv = ?, url = ?, tag = ?, "
                 "strength_score = ? WHERE id = ? AND user_id = ?",
                 {user_enc, pass_enc, iv, opt_text(o, "url"), opt_text(o, "tag"), score, match->second, user});
      ++updated;
    } else {
      db.execute("INSERT INTO Passwords (user_id, title, username_encrypted, password_encrypted, iv, url, tag, "
                 "strength_score) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                 {user, title, user_enc, pass_enc, iv, opt_text(o, "url"), opt_text(o, "tag"), score});
      ++inserted;
    }
  }
  return {inserted, updated};
}

std::pair<int, int> merge_documents(const Services& s, int64_t user, const Json& items) {
  const auto& db = s.db_manager;
  const auto& cfg = s.config;
  struct Row {
    int64_t id;
    Bytes path;
  };
  std::map<std::string, Row> existing;
  for (const DbRow& r : db.select("SELECT id, file_name, file_path_encrypted FROM Documents WHERE user_id = ? ORDER BY id",
                                  {user}))
    existing[trim_lower(r.text(1))] = {r.integer(0), r.blob(2)};
  int inserted = 0, updated = 0;
  for (const Json& o : items) {
    const std::string name = req_text(o, "file_name");
    const Bytes path = req_b64(o, "file_path_encrypted");
    // file_size is required; a missing member throws from at().
    const int64_t size = o.at("file_size").get<int64_t>();
    const std::string type = req_text(o, "file_type"), sensitivity = req_text(o, "sensitivity_score");
    const Bytes iv = req_b64(o, "iv");
    auto match = existing.find(trim_lower(name));
    if (match != existing.end()) {
      // Only switch a record to a ciphertext file that is really there; the
      // record and its current file otherwise stay as they are.
      const auto new_file = resolve_inside(cfg.BASE_DIR, to_string(path), cfg.UPLOADS_DIR);
      std::error_code ec;
      if (!new_file || !fs::is_regular_file(*new_file, ec)) continue;
      db.execute("UPDATE Documents SET file_path_encrypted = ?, iv = ?, file_size = ?, file_type = ?, "
                 "sensitivity_score = ?, category = ? WHERE id = ? AND user_id = ?",
                 {path, iv, size, type, sensitivity, opt_text(o, "category"), match->second.id, user});
      const auto old_file = resolve_inside(cfg.BASE_DIR, to_string(match->second.path), cfg.UPLOADS_DIR);
      // The replaced file is removed only when it also resolves and differs from the new one;
      // removal errors are ignored.
      if (old_file && *old_file != *new_file) fs::remove(*old_file, ec);
      // A later item with the same name then compares against the file just put in place.
      match->second.path = path;
      ++updated;
    } else {
      // New records are inserted without the file check made for updates.
      db.execute("INSERT INTO Documents (user_id, file_name, file_path_encrypted, file_size, file_type, "
                 "sensitivity_score, iv, category) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                 {user, name, path, size, type, sensitivity, iv, opt_text(o, "category")});
      ++inserted;
    }
  }
  return {inserted, updated};
}

std::pair<int, int> merge_notes(const Services& s, int64_t user, const Json& items) {
  const auto& db = s.db_manager;
  std::map<std::string, int64_t> existing;
  for (const DbRow& r : db.select("SELECT id, title FROM Notes WHERE user_id = ? ORDER BY id", {user}))
    existing[trim_lower(r.text(1))] = r.integer(0);
  int inserted = 0, updated = 0;
  for (const Json& o : items) {
    const std::string title = req_text(o, "title");
    const Bytes content = req_b64(o, "content_encrypted"), iv = req_b64(o, "iv");
    auto match = existing.find(trim_lower(title));
    if (match != existing.end()) {
      db.execute("UPDATE Notes SET content_encrypted = ?, iv = ?, folder = ? WHERE id = ? AND user_id = ?",
                 {content, iv, opt_text(o, "folder"), match->second, user});
      ++updated;
    } else {
      db.execute("INSERT INTO Notes (user_id, title, content_encrypted, iv, folder) VALUES (?, ?, ?, ?, ?)",
                 {user, title, content, iv, opt_text(o, "folder")});
      ++inserted;
    }
  }
  return {inserted, updated};
}

Response restore_backup(const Services& s, RequestContext& ctx) {
  const int64_t user = ctx.user();
  // The password is checked before the file is read, so a wrong password learns nothing about the
  // path.
  if (!master_password_matches(s, user, ctx.form["master_password"]))
    throw HttpError(401, "Master password is incorrect");
  using S = ReadBackup::Status;
  ReadBackup b = read_backup(s, ctx.form["backup_file_path"], user);
  switch (b.status) {
    case S::NotFound: throw HttpError(404, "Backup file not found");
    case S::BadHeader: throw HttpError(400, "Invalid backup file: Invalid backup file format");
    case S::NoMarker: throw HttpError(400, "Invalid backup file: Invalid backup file: missing signature");
    case S::Undecryptable: throw HttpError(401, "Failed to decrypt backup: " + b.error);
    case S::OtherUser: throw HttpError(403, "Backup belongs to a different user");
    case S::Ok: break;
  }
  const Bytes key = get_master_key(user);
  // The merges run in this order, each with its own statements, so a throw in a later one keeps
  // the earlier results.
  const auto [p_new, p_upd] = merge_passwords(s, user, key, list_of(b.doc, "passwords"));
  const auto [d_new, d_upd] = merge_documents(s, user, list_of(b.doc, "documents"));
  const auto [n_new, n_upd] = merge_notes(s, user, list_of(b.doc, "notes"));
  Json restored = Json::object();
  // These three count inserts; the *_updated members count updates, and skipped documents appear
  // in neither.
  restored["passwords"] = p_new;
  restored["documents"] = d_new;
  restored["notes"] = n_new;
  restored["passwords_updated"] = p_upd;
  restored["documents_updated"] = d_upd;
  restored["notes_updated"] = n_upd;
  Json j = Json::object();
  j["message"] = "Backup restored successfully using smart merge";
  j["restored"] = std::move(restored);
  j["mode"] = "merge";
  return Response::json(j);
}

Response verify_backup(const Services& s, RequestContext& ctx) {
  // Every member is set up front so the answer has the same shape on each path; failures give 200
  // with valid false and an error text, never an HTTP error.
  Json j = Json::object();
  j["valid"] = false;
  j["version"] = nullptr;
  j["exported_at"] = nullptr;
  j["contains"] = nullptr;
  j["error"] = nullptr;
  const int64_t user = ctx.user();
  if (!master_password_matches(s, user, ctx.form["master_password"])) {
    j["error"] = "Master password is incorrect";
    return Response::json(j);
  }
  using S = ReadBackup::Status;
  ReadBackup b = read_backup(s, ctx.form["backup_file_path"], user);
  switch (b.status) {
    case S::NotFound: j["error"] = "Backup file not found"; break;
    case S::BadHeader: j["error"] = "Invalid backup file format"; break;
    case S::NoMarker: j["error"] = "Missing signature"; break;
    case S::Undecryptable: j["error"] = "Invalid backup: " + b.error; break;
    case S::OtherUser: j["error"] = "Backup belongs to a different user"; break;
    case S::Ok: {
      j["valid"] = true;
      // A document without a version reports "1.0".
      j["version"] = b.doc.contains("version") ? b.doc["version"] : Json("1.0");
      j["exported_at"] = b.doc.contains("exported_at") ? b.doc["exported_at"] : Json(nullptr);
      Json contains = Json::object();
      // Counts go through list_of, so a missing or non-array list reports 0.
      for (const char* k : {"passwords", "documents", "notes"}) contains[k] = list_of(b.doc, k).size();
      j["contains"] = std::move(contains);
    }
  }
  return Response::json(j);
}

Json history_item(const DbRow& r) {
  Json j = Json::object();
  j["id"] = r.integer(0);
  j["backup_file_path"] = r.text(1);
  j["file_size"] = r.integer(2);
  // A stored "YYYY-MM-DD HH:MM:SS" is returned with a T; NULL becomes null.
  j["created_at"] = schemas::iso_datetime(r.optional_text(3));
  return j;
}

Response backup_history(const Services& s, RequestContext& ctx) {
  Json list = Json::array();
  for (const DbRow& r : s.db_manager.select(
           "SELECT id, backup_file_path, file_size, created_at FROM Backups WHERE user_id = ? ORDER BY created_at DESC, id DESC",
           {ctx.user()}))
    list.push_back(history_item(r));
  return Response::json(list);
}

DbRow history_row(const Services& s, RequestContext& ctx) {
  // The user_id condition makes another user's backup id a 404, the same as a missing one.
  auto rows = s.db_manager.select("SELECT id, backup_file_path, file_size, created_at FROM Backups WHERE id = ? AND user_id = ?",
                                  {ctx.path["backup_id"].get<int64_t>(), ctx.user()});
  if (rows.empty()) throw HttpError(404, "Backup record not found");
  return rows[0];
}

Response backup_details(const Services& s, RequestContext& ctx) { return Response::json(history_item(history_row(s, ctx))); }

Response delete_backup(const Services& s, RequestContext& ctx) {
  const DbRow row = history_row(s, ctx);
  // If the row disappears between the select and this delete, the answer is still 404.
  if (s.db_manager.execute("DELETE FROM Backups WHERE id = ? AND user_id = ?", {row.integer(0), ctx.user()}) == 0)
    throw HttpError(404, "Backup record not found");
  bool deleted = false;
  // delete_file defaults to true on the route. The record is gone either way; the file is removed
  // only when its path resolves inside the backups directory to a regular file, and file_deleted
  // reports the outcome.
  if (ctx.query["delete_file"].get<bool>()) {
    if (auto path = resolve_inside(s.config.BASE_DIR, row.text(1), s.config.BACKUPS_DIR)) {
      std::error_code ec;
      deleted = fs::is_regular_file(*path, ec) && fs::remove(*path, ec);
    }
  }
  Json j = Json::object();
  j["message"] = "Backup record deleted successfully";
  j["file_deleted"] = deleted;
  return Response::json(j);
}

Response download_backup(const Services& s, RequestContext& ctx) {
  const DbRow row = history_row(s, ctx);
  // The stored path is used only when it resolves inside the backups directory; otherwise the
  // answer is 404.
  const auto path = resolve_inside(s.config.BASE_DIR, row.text(1), s.config.BACKUPS_DIR);
  std::error_code ec;
  if (!path || !fs::is_regular_file(*path, ec)) throw HttpError(404, "Backup file not found on disk");
  std::ifstream in(*path, std::ios::binary);
  std::stringstream ss;
  // The whole file is read into memory and sent as one body.
  ss << in.rdbuf();
  Response r = Response::text(ss.str(), "application/octet-stream");
  // The download name is the file's own name on disk, in quotes.
  r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + path->filename().string() + "\"");
  return r;
}

}  // namespace

std::vector<Route> backup_routes(const Services& s) {
  using namespace schemas;
  // Shared by the three routes that take a backup id in the path.
  const std::vector<http::Field> backup_id = {http::integer("backup_id")};
  // Every backup route requires a login; restore and verify read their path and password from form
  // fields.
  return {
      Route{.method = "POST", .path = "/backup/export", .summary = "Export Backup", .auth = true,
            .response = backup_export_response(), .handler = bind(s, export_backup)},
      Route{.method = "POST", .path = "/backup/restore", .summary = "Restore Backup", .auth = true,
            .form = backup_file_form(), .response = backup_restore_response(), .handler = bind(s, restore_backup)},
      Route{.method = "GET", .path = "/backup/history", .summary = "Backup History", .auth = true,
            .handler = bind(s, backup_history)},
      Route{.method = "GET", .path = "/backup/history/{backup_id}", .summary = "Backup Details", .auth = true,
            .path_params = backup_id, .response = backup_history_item(), .handler = bind(s, backup_details)},
      Route{.method = "DELETE", .path = "/backup/history/{backup_id}", .summary = "Delete Backup", .auth = true,
            .path_params = backup_id, .query_params = {http::boolean("delete_file").optional(true)},
            .handler = bind(s, delete_backup)},
      Route{.method = "POST", .path = "/backup/verify", .summary = "Verify Backup", .auth = true,
            .form = backup_file_form(), .response = backup_verify_response(), .handler = bind(s, verify_backup)},
      Route{.method = "GET", .path = "/backup/download/{backup_id}", .summary = "Download Backup", .auth = true,
            .path_params = backup_id, .handler = bind(s, download_backup)},
  };
}

}  // namespace korvyn
