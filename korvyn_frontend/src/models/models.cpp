/*
 * Turns parsed JSON answers into the client's record types and formats some of their fields for
 * display. Every fromJson wraps its object in a Reader and pulls each field through a typed
 * accessor inside a braced list, which C++ evaluates left to right, so the first bad key in field
 * order is the one reported. Reader throws ModelError for a missing key or a wrong kind, and
 * parseDateTime throws ModelFormatError for date text it cannot read. Nested lists go through
 * list_of, where one bad element fails the whole record.
 */
#include "models.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace korvyn::client {
namespace {

// Names a value's kind for error messages; signed and unsigned integers both read as "integer",
// and kinds not listed, such as binary, fall to "value".
const char* type_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "number";
    case Json::value_t::string: return "text";
    case Json::value_t::array: return "list";
    case Json::value_t::object: return "object";
    default: return "value";
  }
}

// Typed access to one JSON object, by the decoding rules of the records.
class Reader {
 public:
  // Holds only a reference, so a Reader must not outlive the JSON it wraps; anything but an
  // object, null included, is rejected before any key is read.
  explicit Reader(const Json& o) : o_(o) {
    if (!o.is_object()) throw ModelError(std::string("expected a JSON object, got ") + type_name(o));
  }

  // A key present with a null value counts as present and then fails the kind check, since no
  // predicate here accepts null; the two messages tell a missing key from a mistyped one.
  const Json& required(const char* key, bool ok(const Json&), const char* what) const {
    auto it = o_.find(key);
    if (it == o_.end()) throw ModelError(std::string("missing key \"") + key + "\"");
    if (!ok(*it)) throw ModelError(std::string("key \"") + key + "\": expected " + what + ", got " + type_name(*it));
    return *it;
  }
  // Absent and null both give nullptr, so callers fall back or leave the field empty; a present
  // value of the wrong kind still throws.
  const Json* optional(const char* key, bool ok(const Json&), const char* what) const {
    auto it = o_.find(key);
    if (it == o_.end() || it->is_null()) return nullptr;
    if (!ok(*it)) throw ModelError(std::string("key \"") + key + "\": expected " + what + ", got " + type_name(*it));
    return &*it;
  }

  // is_int takes signed and unsigned integers but not floats, so 3.0 fails an integer key; is_num
  // takes both, so an integer passes wherever a number is asked for.
  static bool is_int(const Json& v) { return v.is_number_integer(); }
  static bool is_num(const Json& v) { return v.is_number(); }
  static bool is_text(const Json& v) { return v.is_string(); }
  static bool is_bool(const Json& v) { return v.is_boolean(); }
  static bool is_list(const Json& v) { return v.is_array(); }
  static bool is_map(const Json& v) { return v.is_object(); }

  qint64 integer(const char* key) const { return required(key, is_int, "integer").get<qint64>(); }
  qint64 integer_or(const char* key, qint64 fallback) const {
    const Json* v = optional(key, is_int, "integer");
    return v ? v->get<qint64>() : fallback;
  }
  double number(const char* key) const { return required(key, is_num, "number").get<double>(); }
  bool boolean(const char* key) const { return required(key, is_bool, "boolean").get<bool>(); }
  QString text(const char* key) const { return qs(required(key, is_text, "text")); }
  QString text_or(const char* key, const QString& fallback) const {
    const Json* v = optional(key, is_text, "text");
    return v ? qs(*v) : fallback;
  }
  std::optional<QString> opt_text(const char* key) const {
    const Json* v = optional(key, is_text, "text");
    return v ? std::optional<QString>(qs(*v)) : std::nullopt;
  }
  // A non-text value throws ModelError here, while well-typed text that is not a readable date
  // throws ModelFormatError from parseDateTime.
  QDateTime datetime(const char* key) const { return parseDateTime(text(key)); }
  const Json& list(const char* key) const { return required(key, is_list, "list"); }
  // Every element must be a string; an empty list gives an empty QStringList, and one non-string
  // element fails the whole key without naming its position.
  QStringList texts(const char* key) const {
    QStringList out;
    for (const Json& e : list(key)) {
      if (!e.is_string()) throw ModelError(std::string("key \"") + key + "\": expected a list of text");
      out << qs(e);
    }
    return out;
  }
  QMap<QString, qint64> counts(const char* key) const {
    QMap<QString, qint64> out;
    for (const auto& [k, v] : required(key, is_map, "object").items()) {
      if (!v.is_number_integer()) throw ModelError(std::string("key \"") + key + "\": expected integer counts");
      out.insert(QString::fromStdString(k), v.get<qint64>());
    }
    return out;
  }
  const Json& raw() const { return o_; }

