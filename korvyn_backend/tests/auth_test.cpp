/*
 * Drives the auth HTTP routes end to end through the AppFixture client: registration rules and
 * their order, password and PIN sign-in, the wrong-PIN lockout, password and PIN changes, and the
 * account list. Each test registers its own accounts and checks status codes and the detail or
 * message fields of the JSON replies.
 */
#include <gtest/gtest.h>

#include "test_support.h"

using korvyn::http::Json;

namespace {

class AuthTest : public korvyn::test::AppFixture {
 protected:
  // Builds a register body; a null pin leaves the key out, while an empty string is still sent.
  Json reg(const std::string& password, const std::string& username, const std::string& email,
           const Json& pin = nullptr) {
    Json b = {{"master_password", password}, {"username", username}, {"email", email}};
    if (!pin.is_null()) b["pin"] = pin;
    return b;
  }
  // The detail field as JSON text, or the raw body when the reply is not a JSON object.
  std::string detail(const Reply& r) { return r.body.is_object() ? r.body.value("detail", Json()).dump() : r.raw; }
};

}  // namespace

TEST_F(AuthTest, RegistrationChecksRunInOrder) {
  ASSERT_EQ(post("/api/auth/register", reg("Long-enough1", "taken", "taken@example.com")).status, 201);
  // Each case breaks several rules but expects only the first one checked: an existing username
  // wins over a short password, then an existing e-mail, then password length, username length,
  // e-mail form and PIN. The seven é make 14 bytes but 7 characters, so length is counted in
  // characters.
  struct Case { Json body; int status; std::string message; } cases[] = {
      {reg("short", "taken", "new@example.com"), 400, "Username already exists"},
      {reg("short", "fresh", "taken@example.com"), 400, "Email already exists"},
      {reg("short", "ab", "bad"), 400, "Master password must be at least 8 characters"},
      {reg("ééééééé", "fresh", "fresh@example.com"), 400, "Master password must be at least 8 characters"},
      {reg("Long-enough1", "ab", "bad"), 400, "Username must be at least 3 characters"},
      {reg("Long-enough1", "fresh", "fresh@example"), 400, "Invalid email address"},
      {reg("Long-enough1", "fresh", "fresh.example.com"), 400, "Invalid email address"},
      {reg("Long-enough1", "fresh", "fresh@example.com", "123"), 400, "PIN must be 4 digits"},
      {reg("Long-enough1", "fresh", "fresh@example.com", "12a4"), 400, "PIN must be 4 digits"},
  };
  for (const auto& c : cases) {
    Reply r = post("/api/auth/register", c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_EQ(r.body["detail"], c.message) << c.body.dump();
  }
  // None of the refused registrations created an account.
  EXPECT_EQ(get("/api/auth/users").body.size(), 1u);
  // The e-mail check is exact: another letter case is a new account.
  Reply r = post("/api/auth/register", reg("Long-enough1", "taken2", "TAKEN@example.com", ""));
  // An empty PIN string is accepted and, as the /me check shows, sets no PIN.
  ASSERT_EQ(r.status, 201);
  EXPECT_EQ(r.body["message"], "Vault created successfully!");
  EXPECT_EQ(r.body["email"], "TAKEN@example.com");
  EXPECT_EQ(get("/api/auth/me", r.body["token"]).body["has_pin"], false);
  // Wrong JSON types are refused before any rule.
  r = post("/api/auth/register", Json{{"master_password", 12345678}, {"username", "x"}, {"email", "x"}});
  // The 422 detail is a list whose loc entry names the body field.
  EXPECT_EQ(r.status, 422);
  EXPECT_EQ(r.body["detail"][0]["loc"], (Json{"body", "master_password"}));
}

TEST_F(AuthTest, LoginsAndPinDigits) {
  // These PINs use non-ASCII digit characters that is_digit accepts; the PIN sign-ins below with
  // the same text succeed.
  register_user("dora", "１２３４");  // full-width digits
  register_user("eli", "¹²³⁴");      // superscript digits
  register_user("fay");
  Reply ok = post("/api/auth/login", {{"email", "dora@example.com"}, {"master_password", "dora-Passw0rd!"}});
  ASSERT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body["message"], "Login successful");
  EXPECT_EQ(ok.body["username"], "dora");
  // Pins the key order of the reply as well as the key set.
  const Json keys = Json::array({"message", "user_id", "username", "token"});
  Json got = Json::array();
  for (auto& [k, v] : ok.body.items()) got.push_back(k);
  EXPECT_EQ(got, keys);

  // A short PIN is refused with 400, an unknown e-mail gives 401 and an account without PIN 404.
  // Dora's ASCII "1234" gives 401, so a PIN must match the stored characters, not just their digit
  // values.
  struct Case { std::string path; Json body; int status; std::string message; } cases[] = {
      {"/api/auth/login", {{"email", "nobody@example.com"}, {"master_password", "x"}}, 401, "Invalid email or password"},
      {"/api/auth/login", {{"email", "dora@example.com"}, {"master_password", "wrong"}}, 401, "Invalid email or password"},
      {"/api/auth/login-pin", {{"email", "dora@example.com"}, {"pin", "123"}}, 400, "PIN must be exactly 4 digits"},
      {"/api/auth/login-pin", {{"email", "nobody@example.com"}, {"pin", "1234"}}, 401, "Invalid email or PIN"},
      {"/api/auth/login-pin", {{"email", "fay@example.com"}, {"pin", "1234"}}, 404,
       "No PIN set for this account. Please log in with your master password."},
      {"/api/auth/login-pin", {{"email", "dora@example.com"}, {"pin", "1234"}}, 401, "Invalid PIN"},
      {"/api/auth/login-pin", {{"email", "dora@example.com"}, {"pin", "１２３４"}}, 200, ""},
      {"/api/auth/login-pin", {{"email", "eli@example.com"}, {"pin", "¹²³⁴"}}, 200, ""},
  };
  for (const auto& c : cases) {
    Reply r = post(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    if (c.status != 200) EXPECT_EQ(r.body["detail"], c.message) << c.body.dump();
    else EXPECT_TRUE(r.body["token"].is_string());
  }
  // verify-pin reads pin and email from the query string and takes no body; success is exactly a
  // message and success true.
  EXPECT_EQ(post("/api/auth/verify-pin?pin=%EF%BC%91%EF%BC%92%EF%BC%93%EF%BC%94&email=dora@example.com", nullptr).body,
            (Json{{"message", "PIN verified"}, {"success", true}}));
  EXPECT_EQ(post("/api/auth/verify-pin?pin=9999&email=dora@example.com", nullptr).body["detail"], "Invalid PIN");
  EXPECT_EQ(post("/api/auth/verify-pin?pin=1234&email=fay@example.com", nullptr).status, 404);
  EXPECT_EQ(post("/api/auth/verify-pin?email=fay@example.com", nullptr).status, 422);
}

TEST_F(AuthTest, WrongPinsLockPinSignInUntilPasswordLogin) {
  register_user("gus", "2468");
  const Json wrong = {{"email", "gus@example.com"}, {"pin", "1111"}};
  // Five wrong PINs in a row each give 401; the sixth attempt is refused with 429 whatever the
  // PIN.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(post("/api/auth/login-pin", wrong).status, 401) << i;
  const std::string locked = "Too many wrong PIN attempts. Please log in with your master password.";
  // Now even the right PIN is not checked, on both PIN routes.
  Reply r = post("/api/auth/login-pin", {{"email", "gus@example.com"}, {"pin", "2468"}});
  EXPECT_EQ(r.status, 429);
  EXPECT_EQ(r.body["detail"], locked);
  EXPECT_EQ(post("/api/auth/verify-pin?pin=2468&email=gus@example.com", nullptr).status, 429);
  // A master-password login clears the lock.
  ASSERT_EQ(post("/api/auth/login", {{"email", "gus@example.com"}, {"master_password", "gus-Passw0rd!"}}).status, 200);
  EXPECT_EQ(post("/api/auth/login-pin", {{"email", "gus@example.com"}, {"pin", "2468"}}).status, 200);
  // A right PIN resets the count too.
  for (int i = 0; i < 4; ++i) post("/api/auth/login-pin", wrong);
  EXPECT_EQ(post("/api/auth/login-pin", {{"email", "gus@example.com"}, {"pin", "2468"}}).status, 200);
  // Without the reset from the right PIN, the first of these would bring the count to 5 and the
  // second would get 429; all four give 401.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(post("/api/auth/login-pin", wrong).status, 401);
}

TEST_F(AuthTest, AccountChangesKeepDataReadable) {
  // Changing the master password must keep items saved before the change decryptable, which the
  // final read of the Bank entry checks.
  const Account a = register_user("hana");
  Reply created = post("/api/passwords", {{"title", "Bank"}, {"username", "hana"}, {"password", "S3cret-Bank!"}}, a.token);
  ASSERT_EQ(created.status, 201);
  const std::string pw_path = "/api/passwords/" + std::to_string(created.body["id"].get<int64_t>());

  // Checks run in order: the current password first, even when the new one is also too short, then
  // length, then sameness.
  struct Case { Json body; int status; std::string message; } changes[] = {
      {{{"current_password", "wrong"}, {"new_password", "short"}}, 401, "Current password is incorrect"},
      {{{"current_password", "hana-Passw0rd!"}, {"new_password", "short"}}, 400,
       "New password must be at least 8 characters"},
      {{{"current_password", "hana-Passw0rd!"}, {"new_password", "hana-Passw0rd!"}}, 400,
       "New password must be different from the current password"},
  };
  for (const auto& c : changes) {
    Reply r = post("/api/auth/change-password", c.body, a.token);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body["detail"], c.message);
  }
  Reply r = post("/api/auth/change-password", {{"current_password", "hana-Passw0rd!"}, {"new_password", "Brand-New-9"}},
                 a.token);
  EXPECT_EQ(r.body, (Json{{"message", "Master password updated successfully"}, {"success", true}}));
  EXPECT_EQ(post("/api/auth/login", {{"email", "hana@example.com"}, {"master_password", "hana-Passw0rd!"}}).status, 401);
  EXPECT_EQ(post("/api/auth/login", {{"email", "hana@example.com"}, {"master_password", "Brand-New-9"}}).status, 200);
  EXPECT_EQ(get(pw_path, a.token).body["password"], "S3cret-Bank!");

  EXPECT_EQ(post("/api/auth/pin", {{"master_password", "nope"}, {"new_pin", "1234"}}, a.token).body["detail"],
            "Master password is incorrect");
  EXPECT_EQ(post("/api/auth/pin", {{"master_password", "Brand-New-9"}, {"new_pin", "12"}}, a.token).body["detail"],
            "PIN must be 4 digits");
  EXPECT_EQ(post("/api/auth/pin", {{"master_password", "Brand-New-9"}, {"new_pin", "4321"}}, a.token).body,
            (Json{{"message", "PIN updated successfully"}, {"success", true}}));
  Reply me = get("/api/auth/me", a.token);
  EXPECT_EQ(me.body["has_pin"], true);
  EXPECT_EQ(me.body["created_at"].get<std::string>()[10], ' ');  // stored text, unchanged

  // A valid token for an account that does not exist.
  const std::string ghost = services_->jwt_manager.create_token(999);
  // The /me route reports the missing account, while the password list for the same token is just
  // empty.
  EXPECT_EQ(get("/api/auth/me", ghost).body["detail"], "User not found");
  EXPECT_EQ(get("/api/passwords", ghost).body, Json::array());
}

TEST_F(AuthTest, AccountListShowsWhatEachAccountHolds) {
  // The account list needs no token and is empty before any registration.
  EXPECT_EQ(get("/api/auth/users").body, Json::array());
  const Account a = register_user("ivan");
  register_user("jill");
  // A Notes row is inserted directly with placeholder bytes, so only ivan holds an item; each has_
  // flag must follow the rows of its own table.
  services_->db_manager.execute(
      "INSERT INTO Notes (user_id, title, content_encrypted, iv) VALUES (?, 'n', x'00', x'00')", {a.id});
  Reply r = get("/api/auth/users");
  ASSERT_EQ(r.body.size(), 2u);
  for (const auto& u : r.body) {
    const bool ivan = u["username"] == "ivan";
    EXPECT_EQ(u["has_notes"], ivan);
    EXPECT_EQ(u["has_passwords"], false);
    EXPECT_EQ(u["has_documents"], false);
  }
}
