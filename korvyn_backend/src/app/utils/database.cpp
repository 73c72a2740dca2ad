/*
 * Wraps SQLite behind DatabaseManager. The constructor applies the schema file and any missing
 * columns in one transaction. Every later query opens its own Connection, prepares one Statement,
 * binds DbValue parameters, steps it and closes again. Rows come back as DbRow vectors of DbValue,
 * whose accessors convert between storage classes. No connection is kept between calls, so
 * concurrent callers each get a separate one.
 */
#include "database.h"

#include <sqlite3.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace korvyn {
namespace {

struct AddedColumn {
  const char* table;
  const char* column;
  const char* definition;
};
constexpr AddedColumn kAddedColumns[] = {
    {"Users", "failed_pin_attempts", "INTEGER NOT NULL DEFAULT 0"},
};

// Writers wait this long for a lock held by another connection.
constexpr int kBusyTimeoutMs = 5000;

struct Connection {
  sqlite3* db = nullptr;
  // Opened without SQLite's own mutex, so each Connection must stay on one thread; opening a fresh
  // one per call meets that.
  explicit Connection(const std::filesystem::path& path) {
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open can still leave a handle that holds the error text; otherwise only the
      // code's description is available. Closing a null handle does nothing.
      std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      sqlite3_close_v2(db);
      throw DatabaseError(msg, rc);
    }
    // Waits up to kBusyTimeoutMs for a locked database before a statement fails with a busy error.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A fresh connection starts with an empty page cache; reading pages
    // through a memory map instead of one read() each keeps that cold start
    // cheap.
    exec("PRAGMA foreign_keys = ON; PRAGMA mmap_size = 268435456");
  }
  ~Connection() { sqlite3_close_v2(db); }
  // Not copyable, so the handle is closed exactly once.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      // Prefers the message that sqlite3_exec allocated, which must be released with sqlite3_free.
      std::string msg = err ? err : sqlite3_errmsg(db);
      sqlite3_free(err);
      throw DatabaseError(msg, rc);
    }
  }
  [[noreturn]] void fail(int rc) { throw DatabaseError(sqlite3_errmsg(db), rc); }
};

// Finalizes the prepared statement on scope exit, including when an error throws; finalizing a
// null statement is harmless.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

// SQLite placeholders are 1-based, so params[0] binds to ?1. SQLITE_TRANSIENT makes SQLite copy
// text and blobs, so params need not outlive the call.
void bind_all(Connection& c, sqlite3_stmt* stmt, const std::vector<DbValue>& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    int idx = static_cast<int>(i + 1);
    int rc = std::visit(
        [&](const auto& v) -> int {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::nullptr_t>) return sqlite3_bind_null(stmt, idx);
          else if constexpr (std::is_same_v<T, int64_t>) return sqlite3_bind_int64(stmt, idx, v);
          else if constexpr (std::is_same_v<T, double>) return sqlite3_bind_double(stmt, idx, v);
          else if constexpr (std::is_same_v<T, std::string>)
            return sqlite3_bind_text64(stmt, idx, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
          else
            return sqlite3_bind_blob64(stmt, idx, v.data(), v.size(), SQLITE_TRANSIENT);
        },
        params[i]);
    if (rc != SQLITE_OK) c.fail(rc);
  }
}

// Maps the column's storage class to the matching DbValue alternative, with NULL becoming nullptr.
// The byte count is read after the text or blob pointer, so it describes that same value.
DbValue column_value(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, col);
    case SQLITE_TEXT: {
      const unsigned char* t = sqlite3_column_text(stmt, col);
      return std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt, col));
    }
    case SQLITE_BLOB: {
      const uint8_t* b = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, col));
      return Bytes(b, b + sqlite3_column_bytes(stmt, col));
    }
    default: return nullptr;
  }
}

}  // namespace

// Reals are truncated toward zero, NULL reads as 0 and text or blob throws; an index past the row
// throws std::out_of_range from at().
int64_t DbRow::integer(size_t i) const {
  const DbValue& v = values.at(i);
  if (auto p = std::get_if<int64_t>(&v)) return *p;
  if (auto p = std::get_if<double>(&v)) return static_cast<int64_t>(*p);
  if (std::holds_alternative<std::nullptr_t>(v)) return 0;
  throw std::runtime_error("column " + std::to_string(i) + " is not a number");
}

double DbRow::real(size_t i) const {
  const DbValue& v = values.at(i);
  if (auto p = std::get_if<double>(&v)) return *p;
  if (auto p = std::get_if<int64_t>(&v)) return static_cast<double>(*p);
  if (std::holds_alternative<std::nullptr_t>(v)) return 0;
  throw std::runtime_error("column " + std::to_string(i) + " is not a number");
}

// Never throws on type: NULL gives "", and a real is formatted by std::to_string with six
// decimals, so 1.5 becomes "1.500000".
std::string DbRow::text(size_t i) const {
  const DbValue& v = values.at(i);
  if (auto p = std::get_if<std::string>(&v)) return *p;
  if (auto p = std::get_if<Bytes>(&v)) return to_string(*p);
  if (auto p = std::get_if<int64_t>(&v)) return std::to_string(*p);
  if (auto p = std::get_if<double>(&v)) return std::to_string(*p);
  return "";
}

