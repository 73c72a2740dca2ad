/*
 * Exercises DatabaseManager on a fresh SQLite file built from the bundled schema. It covers the
 * schema-missing error, rerunning the schema, SELECT detection, change counts, blobs and column
 * defaults, constraint failures, and concurrent inserts. Each test gets its own temporary
 * directory and manager from the fixture, and add_user creates the Users row that the other
 * tables' inserts reference.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/utils/database.h"
#include "test_support.h"

using namespace korvyn;

namespace {

class DatabaseTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::filesystem::path schema = std::filesystem::path(KORVYN_SOURCE_RESOURCE_DIR) / "sqlite_schema.sql";
  // Members are initialised in declaration order, so dir and schema exist before the manager opens
  // the file.
  DatabaseManager db{dir.path() / "korvyn.db", schema};

  // Returns the id of the new row, which the calling test passes as the user_id of child rows.
  int64_t add_user(const std::string& name) {
    return db.insert("INSERT INTO Users (master_password_hash, salt, username, email) VALUES (?, ?, ?, ?)",
                     {std::string("h"), std::string("s"), name, name + "@example.com"});
  }
};

}  // namespace

TEST_F(DatabaseTest, MissingSchemaNamesThePath) {
  const auto missing = dir.path() / "nowhere" / "sqlite_schema.sql";
  try {
    DatabaseManager other(dir.path() / "other.db", missing);
    // Reached only if the constructor succeeds despite the missing schema.
    FAIL() << "expected a failure";
  } catch (const SchemaMissingError& e) {
    EXPECT_EQ(std::string(e.what()),
              "sqlite_schema.sql not found at " + missing.string() + ". This file must ship alongside the backend.");
  }
}

TEST_F(DatabaseTest, SchemaRerunKeepsRows) {
  const int64_t uid = add_user("alice");
  db.execute("INSERT INTO Passwords (user_id, title, password_encrypted, iv) VALUES (?, 't', x'00', x'00')", {uid});
  // A second manager on the same file reruns the schema. Both counts staying at 1 shows the rerun
  // keeps existing tables and rows.
  DatabaseManager again(dir.path() / "korvyn.db", schema);
  EXPECT_EQ(again.select("SELECT COUNT(*) FROM Users")[0].integer(0), 1);
  EXPECT_EQ(again.select("SELECT COUNT(*) FROM Passwords")[0].integer(0), 1);
}

TEST_F(DatabaseTest, SelectDetectionAndChangeCounts) {
  const int64_t uid = add_user("bob");
  // Leading whitespace and a lower-case keyword must still be detected as a SELECT.
  QueryResult r = db.execute_query("  \n select username, created_at FROM Users WHERE user_id = ?", {uid});
  EXPECT_TRUE(r.is_select);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].text(0), "bob");
  // Stored timestamps are UTC text "YYYY-MM-DD HH:MM:SS".
  EXPECT_EQ(r.rows[0].text(1).size(), 19u);
  EXPECT_EQ(r.rows[0].text(1)[10], ' ');
  // A query that matches no row gives an empty vector, not an error.
  EXPECT_TRUE(db.select("SELECT * FROM Users WHERE user_id = ?", {uid + 100}).empty());
  // The result is the number of rows changed, so 0 when nothing matches.
  EXPECT_EQ(db.execute("UPDATE Users SET username = 'x' WHERE user_id = ?", {uid + 100}), 0);
  EXPECT_EQ(db.execute("DELETE FROM Notes WHERE user_id = ?", {uid}), 0);
  // The matched row counts as changed even if pin_hash was already NULL.
  EXPECT_EQ(db.execute("UPDATE Users SET pin_hash = NULL WHERE user_id = ?", {uid}), 1);
}

TEST_F(DatabaseTest, DefaultsBlobsAndIds) {
  const int64_t uid = add_user("carol");
  // The embedded zero bytes must be bound as a blob; treating the value as a C string would cut it
  // at the first 0x00.
  const Bytes blob{0x00, 0xff, 0x10, 0x00, 0x7f};
  const int64_t first = db.insert(
      "INSERT INTO Passwords (user_id, title, password_encrypted, iv) VALUES (?, ?, ?, ?)",
      {uid, std::string("a"), blob, Bytes(16, 1)});
  const int64_t second = db.insert(
      "INSERT INTO Passwords (user_id, title, password_encrypted, iv) VALUES (?, ?, ?, ?)",
      {uid, std::string("b"), blob, Bytes(16, 2)});
  // Ids come from the rows' own keys and grow with each insert.
  EXPECT_GT(second, first);
  EXPECT_EQ(db.select("SELECT MAX(id) FROM Passwords WHERE user_id = ?", {uid})[0].integer(0), second);
  auto row = db.select("SELECT password_encrypted, risk_flag, typeof(password_encrypted) FROM Passwords WHERE id = ?",
                       {first})[0];
  EXPECT_EQ(row.blob(0), blob);
  // risk_flag was not supplied, so it takes the schema default of 0.
  EXPECT_EQ(row.integer(1), 0);
  // Confirms that SQLite stored a real blob, not text.
  EXPECT_EQ(row.text(2), "blob");
  db.execute("INSERT INTO Notes (user_id, title, content_encrypted, iv) VALUES (?, 'n', x'00', x'00')", {uid});
  // updated_at is filled in by the schema even though the insert leaves it out.
  EXPECT_FALSE(db.select("SELECT updated_at FROM Notes")[0].is_null(0));
}

TEST_F(DatabaseTest, ConstraintFailuresRollBackAndPropagate) {
  const int64_t a = add_user("dave"), b = add_user("erin");
  const char* sql = "INSERT INTO Folders (user_id, name) VALUES (?, ?)";
  db.execute(sql, {a, std::string("Work")});
  // A folder name is unique per user: the same name for the same user is refused, for another user
  // it is accepted.
  EXPECT_THROW(db.execute(sql, {a, std::string("Work")}), DatabaseError);
  EXPECT_NO_THROW(db.execute(sql, {b, std::string("Work")}));
  // References are enforced on every connection.
  EXPECT_THROW(db.execute(sql, {int64_t{9999}, std::string("Ghost")}), DatabaseError);
  // Only the two successful inserts remain; the rejected ones added nothing.
  EXPECT_EQ(db.select("SELECT COUNT(*) FROM Folders")[0].integer(0), 2);
  // Errors during preparation, such as an unknown column, surface from select as DatabaseError as
  // well.
  EXPECT_THROW(db.select("SELECT nope FROM Folders"), DatabaseError);
}

// Four threads each insert 25 notes at once, and each insert tags its row with its thread index.
TEST_F(DatabaseTest, ConcurrentInsertsGetTheirOwnIds) {
  const int64_t uid = add_user("frank");
  std::vector<std::thread> threads;
  std::vector<std::vector<int64_t>> ids(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i)
        ids[t].push_back(db.insert("INSERT INTO Notes (user_id, title, content_encrypted, iv) VALUES (?, ?, x'00', x'00')",
                                   {uid, std::to_string(t)}));
    });
  }
  for (auto& th : threads) th.join();
  std::set<int64_t> all;
  for (int t = 0; t < 4; ++t)
    for (int64_t id : ids[t]) {
      all.insert(id);
      // Each returned id must point at a row with the inserting thread's title. An id taken from
      // another thread's insert would fail here.
      EXPECT_EQ(db.select("SELECT title FROM Notes WHERE id = ?", {id})[0].text(0), std::to_string(t));
    }
  // 100 distinct ids mean no two inserts reported the same row.
  EXPECT_EQ(all.size(), 100u);
}
