#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bytes.h"

namespace korvyn {

// A failed statement; what() is the engine's own error text.
class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class SchemaMissingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One SQL value: null, integer, real, text or byte string.
using DbValue = std::variant<std::nullptr_t, int64_t, double, std::string, Bytes>;

struct DbRow {
  std::vector<DbValue> values;

  bool is_null(size_t i) const { return std::holds_alternative<std::nullptr_t>(values.at(i)); }
  int64_t integer(size_t i) const;
  double real(size_t i) const;
  // Text columns; a BLOB is returned as its bytes. Null gives "".
  std::string text(size_t i) const;
  std::optional<std::string> optional_text(size_t i) const;
  Bytes blob(size_t i) const;
};

struct QueryResult {
  bool is_select = false;
  std::vector<DbRow> rows;        // SELECT only
  int64_t changes = 0;            // other statements: rows inserted, changed or deleted
  int64_t last_insert_id = 0;     // other statements: rowid of the newest insert on this connection
};

class DatabaseManager {
 public:
  // Remembers the path and runs `schema_file` against the database; throws
  // SchemaMissingError when the script is missing, DatabaseError when it fails.
  DatabaseManager(std::filesystem::path db_path, const std::filesystem::path& schema_file);

  // Runs one statement on its own connection. A statement whose text begins
  // (after white space) with SELECT in any case returns its rows; any other
  // returns its change count and commits. Failures roll back and throw.
  QueryResult execute_query(std::string_view query, const std::vector<DbValue>& params = {}) const;

  std::vector<DbRow> select(std::string_view query, const std::vector<DbValue>& params = {}) const;
  int64_t execute(std::string_view query, const std::vector<DbValue>& params = {}) const;
  // Runs an INSERT and gives the id of the row it created, from the same connection.
  int64_t insert(std::string_view query, const std::vector<DbValue>& params = {}) const;

  void close() const {}

  const std::filesystem::path& path() const { return db_path_; }

 private:
  std::filesystem::path db_path_;
};

bool is_select_statement(std::string_view query);

}  // namespace korvyn