  static QString qs(const Json& v) { return QString::fromStdString(v.get_ref<const std::string&>()); }

 private:
  const Json& o_;
};

// Decodes each element with T::fromJson; a non-object element throws from Reader's constructor,
// and the first failure discards the whole list.
template <typename T>
QList<T> list_of(const Reader& r, const char* key) {
  QList<T> out;
  for (const Json& e : r.list(key)) out << T::fromJson(e);
  return out;
}

QString one_decimal(double v) { return QString::number(v, 'f', 1); }

}  // namespace

QDateTime parseDateTime(const QString& text) {
  static const QRegularExpression re(
      R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?(Z|[+-]\d{2}(?::?\d{2})?)?$)");
  const auto m = re.match(text);
  if (!m.hasMatch()) throw ModelFormatError("Invalid date format: " + text.toStdString());
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  // The fraction is padded to six digits and cut to milliseconds: ".5" becomes 500000 and then 500
  // ms, and ".123456" becomes 123 ms, the last three digits dropped.
  const int ms = m.captured(7).isEmpty() ? 0 : m.captured(7).leftJustified(6, '0').toInt() / 1000;
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt(), ms);
  // The pattern fixes only digit counts, so out-of-range fields such as month 13, day 31 of a
  // 30-day month, or hour 25 are caught here.
  if (!date.isValid() || !time.isValid()) throw ModelFormatError("Invalid date format: " + text.toStdString());
  const QString zone = m.captured(8);
  if (zone.isEmpty()) return QDateTime(date, time, Qt::LocalTime);
  int offset = 0;
  if (zone != "Z") {
    const QString digits = QString(zone).remove(':');
    // Offset in seconds, signed by the first character: "+05:30" loses its colon to "+0530",
    // giving 5·3600 + 30·60 = 19800; "-03" has no minute digits, so mid(3, 2) is empty, reads as
    // 0, and the result is -10800.
    offset = (digits.mid(1, 2).toInt() * 3600 + digits.mid(3, 2).toInt() * 60) * (zone[0] == '-' ? -1 : 1);
  }
  return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
}

NoteListItem NoteListItem::fromJson(const Json& json) {
  Reader r(json);
  return {r.integer("id"), r.text("title"), r.opt_text("folder"), r.datetime("updated_at"), r.datetime("created_at")};
}

