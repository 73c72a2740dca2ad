/*
 * Tests the global search and suggestion routes across passwords, documents and notes. Fixture
 * helpers insert rows straight into the tables with placeholder ciphertext and IV, because these
 * tests need only titles, names, tags, categories and folders. The tests check relevance scores,
 * result order, caps, pattern characters, input limits and per-user isolation.
 */
#include <gtest/gtest.h>

#include "test_support.h"

using korvyn::http::Json;

namespace {

class SearchTest : public korvyn::test::AppFixture {
 protected:
  Account alice;
  void SetUp() override {
    AppFixture::SetUp();
    alice = register_user("alice");
  }
  // A null tag is stored as SQL NULL; any other value must be a string.
  void password(const std::string& title, const Json& tag = nullptr) {
    services_->db_manager.execute("INSERT INTO Passwords (user_id, title, password_encrypted, iv, tag) VALUES (?, ?, x'00', x'00', ?)",
                                  {alice.id, title, tag.is_null() ? korvyn::DbValue(nullptr) : korvyn::DbValue(tag.get<std::string>())});
  }
  void document(const std::string& name, const std::string& category = "IDs") {
    services_->db_manager.execute("INSERT INTO Documents (user_id, file_name, file_type, sensitivity_score, category) VALUES (?, ?, 'pdf', 'High', ?)",
                                  {alice.id, name, category});
  }
  // Without a folder argument, the stored folder is an empty string rather than NULL.
  void note(const std::string& title, const std::string& folder = "") {
    services_->db_manager.execute("INSERT INTO Notes (user_id, title, content_encrypted, iv, folder) VALUES (?, ?, x'00', x'00', ?)",
                                  {alice.id, title, folder});
  }
  Json search(const std::string& query) { return get("/api/search?" + query, alice.token).body; }
  // Reduces each result to [type, title, score] for compact comparison.
  Json summary(const Json& answer) {
    Json out = Json::array();
    for (const auto& r : answer["results"]) out.push_back({r["type"], r["title"], r["relevance_score"]});
    return out;
  }
};

}  // namespace

TEST_F(SearchTest, RankingAndItems) {
  password("My Gmail");
  password("Gmail");
  password("Intranet", "Work");
  document("passport.pdf");
  note("gmail notes", "Personal");
  Json a = search("q=GMAIL");
  EXPECT_EQ(a["query"], "GMAIL");
  EXPECT_EQ(a["expanded_query"], (Json{"GMAIL"}));
  // Case is ignored. A title starting with the term, such as "Gmail" or "gmail notes", scores 80,
  // while one containing it later, such as "My Gmail", scores 60.
  EXPECT_EQ(summary(a), (Json{{"password", "Gmail", 80.0}, {"note", "gmail notes", 80.0}, {"password", "My Gmail", 60.0}}));
  EXPECT_EQ(a["total"], 3);
  EXPECT_TRUE(a["took_ms"].is_number());
  EXPECT_EQ(a["results"][0]["icon"], "\xF0\x9F\x94\x90");
  EXPECT_EQ(a["results"][1]["folder"], "Personal");

  Json work = search("q=work")["results"];
  ASSERT_EQ(work.size(), 1u);
  // A match on the tag alone scores 60.
  EXPECT_EQ(work[0]["relevance_score"], 60.0);
  EXPECT_EQ(work[0]["tag"], "Work");

  Json doc = search("q=pass")["results"][0];
  // Document results carry category and file_type, with null tag and folder.
  EXPECT_EQ(doc, (Json{{"type", "document"}, {"id", doc["id"]}, {"title", "passport.pdf"}, {"relevance_score", 80.0},
                       {"icon", "\xF0\x9F\x93\x84"}, {"tag", nullptr}, {"category", "IDs"}, {"sensitivity", nullptr},
                       {"file_type", "pdf"}, {"folder", nullptr}}));
}

TEST_F(SearchTest, StableOrderCapsAndPatterns) {
  note("x report");
  document("x report.pdf");
  password("x report");
  EXPECT_EQ(summary(search("q=report")),
            (Json{{"password", "x report", 60.0}, {"document", "x report.pdf", 60.0}, {"note", "x report", 60.0}}));
  for (int i = 0; i < 40; ++i) note("memo " + std::to_string(i));
  // Forty matches are capped at 30 by default, and total counts the returned results, not all
  // matches.
  EXPECT_EQ(search("q=memo")["total"], 30);
  Json five = search("q=memo&limit=5");
  EXPECT_EQ(five["results"].size(), 5u);
  EXPECT_EQ(five["total"], 5);
  password("50 percent");
  password("abc");
  // Wildcards match, but the score compares the text literally.
  EXPECT_EQ(summary(search("q=50%25")), (Json{{"password", "50 percent", 60.0}}));
  EXPECT_EQ(summary(search("q=a_c")), (Json{{"password", "abc", 60.0}}));
  // A whitespace-only query returns an empty answer with took_ms 0 instead of an error.
  Json blank = search("q=%20%20%20");
  EXPECT_EQ(blank, (Json{{"query", "   "}, {"expanded_query", Json::array()}, {"results", Json::array()}, {"total", 0},
                         {"took_ms", 0}}));
  // An empty query, 201 characters, limit 51 or a non-numeric limit are all refused.
  EXPECT_EQ(get("/api/search?q=", alice.token).status, 422);
  EXPECT_EQ(get("/api/search?q=" + std::string(201, 'a'), alice.token).status, 422);
  EXPECT_EQ(get("/api/search?q=a&limit=51", alice.token).status, 422);
  EXPECT_EQ(get("/api/search?q=a&limit=x", alice.token).status, 422);
  const Account bob = register_user("bob");
  EXPECT_EQ(get("/api/search?q=memo", bob.token).body["total"], 0);
}

TEST_F(SearchTest, Suggestions) {
  password("Gmail");
  note("Gmail");
  document("gmail-export.pdf");
  password("Other");
  // A single character yields no suggestions.
  EXPECT_EQ(get("/api/search/suggestions?q=g", alice.token).body, (Json{{"suggestions", Json::array()}}));
  Json s = get("/api/search/suggestions?q=gm", alice.token).body["suggestions"];
  std::set<std::string> got;
  for (const auto& x : s) got.insert(x.get<std::string>());
  // Three rows match, but the password and the note share the title "Gmail", so only two distinct
  // suggestions appear. A set is used because their order is not fixed.
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(got, (std::set<std::string>{"Gmail", "gmail-export.pdf"}));
  EXPECT_EQ(get("/api/search/suggestions?q=gm&limit=1", alice.token).body["suggestions"].size(), 1u);
  // Limit 21 is refused.
  EXPECT_EQ(get("/api/search/suggestions?q=gm&limit=21", alice.token).status, 422);
}
