// Password entries, the reuse check and the password intelligence routes.
#include <iostream>

#include "../application.h"
#include "../models/schemas.h"
#include "routes.h"

namespace korvyn {

using http::HttpError;
using http::Json;
using http::RequestContext;
using http::Response;
using http::Route;

namespace {

// Builds the {"message": text} body that several routes here return.
Json message(const std::string& text) {
  Json j = Json::object();
  j["message"] = text;
  return j;
}

// Column list shared by the list, the risk report and their items.
Json list_item(const DbRow& r, bool risk_flag) {
  // Expects the column order id, title, tag, strength_score, risk_flag, created_at. Column 4 is
  // skipped here because the caller supplies the risk flag.
  Json j = Json::object();
  j["id"] = r.integer(0);
  j["title"] = r.text(1);
  j["tag"] = r.is_null(2) ? Json(nullptr) : Json(r.text(2));
  j["strength_score"] = r.integer(3);
  j["risk_flag"] = risk_flag;
  j["created_at"] = schemas::iso_datetime(r.optional_text(5));
  return j;
}

Response create_password(const Services& s, RequestContext& ctx) {
  const Json& b = ctx.body;
  const std::string password = b["password"];
  // Strength is measured on the plain password before encryption. Only its score is stored; the
  // category appears only in the reply.
  const StrengthResult strength = s.password_engine.analyze_strength(password);
  const Bytes key = get_master_key(ctx.user());
  // The username and password share one IV under the same key. get_password and update_password
  // both rely on that shared IV column.
  const Bytes iv = s.encryption_manager.generate_iv();
  const Bytes username_enc = s.encryption_manager.encrypt(b["username"].get<std::string>(), key, iv);
  const Bytes password_enc = s.encryption_manager.encrypt(password, key, iv);
  // Maps a null optional field to SQL NULL and any other value to its string.
  auto optional = [](const Json& v) -> DbValue { return v.is_null() ? DbValue(nullptr) : DbValue(v.get<std::string>()); };
  try {
    // risk_flag is always stored as 0 at creation, whatever the strength score.
    const int64_t id = s.db_manager.insert(
        "INSERT INTO Passwords (user_id, title, username_encrypted, password_encrypted, iv, url, tag, "
        "strength_score, risk_flag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)",
        {ctx.user(), b["title"].get<std::string>(), username_enc, password_enc, iv, optional(b["url"]),
         optional(b["tag"]), int64_t{strength.score}});
    // The reply carries the score and category but neither secret.
    Json j = message("Password saved successfully");
    j["id"] = id;
    j["strength_score"] = strength.score;
    j["strength_category"] = strength.category;
    return Response::json(j, 201);
  } catch (const std::exception& e) {
    // The error is logged here before the server failure is raised.
    std::cout << "Error saving password: " << e.what() << std::endl;
    throw http::server_failure("Failed to save password: ", e);
  }
}

// Lists titles and metadata only; no secret is decrypted.
Response list_passwords(const Services& s, RequestContext& ctx) {
  std::string sql = "SELECT id, title, tag, strength_score, risk_flag, created_at FROM Passwords WHERE user_id = ?";
  std::vector<DbValue> params{ctx.user()};
  const Json& tag = ctx.query["tag"];
  // The tag must match exactly; an empty tag query is ignored like an absent one.
  if (tag.is_string() && !tag.get_ref<const std::string&>().empty()) {
    sql += " AND tag = ?";
    params.emplace_back(tag.get<std::string>());
  }
  const Json& search = ctx.query["search"];
  if (search.is_string() && !search.get_ref<const std::string&>().empty()) {
    sql += " AND title LIKE ?";
    // The search text is wrapped in % on both sides, so "mail" matches any title containing it,
    // such as "Gmail".
    params.emplace_back("%" + search.get<std::string>() + "%");
  }
  // Newest entries come first, and id breaks ties between rows created in the same second.
  sql += " ORDER BY created_at DESC, id DESC";
  Json list = Json::array();
  // risk_flag is true when the stored integer is non-zero.
  for (const DbRow& r : s.db_manager.select(sql, params)) list.push_back(list_item(r, r.integer(4) != 0));
  return Response::json(list);
}

// The caller's entry, or 404.
DbRow find_entry(const Services& s, int64_t user_id, int64_t id) {
  // Matching on both id and user_id gives one 404 for an entry that does not exist and for another
  // user's entry.
  auto rows = s.db_manager.select(
      "SELECT id, title, username_encrypted, password_encrypted, iv, url, tag, strength_score, risk_flag, created_at "
      "FROM Passwords WHERE id = ? AND user_id = ?",
      {id, user_id});
  if (rows.empty()) throw HttpError(404, "Password entry not found");
  return rows[0];
}

Response get_password(const Services& s, RequestContext& ctx) {
  const DbRow r = find_entry(s, ctx.user(), ctx.path["password_id"].get<int64_t>());
  std::string username, password;
  try {
    const Bytes key = get_master_key(ctx.user());
    // Both secrets decrypt with the single IV in column 4.
    username = s.encryption_manager.decrypt(r.blob(2), key, r.blob(4));
    password = s.encryption_manager.decrypt(r.blob(3), key, r.blob(4));
  } catch (const std::exception& e) {
    // Any key or decryption failure is reported as a server failure. The 404 from find_entry
    // happens before the try and passes through as is.
    throw http::server_failure("Decryption failed: ", e);
  }
  Json j = Json::object();
  j["id"] = r.integer(0);
  j["title"] = r.text(1);
  j["username"] = username;
  j["password"] = password;
  j["url"] = r.is_null(5) ? Json(nullptr) : Json(r.text(5));
  j["tag"] = r.is_null(6) ? Json(nullptr) : Json(r.text(6));
  j["strength_score"] = r.integer(7);
  // The stored integer flag becomes a JSON boolean.
  j["risk_flag"] = r.integer(8) != 0;
  j["created_at"] = schemas::iso_datetime(r.optional_text(9));
  return Response::json(j);
}

// Builds an UPDATE that sets only the columns whose fields are present and not null in the body.
// The entry must exist first, so a missing id gives 404 before any work.
Response update_password(const Services& s, RequestContext& ctx) {
  const int64_t id = ctx.path["password_id"].get<int64_t>();
  const DbRow r = find_entry(s, ctx.user(), id);
  const Json& b = ctx.body;
  std::vector<std::string> sets;
  std::vector<DbValue> params;
  // Each call appends one "column = ?" and its value together, keeping placeholders and parameters
  // in the same order.
  auto set = [&](const char* column, DbValue v) {
    sets.push_back(std::string(column) + " = ?");
    params.push_back(std::move(v));
  };
  try {
    if (!b["title"].is_null()) set("title", b["title"].get<std::string>());
    const bool new_username = !b["username"].is_null(), new_password = !b["password"].is_null();
    if (new_username || new_password) {
      // Both secret fields always share one IV: re-encrypt the untouched one.
      const Bytes key = get_master_key(ctx.user());
      // The secret that was not sent is decrypted with the old IV, then both are encrypted under a
      // fresh IV. If only the password is sent, the stored username is decrypted and re-encrypted
      // alongside it.
      const std::string username = new_username ? b["username"].get<std::string>()
                                                : s.encryption_manager.decrypt(r.blob(2), key, r.blob(4));
      const std::string password = new_password ? b["password"].get<std::string>()
                                                : s.encryption_manager.decrypt(r.blob(3), key, r.blob(4));
      const Bytes iv = s.encryption_manager.generate_iv();
      set("username_encrypted", s.encryption_manager.encrypt(username, key, iv));
      set("password_encrypted", s.encryption_manager.encrypt(password, key, iv));
      set("iv", iv);
      // The score is recomputed only when the password changes; risk_flag is never touched here.
      if (new_password) set("strength_score", int64_t{s.password_engine.analyze_strength(password).score});
    }
    if (!b["url"].is_null()) set("url", b["url"].get<std::string>());
    if (!b["tag"].is_null()) set("tag", b["tag"].get<std::string>());
  } catch (const std::exception& e) {
    throw http::server_failure("Update failed: ", e);
  }
  // An update with nothing to set is refused with 400. This check sits outside the try, so it is
  // not wrapped.
  if (sets.empty()) throw HttpError(400, "No fields to update");
  std::string sql = "UPDATE Passwords SET ";
  // Joins the pieces with commas. Title and url together give "UPDATE Passwords SET title = ?, url
  // = ? WHERE id = ? AND user_id = ?".
  for (size_t i = 0; i < sets.size(); ++i) sql += (i ? ", " : "") + sets[i];
  sql += " WHERE id = ? AND user_id = ?";
  // id and the user id go last to fill the two WHERE placeholders.
  params.emplace_back(id);
  params.emplace_back(ctx.user());
  try {
    s.db_manager.execute(sql, params);
  } catch (const std::exception& e) {
    throw http::server_failure("Update failed: ", e);
  }
  return Response::json(message("Password updated successfully"));
}

Response delete_password(const Services& s, RequestContext& ctx) {
  // The affected-row count decides the 404, with no separate lookup.
  if (s.db_manager.execute("DELETE FROM Passwords WHERE id = ? AND user_id = ?",
                           {ctx.path["password_id"].get<int64_t>(), ctx.user()}) == 0)
    throw HttpError(404, "Password entry not found");
  return Response::json(message("Password deleted successfully"));
}

// The candidate from {"password": ...}; absent, null or empty is refused.
std::string required_password(const Json& body) {
  const Json& p = body["password"];
  // Only emptiness is refused, so a whitespace-only password is accepted.
  if (!p.is_string() || p.get_ref<const std::string&>().empty()) throw HttpError(400, "Password field required");
  return p.get<std::string>();
}

// Decrypts every stored password of the user and compares each to the candidate. The cost grows
// with the number of entries.
Response check_password_reuse(const Services& s, RequestContext& ctx) {
  const std::string candidate = required_password(ctx.body);
  auto rows = s.db_manager.select("SELECT id, title, password_encrypted, iv FROM Passwords WHERE user_id = ?",
                                  {ctx.user()});
  Json j = Json::object();
  // With no entries the reply is {"reused": false, "entries": []} and has no "count" field.
  if (rows.empty()) {
    j["reused"] = false;
    j["entries"] = Json::array();
    return Response::json(j);
  }
  // The key is fetched once and reused for every row in the loop.
  const Bytes key = get_master_key(ctx.user());
  Json matches = Json::array();
  for (const DbRow& r : rows) {
    std::string stored;
    try {
      stored = s.encryption_manager.decrypt(r.blob(2), key, r.blob(3));
    } catch (const std::exception&) {
      continue;  // an entry that does not decrypt cannot be a match
    }
    // The comparison is exact and case-sensitive: "Secret1" does not match "secret1".
    if (stored == candidate) {
      Json m = Json::object();
      m["id"] = r.integer(0);
      m["title"] = r.text(1);
      matches.push_back(std::move(m));
    }
  }
  j["reused"] = !matches.empty();
  j["count"] = matches.size();
  j["entries"] = std::move(matches);
  return Response::json(j);
}

Response analyze_password_strength(const Services& s, RequestContext& ctx) {
  // Scores only the password in the request body; no stored entry is read.
  return Response::json(s.password_engine.analyze_strength(required_password(ctx.body)).to_json());
}

Response generate_passwords(const Services& s, RequestContext& ctx) {
  const Json& b = ctx.body;
  GenerateOptions o;
  o.length = b["length"].get<int>();
  o.use_uppercase = b["use_uppercase"];
  o.use_lowercase = b["use_lowercase"];
  o.use_numbers = b["use_numbers"];
  o.use_symbols = b["use_symbols"];
  o.avoid_ambiguous = b["avoid_ambiguous"];
  // Asks the engine for three suggestions with the same options.
  const auto suggestions = s.password_engine.generate_multiple_suggestions(o, 3);
  Json j = Json::object();
  j["suggestions"] = suggestions;
  // Only the first suggestion is scored; the other two are returned without a strength.
  j["strength"] = s.password_engine.analyze_strength(suggestions.front()).to_json();
  return Response::json(j);
}

Response get_risk_report(const Services& s, RequestContext& ctx) {
  // The bucket counts come from stored scores, so they reflect the last time each password was
  // set.
  auto scores = s.db_manager.select("SELECT strength_score FROM Passwords WHERE user_id = ?", {ctx.user()});
  int64_t strong = 0, moderate = 0, weak = 0;
  for (const DbRow& r : scores) {
    const int64_t v = r.integer(0);
    (v >= 70 ? strong : v >= 40 ? moderate : weak)++;
  }
  Json weak_list = Json::array();
  int health = 100;
  // With no entries the risk engine is not called and the health score stays 100.
  if (!scores.empty()) {
    // The threshold of 40 matches the weak-bucket boundary used above.
    for (const WeakPassword& w : s.risk_engine.get_weak_passwords(ctx.user(), 40)) {
      Json item = Json::object();
      item["id"] = w.id;
      item["title"] = w.title;
      item["tag"] = w.tag ? Json(*w.tag) : Json(nullptr);
      item["strength_score"] = w.strength_score;
      // Every listed item is marked at risk, whatever its stored risk_flag column holds.
      item["risk_flag"] = true;
      item["created_at"] = schemas::iso_datetime(w.created_at);
      weak_list.push_back(std::move(item));
    }
    health = s.risk_engine.calculate_health_score(ctx.user());
  }
  Json j = Json::object();
  j["health_score"] = health;
  j["total_passwords"] = scores.size();
  j["weak_passwords"] = std::move(weak_list);
  // Reuse is not computed for this report; this field is always an empty array.
  j["reused_passwords"] = Json::array();
  j["strong_passwords_count"] = strong;
  j["moderate_passwords_count"] = moderate;
  j["weak_passwords_count"] = weak;
  return Response::json(j);
}

}  // namespace

// Password CRUD sits under the "Passwords" tag and the analysis routes under "ZIVA". The strength
// and generate routes set no auth field, unlike the others.
std::vector<Route> password_routes(const Services& s) {
  using namespace schemas;
  // The same password_id parameter list is shared by the get, update and delete routes.
  const std::vector<http::Field> id_param = {http::integer("password_id")};
  const std::vector<std::string> passwords = {"Passwords"}, ziva = {"ZIVA"};
  return {
      Route{.method = "POST", .path = "/passwords", .summary = "Create Password", .tags = passwords, .auth = true,
            .body = password_create_request(), .status_code = 201, .response = password_created_response(),
            .handler = bind(s, create_password)},
      Route{.method = "GET", .path = "/passwords", .summary = "List Passwords", .tags = passwords, .auth = true,
            .query_params = {http::str("tag").optional(), http::str("search").optional()},
            .handler = bind(s, list_passwords)},
      Route{.method = "GET", .path = "/passwords/{password_id}", .summary = "Get Password", .tags = passwords,
            .auth = true, .path_params = id_param, .response = password_response(), .handler = bind(s, get_password)},
      Route{.method = "PUT", .path = "/passwords/{password_id}", .summary = "Update Password", .tags = passwords,
            .auth = true, .path_params = id_param, .body = password_update_request(),
            .response = message_response(), .handler = bind(s, update_password)},
      Route{.method = "DELETE", .path = "/passwords/{password_id}", .summary = "Delete Password", .tags = passwords,
            .auth = true, .path_params = id_param, .response = message_response(), .handler = bind(s, delete_password)},
      Route{.method = "POST", .path = "/ziva/check-reuse", .summary = "Check Password Reuse", .tags = ziva,
            .auth = true, .body = password_reuse_request(), .response = password_reuse_response(),
            .handler = bind(s, check_password_reuse)},
      Route{.method = "POST", .path = "/ziva/password-strength", .summary = "Analyze Password Strength",
            .tags = ziva, .body = password_strength_request(), .response = password_strength_response(),
            .handler = bind(s, analyze_password_strength)},
      Route{.method = "POST", .path = "/ziva/password-generate", .summary = "Generate Passwords", .tags = ziva,
            .body = password_generate_request(), .response = password_generate_response(),
            .handler = bind(s, generate_passwords)},
      Route{.method = "GET", .path = "/ziva/risk-report", .summary = "Get Risk Report", .tags = ziva, .auth = true,
            .response = risk_report_response(), .handler = bind(s, get_risk_report)},
  };
}

}  // namespace korvyn