// Ages are whole units floored by integer division; an updatedAt later than now gives a negative
// count and reads as "Just now".
QString NoteListItem::getFormattedUpdatedAt(const QDateTime& now) const {
  const qint64 seconds = updatedAt.secsTo(now);
  if (seconds < 0) return "Just now";
  const qint64 days = seconds / 86400, hours = seconds / 3600, minutes = seconds / 60;
  auto ago = [](qint64 n, const char* unit) {
    return QString::number(n) + " " + unit + (n >= 2 ? "s" : "") + " ago";
  };
  // Beyond seven whole days the date is shown unpadded as day/month/year; 7 days 23 hours still
  // floors to 7 and reads "7 days ago", while 8 days switches to the date.
  if (days > 7) {
    const QDate d = updatedAt.date();
    return QString("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
  }
  if (days >= 1) return ago(days, "day");
  if (hours >= 1) return ago(hours, "hour");
  if (minutes >= 1) return ago(minutes, "minute");
  return "Just now";
}

Note Note::fromJson(const Json& json) {
  Reader r(json);
  return {r.integer("id"), r.text("title"), r.text_or("content", ""), r.opt_text("folder"), r.datetime("updated_at"),
          r.datetime("created_at")};
}

PasswordEntry PasswordEntry::fromJson(const Json& json) {
  Reader r(json);
  // risk_flag bypasses Reader's checks: absent, null or any non-boolean value gives false instead
  // of throwing.
  const Json* flag = json.contains("risk_flag") ? &json["risk_flag"] : nullptr;
  return {r.integer("id"), r.text("title"), r.opt_text("username"), r.opt_text("password"), r.opt_text("url"),
          r.opt_text("tag"), r.integer_or("strength_score", 0), flag && flag->is_boolean() && flag->get<bool>(),
          r.datetime("created_at")};
}

// Username, password and url are left empty even when the JSON carries them; only the listing
// fields are read.
PasswordEntry PasswordEntry::fromListItem(const Json& json) {
  Reader r(json);
  const Json* flag = json.contains("risk_flag") ? &json["risk_flag"] : nullptr;
  return {r.integer("id"), r.text("title"), std::nullopt, std::nullopt, std::nullopt, r.opt_text("tag"),
          r.integer_or("strength_score", 0), flag && flag->is_boolean() && flag->get<bool>(), r.datetime("created_at")};
}

// ordered_json keeps insertion order; username and password are always strings, an empty one sent
// as "", while an absent url or tag is sent as an explicit null rather than left out.
nlohmann::ordered_json PasswordCreateRequest::toJson() const {
  nlohmann::ordered_json j;
  j["title"] = title.toStdString();
  j["username"] = username.toStdString();
  j["password"] = password.toStdString();
  j["url"] = url ? nlohmann::ordered_json(url->toStdString()) : nlohmann::ordered_json(nullptr);
  j["tag"] = tag ? nlohmann::ordered_json(tag->toStdString()) : nlohmann::ordered_json(nullptr);
  return j;
}

// Only category has a fallback, "Other" when absent or null; sensitivity_score is required text,
// not a number.
Document Document::fromJson(const Json& json) {
  Reader r(json);
  return {r.integer("id"), r.text("file_name"), r.integer("file_size"), r.text("file_type"),
          r.text("sensitivity_score"), r.text("sensitivity_color"), r.text_or("category", "Other"),
          r.datetime("uploaded_at")};
}

QString Document::getFileIcon() const {
  if (fileType == "image") return "image";
  if (fileType == "pdf") return "picture_as_pdf";
  if (fileType == "video") return "video_file";
  if (fileType == "audio") return "audiotrack";
  if (fileType == "document") return "description";
  return "insert_drive_file";
}

// Binary steps at 1024, 1024² and 1024³: 1023 prints "1023 B" and 1536 prints "1.5 KB".
QString Document::getFormattedFileSize() const {
  const double s = static_cast<double>(fileSize);
  if (fileSize < 1024) return QString::number(fileSize) + " B";
  if (fileSize < 1048576) return one_decimal(s / 1024) + " KB";
  if (fileSize < 1073741824) return one_decimal(s / 1048576) + " MB";
  return one_decimal(s / 1073741824) + " GB";
}

DocumentUploadResponse DocumentUploadResponse::fromJson(const Json& json) {
  Reader r(json);
  return {r.integer("id"),          r.text("file_name"),         r.integer("file_size"),
          r.text("file_type"),      r.text("sensitivity_score"), r.text("sensitivity_color"),
          r.text("sensitivity_reason"), r.text("category"),      r.text("message")};
}

DocumentSensitivityResponse DocumentSensitivityResponse::fromJson(const Json& json) {
  Reader r(json);
  return {r.text("sensitivity"), r.text("color"), r.text("reason"), r.boolean("requires_confirmation")};
}

// relevance_score may be an integer or a float; the five trailing text keys may each be absent or
// null.
SearchResultItem SearchResultItem::fromJson(const Json& json) {
  Reader r(json);
  return {r.text("type"),        r.integer("id"),        r.text("title"),           r.number("relevance_score"),
          r.text("icon"),        r.opt_text("tag"),      r.opt_text("category"),    r.opt_text("file_type"),
          r.opt_text("sensitivity"), r.opt_text("folder")};
}

SearchResponse SearchResponse::fromJson(const Json& json) {
  Reader r(json);
  return {r.text("query"), r.texts("expanded_query"), list_of<SearchResultItem>(r, "results"), r.integer("total"),
          r.number("took_ms")};
}

SearchResponse SearchResponse::empty(const QString& query) { return {query, {}, {}, 0, 0}; }

QList<SearchResultItem> SearchResponse::ofType(const QString& type) const {
  QList<SearchResultItem> out;
  for (const auto& item : results)
    if (item.type == type) out << item;
  return out;
}

WeakPasswordItem WeakPasswordItem::fromJson(const Json& json) {
  Reader r(json);
  return {r.integer("id"), r.text("title"), r.opt_text("tag"), r.integer("strength_score"), r.datetime("created_at")};
}

// Entries are kept as raw JSON objects; only their being objects is checked, so a missing title
// surfaces later in entryTitles. count is taken as sent, not checked against the number of
// entries.
ReusedPasswordGroup ReusedPasswordGroup::fromJson(const Json& json) {
  Reader r(json);
  QList<Json> entries;
  for (const Json& e : r.list("entries")) {
    if (!e.is_object()) throw ModelError("key \"entries\": expected a list of objects");
    entries << e;
  }
  return {r.text("password_hash"), entries, r.integer("count")};
}

QStringList ReusedPasswordGroup::entryTitles() const {
  QStringList out;
  for (const Json& e : entries) out << Reader(e).text("title");
  return out;
}

RiskReport RiskReport::fromJson(const Json& json) {
  Reader r(json);
  return {r.integer("health_score"),
          r.integer("total_passwords"),
          list_of<WeakPasswordItem>(r, "weak_passwords"),
          list_of<ReusedPasswordGroup>(r, "reused_passwords"),
          r.integer("strong_passwords_count"),
          r.integer("moderate_passwords_count"),
          r.integer("weak_passwords_count")};
}

BackupHistoryItem BackupHistoryItem::fromJson(const Json& json) {
  Reader r(json);
  return {r.integer("id"), r.text("backup_file_path"), r.integer("file_size"), r.datetime("created_at")};
}

// Day, month and year are unpadded, hour and minute padded to two digits, so 9:05 shows as "at
// 09:05"; values are in local time when createdAt came from parseDateTime.
QString BackupHistoryItem::getFormattedDate() const {
  const QDate d = createdAt.date();
  const QTime t = createdAt.time();
  return QString("%1/%2/%3 at %4:%5")
      .arg(d.day())
      .arg(d.month())
      .arg(d.year())
      .arg(t.hour(), 2, 10, QChar('0'))
      .arg(t.minute(), 2, 10, QChar('0'));
}

QString BackupHistoryItem::getFormattedFileSize() const {
  const double s = static_cast<double>(fileSize);
  if (fileSize < 1024) return QString::number(fileSize) + " B";
  if (fileSize >= 1048576) return one_decimal(s / 1048576) + " MB";
  return one_decimal(s / 1024) + " KB";
}

BackupExportResponse BackupExportResponse::fromJson(const Json& json) {
  Reader r(json);
  return {r.text("message"), r.text("file_path"), r.integer("file_size"), r.datetime("created_at"), r.counts("includes")};
}

BackupRestoreResponse BackupRestoreResponse::fromJson(const Json& json) {
  Reader r(json);
  return {r.text("message"), r.counts("restored"), r.text("mode")};
}

LoginResponse LoginResponse::fromJson(const Json& json) {
  Reader r(json);
  return {r.text("message"), r.integer("user_id"), r.text("username"), r.text("token")};
}

RegisterResponse RegisterResponse::fromJson(const Json& json) {
  Reader r(json);
  return {r.text("message"), r.integer("user_id"), r.text("username"), r.text("email"), r.text("token")};
}

PasswordStrengthResponse PasswordStrengthResponse::fromJson(const Json& json) {
  Reader r(json);
  return {r.integer("score"), r.text("category"), r.text("color"), r.texts("feedback")};
}

PasswordGenerateResponse PasswordGenerateResponse::fromJson(const Json& json) {
  Reader r(json);
  // nlohmann's const operator[] needs the key to exist, so presence is checked first; strength
  // must then be a full strength object, and its own errors propagate unchanged.
  if (!json.contains("strength")) throw ModelError("missing key \"strength\"");
  return {r.texts("suggestions"), PasswordStrengthResponse::fromJson(json["strength"])};
}

}  // namespace korvyn::client
