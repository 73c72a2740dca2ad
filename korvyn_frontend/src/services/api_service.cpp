/*
 * Turns the local backend's HTTP API into QFuture-returning calls. Each request goes through send,
 * which builds the URL from baseUrl, sets the headers the Headers mode asks for (with the bearer
 * token from the settings store) and returns a future that settles once: with a Reply of status
 * and body, or with a timeout, transport or abandoned error. Each endpoint chains a continuation
 * that checks the status, decodes the body through a model's fromJson and throws ClientError with
 * a message. Some calls then rewrite failures through connectionFailed or strip_exception_prefix,
 * and some fall back to empty lists. init must run first, because store() throws without a store.
 */
#include "api_service.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QPromise>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace korvyn::client {

// One store for the whole process, null until init() runs.
std::shared_ptr<QSettings> ApiService::store_;

namespace {

using Reply = ApiService::Reply;
using Headers = ApiService::Headers;

// Timeouts in milliseconds; kNoLimit is 0, which makes send arm no timer at all.
constexpr int kShort = 10'000, kPreview = 30'000, kExport = 300'000, kLong = 600'000, kNoLimit = 0;
const QString kEmptyResponse = "Server returned empty response. Make sure backend is running on port 8000";
const QString kSessionExpired = "Session expired. Please login again.";

// An already-finished future carrying the exception, so early failures reach callers the same way
// network failures do.
template <typename T>
QFuture<T> failed(std::exception_ptr error) {
  QPromise<T> promise;
  QFuture<T> future = promise.future();
  promise.start();
  promise.setException(error);
  promise.finish();
  return future;
}

// An already-finished future holding the value; search uses it for blank queries.
template <typename T>
QFuture<T> ready(T value) {
  QPromise<T> promise;
  QFuture<T> future = promise.future();
  promise.start();
  promise.addResult(std::move(value));
  promise.finish();
  return future;
}

// Parses the whole body and throws the library's parse_error on invalid input, including an empty
// body.
Json parse(const QByteArray& body) { return Json::parse(body.constData(), body.constData() + body.size()); }

// The answer's "detail" text; the fallback when it has none. A body that is
// not JSON fails with the decoder's error; a detail that is not text becomes
// the message in its JSON form.
QString detailOr(const Reply& r, const QString& fallback) {
  const Json j = parse(r.body);
  // A body that parses but is not an object, such as an array, raises ModelError instead of using
  // the fallback.
  if (!j.is_object()) throw ModelError("expected a JSON object in the error answer");
  auto it = j.find("detail");
  if (it == j.end() || it->is_null()) return fallback;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  // Example: a detail given as a list comes back as its JSON text.
  return QString::fromStdString(it->dump());
}

QByteArray jsonBody(const nlohmann::ordered_json& j) { return QByteArray::fromStdString(j.dump()); }
std::string utf8(const QString& s) { return s.toStdString(); }

// Percent-encodes every reserved character, so "a b/c" becomes "a%20b%2Fc"; this makes the value
// safe both in query values and as one path segment.
QString encoded(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

// Re-raises every failure as "Connection failed: " + its text form.
template <typename T>
QFuture<T> connectionFailed(QFuture<T> f) {
  // Wraps the whole chain, so errors thrown by the status checks (for example "Invalid email or
  // password") also get the "Connection failed: " prefix.
  return f.onFailed([](const std::exception& e) -> T {
    throw ClientError("Connection failed: " + errorText(e));
  });
}

}  // namespace

QString errorText(const std::exception& e) {
  if (auto c = dynamic_cast<const ClientError*>(&e)) return c->textForm();
  // parse_error is a subclass of the library's exception type, so it must be tested before that
  // type to keep the "FormatException: " label.
  if (dynamic_cast<const ModelFormatError*>(&e) || dynamic_cast<const Json::parse_error*>(&e))
    return "FormatException: " + QString::fromUtf8(e.what());
  if (dynamic_cast<const ModelError*>(&e) || dynamic_cast<const Json::exception*>(&e))
    return "TypeError: " + QString::fromUtf8(e.what());
  return QString::fromUtf8(e.what());
}

QString errorText(const std::exception_ptr& ptr) {
  try {
    // The exception is thrown again to recover its type; anything not derived from std::exception
    // reads "Unknown error".
    std::rethrow_exception(ptr);
  } catch (const std::exception& e) {
    return errorText(e);
  } catch (...) {
    return "Unknown error";
  }
}

ApiService::ApiService() : network_(std::make_unique<QNetworkAccessManager>()) {}

ApiService& ApiService::instance() {
  // A function-local static: it is built on the first call, and that first construction is
  // thread-safe.
  static ApiService service;
  return service;
}

void ApiService::init(std::shared_ptr<QSettings> store) {
  // A null store falls back to a default QSettings; calling init again replaces the shared store.
  store_ = store ? std::move(store) : std::make_shared<QSettings>("Korvyn", "Korvyn");
}

bool ApiService::initialized() { return store_ != nullptr; }

QSettings& ApiService::store() const {
  // Callers that need the store before init get this ClientError; send catches it and returns it
  // as a failed future.
  if (!store_) throw ClientError("ApiService not initialized. Call ApiService.init() first.");
  return *store_;
}

std::optional<QString> ApiService::getToken() const {
  const QVariant v = store().value("jwt_token");
  // A missing key gives nullopt; any stored value, even an empty one, comes back as a string.
  if (!v.isValid()) return std::nullopt;
  return v.toString();
}

void ApiService::saveToken(const QString& token) {
  store().setValue("jwt_token", token);
  // sync() writes the change to storage straight away instead of waiting for QSettings to flush
  // it.
  store().sync();
}

void ApiService::clearToken() {
  store().remove("jwt_token");
  store().sync();
}

QString ApiService::baseUrl() const {
  const QByteArray port = qgetenv("KORVYN_PORT");
  return "http://127.0.0.1:" + (port.isEmpty() ? QString("8000") : QString::fromLatin1(port)) + "/api";
}

QFuture<Reply> ApiService::send(const QByteArray& method, const QString& path, const QByteArray& body, Headers headers,
                                int timeoutMs, QHttpMultiPart* multipart) {
  // StrictMode expects an already-encoded URL, which is why callers pass user text through
  // encoded().
  QNetworkRequest request(QUrl::fromEncoded((baseUrl() + path).toUtf8(), QUrl::StrictMode));
  try {
    // Open sets only Content-Type, Standard sets Content-Type and Authorization, and AuthOnly sets
    // only Authorization so the multipart body can supply its own content type.
    if (headers != Headers::AuthOnly)
      request.setRawHeader("Content-Type", "application/json");
    if (headers != Headers::Open) {
      const auto token = getToken();
      request.setRawHeader("Authorization", "Bearer " + (token ? token->toUtf8() : QByteArray("null")));
    }
  } catch (...) {
    // Until the reply takes it over, the multipart belongs to this function, so it is deleted on
    // this early exit.
    delete multipart;
    return failed<Reply>(std::current_exception());
  }
  // A multipart body is always POSTed, whatever method is passed; everything else uses
  // sendCustomRequest with the given verb.
  QNetworkReply* reply = multipart ? network_->post(request, multipart)
                                   : network_->sendCustomRequest(request, method, body);
  // The multipart becomes the reply's child, so it lives as long as the upload needs it.
  if (multipart) multipart->setParent(reply);

  // The promise always finishes: a reply dropped before it finished (the
  // network manager going away at exit) fails the future instead of leaving
  // it canceled, which continuations handle as a failure like any other.
  struct Settle {
    QPromise<Reply> promise;
    bool done = false;
    ~Settle() {
      if (done) return;
      promise.setException(std::make_exception_ptr(TransportError("Request abandoned")));
      promise.finish();
    }
  };
  // The finished handler holds the only long-lived reference; if the connection is destroyed
  // without firing, ~Settle fails the promise. The raw promise pointer stays valid for as long as
  // that handler keeps settle alive.
  auto settle = std::make_shared<Settle>();
  QPromise<Reply>* promise = &settle->promise;
  QFuture<Reply> future = promise->future();
  promise->start();
  // Shared with the finished handler so an abort caused by the timer can be told apart from other
  // aborts.
  auto timedOut = std::make_shared<bool>(false);
  if (timeoutMs > 0) {
    // The timer is the reply's child, so it goes away with the reply.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
      *timedOut = true;
      reply->abort();
    });
    timer->start(timeoutMs);
  }
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, settle, promise, timedOut, timeoutMs] {
    // Marked first so that destroying settle later cannot give the promise a second outcome.
    settle->done = true;
    reply->deleteLater();
    // A missing status attribute means no HTTP answer arrived; any real status, 4xx and 5xx
    // included, becomes a Reply for the caller to judge.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*timedOut) {
      promise->setException(std::make_exception_ptr(
          TimeoutError(QString("No answer within %1 s").arg(timeoutMs / 1000))));
    } else if (!status.isValid()) {
      promise->setException(std::make_exception_ptr(TransportError(reply->errorString())));
    } else {
      promise->addResult(Reply{status.toInt(), reply->readAll()});
    }
    promise->finish();
  });
  return future;
}

