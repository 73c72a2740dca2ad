/*
 * Tests the password vault routes and the "ziva" helper routes through the application fixture. It
 * covers the validation error shape, reads, listing and search, partial updates and when the
 * stored IV changes, isolation between users, reuse detection, strength scoring, generation and
 * the risk report. Some tests write to the Passwords table directly to read IVs or to corrupt a
 * ciphertext, and then observe how the routes cope.
 */
#include <gtest/gtest.h>

#include "test_support.h"

using korvyn::Bytes;
using korvyn::http::Json;

namespace {

class PasswordsTest : public korvyn::test::AppFixture {
 protected:
  // Registered anew in every SetUp, so ids and counts start from an empty vault.
  Account alice;
  void SetUp() override {
    AppFixture::SetUp();
    alice = register_user("alice");
  }
  int64_t create(const Json& body, const std::string& token) {
    Reply r = post("/api/passwords", body, token);
    // Throwing with the raw reply shows the server's answer when setup fails, instead of a
    // confusing missing id.
    if (r.status != 201) throw std::runtime_error("create failed: " + r.raw);
    return r.body["id"].get<int64_t>();
  }
  std::string path(int64_t id) { return "/api/passwords/" + std::to_string(id); }
  // A new IV here shows that the secret fields were encrypted again.
  Bytes stored_iv(int64_t id) {
    return services_->db_manager.select("SELECT iv FROM Passwords WHERE id = ?", {id})[0].blob(0);
  }
};

}  // namespace

TEST_F(PasswordsTest, CreateValidatesAndScores) {
  Reply r = post("/api/passwords", {{"title", "Bank"}, {"username", "al"}, {"password", "Ab3$Cd5%Ef7&"}}, alice.token);
  ASSERT_EQ(r.status, 201);
  // Comparing raw text pins the key order: message, then id, then a key starting with "s". The
  // first entry in a fresh database gets id 1.
  EXPECT_EQ(r.raw.substr(0, 50), R"({"message":"Password saved successfully","id":1,"s)");
  // 75 and "Strong" are what the service's scorer gives this 12-character password mixing cases,
  // digits and symbols.
  EXPECT_EQ(r.body["strength_score"], 75);
  EXPECT_EQ(r.body["strength_category"], "Strong");

  // Each case expects a 422 whose first detail entry carries the field location as ["body", field]
  // and a fixed message.
  struct Case { Json body; Json loc; std::string msg; } bad[] = {
      {{{"username", "u"}, {"password", "p"}}, {"body", "title"}, "Field required"},
      {{{"title", ""}, {"username", "u"}, {"password", "p"}}, {"body", "title"}, "String should have at least 1 character"},
      {{{"title", "t"}, {"username", "u"}, {"password", ""}}, {"body", "password"}, "String should have at least 1 character"},
      {{{"title", "t"}, {"username", "u"}, {"password", "p"}, {"tag", "bank"}}, {"body", "tag"},
       "Tag must be one of: Bank, Social, Work, Email, Shopping, Other"},
      {{{"title", "t"}, {"username", "u"}, {"password", "p"}, {"url", std::string(501, 'u')}}, {"body", "url"},
       "String should have at most 500 characters"},
  };
  for (const auto& c : bad) {
    Reply e = post("/api/passwords", c.body, alice.token);
    EXPECT_EQ(e.status, 422) << c.body.dump();
    EXPECT_EQ(e.body["detail"][0]["loc"], c.loc) << c.body.dump();
    EXPECT_EQ(e.body["detail"][0]["msg"], c.msg) << c.body.dump();
  }
  // Empty and null tags are both accepted and kept as sent.
  const int64_t empty_tag = create({{"title", "a"}, {"username", "u"}, {"password", "p"}, {"tag", ""}}, alice.token);
  // Empty and null tags stay distinct through storage and reads.
  const int64_t null_tag = create({{"title", "b"}, {"username", "u"}, {"password", "p"}, {"tag", nullptr}}, alice.token);
  EXPECT_EQ(get(path(empty_tag), alice.token).body["tag"], "");
  EXPECT_EQ(get(path(null_tag), alice.token).body["tag"], nullptr);
  // A non-numeric id fails validation (422) rather than lookup (404).
  EXPECT_EQ(get("/api/passwords/abc", alice.token).status, 422);
}

