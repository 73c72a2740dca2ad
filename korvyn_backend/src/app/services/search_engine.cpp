/*
 * Searches one user's passwords, documents and notes by name and returns a JSON answer with ranked
 * hits, plus a lighter name-suggestion lookup. search builds one ranked SQL statement per table
 * and runs the documents and notes queries on a second thread while the passwords query runs on
 * the calling thread. It then merges the rows into Hit records, orders them by score and trims
 * them to the limit. Every database call goes through the shared DatabaseManager, which opens a
 * connection per statement, so the two threads never share one.
 */
#include "search_engine.h"

#include "../utils/text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <set>

namespace korvyn {
namespace {



// One merged row before it becomes JSON; tag is set only for passwords, category and file_type
// only for documents, and folder only for notes, with the others left null.
struct Hit {
  std::string type;
  int64_t id;
  std::string title;
  double score;
  const char* icon;
  http::Json tag, category, file_type, folder;
};

constexpr const char* kLockIcon = "\xF0\x9F\x94\x90";  // closed lock with key
constexpr const char* kPageIcon = "\xF0\x9F\x93\x84";  // page facing up
constexpr const char* kMemoIcon = "\xF0\x9F\x93\x9D";  // memo

// Per-table statement: rank 1 exact title, 2 title prefix, 3 anything else.
// LIKE already ignores the case of ASCII letters, exactly the folding LOWER()
// does, so the filter leaves LOWER() out and stays on the covering index.
std::string ranked(const char* columns, const char* table, const char* name_col, const char* extra_match) {
  // Placeholders bind in this order: user_id, the contains pattern, any placeholders inside
  // extra_match, the lowered query for the exact-match rank, then the prefix pattern, and callers
  // must pass parameters in that order. Each table returns at most 30 rows before merging.
  return std::string("SELECT ") + columns + " FROM " + table + " WHERE user_id = ? AND (" + name_col + " LIKE ?" +
         extra_match + ") ORDER BY CASE WHEN LOWER(" + name_col + ") = ? THEN 1 WHEN LOWER(" + name_col +
         ") LIKE ? THEN 2 ELSE 3 END LIMIT 30";
}

// Maps both NULL and an empty string to JSON null, so a blank tag or folder reads as absent.
http::Json non_empty_or_null(const DbRow& r, size_t i) {
  return r.is_null(i) || r.text(i).empty() ? http::Json(nullptr) : http::Json(r.text(i));
}

}  // namespace

http::Json SearchEngine::search(int64_t user_id, const std::string& query, int limit) const {
  const auto start = std::chrono::steady_clock::now();
  http::Json answer = http::Json::object();
  answer["query"] = query;
  // Only ASCII letters are folded, matching what the LIKE filter ignores.
  const std::string q = text::ascii_lower(text::trim(query));
  // A blank or all-whitespace query answers with zero results without touching the database.
  if (q.empty()) {
    answer["expanded_query"] = http::Json::array();
    answer["results"] = http::Json::array();
    answer["total"] = 0;
    answer["took_ms"] = 0;
    return answer;
  }
  // For the query " Bank ", q is "bank", pattern is "%bank%" and prefix is "bank%".
  const std::string pattern = "%" + q + "%", prefix = q + "%";

  // The tables are independent: passwords (usually the most rows) are read
  // here while another thread reads documents and notes, each statement on
  // its own connection, so the answer costs about the slowest scan.
  static const std::string passwords_sql = ranked("id, title, tag", "Passwords", "title", " OR tag LIKE ?");
  static const std::string documents_sql = ranked("id, file_name, category, file_type", "Documents", "file_name", "");
  static const std::string notes_sql = ranked("id, title, folder", "Notes", "title", "");
  // The lambda captures locals by reference; get() below is reached before they leave scope, and
  // if the passwords select throws, the std::async future's destructor waits for the thread first.
  auto others = std::async(std::launch::async, [&] {
    return std::make_pair(db_.select(documents_sql, {user_id, pattern, q, prefix}),
                          db_.select(notes_sql, {user_id, pattern, q, prefix}));
  });
  // pattern is bound twice, once for the title filter and once for the tag alternative.
  const auto password_rows = db_.select(passwords_sql, {user_id, pattern, pattern, q, prefix});
  const auto [document_rows, note_rows] = others.get();

  std::vector<Hit> hits;
  // Prefix matches, which include exact titles, score 80; any other match, including a password
  // found only by its tag, scores 60.
  auto score = [&](const std::string& name) { return text::ascii_lower(name).rfind(q, 0) == 0 ? 80.0 : 60.0; };
  for (const DbRow& r : password_rows)
    hits.push_back({"password", r.integer(0), r.text(1), score(r.text(1)), kLockIcon, non_empty_or_null(r, 2),
                    nullptr, nullptr, nullptr});
  for (const DbRow& r : document_rows)
    hits.push_back({"document", r.integer(0), r.text(1), score(r.text(1)), kPageIcon, nullptr,
                    r.is_null(2) ? http::Json(nullptr) : http::Json(r.text(2)),
                    r.is_null(3) ? http::Json(nullptr) : http::Json(r.text(3)), nullptr});
  for (const DbRow& r : note_rows)
    hits.push_back({"note", r.integer(0), r.text(1), score(r.text(1)), kMemoIcon, nullptr, nullptr, nullptr,
                    non_empty_or_null(r, 2)});

  // Stable, so equal scores keep passwords before documents before notes, each in the rank order
  // its SQL returned.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
  // Up to 90 rows can reach this point; a negative limit empties the list.
  if (static_cast<int>(hits.size()) > limit) hits.resize(static_cast<size_t>(std::max(limit, 0)));

  http::Json results = http::Json::array();
  for (const Hit& h : hits) {
    http::Json item = http::Json::object();
    item["type"] = h.type;
    item["id"] = h.id;
    item["title"] = h.title;
    item["relevance_score"] = h.score;
    item["icon"] = h.icon;
    item["tag"] = h.tag;
    item["category"] = h.category;
    // Always null here; search computes no sensitivity.
    item["sensitivity"] = nullptr;
    item["file_type"] = h.file_type;
    item["folder"] = h.folder;
    results.push_back(std::move(item));
  }
  // Holds the query as given, not the trimmed and lowered form.
  answer["expanded_query"] = http::Json::array({query});
  answer["total"] = results.size();
  answer["results"] = std::move(results);
  // Keep the member order of the answer: results before total.
  http::Json ordered = http::Json::object();
  for (const char* k : {"query", "expanded_query", "results", "total"}) ordered[k] = std::move(answer[k]);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Rounded to two decimals, so 3.14159 ms becomes 3.14.
  ordered["took_ms"] = std::round(ms * 100.0) / 100.0;
  return ordered;
}

// Needs at least two characters of input, matches by substring in each table and keeps the first
// occurrence of each distinct name.
std::vector<std::string> SearchEngine::get_suggestions(int64_t user_id, const std::string& partial, int limit) const {
  const std::string p = text::ascii_lower(text::trim(partial));
  std::vector<std::string> out;
  // Counts code points by skipping UTF-8 continuation bytes, so "é" (two bytes) counts as one and
  // returns nothing.
  if (std::count_if(p.begin(), p.end(), [](char c) { return (c & 0xc0) != 0x80; }) < 2) return out;
  const std::string pattern = "%" + p + "%";
  std::set<std::string> seen;
  // Tables are read one after another, passwords first, each giving at most 10 names, so up to 30
  // reach the limit.
  for (const char* sql :
       {"SELECT DISTINCT title FROM Passwords WHERE user_id = ? AND title LIKE ? LIMIT 10",
        "SELECT DISTINCT file_name FROM Documents WHERE user_id = ? AND file_name LIKE ? LIMIT 10",
        "SELECT DISTINCT title FROM Notes WHERE user_id = ? AND title LIKE ? LIMIT 10"}) {
    for (const DbRow& r : db_.select(sql, {user_id, pattern})) {
      const std::string name = r.text(0);
      // Empty names are dropped, and duplicates across tables are removed by exact byte
      // comparison, so names that differ only in case both survive.
      if (!name.empty() && seen.insert(name).second) out.push_back(name);
    }
  }
  // A negative limit yields an empty list.
  if (static_cast<int>(out.size()) > limit) out.resize(static_cast<size_t>(std::max(limit, 0)));
  return out;
}

}  // namespace korvyn