// ---- accounts ----

QFuture<LoginResponse> ApiService::login(const QString& email, const QString& masterPassword) {
  nlohmann::ordered_json b{{"email", utf8(email)}, {"master_password", utf8(masterPassword)}};
  // Unauthenticated, 10 s limit. An empty body is checked before the status, so an empty 500
  // reports kEmptyResponse; any other non-200 gets the fixed message and ignores the server's
  // detail.
  return connectionFailed(send("POST", "/auth/login", jsonBody(b), Headers::Open, kShort).then([this](Reply r) {
    if (r.body.isEmpty()) throw ClientError(kEmptyResponse);
    if (r.status != 200) throw ClientError("Invalid email or password");
    LoginResponse login = LoginResponse::fromJson(parse(r.body));
    // The token is saved before the future resolves, so later Standard requests carry it.
    saveToken(login.token);
    return login;
  }));
}

QFuture<LoginResponse> ApiService::loginWithPin(const QString& email, const QString& pin) {
  nlohmann::ordered_json b{{"email", utf8(email)}, {"pin", utf8(pin)}};
  return connectionFailed(send("POST", "/auth/login-pin", jsonBody(b), Headers::Open, kShort).then([this](Reply r) {
    if (r.body.isEmpty()) throw ClientError(kEmptyResponse);
    // Unlike login, the server's detail is shown when present.
    if (r.status != 200) throw ClientError(detailOr(r, "PIN login failed"));
    LoginResponse login = LoginResponse::fromJson(parse(r.body));
    saveToken(login.token);
    return login;
  }));
}