TEST_F(PasswordsTest, ReadListAndSearch) {
  const int64_t mail = create({{"title", "my mailbox"}, {"username", "alice@x"}, {"password", "Pässword-✓"},
                               {"url", "https://mail.example"}, {"tag", "Email"}}, alice.token);
  create({{"title", "Work VPN"}, {"username", "a"}, {"password", "p"}, {"tag", "Work"}}, alice.token);
  Reply one = get(path(mail), alice.token);
  // The full read returns username and password decrypted byte for byte, including non-ASCII text.
  // Score and created_at are copied from the reply because they are not fixed inputs.
  EXPECT_EQ(one.body, (Json{{"id", mail}, {"title", "my mailbox"}, {"username", "alice@x"}, {"password", "Pässword-✓"},
                            {"url", "https://mail.example"}, {"tag", "Email"}, {"strength_score", one.body["strength_score"]},
                            {"risk_flag", false}, {"created_at", one.body["created_at"]}}));
  EXPECT_EQ(one.body["created_at"].get<std::string>()[10], 'T');

  Reply list = get("/api/passwords", alice.token);
  ASSERT_EQ(list.body.size(), 2u);
  // The newer entry is listed first.
  EXPECT_EQ(list.body[0]["title"], "Work VPN");  // newest first
  for (const auto& item : list.body) {
    // List items never expose the secret fields.
    EXPECT_FALSE(item.contains("username"));
    EXPECT_FALSE(item.contains("password"));
  }
  // Title search ignores case.
  EXPECT_EQ(get("/api/passwords?search=MAILBOX", alice.token).body.size(), 1u);
  // Neither title contains '_' or '%', yet both entries match, so these characters act as pattern
  // wildcards.
  EXPECT_EQ(get("/api/passwords?search=_", alice.token).body.size(), 2u);
  EXPECT_EQ(get("/api/passwords?search=%25", alice.token).body.size(), 2u);
  // A quote-and-OR payload matches nothing, so the search text is used as data.
  EXPECT_EQ(get("/api/passwords?search=x%27%20OR%201%3D1--", alice.token).body.size(), 0u);
  EXPECT_EQ(get("/api/passwords?tag=Work", alice.token).body.size(), 1u);
  // The tag filter is exact and case-sensitive.
  EXPECT_EQ(get("/api/passwords?tag=work", alice.token).body.size(), 0u);
  // Empty parameters apply no filter.
  EXPECT_EQ(get("/api/passwords?tag=&search=", alice.token).body.size(), 2u);
}

TEST_F(PasswordsTest, UpdateKeepsSecretsTogether) {
  const int64_t id = create({{"title", "Bank"}, {"username", "old-user"}, {"password", "Ab3$Cd5%Ef7&"}}, alice.token);
  const Bytes iv0 = stored_iv(id);
  EXPECT_EQ(send("PUT", path(id), Json::object(), alice.token).body["detail"], "No fields to update");
  // Fields sent as null count as absent, so this is the same 400.
  EXPECT_EQ(send("PUT", path(id), {{"title", nullptr}, {"password", nullptr}}, alice.token).status, 400);

  // Changing only the username re-encrypts with a new IV but keeps the password and its score of
  // 75. The two secrets share one IV and are rewritten together.
  Reply r = send("PUT", path(id), {{"username", "new-user"}}, alice.token);
  EXPECT_EQ(r.body, (Json{{"message", "Password updated successfully"}}));
  Reply one = get(path(id), alice.token);
  EXPECT_EQ(one.body["username"], "new-user");
  EXPECT_EQ(one.body["password"], "Ab3$Cd5%Ef7&");
  EXPECT_EQ(one.body["strength_score"], 75);
  EXPECT_NE(stored_iv(id), iv0);

  const Bytes iv1 = stored_iv(id);
  // Update accepts a tag outside the list that create enforces.
  send("PUT", path(id), {{"title", "Bank 2"}, {"tag", "anything goes"}, {"url", "u"}}, alice.token);
  EXPECT_EQ(stored_iv(id), iv1);  // no secret touched
  send("PUT", path(id), {{"password", "weakpass"}}, alice.token);
  one = get(path(id), alice.token);
  EXPECT_EQ(one.body["title"], "Bank 2");
  EXPECT_EQ(one.body["tag"], "anything goes");
  EXPECT_EQ(one.body["username"], "new-user");
  EXPECT_EQ(one.body["password"], "weakpass");
  // The score is recomputed when the password changes; "weakpass" falls below 40.
  EXPECT_LT(one.body["strength_score"].get<int>(), 40);
}

