/*
 * Drives the notes and folder HTTP routes through the application fixture as a freshly registered
 * user. It checks name trimming and validation, the order of the folder list, folders created as a
 * side effect of filing a note, the "Uncategorized" pseudo-folder, and isolation between users.
 * Update tests read the stored IV straight from the Notes table to see whether content was
 * re-encrypted.
 */
#include <gtest/gtest.h>

#include "test_support.h"

using korvyn::Bytes;
using korvyn::http::Json;

namespace {

class NotesTest : public korvyn::test::AppFixture {
 protected:
  // Registered anew in every SetUp, so each test starts with its own user and token.
  Account alice;
  void SetUp() override {
    AppFixture::SetUp();
    alice = register_user("alice");
  }
  Reply note(const Json& body) { return post("/api/notes", body, alice.token); }
  Json titles(const std::string& query) {
    Json out = Json::array();
    // Keeps only the titles, in the order the list route returns them.
    for (const auto& n : get("/api/notes" + query, alice.token).body) out.push_back(n["title"]);
    return out;
  }
  // A changed IV shows that the note content was encrypted again.
  Bytes iv_of(int64_t id) { return services_->db_manager.select("SELECT iv FROM Notes WHERE id = ?", {id})[0].blob(0); }
};

}  // namespace

TEST_F(NotesTest, Folders) {
  Reply r = post("/api/notes/folders", {{"name", "  Work  "}}, alice.token);
  ASSERT_EQ(r.status, 201);
  EXPECT_EQ(r.body["name"], "Work");
  // In an ISO-8601 timestamp such as "YYYY-MM-DDTHH:MM:SS", index 10 is the date/time separator.
  EXPECT_EQ(r.body["created_at"].get<std::string>()[10], 'T');
  // The duplicate check compares trimmed names, so "Work" clashes with the earlier "  Work  ".
  EXPECT_EQ(post("/api/notes/folders", {{"name", "Work"}}, alice.token).body["detail"], "Folder 'Work' already exists");
  Reply empty = post("/api/notes/folders", {{"name", "   "}}, alice.token);
  EXPECT_EQ(empty.status, 422);
  EXPECT_EQ(empty.body["detail"][0]["msg"], "Folder name cannot be empty");
  // A 101-character name is refused.
  EXPECT_EQ(post("/api/notes/folders", {{"name", std::string(101, 'x')}}, alice.token).status, 422);

  post("/api/notes/folders", {{"name", "beta"}}, alice.token);
  post("/api/notes/folders", {{"name", "Alpha"}}, alice.token);
  Reply all = get("/api/notes/folders/all", alice.token);  // literal route, not folder id "all"
  ASSERT_EQ(all.status, 200);
  Json names = Json::array();
  for (const auto& f : all.body["folders"]) names.push_back(f["name"]);
  // Uppercase names come before lowercase ones, as in a byte-wise comparison: "Alpha", "Work",
  // "beta".
  EXPECT_EQ(names, (Json{"Alpha", "Work", "beta"}));
  const int64_t id = r.body["id"];
  EXPECT_EQ(get("/api/notes/folders/" + std::to_string(id), alice.token).body["name"], "Work");
  const Account bob = register_user("bob");
  // Another user's folder is reported as not found rather than forbidden.
  EXPECT_EQ(get("/api/notes/folders/" + std::to_string(id), bob.token).body["detail"], "Folder not found");
  EXPECT_EQ(get("/api/notes/folders/all", bob.token).body, (Json{{"folders", Json::array()}}));
}

TEST_F(NotesTest, CreateFilesAndLists) {
  Reply r = note({{"title", "  Plan  "}, {"content", "[{\"insert\":\"héllo\\n\"}]"}, {"folder", "Ideas"}});
  ASSERT_EQ(r.status, 201);
  EXPECT_EQ(r.body["title"], "Plan");
  EXPECT_EQ(r.body["content"], "[{\"insert\":\"héllo\\n\"}]");
  // A new note starts with updated_at equal to created_at.
  EXPECT_EQ(r.body["updated_at"], r.body["created_at"]);
  // The folder row was created on the way.
  EXPECT_EQ(get("/api/notes/folders/all", alice.token).body["folders"][0]["name"], "Ideas");
  // A blank folder name and a missing folder both leave the note without a folder.
  note({{"title", "Loose"}, {"folder", "   "}});
  note({{"title", "Nowhere"}});
  note({{"title", "Odd"}, {"folder", "Uncategorized"}});
  EXPECT_EQ(titles("?folder=Ideas"), (Json{"Plan"}));
  // "Uncategorized" always means no folder, even with a folder of that name.
  Json uncategorized = titles("?folder=Uncategorized");
  // These two are "Loose" and "Nowhere". "Odd" keeps its literal folder value and is excluded,
  // which is why three notes do not match here.
  EXPECT_EQ(uncategorized.size(), 2u);
  for (const auto& n : get("/api/notes?folder=Uncategorized", alice.token).body) EXPECT_EQ(n["folder"], nullptr);
  EXPECT_EQ(titles("").size(), 4u);
  EXPECT_EQ(note({{"title", "   "}}).body["detail"][0]["msg"], "Title cannot be empty");
  Reply one = get("/api/notes/" + std::to_string(r.body["id"].get<int64_t>()), alice.token);
  EXPECT_EQ(one.body["content"], "[{\"insert\":\"héllo\\n\"}]");
  // The list omits content; only the single read returns it.
  EXPECT_FALSE(get("/api/notes", alice.token).body[0].contains("content"));
}

