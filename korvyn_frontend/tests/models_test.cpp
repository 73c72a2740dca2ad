/*
 * Unit checks for the client's JSON model types, which need no backend or window: defaulting of
 * absent or null fields, strict type checks, timestamp parsing and the display strings the models
 * format. The tests cover notes, documents, password entries, search results, risk reports and
 * backups. Each test builds JSON in place, often from the note helper, and compares a decoded
 * field, a formatted string or the error type thrown.
 */
#include <gtest/gtest.h>

#include "models/models.h"

using namespace korvyn::client;

namespace {
// Builds the smallest Note JSON the tests treat as valid, then overlays each key of extra so a
// case can replace, null out or add a field. The two timestamps use the "T" and the space
// separator so both forms are parsed.
Json note(Json extra) {
  Json j = {{"id", 1}, {"title", "t"}, {"updated_at", "2025-07-03T09:05:00"}, {"created_at", "2025-07-03 09:05:00"}};
  for (auto& [k, v] : extra.items()) j[k] = v;
  return j;
}
// Builds a QDateTime in local time, matching what parseDateTime is expected to return for strings
// without a zone.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime); }
}  // namespace

TEST(Models, DefaultsAndStrictTypes) {
  // A null content decodes to an empty string, but an absent folder stays an empty optional rather
  // than becoming "".
  EXPECT_EQ(Note::fromJson(note({{"content", nullptr}})).content, "");
  EXPECT_FALSE(Note::fromJson(note({})).folder.has_value());
  EXPECT_EQ(NoteListItem::fromJson(note({{"folder", "Work"}})).folder, "Work");

  Json doc = {{"id", 1}, {"file_name", "a.pdf"}, {"file_size", 10}, {"file_type", "pdf"}, {"sensitivity_score", "Low"},
              {"sensitivity_color", "green"}, {"uploaded_at", "2025-07-03T09:05:00"}};
  // The JSON has no "category" key, so "Other" is the value used when it is absent.
  EXPECT_EQ(Document::fromJson(doc).category, "Other");

  Json item = {{"id", 3}, {"title", "Bank"}, {"strength_score", nullptr}, {"risk_flag", 1}, {"created_at", "2025-07-03T09:05:00"}};
  // A null strength score decodes to 0, and an integer 1 for risk_flag gives false; the next lines
  // show that only a JSON true sets the flag.
  PasswordEntry e = PasswordEntry::fromListItem(item);
  EXPECT_EQ(e.strengthScore, 0);
  EXPECT_FALSE(e.riskFlag);
  item["risk_flag"] = true;
  EXPECT_TRUE(PasswordEntry::fromListItem(item).riskFlag);

  Json hit = {{"type", "password"}, {"id", 1}, {"title", "Gmail"}, {"relevance_score", 80}, {"icon", "x"}};
  // An integer relevance score of 80 is accepted and read as the double 80.0.
  EXPECT_DOUBLE_EQ(SearchResultItem::fromJson(hit).relevanceScore, 80.0);

  // Each entry must make Note::fromJson throw ModelError: an absent id, a non-integer or text id,
  // a title that is a number or null, and a top-level array instead of an object. The label is
  // printed when a case fails.
  struct Bad { const char* what; Json json; } bad[] = {
      {"missing id", [] { Json j = note({}); j.erase("id"); return j; }()},
      {"fractional id", note({{"id", 1.5}})},
      {"text id", note({{"id", "1"}})},
      {"number title", note({{"title", 5}})},
      {"null title", note({{"title", nullptr}})},
      {"list", Json::array()},
  };
  for (const auto& b : bad) EXPECT_THROW(Note::fromJson(b.json), ModelError) << b.what;
  // An unparseable timestamp gives ModelFormatError.
  EXPECT_THROW(Note::fromJson(note({{"updated_at", "yesterday"}})), ModelFormatError);
  Json risk = {{"health_score", 50}, {"total_passwords", 1}, {"weak_passwords", Json::array()},
               {"reused_passwords", {{{"password_hash", "h"}, {"entries", Json::array()}}}},
               {"strong_passwords_count", 0}, {"moderate_passwords_count", 0}, {"weak_passwords_count", 0}};
  EXPECT_THROW(RiskReport::fromJson(risk), ModelError);  // the group lacks "count"
}

TEST(Models, DateTimes) {
  // Accepted forms: the "T" or the space separator, a six-digit fraction cut to milliseconds
  // (123456 gives 123), and a trailing "Z" read as UTC, then shown in local time.
  struct Case { const char* text; QDateTime expect; } cases[] = {
      {"2025-07-03T09:05:00", local(2025, 7, 3, 9, 5)},
      {"2025-07-03 09:05:00", local(2025, 7, 3, 9, 5)},
      {"2025-07-03T09:05:00.123456", QDateTime(QDate(2025, 7, 3), QTime(9, 5, 0, 123), Qt::LocalTime)},
      {"2025-07-03T09:05:00Z", QDateTime(QDate(2025, 7, 3), QTime(9, 5), Qt::UTC).toLocalTime()},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDateTime(c.text), c.expect) << c.text;
  // Rejected: a date with no time, month 13, a seven-digit fraction and the empty string.
  for (const char* bad : {"2025-07-03", "2025-13-03T09:05:00", "2025-07-03T09:05:00.1234567", ""})
    EXPECT_THROW(parseDateTime(bad), ModelFormatError) << bad;
}