std::optional<std::string> DbRow::optional_text(size_t i) const {
  if (is_null(i)) return std::nullopt;
  return text(i);
}

// Text is returned as its bytes; numbers and NULL give empty bytes.
Bytes DbRow::blob(size_t i) const {
  const DbValue& v = values.at(i);
  if (auto p = std::get_if<Bytes>(&v)) return *p;
  if (auto p = std::get_if<std::string>(&v)) return to_bytes(*p);
  return {};
}

// Case-insensitive test that the text begins with "select" after any leading whitespace; anything
// else, including empty text, counts as a write.
bool is_select_statement(std::string_view query) {
  size_t i = 0;
  while (i < query.size() && std::isspace(static_cast<unsigned char>(query[i]))) ++i;
  static constexpr std::string_view kSelect = "select";
  if (query.size() - i < kSelect.size()) return false;
  for (size_t k = 0; k < kSelect.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(query[i + k])) != kSelect[k]) return false;
  return true;
}

DatabaseManager::DatabaseManager(std::filesystem::path db_path, const std::filesystem::path& schema_file)
    : db_path_(std::move(db_path)) {
  // The schema file is required before any connection opens.
  if (!std::filesystem::exists(schema_file))
    throw SchemaMissingError("sqlite_schema.sql not found at " + schema_file.string() +
                             ". This file must ship alongside the backend.");
  std::ifstream in(schema_file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  Connection c(db_path_);
  // The rollback journal, not WAL: with a connection per statement every
  // connection would be the only one, and each would rebuild the WAL index
  // by reading the whole log (measured: search 2x slower). The mode is
  // stored in the file, so this also converts a database left in WAL mode.
  c.exec("PRAGMA journal_mode = DELETE");
  c.exec("BEGIN");
  try {
    // sqlite3_exec runs every statement in the file, all inside the BEGIN above.
    c.exec(ss.str().c_str());
    // Columns added after a table first shipped: CREATE TABLE IF NOT EXISTS
    // leaves older databases without them, and SQL has no conditional ADD.
    for (const auto& [table, column, definition] : kAddedColumns) {
      bool present = false;
      Statement info;
      const std::string pragma = std::string("PRAGMA table_info(") + table + ")";
      if (sqlite3_prepare_v2(c.db, pragma.c_str(), -1, &info.stmt, nullptr) != SQLITE_OK) c.fail(SQLITE_ERROR);
      // Column 1 of table_info is the column name.
      while (sqlite3_step(info.stmt) == SQLITE_ROW)
        present |= std::string(reinterpret_cast<const char*>(sqlite3_column_text(info.stmt, 1))) == column;
      if (!present)
        c.exec((std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + definition).c_str());
    }
    c.exec("COMMIT");
  } catch (...) {
    // Undoes the partial schema or column changes before rethrowing the original error.
    sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

QueryResult DatabaseManager::execute_query(std::string_view query, const std::vector<DbValue>& params) const {
  Connection c(db_path_);
  QueryResult result;
  result.is_select = is_select_statement(query);
  Statement s;
  // Only the first statement in the text is prepared; any text after it is ignored.
  int rc = sqlite3_prepare_v2(c.db, query.data(), static_cast<int>(query.size()), &s.stmt, nullptr);
  if (rc != SQLITE_OK) c.fail(rc);
  // Empty or comment-only text prepares to a null statement and returns the untouched result.
  if (!s.stmt) return result;  // empty statement text
  bind_all(c, s.stmt, params);
  // Outside an explicit transaction each statement commits on success and
  // leaves no trace on failure, which is exactly one transaction per call.
  if (result.is_select) {
    const int cols = sqlite3_column_count(s.stmt);
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
      DbRow row;
      row.values.reserve(static_cast<size_t>(cols));
      for (int i = 0; i < cols; ++i) row.values.push_back(column_value(s.stmt, i));
      result.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) c.fail(rc);
  } else {
    // Any rows a write yields are stepped and discarded, so the statement runs to completion.
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) c.fail(rc);
    // changes and last_insert_id are filled only for non-select statements; selects leave them
    // untouched.
    result.changes = sqlite3_changes64(c.db);
    result.last_insert_id = sqlite3_last_insert_rowid(c.db);
  }
  return result;
}

// Each of these three wrappers opens a connection for one statement and returns one field of its
// result.
std::vector<DbRow> DatabaseManager::select(std::string_view query, const std::vector<DbValue>& params) const {
  return execute_query(query, params).rows;
}

int64_t DatabaseManager::execute(std::string_view query, const std::vector<DbValue>& params) const {
  return execute_query(query, params).changes;
}

int64_t DatabaseManager::insert(std::string_view query, const std::vector<DbValue>& params) const {
  return execute_query(query, params).last_insert_id;
}

}  // namespace korvyn
