// Encrypted notes and the folders that file them.
#include <iostream>

#include "../application.h"
#include "../models/schemas.h"
#include "../utils/text.h"
#include "routes.h"

namespace korvyn {

using http::HttpError;
using http::Json;
using http::RequestContext;
using http::Response;
using http::Route;

namespace {


// Turns a missing or empty folder name into JSON null and returns any other name as a string. A
// note stored with folder '' therefore reads the same as one stored with NULL.
Json folder_or_null(const std::optional<std::string>& folder) {
  return folder && !folder->empty() ? Json(*folder) : Json(nullptr);
}

// Makes sure a folder row exists for a name a note uses. Losing a race with
// another request that creates it is harmless, so a failure is only logged.
void ensure_folder(const Services& s, int64_t user_id, const std::string& name, const char* log_prefix) {
  try {
    // The lookup comes before the insert so that calling this again for a name the user already
    // has adds no second row. Any exception from either statement lands in the catch below.
    if (s.db_manager.select("SELECT id FROM Folders WHERE user_id = ? AND name = ?", {user_id, name}).empty())
      s.db_manager.execute("INSERT INTO Folders (user_id, name) VALUES (?, ?)", {user_id, name});
  } catch (const std::exception& e) {
    // Nothing is rethrown, so the note write that called this still goes ahead. Each caller passes
    // its own prefix so the log shows which route hit the failure.
    std::cout << log_prefix << e.what() << std::endl;
  }
}

// Reads the columns by position, so every caller must select id, name, created_at in that order.
// created_at may be NULL and is passed to iso_datetime as an optional.
Json folder_json(const DbRow& r) {
  Json j = Json::object();
  j["id"] = r.integer(0);
  j["name"] = r.text(1);
  j["created_at"] = schemas::iso_datetime(r.optional_text(2));
  return j;
}

// Folder names are unique per user, not across users: the duplicate check and the row both carry
// the caller's user id.
Response create_folder(const Services& s, RequestContext& ctx) {
  const std::string name = ctx.body["name"];  // already trimmed by validation
  const auto& db = s.db_manager;
  // The 400 is thrown before the try block, so it reaches the client unchanged rather than being
  // wrapped as a server failure.
  if (!db.select("SELECT id FROM Folders WHERE user_id = ? AND name = ?", {ctx.user(), name}).empty())
    throw HttpError(400, "Folder '" + name + "' already exists");
  try {
    // The insert does not set created_at, so the new row is read back by its id to return whatever
    // the table stored.
    const int64_t id = db.insert("INSERT INTO Folders (user_id, name) VALUES (?, ?)", {ctx.user(), name});
    // at(0) throws if the row cannot be read back, and the catch below turns that into a server
    // failure.
    return Response::json(folder_json(db.select("SELECT id, name, created_at FROM Folders WHERE id = ?", {id}).at(0)),
                          201);
  } catch (const std::exception& e) {
    // Only failures from the insert or the read-back get here; they are reported with this prefix.
    throw http::server_failure("Failed to create folder: ", e);
  }
}

// Unlike list_notes, the array is wrapped in an object under "folders".
Response list_folders(const Services& s, RequestContext& ctx) {
  Json folders = Json::array();
  // COLLATE BINARY orders by byte value, so "Zeta" sorts before "alpha".
  for (const DbRow& r : s.db_manager.select(
           "SELECT id, name, created_at FROM Folders WHERE user_id = ? ORDER BY name COLLATE BINARY ASC", {ctx.user()}))
    folders.push_back(folder_json(r));
  Json j = Json::object();
  j["folders"] = std::move(folders);
  return Response::json(j);
}

Response get_folder(const Services& s, RequestContext& ctx) {
  // Matching on both id and user_id gives the same 404 for another user's folder id as for an id
  // that does not exist.
  auto rows = s.db_manager.select("SELECT id, name, created_at FROM Folders WHERE id = ? AND user_id = ?",
                                  {ctx.path["folder_id"].get<int64_t>(), ctx.user()});
  if (rows.empty()) throw HttpError(404, "Folder not found");
  return Response::json(folder_json(rows[0]));
}

Response delete_folder(const Services& s, RequestContext& ctx) {
  // Folders are deleted by name, not by the numeric id that get_folder uses. The name is trimmed,
  // so "  Work " finds "Work".
  const std::string name = text::trim(ctx.path["folder_name"].get<std::string>());
  const auto& db = s.db_manager;
  // The 404 depends only on the Folders row. Notes that still carry the name do not count.
  if (db.select("SELECT id FROM Folders WHERE user_id = ? AND name = ?", {ctx.user(), name}).empty())
    throw HttpError(404, "Folder not found");
  const Json& move_to = ctx.query["move_to"];
  // move_to counts as a target only if it is a string that is not blank once trimmed. With no
  // target, the notes become uncategorized (NULL).
  const bool has_target = move_to.is_string() && !text::trim(move_to.get<std::string>()).empty();
  const DbValue target = has_target ? DbValue(move_to.get<std::string>()) : DbValue(nullptr);
  // Notes are refiled before the folder row is removed. Both statements are scoped to the caller,
  // so other users' notes with the same folder name are untouched.
  db.execute("UPDATE Notes SET folder = ?, updated_at = datetime('now') WHERE user_id = ? AND folder = ?",
             {target, ctx.user(), name});
  db.execute("DELETE FROM Folders WHERE user_id = ? AND name = ?", {ctx.user(), name});
  Json j = Json::object();
  j["message"] = "Folder '" + name + "' deleted successfully";
  // "Uncategorized" is the label this file uses for a NULL folder, the same word list_notes
  // filters on and move_note returns.
  j["notes_moved_to"] = has_target ? move_to.get<std::string>() : "Uncategorized";
  return Response::json(j);
}

Response create_note(const Services& s, RequestContext& ctx) {
  const Json& b = ctx.body;
  const std::string title = b["title"];  // trimmed by validation
  const std::string content = b["content"];
  std::optional<std::string> folder;
  // A missing, non-string or blank folder leaves the note unfiled. Otherwise the trimmed name is
  // used, so " Work " is stored as "Work".
  if (b["folder"].is_string() && !text::trim(b["folder"].get<std::string>()).empty()) folder = text::trim(b["folder"].get<std::string>());
  // The folder row is made before the note is inserted, so a folder named only by a note still
  // appears in list_folders.
  if (folder) ensure_folder(s, ctx.user(), *folder, "Note: Folder may already exist: ");
  // Each note gets its own fresh IV under the user's master key. Only the content is encrypted;
  // the title is stored as plain text.
  const Bytes key = get_master_key(ctx.user());
  const Bytes iv = s.encryption_manager.generate_iv();
  // Key lookup and encryption run outside the try, so their exceptions are not wrapped with the
  // "Failed to create note" prefix.
  const Bytes encrypted = s.encryption_manager.encrypt(content, key, iv);
  try {
    const int64_t id = s.db_manager.insert(
        "INSERT INTO Notes (user_id, title, content_encrypted, iv, folder) VALUES (?, ?, ?, ?, ?)",
        {ctx.user(), title, encrypted, iv, folder ? DbValue(*folder) : DbValue(nullptr)});
    // Both timestamps in the reply come from the server clock at this moment. They are not read
    // back from the stored row.
    const std::string now = schemas::now_iso();
    Json j = Json::object();
    j["id"] = id;
    j["title"] = title;
    j["content"] = content;
    j["folder"] = folder_or_null(folder);
    j["updated_at"] = now;
    j["created_at"] = now;
    return Response::json(j, 201);
  } catch (const std::exception& e) {
    throw http::server_failure("Failed to create note: ", e);
  }
}

// Only metadata is listed, with no content column and no decryption, so listing costs no
// cryptography.
Response list_notes(const Services& s, RequestContext& ctx) {
  std::string sql = "SELECT id, title, folder, updated_at, created_at FROM Notes WHERE user_id = ?";
  std::vector<DbValue> params{ctx.user()};
  const Json& folder = ctx.query["folder"];
  // An empty or absent folder query returns all of the user's notes.
  if (folder.is_string() && !folder.get_ref<const std::string&>().empty()) {
    if (folder == "Uncategorized") {
      // "Uncategorized" selects both NULL and empty-string folders, the two values folder_or_null
      // renders as null.
      sql += " AND (folder IS NULL OR folder = '')";
    } else {
      sql += " AND folder = ?";
      params.emplace_back(folder.get<std::string>());
    }
  }
  // datetime('now') has one-second resolution, so two notes saved in the same second tie on
  // updated_at. id DESC then puts the later insert first.
  sql += " ORDER BY updated_at DESC, id DESC";
  Json list = Json::array();
  for (const DbRow& r : s.db_manager.select(sql, params)) {
    Json j = Json::object();
    j["id"] = r.integer(0);
    j["title"] = r.text(1);
    j["folder"] = folder_or_null(r.optional_text(2));
    j["updated_at"] = schemas::iso_datetime(r.optional_text(3));
    j["created_at"] = schemas::iso_datetime(r.optional_text(4));
    list.push_back(std::move(j));
  }
  return Response::json(list);
}

// The note as GET answers it; throws 404 or the decryption failure.
Json read_note(const Services& s, int64_t user_id, int64_t id) {
  auto rows = s.db_manager.select(
      "SELECT id, title, content_encrypted, iv, folder, updated_at, created_at FROM Notes WHERE id = ? AND user_id = ?",
      {id, user_id});
  // The 404 is thrown outside the try block, so it is not turned into a decryption failure.
  if (rows.empty()) throw HttpError(404, "Note not found");
  const DbRow& r = rows[0];
  std::string content;
  try {
    // Column 2 is the ciphertext and column 3 its IV. The user's master key is fetched on every
    // call.
    content = s.encryption_manager.decrypt(r.blob(2), get_master_key(user_id), r.blob(3));
  } catch (const std::exception& e) {
    throw http::server_failure("Decryption failed: ", e);
  }
  Json j = Json::object();
  j["id"] = r.integer(0);
  j["title"] = r.text(1);
  j["content"] = content;
  j["folder"] = folder_or_null(r.optional_text(4));
  j["updated_at"] = schemas::iso_datetime(r.optional_text(5));
  j["created_at"] = schemas::iso_datetime(r.optional_text(6));
  return j;
}

Response get_note(const Services& s, RequestContext& ctx) {
  return Response::json(read_note(s, ctx.user(), ctx.path["note_id"].get<int64_t>()));
}

Response update_note(const Services& s, RequestContext& ctx) {
  const int64_t id = ctx.path["note_id"].get<int64_t>();
  auto rows = s.db_manager.select("SELECT title, folder FROM Notes WHERE id = ? AND user_id = ?", {id, ctx.user()});
  if (rows.empty()) throw HttpError(404, "Note not found");
  const Json& b = ctx.body;
  // A null title keeps the stored one, so a body carrying only content or folder leaves the title
  // alone.
  const std::string title = b["title"].is_null() ? rows[0].text(0) : b["title"].get<std::string>();
  const std::optional<std::string> current_folder = rows[0].optional_text(1);
  std::optional<std::string> folder = current_folder;
  // A non-null folder takes one of three paths. Whitespace-only such as "  " clears it to NULL.
  // The empty string "" is stored as '', which still reads as null. Anything else is stored
  // exactly as sent, untrimmed, so " Work" stays " Work".
  if (!b["folder"].is_null()) {
    const std::string f = b["folder"];
    if (!f.empty() && text::trim(f).empty()) folder.reset();  // only white space: no folder
    else folder = f;
  }
  // The Folders table is touched only when the note moves to a different non-empty folder.
  if (folder && !folder->empty() && folder != current_folder)
    ensure_folder(s, ctx.user(), *folder, "Note: Could not create folder: ");
  const DbValue folder_value = folder ? DbValue(*folder) : DbValue(nullptr);
  try {
    // New content gets a new IV, so no IV is reused for a second ciphertext. Without content, the
    // stored ciphertext and IV are left as they are.
    if (!b["content"].is_null()) {
      const Bytes iv = s.encryption_manager.generate_iv();
      const Bytes encrypted = s.encryption_manager.encrypt(b["content"].get<std::string>(), get_master_key(ctx.user()), iv);
      s.db_manager.execute(
          "UPDATE Notes SET title = ?, content_encrypted = ?, iv = ?, folder = ?, updated_at = datetime('now') "
          "WHERE id = ? AND user_id = ?",
          {title, encrypted, iv, folder_value, id, ctx.user()});
    } else {
      s.db_manager.execute(
          "UPDATE Notes SET title = ?, folder = ?, updated_at = datetime('now') WHERE id = ? AND user_id = ?",
          {title, folder_value, id, ctx.user()});
    }
    // The note is read back so the reply holds the stored updated_at and content decrypted from
    // the database.
    return Response::json(read_note(s, ctx.user(), id));
  } catch (const HttpError& e) {
    // The detail can be any JSON value; anything other than a string is serialized with dump().
    const std::string detail = e.detail().is_string() ? e.detail().get<std::string>() : e.detail().dump();
    throw HttpError(500, "Failed to update note: " + std::to_string(e.status()) + ": " + detail);
  } catch (const std::exception& e) {
    throw http::server_failure("Failed to update note: ", e);
  }
}

// There is no existence check: the delete's affected-row count decides the 404. A count of 0 means
// there is no such note for this user.
Response delete_note(const Services& s, RequestContext& ctx) {
  const int64_t id = ctx.path["note_id"].get<int64_t>();
  if (s.db_manager.execute("DELETE FROM Notes WHERE id = ? AND user_id = ?", {id, ctx.user()}) == 0)
    throw HttpError(404, "Note not found");
  Json j = Json::object();
  j["message"] = "Note deleted successfully";
  j["id"] = id;
  return Response::json(j);
}

Response move_note(const Services& s, RequestContext& ctx) {
  const int64_t id = ctx.path["note_id"].get<int64_t>();
  const Json& f = ctx.body["folder"];
  std::optional<std::string> folder;
  // A missing, non-string or blank folder moves the note to NULL (Uncategorized). Other names are
  // trimmed before use.
  if (f.is_string() && !text::trim(f.get<std::string>()).empty()) folder = text::trim(f.get<std::string>());
  // The note is checked before ensure_folder, so a request for a missing note creates no folder
  // row.
  if (s.db_manager.select("SELECT id FROM Notes WHERE id = ? AND user_id = ?", {id, ctx.user()}).empty())
    throw HttpError(404, "Note not found");
  if (folder) ensure_folder(s, ctx.user(), *folder, "Note: Could not create folder while moving note: ");
  s.db_manager.execute("UPDATE Notes SET folder = ?, updated_at = datetime('now') WHERE id = ? AND user_id = ?",
                       {folder ? DbValue(*folder) : DbValue(nullptr), id, ctx.user()});
  Json j = Json::object();
  j["message"] = "Note moved successfully";
  j["note_id"] = id;
  // The reply echoes the trimmed name, or "Uncategorized" when the folder was cleared.
  j["folder"] = folder ? *folder : "Uncategorized";
  return Response::json(j);
}

}  // namespace

// Every note and folder route requires auth. Each handler is tied through bind to a reference to
// s, so the Services object must outlive the returned routes.
std::vector<Route> note_routes(const Services& s) {
  using namespace schemas;
  // The same note_id parameter list is shared by the four routes addressed by note id.
  const std::vector<http::Field> note_id = {http::integer("note_id")};
  return {
      Route{.method = "POST", .path = "/notes/folders", .summary = "Create Folder", .auth = true,
            .body = folder_create_request(), .status_code = 201, .response = folder_response(),
            .handler = bind(s, create_folder)},
      Route{.method = "GET", .path = "/notes/folders/all", .summary = "List Folders", .auth = true,
            .response = folder_list_response(), .handler = bind(s, list_folders)},
      Route{.method = "GET", .path = "/notes/folders/{folder_id}", .summary = "Get Folder", .auth = true,
            .path_params = {http::integer("folder_id")}, .response = folder_response(), .handler = bind(s, get_folder)},
      Route{.method = "DELETE", .path = "/notes/folders/{folder_name}", .summary = "Delete Folder", .auth = true,
            .path_params = {http::str("folder_name")}, .query_params = {http::str("move_to").optional()},
            .handler = bind(s, delete_folder)},
      Route{.method = "POST", .path = "/notes", .summary = "Create Note", .auth = true, .body = note_create_request(),
            .status_code = 201, .response = note_response(), .handler = bind(s, create_note)},
      Route{.method = "GET", .path = "/notes", .summary = "List Notes", .auth = true,
            .query_params = {http::str("folder").optional()}, .handler = bind(s, list_notes)},
      Route{.method = "GET", .path = "/notes/{note_id}", .summary = "Get Note", .auth = true, .path_params = note_id,
            .response = note_response(), .handler = bind(s, get_note)},
      Route{.method = "PUT", .path = "/notes/{note_id}", .summary = "Update Note", .auth = true,
            .path_params = note_id, .body = note_update_request(), .response = note_response(),
            .handler = bind(s, update_note)},
      Route{.method = "DELETE", .path = "/notes/{note_id}", .summary = "Delete Note", .auth = true,
            .path_params = note_id, .handler = bind(s, delete_note)},
      Route{.method = "PUT", .path = "/notes/{note_id}/folder", .summary = "Move Note", .auth = true,
            .path_params = note_id, .body = note_move_request(), .handler = bind(s, move_note)},
  };
}

}  // namespace korvyn