QFuture<RegisterResponse> ApiService::registerUser(const QString& masterPassword, const QString& username,
                                                   const QString& email) {
  nlohmann::ordered_json b{{"master_password", utf8(masterPassword)}, {"username", utf8(username)}, {"email", utf8(email)}};
  return connectionFailed(send("POST", "/auth/register", jsonBody(b), Headers::Open, kShort).then([this](Reply r) {
    if (r.body.isEmpty()) throw ClientError(kEmptyResponse);
    // Only 201 counts as success here; a 200 would go down the error path.
    if (r.status != 201) throw ClientError(detailOr(r, "Registration failed"));
    RegisterResponse reg = RegisterResponse::fromJson(parse(r.body));
    saveToken(reg.token);
    return reg;
  }));
}

QFuture<QVariantMap> ApiService::getAccountInfo() {
  return connectionFailed(send("GET", "/auth/me", {}, Headers::Standard, kShort).then([](Reply r) {
    if (r.status != 200) throw ClientError(detailOr(r, "Failed to load account info"));
    const Json j = parse(r.body);
    if (!j.is_object()) throw ModelError("expected a JSON object");
    QVariantMap map;
    // Flattens one level: {"a":1,"b":1.5,"c":[1]} maps a to qlonglong 1, b to double 1.5 and c to
    // an invalid QVariant; integers are checked before other numbers so they don't become doubles.
    for (const auto& [k, v] : j.items()) {
      const QString key = QString::fromStdString(k);
      if (v.is_string()) map.insert(key, QString::fromStdString(v.get<std::string>()));
      else if (v.is_boolean()) map.insert(key, v.get<bool>());
      else if (v.is_number_integer()) map.insert(key, static_cast<qlonglong>(v.get<qint64>()));
      else if (v.is_number()) map.insert(key, v.get<double>());
      else map.insert(key, QVariant());
    }
    return map;
  }));
}

