// Accounts: registration, both logins, the account list, PIN check, own
// account, master-password change and PIN set/change.
#include <iostream>

#include "../application.h"
#include "../models/schemas.h"
#include "../utils/unicode.h"
#include "routes.h"

namespace korvyn {

using http::HttpError;
using http::Json;
using http::RequestContext;
using http::Response;
using http::Route;

namespace {

// Wrong PINs in a row after which both PIN routes stop checking PINs until
// the master password is used.
constexpr int64_t kMaxPinFailures = 5;

// Same members as the confirmation_response model.
Json confirmation(const std::string& message) {
  Json j = Json::object();
  j["message"] = message;
  j["success"] = true;
  return j;
}

// Both the password and the PIN login answer through here, so they return the same members and a
// token from the same jwt_manager.
Json login_answer(const Services& s, int64_t user_id, const std::string& username) {
  Json j = Json::object();
  j["message"] = "Login successful";
  j["user_id"] = user_id;
  j["username"] = username;
  j["token"] = s.jwt_manager.create_token(user_id);
  return j;
}

// Reserves one PIN attempt for the account; refuses once the account has
// used up its attempts. Reserving before checking keeps parallel guesses
// within the limit too.
void reserve_pin_attempt(const Services& s, int64_t user_id) {
  // The increment only happens while the counter is below the limit, in one statement. With 4
  // failures it becomes 5 and the PIN is still checked; with 5 no row changes, execute returns 0
  // and the attempt is refused with 429 even if the PIN is right. A missing user also changes no
  // row.
  if (s.db_manager.execute("UPDATE Users SET failed_pin_attempts = failed_pin_attempts + 1 "
                           "WHERE user_id = ? AND failed_pin_attempts < ?",
                           {user_id, kMaxPinFailures}) == 0)
    throw HttpError(429, "Too many wrong PIN attempts. Please log in with your master password.");
}

void reset_pin_attempts(const Services& s, int64_t user_id) {
  // Runs after every correct PIN and every master-password login that finds a nonzero counter.
  s.db_manager.execute("UPDATE Users SET failed_pin_attempts = 0 WHERE user_id = ?", {user_id});
}

Response register_user(const Services& s, RequestContext& ctx) {
  const Json& b = ctx.body;
  // The RegisterRequest model requires these three as strings, so the conversions here have a
  // value to read.
  const std::string password = b["master_password"], username = b["username"], email = b["email"];
  const auto& db = s.db_manager;
  // Uniqueness is checked before the length rules, so a taken name that is also too short reports
  // "already exists".
  if (db.select("SELECT COUNT(*) FROM Users WHERE username = ?", {username})[0].integer(0) > 0)
    throw HttpError(400, "Username already exists");
  if (db.select("SELECT COUNT(*) FROM Users WHERE email = ?", {email})[0].integer(0) > 0)
    throw HttpError(400, "Email already exists");
  if (unicode::length(password) < 8) throw HttpError(400, "Master password must be at least 8 characters");
  if (unicode::length(username) < 3) throw HttpError(400, "Username must be at least 3 characters");
  // Only the presence of '@' and '.' anywhere is checked, so "a.b@c" passes.
  if (email.find('@') == std::string::npos || email.find('.') == std::string::npos)
    throw HttpError(400, "Invalid email address");
  const auto [hash, salt] = s.hash_manager.hash_master_password(password);
  // Stays NULL unless a non-empty PIN string is sent; null, missing or "" registers the account
  // without a PIN.
  DbValue pin_hash = nullptr;
  if (b["pin"].is_string() && !b["pin"].get_ref<const std::string&>().empty()) {
    const std::string pin = b["pin"];
    if (!unicode::is_digits(pin, 4)) throw HttpError(400, "PIN must be 4 digits");
    pin_hash = s.hash_manager.hash_pin(pin);
  }
  // Only the insert and token creation sit in the try; the 400 errors thrown above reach the
  // client as they are.
  try {
    const int64_t user_id = db.insert(
        "INSERT INTO Users (master_password_hash, salt, pin_hash, username, email) VALUES (?, ?, ?, ?, ?)",
        {hash, salt, pin_hash, username, email});
    Json j = Json::object();
    j["message"] = "Vault created successfully!";
    j["user_id"] = user_id;
    j["username"] = username;
    j["email"] = email;
    j["token"] = s.jwt_manager.create_token(user_id);
    return Response::json(j, 201);
  } catch (const std::exception& e) {
    // Any failure here, such as a constraint hit by a concurrent registration, becomes a server
    // failure carrying this prefix.
    throw http::server_failure("Registration failed: ", e);
  }
}

Response login(const Services& s, RequestContext& ctx) {
  auto rows = s.db_manager.select(
      "SELECT user_id, master_password_hash, salt, username, failed_pin_attempts FROM Users WHERE email = ?",
      {ctx.body["email"].get<std::string>()});
  // An unknown email and a wrong password give the same 401 text.
  if (rows.empty()) throw HttpError(401, "Invalid email or password");
  const DbRow& u = rows[0];
  if (!s.hash_manager.verify_master_password(ctx.body["master_password"].get<std::string>(), u.text(1), u.text(2)))
    throw HttpError(401, "Invalid email or password");
  // A master-password login lifts any PIN lockout, writing only when the counter is nonzero.
  if (u.integer(4) != 0) reset_pin_attempts(s, u.integer(0));
  return Response::json(login_answer(s, u.integer(0), u.text(3)));
}

Response list_users(const Services& s, RequestContext&) {
  Json list = Json::array();
  // Each EXISTS yields 0 or 1, turned into the three has_ flags below; users are listed oldest
  // first.
  for (const DbRow& u : s.db_manager.select(
           "SELECT u.user_id, u.username, u.email, u.created_at, "
           "EXISTS (SELECT 1 FROM Passwords p WHERE p.user_id = u.user_id), "
           "EXISTS (SELECT 1 FROM Documents d WHERE d.user_id = u.user_id), "
           "EXISTS (SELECT 1 FROM Notes n WHERE n.user_id = u.user_id) "
           "FROM Users u ORDER BY u.created_at ASC")) {
    Json j = Json::object();
    j["user_id"] = u.integer(0);
    j["username"] = u.text(1);
    j["email"] = u.text(2);
    j["created_at"] = u.text(3);
    j["has_passwords"] = u.integer(4) != 0;
    j["has_documents"] = u.integer(5) != 0;
    j["has_notes"] = u.integer(6) != 0;
    list.push_back(std::move(j));
  }
  return Response::json(list);
}

Response verify_pin(const Services& s, RequestContext& ctx) {
  // Unlike the PIN login, this route takes the email and PIN from the query string.
  auto rows = s.db_manager.select("SELECT user_id, pin_hash FROM Users WHERE email = ?",
                                  {ctx.query["email"].get<std::string>()});
  // An unknown email and an account without a PIN give the same 404.
  if (rows.empty() || rows[0].is_null(1)) throw HttpError(404, "PIN not set up");
  const int64_t user_id = rows[0].integer(0);
  // The attempt is reserved before the hash is compared, so a wrong PIN still counts after the 401
  // below.
  reserve_pin_attempt(s, user_id);
  if (!s.hash_manager.verify_pin(ctx.query["pin"].get<std::string>(), rows[0].text(1)))
    throw HttpError(401, "Invalid PIN");
  reset_pin_attempts(s, user_id);
  Json j = Json::object();
  j["message"] = "PIN verified";
  j["success"] = true;
  return Response::json(j);
}

Response login_with_pin(const Services& s, RequestContext& ctx) {
  const std::string pin = ctx.body["pin"];
  // A malformed PIN is refused before the lookup and uses up no attempt.
  if (!unicode::is_digits(pin, 4)) throw HttpError(400, "PIN must be exactly 4 digits");
  auto rows = s.db_manager.select("SELECT user_id, username, pin_hash FROM Users WHERE email = ?",
                                  {ctx.body["email"].get<std::string>()});
  if (rows.empty()) throw HttpError(401, "Invalid email or PIN");
  const DbRow& u = rows[0];
  // The account exists but has no PIN: 404, and no attempt is reserved.
  if (u.is_null(2)) throw HttpError(404, "No PIN set for this account. Please log in with your master password.");
  reserve_pin_attempt(s, u.integer(0));
  if (!s.hash_manager.verify_pin(pin, u.text(2))) throw HttpError(401, "Invalid PIN");
  reset_pin_attempts(s, u.integer(0));
  return Response::json(login_answer(s, u.integer(0), u.text(1)));
}

Response get_my_account(const Services& s, RequestContext& ctx) {
  auto rows = s.db_manager.select("SELECT username, email, created_at, pin_hash FROM Users WHERE user_id = ?",
                                  {ctx.user()});
  if (rows.empty()) throw HttpError(404, "User not found");
  const DbRow& u = rows[0];
  Json j = Json::object();
  j["user_id"] = ctx.user();
  j["username"] = u.text(0);
  j["email"] = u.text(1);
  j["created_at"] = u.text(2);
  // has_pin only reports whether a hash is stored; the hash itself is never returned.
  j["has_pin"] = !u.is_null(3);
  return Response::json(j);
}

// The user's stored master-password record, or 404.
DbRow password_record(const Services& s, int64_t user_id) {
  auto rows = s.db_manager.select("SELECT master_password_hash, salt FROM Users WHERE user_id = ?", {user_id});
  if (rows.empty()) throw HttpError(404, "User not found");
  return rows[0];
}

Response change_password(const Services& s, RequestContext& ctx) {
  const std::string current = ctx.body["current_password"], next = ctx.body["new_password"];
  // Held by value because password_record returns a copy of the row.
  const DbRow u = password_record(s, ctx.user());
  // The current password is checked first, so a wrong one gives 401 before the new one is judged.
  if (!s.hash_manager.verify_master_password(current, u.text(0), u.text(1)))
    throw HttpError(401, "Current password is incorrect");
  if (unicode::length(next) < 8) throw HttpError(400, "New password must be at least 8 characters");
  // A byte-for-byte comparison of the two strings.
  if (next == current) throw HttpError(400, "New password must be different from the current password");
  // A fresh salt comes with the new hash; the PIN hash and its attempt counter are not touched.
  const auto [hash, salt] = s.hash_manager.hash_master_password(next);
  s.db_manager.execute("UPDATE Users SET master_password_hash = ?, salt = ? WHERE user_id = ?",
                       {hash, salt, ctx.user()});
  return Response::json(confirmation("Master password updated successfully"));
}

Response set_or_change_pin(const Services& s, RequestContext& ctx) {
  const DbRow u = password_record(s, ctx.user());
  if (!s.hash_manager.verify_master_password(ctx.body["master_password"].get<std::string>(), u.text(0), u.text(1)))
    throw HttpError(401, "Master password is incorrect");
  const std::string pin = ctx.body["new_pin"];
  if (!unicode::is_digits(pin, 4)) throw HttpError(400, "PIN must be 4 digits");
  // A new PIN also clears the lockout counter, so the account can use PIN login again at once.
  s.db_manager.execute("UPDATE Users SET pin_hash = ?, failed_pin_attempts = 0 WHERE user_id = ?",
                       {s.hash_manager.hash_pin(pin), ctx.user()});
  return Response::json(confirmation("PIN updated successfully"));
}

}  // namespace

// bind(s, handler) ties each handler to the shared services; only routes marked auth call
// ctx.user(), which the others must not rely on.
std::vector<Route> auth_routes(const Services& s) {
  using namespace schemas;
  return {
      Route{.method = "POST", .path = "/register", .summary = "Register", .body = register_request(),
            .status_code = 201, .response = registration_response(), .handler = bind(s, register_user)},
      Route{.method = "POST", .path = "/login", .summary = "Login", .body = login_request(),
            .response = login_response(), .handler = bind(s, login)},
      Route{.method = "GET", .path = "/users", .summary = "List Users", .handler = bind(s, list_users)},
      Route{.method = "POST", .path = "/verify-pin", .summary = "Verify Pin",
            .query_params = {http::str("pin"), http::str("email")}, .response = confirmation_response(),
            .handler = bind(s, verify_pin)},
      Route{.method = "POST", .path = "/login-pin", .summary = "Login With Pin", .body = login_with_pin_request(),
            .response = login_response(), .handler = bind(s, login_with_pin)},
      Route{.method = "GET", .path = "/me", .summary = "Get My Account", .auth = true,
            .response = account_info_response(), .handler = bind(s, get_my_account)},
      Route{.method = "POST", .path = "/change-password", .summary = "Change Password", .auth = true,
            .body = change_password_request(), .response = confirmation_response(), .handler = bind(s, change_password)},
      Route{.method = "POST", .path = "/pin", .summary = "Set Or Change Pin", .auth = true, .body = set_pin_request(),
            .response = confirmation_response(), .handler = bind(s, set_or_change_pin)},
  };
}

}  // namespace korvyn