TEST(Models, RelativeUpdateTimes) {
  const QDateTime now = local(2025, 7, 20, 12, 0);
  // Worked thresholds against a fixed now: 59 s is "Just now", 61 s is one minute, 3660 s is one
  // hour, 7 days 23 hours still rounds down to 7 days, 8 days switches to a day/month/year date,
  // and a future time is treated as "Just now".
  struct Case { QDateTime updated; const char* text; } cases[] = {
      {now.addSecs(-59), "Just now"},
      {now.addSecs(-61), "1 minute ago"},
      {now.addSecs(-61 * 60), "1 hour ago"},
      {now.addSecs(-(2 * 3600 + 5)), "2 hours ago"},
      {now.addSecs(-(7 * 86400 + 23 * 3600)), "7 days ago"},
      {local(2025, 7, 12, 11, 0), "12/7/2025"},  // 8 days
      {now.addSecs(3600), "Just now"},            // in the future
  };
  for (const auto& c : cases) {
    // Both timestamps get the same value, so the result holds whichever one the formatter reads.
    NoteListItem n{1, "t", std::nullopt, c.updated, c.updated};
    EXPECT_EQ(n.getFormattedUpdatedAt(now), c.text);
  }
}

TEST(Models, SizesAndDates) {
  // Documents scale up to GB but backups stop at MB: 2147483648 bytes is 2.0 GB for a document and
  // 2048.0 MB for a backup. 1536 / 1024 gives "1.5 KB".
  struct Case { qint64 bytes; const char* document; const char* backup; } cases[] = {
      {1023, "1023 B", "1023 B"},
      {1024, "1.0 KB", "1.0 KB"},
      {1536, "1.5 KB", "1.5 KB"},
      {1048576, "1.0 MB", "1.0 MB"},
      {12582912, "12.0 MB", "12.0 MB"},
      {2147483648LL, "2.0 GB", "2048.0 MB"},
  };
  for (const auto& c : cases) {
    Document d{1, "f", c.bytes, "pdf", "Low", "green", "Other", QDateTime()};
    BackupHistoryItem b{1, "/x", c.bytes, QDateTime()};
    EXPECT_EQ(d.getFormattedFileSize(), c.document);
    EXPECT_EQ(b.getFormattedFileSize(), c.backup);
  }
  BackupHistoryItem b{1, "/x", 1, local(2025, 7, 3, 9, 5)};
  // The backup date is written day/month/year, then "at" and a 24-hour HH:MM time.
  EXPECT_EQ(b.getFormattedDate(), "3/7/2025 at 09:05");
  // A "video" type maps to its own icon name, while an unlisted type such as "zip" gets the
  // generic file icon.
  EXPECT_EQ((Document{1, "f", 1, "video", "Low", "green", "Other", QDateTime()}.getFileIcon()), "video_file");
  EXPECT_EQ((Document{1, "f", 1, "zip", "Low", "green", "Other", QDateTime()}.getFileIcon()), "insert_drive_file");
}

TEST(Models, RequestAndSearchLists) {
  PasswordCreateRequest req{"Bank", "al", "pw", std::nullopt, "Bank"};
  // The JSON is compared as a string, so key order matters, and an empty url must be written as an
  // explicit null.
  EXPECT_EQ(req.toJson().dump(), R"({"title":"Bank","username":"al","password":"pw","url":null,"tag":"Bank"})");
  Json body = {{"query", "g"}, {"expanded_query", {"g"}}, {"total", 3}, {"took_ms", 1.5},
               {"results", {{{"type", "note"}, {"id", 1}, {"title", "a"}, {"relevance_score", 80.0}, {"icon", "x"}},
                            {{"type", "password"}, {"id", 2}, {"title", "b"}, {"relevance_score", 60.0}, {"icon", "x"}},
                            {{"type", "note"}, {"id", 3}, {"title", "c"}, {"relevance_score", 60.0}, {"icon", "x"}}}}};
  SearchResponse s = SearchResponse::fromJson(body);
  // notes() keeps only results of type "note", in their original order, so the second note is id
  // 3, not id 2.
  ASSERT_EQ(s.notes().size(), 2);
  EXPECT_EQ(s.notes()[1].id, 3);
  EXPECT_TRUE(s.hasPasswords());
  EXPECT_FALSE(s.hasDocuments());
  // A blank query yields an empty response with total 0.
  EXPECT_EQ(SearchResponse::empty("   ").total, 0);
}