namespace {
// Re-raises any failure as ClientError after removing the first "Exception: " (11 characters) from
// its text form; these calls use it instead of connectionFailed.
QFuture<void> strip_exception_prefix(QFuture<void> f) {
  return f.onFailed([](const std::exception& e) {
    QString text = errorText(e);
    const int at = text.indexOf("Exception: ");
    if (at >= 0) text.remove(at, 11);
    throw ClientError(text);
  });
}
}  // namespace

QFuture<void> ApiService::changeMasterPassword(const QString& currentPassword, const QString& newPassword) {
  nlohmann::ordered_json b{{"current_password", utf8(currentPassword)}, {"new_password", utf8(newPassword)}};
  return strip_exception_prefix(send("POST", "/auth/change-password", jsonBody(b), Headers::Standard, kShort).then([](Reply r) {
    if (r.status != 200) throw ClientError(detailOr(r, "Failed to change password"));
  }));
}

QFuture<void> ApiService::setOrChangePin(const QString& masterPassword, const QString& newPin) {
  nlohmann::ordered_json b{{"master_password", utf8(masterPassword)}, {"new_pin", utf8(newPin)}};
  return strip_exception_prefix(send("POST", "/auth/pin", jsonBody(b), Headers::Standard, kShort).then([](Reply r) {
    if (r.status != 200) throw ClientError(detailOr(r, "Failed to update PIN"));
  }));
}

// ---- passwords and intelligence ----

QFuture<QList<PasswordEntry>> ApiService::getPasswords() {
  // Never fails: a non-200 status, an empty body, a network error and a decode error all give an
  // empty list.
  return send("GET", "/passwords", {}, Headers::Standard, kShort)
      .then([](Reply r) {
        QList<PasswordEntry> out;
        if (r.status != 200 || r.body.isEmpty()) return out;
        for (const Json& item : parse(r.body)) out << PasswordEntry::fromListItem(item);
        return out;
      })
      .onFailed([] { return QList<PasswordEntry>{}; });
}

QFuture<PasswordEntry> ApiService::getPasswordById(qint64 id) {
  return send("GET", "/passwords/" + QString::number(id), {}, Headers::Standard, kShort).then([](Reply r) {
    // Only these single-item and report calls single out 401 with the session-expired message.
    if (r.status == 401) throw ClientError(kSessionExpired);
    if (r.status != 200 || r.body.isEmpty()) throw ClientError("Failed to load password details");
    return PasswordEntry::fromJson(parse(r.body));
  });
}

QFuture<void> ApiService::createPassword(const PasswordCreateRequest& request) {
  // kNoLimit: no timeout timer, so the request waits until the reply finishes; 200 and 201 both
  // count as success.
  return send("POST", "/passwords", jsonBody(request.toJson()), Headers::Standard, kNoLimit).then([](Reply r) {
    if (r.status != 200 && r.status != 201) throw ClientError("Failed to create password");
  });
}

QFuture<void> ApiService::updatePassword(qint64 id, const nlohmann::ordered_json& fields) {
  return send("PUT", "/passwords/" + QString::number(id), jsonBody(fields), Headers::Standard, kNoLimit).then([](Reply r) {
    if (r.status != 200) throw ClientError("Failed to update password");
  });
}

QFuture<void> ApiService::deletePassword(qint64 id) {
  return send("DELETE", "/passwords/" + QString::number(id), {}, Headers::Standard, kNoLimit).then([](Reply r) {
    if (r.status != 200) throw ClientError("Failed to delete password");
  });
}

QFuture<PasswordStrengthResponse> ApiService::checkPasswordStrength(const QString& password) {
  nlohmann::ordered_json b{{"password", utf8(password)}};
  // Open headers: no token is sent for strength checks or generation.
  return send("POST", "/ziva/password-strength", jsonBody(b), Headers::Open, kNoLimit).then([](Reply r) {
    if (r.status != 200) throw ClientError("Failed to check password strength");
    return PasswordStrengthResponse::fromJson(parse(r.body));
  });
}

QFuture<PasswordGenerateResponse> ApiService::generatePassword() {
  // Always asks for 16 characters using all four character classes.
  nlohmann::ordered_json b{{"length", 16}, {"use_uppercase", true}, {"use_lowercase", true}, {"use_numbers", true},
                           {"use_symbols", true}};
  return send("POST", "/ziva/password-generate", jsonBody(b), Headers::Open, kNoLimit).then([](Reply r) {
    if (r.status != 200) throw ClientError("Failed to generate password");
    return PasswordGenerateResponse::fromJson(parse(r.body));
  });
}

