// Median latency of search and suggestions over loopback on a full vault:
// 10,000 passwords, 2,000 notes and 2,000 documents of one user.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "bench_app.h"

namespace {

// Sends runs GET requests on one client and returns the median in milliseconds, ms[runs / 2],
// which is the upper middle for an even count. The first lost or non-200 answer stops the loop and
// returns -1, which main then prints as the median.
double median_ms(httplib::Client& client, const std::string& path, const httplib::Headers& auth, int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = client.Get(path, auth);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!r || r->status != 200) {
      std::fprintf(stderr, "%s failed\n", path.c_str());
      return -1;
    }
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main() {
  BenchApp app("korvyn-bench-search");
  httplib::Client client("127.0.0.1", app.port());
  // Keeps one connection for all requests, so the times leave out connection setup.
  client.set_keep_alive(true);
  auto reg = client.Post("/api/auth/register",
                         R"({"master_password":"bench-Passw0rd!","username":"bench","email":"bench@example.com"})",
                         "application/json");
  // The registration answer supplies both the user id that owns the inserted rows and the bearer
  // token for the searches.
  const int64_t user = nlohmann::json::parse(reg->body)["user_id"];
  const httplib::Headers auth = {{"Authorization", "Bearer " + nlohmann::json::parse(reg->body)["token"].get<std::string>()}};

  const auto& db = app.services->db_manager;
  // n: 1..count; w: ten words picked by i % 10.
  auto fill = [&](int count, const std::string& insert, const std::string& select) {
    // Each table is filled by a single INSERT … SELECT. The user id is the only bound parameter;
    // count and the SQL pieces are concatenated into the text.
    db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
                   "), w(k, word) AS (VALUES (0,'mail'),(1,'bank'),(2,'shop'),(3,'work'),(4,'cloud'),(5,'game'),"
                   "(6,'travel'),(7,'health'),(8,'school'),(9,'music')) " +
                   insert + " " + select + " FROM n JOIN w ON w.k = n.i % 10",
               {user});
  };
  // For i = 23 the title is Account 23 work (23 % 10 = 3), the tag is NULL since 23 % 3 = 2, and
  // the strength is 23; tags cycle Work, Bank, none.
  fill(10000, "INSERT INTO Passwords (user_id, title, password_encrypted, iv, tag, strength_score)",
       "SELECT ?, 'Account ' || i || ' ' || word, x'00', x'00', "
       "CASE i % 3 WHEN 0 THEN 'Work' WHEN 1 THEN 'Bank' ELSE NULL END, i % 100");
  // Notes are spread over 20 folders, Folder 0 to Folder 19, by i % 20.
  fill(2000, "INSERT INTO Notes (user_id, title, content_encrypted, iv, folder)",
       "SELECT ?, 'Note ' || i || ' ' || word, x'00', x'00', 'Folder ' || (i % 20)");
  fill(2000, "INSERT INTO Documents (user_id, file_name, file_type, sensitivity_score, category)",
       "SELECT ?, 'scan_' || i || '_' || word || '.pdf', 'pdf', 'Low', 'Other'");
  // Prints the row counts so a short fill is visible; they count all users, and the fresh
  // directory holds only the one registered here.
  std::printf("vault: %lld passwords, %lld notes, %lld documents\n",
              static_cast<long long>(db.select("SELECT COUNT(*) FROM Passwords")[0].integer(0)),
              static_cast<long long>(db.select("SELECT COUNT(*) FROM Notes")[0].integer(0)),
              static_cast<long long>(db.select("SELECT COUNT(*) FROM Documents")[0].integer(0)));

  const int runs = 200;
  // %20 is a URL-encoded space, so account%201 asks for account 1. zzz matches no inserted title
  // and times an empty answer.
  for (const char* q : {"mail", "account%201", "scan_19", "zzz"}) {
    std::printf("search q=%-12s median %.2f ms\n", q, median_ms(client, std::string("/api/search?q=") + q, auth, runs));
  }
  for (const char* q : {"ma", "note%2012", "zzz"}) {
    std::printf("suggestions q=%-9s median %.2f ms\n", q,
                median_ms(client, std::string("/api/search/suggestions?q=") + q, auth, runs));
  }
  auto sample = client.Get("/api/search?q=mail", auth);
  // took_ms comes from the server's answer, so comparing it with the medians above shows how much
  // of a request lies outside the search itself.
  std::printf("engine time of one search (took_ms): %.2f ms\n", nlohmann::json::parse(sample->body)["took_ms"].get<double>());
  std::printf("target: under 5 ms each\n");
  return 0;
}