TEST_F(PasswordsTest, OtherUsersEntriesAreNotFound) {
  const int64_t id = create({{"title", "Mine"}, {"username", "u"}, {"password", "p"}}, alice.token);
  const Account bob = register_user("bob");
  for (const std::string& method : {"GET", "PUT", "DELETE"}) {
    // GET and DELETE send a null body; only PUT carries fields.
    Reply r = send(method, path(id), method == "PUT" ? Json{{"title", "x"}} : Json(nullptr), bob.token);
    EXPECT_EQ(r.status, 404) << method;
    // All three methods give the same not-found message for someone else's entry.
    EXPECT_EQ(r.body["detail"], "Password entry not found") << method;
  }
  EXPECT_EQ(get("/api/passwords", bob.token).body, Json::array());
  EXPECT_EQ(send("DELETE", path(id), nullptr, alice.token).body, (Json{{"message", "Password deleted successfully"}}));
  EXPECT_EQ(send("DELETE", path(id), nullptr, alice.token).status, 404);
}

TEST_F(PasswordsTest, ReuseCheckShapes) {
  EXPECT_EQ(post("/api/ziva/check-reuse", {{"password", "x"}}, alice.token).raw, R"({"reused":false,"entries":[]})");
  const int64_t a = create({{"title", "A"}, {"username", "u"}, {"password", "same-Secret1"}}, alice.token);
  create({{"title", "B"}, {"username", "u"}, {"password", "other"}}, alice.token);
  const int64_t c = create({{"title", "C"}, {"username", "u"}, {"password", "same-Secret1"}}, alice.token);
  EXPECT_EQ(post("/api/ziva/check-reuse", {{"password", "nothing"}}, alice.token).raw,
            R"({"reused":false,"count":0,"entries":[]})");
  // An entry that no longer decrypts is skipped, not fatal.
  services_->db_manager.execute("UPDATE Passwords SET password_encrypted = x'0102' WHERE id = ?", {c});
  Reply r = post("/api/ziva/check-reuse", {{"password", "same-Secret1"}}, alice.token);
  // Only A is reported, since C is skipped after its decryption fails.
  EXPECT_EQ(r.body, (Json{{"reused", true}, {"count", 1}, {"entries", {{{"id", a}, {"title", "A"}}}}}));
  // A missing, null or empty password all produce the same detail.
  for (const Json& body : {Json::object(), Json{{"password", nullptr}}, Json{{"password", ""}}})
    EXPECT_EQ(post("/api/ziva/check-reuse", body, alice.token).body["detail"], "Password field required");
  // A body that is not an object fails validation.
  EXPECT_EQ(post("/api/ziva/check-reuse", Json::array(), alice.token).status, 422);
  // The single read of that entry reports the failure instead of crashing.
  Reply broken = get(path(c), alice.token);
  EXPECT_EQ(broken.status, 500);
  EXPECT_EQ(broken.body["detail"].get<std::string>().rfind("Decryption failed: ", 0), 0u);
}