QFuture<RiskReport> ApiService::getRiskReport() {
  return send("GET", "/ziva/risk-report", {}, Headers::Standard, kShort).then([](Reply r) {
    if (r.status == 401) throw ClientError(kSessionExpired);
    if (r.status != 200) throw ClientError("Failed to load risk report");
    return RiskReport::fromJson(parse(r.body));
  });
}

// ---- notes ----

QFuture<QList<NoteListItem>> ApiService::getNotes(const std::optional<QString>& folder) {
  QString path = "/notes";
  // A nullopt or empty folder lists all notes; "Work Items" becomes "/notes?folder=Work%20Items".
  if (folder && !folder->isEmpty()) path += "?folder=" + encoded(*folder);
  return send("GET", path, {}, Headers::Standard, kShort).then([](Reply r) {
    QList<NoteListItem> out;
    // A non-200 gives an empty list, but network and parse failures still fail the future.
    if (r.status != 200) return out;
    for (const Json& item : parse(r.body)) out << NoteListItem::fromJson(item);
    return out;
  });
}

QFuture<Note> ApiService::getNote(qint64 id) {
  return send("GET", "/notes/" + QString::number(id), {}, Headers::Standard, kShort).then([](Reply r) {
    if (r.status != 200) throw ClientError("Failed to load note");
    return Note::fromJson(parse(r.body));
  });
}

QFuture<Note> ApiService::createNote(const QString& content, const std::optional<QString>& folder) {
  // The title is always "Untitled Note"; no folder is sent as JSON null.
  nlohmann::ordered_json b{{"title", "Untitled Note"}, {"content", utf8(content)},
                           {"folder", folder ? nlohmann::ordered_json(utf8(*folder)) : nlohmann::ordered_json(nullptr)}};
  return send("POST", "/notes", jsonBody(b), Headers::Standard, kShort).then([](Reply r) {
    if (r.status != 200 && r.status != 201) throw ClientError("Failed to create note");
    return Note::fromJson(parse(r.body));
  });
}

QFuture<void> ApiService::updateNote(qint64 id, const QString& content, const QString& title) {
  nlohmann::ordered_json b{{"title", utf8(title)}, {"content", utf8(content)}};
  return send("PUT", "/notes/" + QString::number(id), jsonBody(b), Headers::Standard, kShort).then([](Reply r) {
    if (r.status != 200) throw ClientError("Failed to update note");
  });
}

QFuture<void> ApiService::deleteNote(qint64 id) {
  return send("DELETE", "/notes/" + QString::number(id), {}, Headers::Standard, kShort).then([](Reply r) {
    if (r.status != 200) throw ClientError("Failed to delete note");
  });
}

QFuture<void> ApiService::moveNoteToFolder(qint64 id, const QString& folder) {
  nlohmann::ordered_json b{{"folder", utf8(folder)}};
  return send("PUT", "/notes/" + QString::number(id) + "/folder", jsonBody(b), Headers::Standard, kShort)
      .then([](Reply r) {
        if (r.status != 200) throw ClientError("Failed to move note");
      });
}

QFuture<QStringList> ApiService::getFolders() {
  return send("GET", "/notes/folders/all", {}, Headers::Standard, kShort).then([](Reply r) {
    QStringList names;
    if (r.status != 200) return names;
    // Never fails on bad data: a parse error, a non-200 status or an unexpected shape gives an
    // empty list.
    Json j;
    try {
      j = parse(r.body);
    } catch (const std::exception&) {
      return names;
    }
    const Json* list = nullptr;
    // Accepts either {"folders":[...]} or a bare array.
    if (j.is_object() && j.contains("folders") && j["folders"].is_array()) list = &j["folders"];
    else if (j.is_array()) list = &j;
    if (!list) return names;
    // Example: ["a", {"name":"b"}, {"name":null}, 3] yields ["a","b","3"]; non-string names become
    // their JSON text and empty names are dropped.
    for (const Json& e : *list) {
      QString name;
      if (e.is_object()) {
        auto it = e.find("name");
        if (it != e.end() && !it->is_null()) name = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                                      : QString::fromStdString(it->dump());
      } else {
        name = e.is_string() ? QString::fromStdString(e.get<std::string>()) : QString::fromStdString(e.dump());
      }
      if (!name.isEmpty()) names << name;
    }
    return names;
  });
}

