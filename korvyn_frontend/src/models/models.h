/*
 * Declares the client-side records for backend answers, the two decode error types and the date
 * parser they share. Each record is a plain aggregate filled by its static fromJson through a
 * braced list in declaration order, so the fields here and those lists must stay in the same
 * order. A few records add display or filtering helpers computed from their decoded fields.
 */
#pragma once

// Records decoded from the backend's JSON answers. Decoding is strict: a
// missing required key or a value of another type throws ModelError, an
// unparsable date-time throws ModelFormatError; nothing is repaired beyond
// the listed defaults.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace korvyn::client {

using Json = nlohmann::json;

// Base of every decode failure; catching it also catches ModelFormatError.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown only by parseDateTime, so callers can tell an unreadable date from a wrongly shaped
// answer.
class ModelFormatError : public ModelError {
 public:
  using ModelError::ModelError;
};

// ISO-8601 with a space or "T", optional seconds fraction of up to six
// digits; without a zone designator the text is local wall-clock time.
QDateTime parseDateTime(const QString& text);

struct NoteListItem {
  qint64 id;
  QString title;
  // Empty when the key is absent or null.
  std::optional<QString> folder;
  QDateTime updatedAt;
  QDateTime createdAt;

  static NoteListItem fromJson(const Json& json);
  // The default argument is evaluated at each call; passing now makes the result repeatable, for
  // example in tests.
  QString getFormattedUpdatedAt(const QDateTime& now = QDateTime::currentDateTime()) const;
};

struct Note {
  qint64 id;
  QString title;
  QString content;
  std::optional<QString> folder;
  QDateTime updatedAt;
  QDateTime createdAt;

  static Note fromJson(const Json& json);
};

struct PasswordEntry {
  qint64 id;
  QString title;
  std::optional<QString> username;
  // Always empty for records built by fromListItem, whatever the JSON held.
  std::optional<QString> password;
  std::optional<QString> url;
  std::optional<QString> tag;
  // Also 0 when strength_score is absent or null.
  qint64 strengthScore = 0;
  bool riskFlag = false;
  QDateTime createdAt;

  static PasswordEntry fromJson(const Json& json);
  static PasswordEntry fromListItem(const Json& json);
};

struct PasswordCreateRequest {
  QString title;
  QString username;
  QString password;
  std::optional<QString> url;
  std::optional<QString> tag;

  // Exactly "title", "username", "password", "url", "tag", in that order.
  nlohmann::ordered_json toJson() const;
};

struct Document {
  qint64 id;
  QString fileName;
  qint64 fileSize;
  QString fileType;
  // Kept as the text the backend sends, not a numeric score.
  QString sensitivityScore;
  QString sensitivityColor;
  QString category;
  QDateTime uploadedAt;

  static Document fromJson(const Json& json);
  // Material icon name for the file type.
  QString getFileIcon() const;
  QString getFormattedFileSize() const;
};

struct DocumentUploadResponse {
  qint64 id;
  QString fileName;
  qint64 fileSize;
  QString fileType;
  QString sensitivityScore;
  QString sensitivityColor;
  QString sensitivityReason;
  QString category;
  QString message;

  static DocumentUploadResponse fromJson(const Json& json);
};

struct DocumentSensitivityResponse {
  QString sensitivity;
  QString color;
  QString reason;
  bool requiresConfirmation;

  static DocumentSensitivityResponse fromJson(const Json& json);
};

struct SearchResultItem {
  QString type;
  qint64 id;
  QString title;
  // Read from either an integer or a float.
  double relevanceScore;
  QString icon;
  std::optional<QString> tag;
  std::optional<QString> category;
  std::optional<QString> fileType;
  std::optional<QString> sensitivity;
  std::optional<QString> folder;

  static SearchResultItem fromJson(const Json& json);
};

struct SearchResponse {
  QString query;
  QStringList expandedQuery;
  QList<SearchResultItem> results;
  qint64 total = 0;
  double tookMs = 0;

  static SearchResponse fromJson(const Json& json);
  static SearchResponse empty(const QString& query);

  // Each accessor, and each has* check, filters the whole result list again and copies the
  // matches.
  QList<SearchResultItem> passwords() const { return ofType("password"); }
  QList<SearchResultItem> documents() const { return ofType("document"); }
  QList<SearchResultItem> notes() const { return ofType("note"); }
  bool hasPasswords() const { return !passwords().isEmpty(); }
  bool hasDocuments() const { return !documents().isEmpty(); }
  bool hasNotes() const { return !notes().isEmpty(); }

 private:
  QList<SearchResultItem> ofType(const QString& type) const;
};

struct WeakPasswordItem {
  qint64 id;
  QString title;
  std::optional<QString> tag;
  qint64 strengthScore;
  QDateTime createdAt;

  static WeakPasswordItem fromJson(const Json& json);
};

struct ReusedPasswordGroup {
  QString passwordHash;
  // Raw entry objects, decoded only when entryTitles is called.
  QList<Json> entries;
  // The backend's figure, not checked against entries.size().
  qint64 count;

  static ReusedPasswordGroup fromJson(const Json& json);
  QStringList entryTitles() const;
};

struct RiskReport {
  qint64 healthScore;
  qint64 totalPasswords;
  QList<WeakPasswordItem> weakPasswords;
  QList<ReusedPasswordGroup> reusedPasswords;
  qint64 strongPasswordsCount;
  qint64 moderatePasswordsCount;
  qint64 weakPasswordsCount;

  static RiskReport fromJson(const Json& json);
  bool hasWeakPasswords() const { return !weakPasswords.isEmpty(); }
  bool hasReusedPasswords() const { return !reusedPasswords.isEmpty(); }
};

struct BackupHistoryItem {
  qint64 id;
  QString backupFilePath;
  qint64 fileSize;
  QDateTime createdAt;

  static BackupHistoryItem fromJson(const Json& json);
  QString getFormattedDate() const;
  QString getFormattedFileSize() const;
};

struct BackupExportResponse {
  QString message;
  QString filePath;
  qint64 fileSize;
  QDateTime createdAt;
  // Sorted by key, as QMap keeps them, not in the JSON's order.
  QMap<QString, qint64> includes;

  static BackupExportResponse fromJson(const Json& json);
};

struct BackupRestoreResponse {
  QString message;
  QMap<QString, qint64> restored;
  QString mode;

  static BackupRestoreResponse fromJson(const Json& json);
  // 0 for any kind the restore did not report.
  qint64 count(const QString& key) const { return restored.value(key, 0); }
};

struct LoginResponse {
  QString message;
  qint64 userId;
  QString username;
  QString token;

  static LoginResponse fromJson(const Json& json);
};

struct RegisterResponse {
  QString message;
  qint64 userId;
  QString username;
  QString email;
  QString token;

  static RegisterResponse fromJson(const Json& json);
};

struct PasswordStrengthResponse {
  qint64 score;
  QString category;
  QString color;
  QStringList feedback;

  static PasswordStrengthResponse fromJson(const Json& json);
};

struct PasswordGenerateResponse {
  QStringList suggestions;
  // Decoded from the nested strength object, which is required.
  PasswordStrengthResponse strength;

  static PasswordGenerateResponse fromJson(const Json& json);
};

}  // namespace korvyn::client