TEST_F(PasswordsTest, ZivaRoutes) {
  // No token is needed. The all-lowercase "mhtrvbkj" scores 10, and the feedback list comes in a
  // fixed order.
  Reply s = post("/api/ziva/password-strength", {{"password", "mhtrvbkj"}});
  EXPECT_EQ(s.raw, R"x({"score":10,"category":"Weak","color":"red","feedback":["Add uppercase letters (A-Z)",)x"
                   R"x("Add numbers (0-9)","Add symbols (!@#$%^&*)","Mix uppercase and lowercase letters"]})x");
  EXPECT_EQ(post("/api/ziva/password-strength", Json::object()).body["detail"], "Password field required");
  EXPECT_EQ(post("/api/ziva/password-strength", Json::array()).status, 422);

  Reply g = post("/api/ziva/password-generate", Json::object());
  ASSERT_EQ(g.status, 200);
  ASSERT_EQ(g.body["suggestions"].size(), 3u);
  // By default three suggestions of 16 characters each come back.
  for (const auto& p : g.body["suggestions"]) EXPECT_EQ(p.get<std::string>().size(), 16u);
  EXPECT_TRUE(g.body["strength"]["score"].is_number_integer());
  // Lengths 7 and 65 are refused, while 64 is accepted below.
  EXPECT_EQ(post("/api/ziva/password-generate", {{"length", 7}}).status, 422);
  EXPECT_EQ(post("/api/ziva/password-generate", {{"length", 65}}).status, 422);
  // A string where a boolean is expected is refused.
  EXPECT_EQ(post("/api/ziva/password-generate", {{"use_symbols", "no"}}).status, 422);
  // With every other class turned off, only digits remain, and each one lies in 2 through 9.
  Reply digits = post("/api/ziva/password-generate", {{"length", 64}, {"use_uppercase", false}, {"use_lowercase", false},
                                                      {"use_symbols", false}});
  for (const auto& p : digits.body["suggestions"])
    EXPECT_EQ(p.get<std::string>().find_first_not_of("23456789"), std::string::npos);
}

TEST_F(PasswordsTest, RiskReport) {
  Reply empty = get("/api/ziva/risk-report", alice.token);
  // An empty vault reports health 100 with zero counts, in this exact key order.
  EXPECT_EQ(empty.raw, R"({"health_score":100,"total_passwords":0,"weak_passwords":[],"reused_passwords":[],)"
                       R"("strong_passwords_count":0,"moderate_passwords_count":0,"weak_passwords_count":0})");
  create({{"title", "Strong"}, {"username", "u"}, {"password", "Ab3$Cd5%Ef7&"}}, alice.token);  // 75
  const int64_t weak = create({{"title", "Weak"}, {"username", "u"}, {"password", "mhtrvbkj"}}, alice.token);  // 10
  Reply r = get("/api/ziva/risk-report", alice.token);
  // Scores 75 and 10 give 47, so health is not a plain mean of entry scores, which would be 42.5.
  EXPECT_EQ(r.body["health_score"], 47);
  EXPECT_EQ(r.body["total_passwords"], 2);
  ASSERT_EQ(r.body["weak_passwords"].size(), 1u);
  EXPECT_EQ(r.body["weak_passwords"][0]["id"], weak);
  EXPECT_EQ(r.body["weak_passwords"][0]["risk_flag"], true);
  EXPECT_EQ(r.body["strong_passwords_count"], 1);
  EXPECT_EQ(r.body["moderate_passwords_count"], 0);
  EXPECT_EQ(r.body["weak_passwords_count"], 1);

  const Account bob = register_user("bob");
  for (int i = 0; i < 20; ++i) create({{"title", "S"}, {"username", "u"}, {"password", "Ab3$Cd5%Ef7&"}}, bob.token);
  // Twenty entries scoring 75 each give a health score of 80.
  EXPECT_EQ(get("/api/ziva/risk-report", bob.token).body["health_score"], 80);
}
