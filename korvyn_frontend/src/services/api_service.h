#pragma once

// The client's one door to the backend: each operation sends one HTTP request
// to 127.0.0.1 (port 8000, or KORVYN_PORT), waits within its time limit, and
// gives a future holding the decoded record or failing with an error whose
// text form the screens show.

#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <stdexcept>

#include "models/models.h"

namespace korvyn::client {

// Every failure the client raises has a text form; for the API client's own
// errors it is "Exception: " followed by the message.
class ClientError : public std::runtime_error {
 public:
  explicit ClientError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }
  virtual QString textForm() const { return "Exception: " + message_; }

 private:
  QString message_;
};

// A failure of the connection itself (refused, broken, timed out).
class TransportError : public ClientError {
 public:
  using ClientError::ClientError;
  QString textForm() const override { return "ClientException: " + message(); }
};

class TimeoutError : public ClientError {
 public:
  using ClientError::ClientError;
  QString textForm() const override { return "TimeoutException: " + message(); }
};

// The text form of any failure that reaches a screen.
QString errorText(const std::exception& e);
QString errorText(const std::exception_ptr& e);

class ApiService {
 public:
  // The shared instance.
  static ApiService& instance();

  // Obtains the preference store; `store` replaces the default one (tests).
  static void init(std::shared_ptr<QSettings> store = nullptr);
  static bool initialized();

  std::optional<QString> getToken() const;
  void saveToken(const QString& token);
  void clearToken();

  QString baseUrl() const;

  // Accounts.
  QFuture<LoginResponse> login(const QString& email, const QString& masterPassword);
  QFuture<LoginResponse> loginWithPin(const QString& email, const QString& pin);
  QFuture<RegisterResponse> registerUser(const QString& masterPassword, const QString& username, const QString& email);
  QFuture<QVariantMap> getAccountInfo();
  QFuture<void> changeMasterPassword(const QString& currentPassword, const QString& newPassword);
  QFuture<void> setOrChangePin(const QString& masterPassword, const QString& newPin);

  // Passwords and intelligence.
  QFuture<QList<PasswordEntry>> getPasswords();
  QFuture<PasswordEntry> getPasswordById(qint64 id);
  QFuture<void> createPassword(const PasswordCreateRequest& request);
  QFuture<void> updatePassword(qint64 id, const nlohmann::ordered_json& fields);
  QFuture<void> deletePassword(qint64 id);
  QFuture<PasswordStrengthResponse> checkPasswordStrength(const QString& password);
  QFuture<PasswordGenerateResponse> generatePassword();
  QFuture<RiskReport> getRiskReport();

  // Notes.
  QFuture<QList<NoteListItem>> getNotes(const std::optional<QString>& folder = std::nullopt);
  QFuture<Note> getNote(qint64 id);
  QFuture<Note> createNote(const QString& content, const std::optional<QString>& folder);
  QFuture<void> updateNote(qint64 id, const QString& content, const QString& title);
  QFuture<void> deleteNote(qint64 id);
  QFuture<void> moveNoteToFolder(qint64 id, const QString& folder);
  QFuture<QStringList> getFolders();
  QFuture<void> createFolder(const QString& name);
  QFuture<void> deleteFolder(const QString& name);

  // Documents.
  QFuture<QList<Document>> getDocuments();
  QFuture<DocumentSensitivityResponse> analyzeFileSensitivity(const QString& fileName);
  QFuture<DocumentUploadResponse> uploadDocument(const QString& category, const QString& filePath);
  QFuture<QByteArray> previewDocument(qint64 id);
  QFuture<void> deleteDocument(qint64 id);

  // Backup.
  QFuture<BackupExportResponse> exportBackup();
  QFuture<QList<BackupHistoryItem>> getBackupHistory();
  QFuture<BackupRestoreResponse> restoreBackup(const QString& backupFilePath, const QString& masterPassword);
  QFuture<void> deleteBackupRecord(qint64 id);
  QFuture<void> downloadBackupFile(qint64 id, const QString& savePath);

  // Search.
  QFuture<SearchResponse> search(const QString& query);

  // One finished exchange.
  struct Reply {
    int status = 0;
    QByteArray body;
  };
  enum class Headers { Open, Standard, AuthOnly };

 private:
  ApiService();
  QSettings& store() const;
  QFuture<Reply> send(const QByteArray& method, const QString& path, const QByteArray& body, Headers headers,
                      int timeoutMs, class QHttpMultiPart* multipart = nullptr);

  std::unique_ptr<QNetworkAccessManager> network_;
  static std::shared_ptr<QSettings> store_;
};

inline ApiService& apiService() { return ApiService::instance(); }

}  // namespace korvyn::client