QFuture<void> ApiService::createFolder(const QString& name) {
  nlohmann::ordered_json b{{"name", utf8(name)}};
  return send("POST", "/notes/folders", jsonBody(b), Headers::Standard, kShort).then([](Reply r) {
    if (r.status == 200 || r.status == 201) return;
    QString message = "Failed to create folder";
    try {
      const Json j = parse(r.body);
      // Only a string detail replaces the default message; an unparsable body keeps the default.
      if (j.is_object() && j.contains("detail") && j["detail"].is_string())
        message = QString::fromStdString(j["detail"].get<std::string>());
    } catch (const std::exception&) {
    }
    throw ClientError(message);
  });
}

QFuture<void> ApiService::deleteFolder(const QString& name) {
  // The name is one path segment, so "a/b" is sent as "a%2Fb".
  return send("DELETE", "/notes/folders/" + encoded(name), {}, Headers::Standard, kShort).then([](Reply r) {
    if (r.status != 200) throw ClientError(detailOr(r, "Failed to delete folder"));
  });
}

// ---- documents ----

QFuture<QList<Document>> ApiService::getDocuments() {
  return send("GET", "/documents", {}, Headers::Standard, kShort).then([](Reply r) {
    QList<Document> out;
    if (r.status != 200) return out;
    for (const Json& item : parse(r.body)) out << Document::fromJson(item);
    return out;
  });
}

QFuture<DocumentSensitivityResponse> ApiService::analyzeFileSensitivity(const QString& fileName) {
  nlohmann::ordered_json b{{"file_name", utf8(fileName)}};
  return send("POST", "/ziva/file-sensitivity", jsonBody(b), Headers::Open, kShort).then([](Reply r) {
    if (r.status != 200) throw ClientError("Failed to analyze file sensitivity");
    return DocumentSensitivityResponse::fromJson(parse(r.body));
  });
}

namespace {
QHttpPart textPart(const QString& name, const QString& value) {
  QHttpPart part;
  part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + "\"");
  part.setBody(value.toUtf8());
  return part;
}
// A file name inside the quoted Content-Disposition parameter.
QString quotedSafe(QString name) {
  // a"b becomes a%22b; CR and LF are replaced too, so the name cannot break out of the header
  // line.
  return name.replace("\"", "%22").replace("\r", "%0D").replace("\n", "%0A");
}
}  // namespace

QFuture<DocumentUploadResponse> ApiService::uploadDocument(const QString& category, const QString& filePath) {
  std::optional<QString> token;
  try {
    // The token is checked before the file is opened: a missing store fails with the store error,
    // and a missing token with "Not authenticated".
    token = getToken();
  } catch (...) {
    return failed<DocumentUploadResponse>(std::current_exception());
  }
  if (!token) return failed<DocumentUploadResponse>(std::make_exception_ptr(ClientError("Not authenticated")));
  auto* file = new QFile(filePath);
  // If the file can't be opened it is deleted and the failure names both the path and the system
  // reason.
  if (!file->open(QIODevice::ReadOnly)) {
    const QString why = file->errorString();
    delete file;
    return failed<DocumentUploadResponse>(std::make_exception_ptr(ClientError("Cannot read " + filePath + ": " + why)));
  }
  auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  QHttpPart filePart;
  filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                     "form-data; name=\"file\"; filename=\"" + quotedSafe(QFileInfo(filePath).fileName()) + "\"");
  filePart.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
  filePart.setBodyDevice(file);  // streamed from disk
  // Ownership chain: the file belongs to the form, and send hands the form to the reply.
  file->setParent(form);
  form->append(filePart);
  form->append(textPart("category", category));
  form->append(textPart("delete_original", "true"));
  // AuthOnly lets the multipart set its own boundary content type; the timeout is 600 s.
  return send("POST", "/documents/upload", {}, Headers::AuthOnly, kLong, form).then([](Reply r) {
    if (r.status == 413) throw ClientError("File too large. Maximum size is 500 MB.");
    if (r.status != 200) throw ClientError(detailOr(r, "Upload failed"));
    return DocumentUploadResponse::fromJson(parse(r.body));
  });
}