TEST_F(NotesTest, UpdateMoveAndDelete) {
  const int64_t id = note({{"title", "Draft"}, {"content", "v1"}, {"folder", "Work"}}).body["id"];
  const std::string path = "/api/notes/" + std::to_string(id);
  const Bytes iv0 = iv_of(id);
  Reply r = send("PUT", path, {{"title", "Draft 2"}}, alice.token);
  EXPECT_EQ(r.body["title"], "Draft 2");
  EXPECT_EQ(r.body["content"], "v1");
  EXPECT_EQ(r.body["folder"], "Work");
  // A title-only change keeps the IV, so content was not re-encrypted.
  EXPECT_EQ(iv_of(id), iv0);
  r = send("PUT", path, {{"content", "v2"}, {"folder", "New"}}, alice.token);
  EXPECT_EQ(r.body["content"], "v2");
  EXPECT_NE(iv_of(id), iv0);
  Json folders = get("/api/notes/folders/all", alice.token).body["folders"];
  // "Work" comes from the first note and "New" from this update.
  EXPECT_EQ(folders.size(), 2u);  // "Work" and "New" were both created as used

  // An empty name moves the note out of any folder. The reply says "Uncategorized" while the
  // stored folder becomes null.
  EXPECT_EQ(send("PUT", path + "/folder", {{"folder", ""}}, alice.token).body,
            (Json{{"message", "Note moved successfully"}, {"note_id", id}, {"folder", "Uncategorized"}}));
  EXPECT_EQ(get(path, alice.token).body["folder"], nullptr);
  // A non-string folder value is treated the same as an empty one.
  EXPECT_EQ(send("PUT", path + "/folder", {{"folder", 5}}, alice.token).body["folder"], "Uncategorized");
  EXPECT_EQ(send("PUT", path + "/folder", {{"folder", " Work "}}, alice.token).body["folder"], "Work");

  const Account bob = register_user("bob");
  EXPECT_EQ(get(path, bob.token).body["detail"], "Note not found");
  // Updating another user's note is also a 404.
  EXPECT_EQ(send("PUT", path, {{"title", "x"}}, bob.token).status, 404);
  EXPECT_EQ(send("DELETE", path, nullptr, alice.token).body, (Json{{"message", "Note deleted successfully"}, {"id", id}}));
  // A second delete finds nothing.
  EXPECT_EQ(send("DELETE", path, nullptr, alice.token).body["detail"], "Note not found");
}

TEST_F(NotesTest, DeletingAFolderKeepsItsNotes) {
  post("/api/notes/folders", {{"name", "Work"}}, alice.token);
  post("/api/notes/folders", {{"name", "Old"}}, alice.token);
  note({{"title", "a"}, {"folder", "Work"}});
  note({{"title", "b"}, {"folder", "Old"}});
  Reply r = send("DELETE", "/api/notes/folders/Work", nullptr, alice.token);
  // Without move_to, the folder's notes end up with no folder.
  EXPECT_EQ(r.body, (Json{{"message", "Folder 'Work' deleted successfully"}, {"notes_moved_to", "Uncategorized"}}));
  EXPECT_EQ(titles("?folder=Uncategorized"), (Json{"a"}));
  r = send("DELETE", "/api/notes/folders/Old?move_to=Archive", nullptr, alice.token);
  EXPECT_EQ(r.body["notes_moved_to"], "Archive");
  EXPECT_EQ(titles("?folder=Archive"), (Json{"b"}));
  // move_to relabels the notes but creates no folder row, and both deleted rows are gone.
  EXPECT_EQ(get("/api/notes/folders/all", alice.token).body["folders"], Json::array());  // no row for Archive
  EXPECT_EQ(send("DELETE", "/api/notes/folders/Old", nullptr, alice.token).body["detail"], "Folder not found");
  // A folder name with a space and "&" survives the path.
  post("/api/notes/folders", {{"name", "Tax & Bills"}}, alice.token);
  // The percent-encoded name is decoded before the folder is looked up.
  EXPECT_EQ(send("DELETE", "/api/notes/folders/Tax%20%26%20Bills", nullptr, alice.token).status, 200);
}
