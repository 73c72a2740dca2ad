#pragma once

#include <cstdint>
#include <string>

#include "../http/errors.h"
#include "../utils/database.h"

namespace korvyn {

// Finds a user's passwords, documents and notes by their plain-text names.
// Never decrypts anything; stateless.
class SearchEngine {
 public:
  explicit SearchEngine(const DatabaseManager& db) : db_(db) {}

  // The search answer: query, expanded_query, results, total, took_ms.
  http::Json search(int64_t user_id, const std::string& query, int limit = 30) const;
  // Distinct matching names, at most `limit`.
  std::vector<std::string> get_suggestions(int64_t user_id, const std::string& partial, int limit = 10) const;

 private:
  const DatabaseManager& db_;
};

}  // namespace korvyn