QFuture<QByteArray> ApiService::previewDocument(qint64 id) {
  return send("GET", "/documents/" + QString::number(id) + "/preview", {}, Headers::Standard, kPreview).then([](Reply r) {
    if (r.status != 200) throw ClientError("Failed to preview document");
    // Returns the raw bytes untouched, with a 30 s limit.
    return r.body;
  });
}

QFuture<void> ApiService::deleteDocument(qint64 id) {
  return send("DELETE", "/documents/" + QString::number(id), {}, Headers::Standard, kShort).then([](Reply r) {
    if (r.status != 200) throw ClientError("Failed to delete document");
  });
}

// ---- backup ----

QFuture<BackupExportResponse> ApiService::exportBackup() {
  // POST with no body; the export may take up to 300 s.
  return send("POST", "/backup/export", {}, Headers::Standard, kExport).then([](Reply r) {
    if (r.status == 401) throw ClientError(kSessionExpired);
    if (r.status != 200) throw ClientError("Failed to export backup");
    return BackupExportResponse::fromJson(parse(r.body));
  });
}

QFuture<QList<BackupHistoryItem>> ApiService::getBackupHistory() {
  return send("GET", "/backup/history", {}, Headers::Standard, kShort).then([](Reply r) {
    QList<BackupHistoryItem> out;
    if (r.status != 200) return out;
    for (const Json& item : parse(r.body)) out << BackupHistoryItem::fromJson(item);
    return out;
  });
}

QFuture<BackupRestoreResponse> ApiService::restoreBackup(const QString& backupFilePath, const QString& masterPassword) {
  std::optional<QString> token;
  try {
    token = getToken();
  } catch (...) {
    return failed<BackupRestoreResponse>(std::current_exception());
  }
  if (!token) return failed<BackupRestoreResponse>(std::make_exception_ptr(ClientError("Not authenticated")));
  auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  // Both values go as form text fields; the backup is named by path, not uploaded.
  form->append(textPart("backup_file_path", backupFilePath));
  form->append(textPart("master_password", masterPassword));
  return send("POST", "/backup/restore", {}, Headers::AuthOnly, kLong, form).then([](Reply r) {
    if (r.status == 401) throw ClientError("Invalid master password");
    if (r.status == 403) throw ClientError("Backup belongs to a different user");
    if (r.status != 200) throw ClientError(detailOr(r, "Restore failed"));
    return BackupRestoreResponse::fromJson(parse(r.body));
  });
}

QFuture<void> ApiService::deleteBackupRecord(qint64 id) {
  // delete_file=true asks for the stored file to be removed along with the record.
  return send("DELETE", "/backup/history/" + QString::number(id) + "?delete_file=true", {}, Headers::Standard, kShort)
      .then([](Reply r) {
        if (r.status != 200) throw ClientError("Failed to delete backup record");
      });
}

QFuture<void> ApiService::downloadBackupFile(qint64 id, const QString& savePath) {
  std::optional<QString> token;
  try {
    token = getToken();
  } catch (...) {
    return failed<void>(std::current_exception());
  }
  if (!token) return failed<void>(std::make_exception_ptr(ClientError("Not authenticated")));
  // The whole file is held in memory as the reply body before it is written.
  return send("GET", "/backup/download/" + QString::number(id), {}, Headers::AuthOnly, kExport).then([savePath](Reply r) {
    if (r.status != 200) throw ClientError("Failed to download backup file");
    QSaveFile out(savePath);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves any existing
    // file unchanged.
    if (!out.open(QIODevice::WriteOnly) || out.write(r.body) != r.body.size() || !out.commit())
      throw ClientError("Cannot write " + savePath);
  });
}

// ---- search ----

QFuture<SearchResponse> ApiService::search(const QString& query) {
  // A blank or whitespace-only query resolves at once with no request; otherwise at most 30
  // results are asked for.
  if (query.trimmed().isEmpty()) return ready(SearchResponse::empty(query));
  return send("GET", "/search?q=" + encoded(query) + "&limit=30", {}, Headers::Standard, kShort).then([](Reply r) {
    if (r.status == 401) throw ClientError(kSessionExpired);
    if (r.status != 200) throw ClientError("Failed to search");
    return SearchResponse::fromJson(parse(r.body));
  });
}

}  // namespace korvyn::client
