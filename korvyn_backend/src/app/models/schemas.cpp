/*
 * Describes every request body, upload form and response of the API as Model values built from
 * field helpers (str, integer, boolean, array, object, file) whose chained calls add rules:
 * optional with or without a default, allow_null, length or number bounds, a fixed list of values,
 * a format tag or a custom check. Each function builds a fresh Model on every call, and the route
 * tables pair them with their handlers. Two time helpers turn the current time and stored database
 * timestamps into the ISO form the responses carry.
 */
#include "schemas.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace korvyn::schemas {

using http::Model;
using http::Type;
using namespace http;

namespace {
// Shared by the list check and the custom rule of password_create_request; the error text in that
// rule names the same six tags by hand and must change with them.
const std::vector<std::string> kTags = {"Bank", "Social", "Work", "Email", "Shopping", "Other"};
}

Model register_request() {
  // The PIN may be absent or null; register_user checks its format itself and treats an empty
  // string as no PIN.
  return {"RegisterRequest",
          {str("master_password"), str("username"), str("email"), str("pin").optional().allow_null()}};
}
Model login_request() { return {"LoginRequest", {str("email"), str("master_password")}}; }
Model login_with_pin_request() { return {"LoginWithPinRequest", {str("email"), str("pin")}}; }
Model change_password_request() { return {"ChangePasswordRequest", {str("current_password"), str("new_password")}}; }
Model set_pin_request() { return {"SetPinRequest", {str("master_password"), str("new_pin")}}; }

Model registration_response() {
  return {"RegistrationResponse",
          {str("message"), integer("user_id"), str("username"), str("email"), str("token")}};
}
Model login_response() {
  return {"LoginResponse", {str("message"), integer("user_id"), str("username"), str("token")}};
}
Model user_info_response() {
  return {"UserInfoResponse",
          {integer("user_id"), str("username"), str("email"), str("created_at"), boolean("has_passwords"),
           boolean("has_documents"), boolean("has_notes")}};
}
Model account_info_response() {
  return {"AccountInfoResponse",
          {integer("user_id"), str("username"), str("email"), str("created_at"), boolean("has_pin")}};
}
Model confirmation_response() { return {"ConfirmationResponse", {str("message"), boolean("success")}}; }

Model password_create_request() {
  // Title, username and password must be present and non-empty; url and tag may be missing or
  // null.
  return {"PasswordCreateRequest",
          {str("title").min_len(1).max_len(200), str("username").min_len(1), str("password").min_len(1),
           str("url").optional().allow_null().max_len(500),
           str("tag").optional().allow_null().max_len(50).one_of(kTags).rule([](Json& v) -> std::optional<std::string> {
             // The rule returns nullopt to accept and a message to refuse. Null, non-strings and
             // "" pass it, so an empty tag counts as no tag; any other value must equal one of
             // kTags exactly, so "bank" is refused.
             if (!v.is_string() || v.get_ref<const std::string&>().empty()) return std::nullopt;
             for (const auto& t : kTags)
               if (v == t) return std::nullopt;
             return "Tag must be one of: Bank, Social, Work, Email, Shopping, Other";
           })}};
}
Model password_update_request() {
  // Every member is optional and nullable so a client sends only the members it changes.
  return {"PasswordUpdateRequest",
          {str("title").optional().allow_null().max_len(200), str("username").optional().allow_null(),
           str("password").optional().allow_null(), str("url").optional().allow_null().max_len(500),
           str("tag").optional().allow_null().max_len(50)}};
}
Model password_created_response() {
  return {"PasswordCreatedResponse",
          {str("message"), integer("id"), integer("strength_score"), str("strength_category")}};
}
Model password_list_item() {
  return {"PasswordListItem",
          {integer("id"), str("title"), str("tag").allow_null(), integer("strength_score"), boolean("risk_flag"),
           str("created_at").with_format("date-time")}};
}
Model password_response() {
  return {"PasswordResponse",
          {integer("id"), str("title"), str("username"), str("password"), str("url").allow_null(),
           str("tag").allow_null(), integer("strength_score"), boolean("risk_flag"),
           str("created_at").with_format("date-time")}};
}
// The password may be missing or null, so the handler has to cope with no value.
Model password_reuse_request() { return {"PasswordReuseRequest", {str("password").optional().allow_null()}}; }
Model password_reuse_response() {
  // The count member may be left out of the answer.
  return {"PasswordReuseResponse", {boolean("reused"), integer("count").optional(), array("entries", Type::Object)}};
}
Model message_response() { return {"MessageResponse", {str("message")}}; }

Model password_strength_request() {
  // As with reuse, an absent or null password reaches the handler.
  return {"PasswordStrengthRequest", {str("password").optional().allow_null()}};
}
Model password_strength_response() {
  // The score is bounded to 0..100.
  return {"PasswordStrengthResponse",
          {integer("score").range(0, 100), str("category"), str("color"), array("feedback", Type::String)}};
}
Model password_generate_request() {
  return {"PasswordGenerateRequest",
          {integer("length").optional(16).range(8, 64), boolean("use_uppercase").optional(true),
           boolean("use_lowercase").optional(true), boolean("use_numbers").optional(true),
           boolean("use_symbols").optional(true), boolean("avoid_ambiguous").optional(true)}};
}
Model password_generate_response() {
  // The strength member is an untyped object.
  return {"PasswordGenerateResponse", {array("suggestions", Type::String), object("strength")}};
}
Model risk_report_response() {
  return {"RiskReportResponse",
          {integer("health_score").range(0, 100), integer("total_passwords"), array("weak_passwords", Type::Object),
           array("reused_passwords", Type::Object), integer("strong_passwords_count"),
           integer("moderate_passwords_count"), integer("weak_passwords_count")}};
}

Model folder_create_request() {
  return {"FolderCreateRequest",
          {str("name").min_len(1).max_len(100).rule(rules::strip_not_empty("Folder name cannot be empty"))}};
}
Model folder_response() {
  return {"FolderResponse", {integer("id"), str("name"), str("created_at").with_format("date-time")}};
}
Model folder_list_response() { return {"FolderListResponse", {array("folders", Type::Object)}}; }
Model note_create_request() {
  return {"NoteCreateRequest",
          {str("title").min_len(1).max_len(200).rule(rules::strip_not_empty("Title cannot be empty")),
           str("content").optional(""), str("folder").optional().allow_null().max_len(100)}};
}
Model note_update_request() {
  return {"NoteUpdateRequest",
          {str("title").optional().allow_null().max_len(200), str("content").optional().allow_null(),
           str("folder").optional().allow_null().max_len(100)}};
}
Model note_move_request() {
  // Type::Any leaves the value unchecked, so the move handler must accept strings, null or
  // anything else.
  return {"NoteMoveRequest", {Field("folder", Type::Any).optional().describe("Target folder; empty for none")}};
}
Model note_response() {
  return {"NoteResponse",
          {integer("id"), str("title"), str("content"), str("folder").allow_null(),
           str("updated_at").with_format("date-time"), str("created_at").with_format("date-time")}};
}

// A multipart form rather than a JSON body: one file, a category from a fixed list of five, and
// delete_original which defaults to true.
std::vector<Field> document_upload_form() {
  return {file("file"), str("category").one_of({"IDs", "Certificates", "Contracts", "Finance", "Other"}),
          boolean("delete_original").optional(true)};
}
Model document_upload_response() {
  return {"DocumentUploadResponse",
          {integer("id"), str("file_name"), integer("file_size"), str("file_type"), str("sensitivity_score"),
           str("sensitivity_color"), str("sensitivity_reason"), str("category"), str("message"),
           boolean("original_deleted")}};
}
Model document_response() {
  return {"DocumentResponse",
          {integer("id"), str("file_name"), integer("file_size"), str("file_type"), str("sensitivity_score"),
           str("category").allow_null(), str("uploaded_at").with_format("date-time")}};
}
Model file_sensitivity_request() {
  return {"FileSensitivityRequest", {str("file_name").optional().allow_null()}};
}
Model file_sensitivity_response() {
  return {"FileSensitivityResponse",
          {str("sensitivity"), str("color"), str("reason"), boolean("requires_confirmation")}};
}

Model backup_export_response() {
  return {"BackupExportResponse",
          {str("message"), str("file_path"), integer("file_size"), str("created_at").with_format("date-time"),
           object("includes")}};
}
Model backup_restore_response() {
  return {"BackupRestoreResponse", {str("message"), object("restored"), str("mode")}};
}
Model backup_history_item() {
  return {"BackupHistoryItem",
          {integer("id"), str("backup_file_path"), integer("file_size"), str("created_at").with_format("date-time")}};
}
Model backup_verify_response() {
  return {"BackupVerifyResponse",
          {boolean("valid"), str("version").allow_null(), str("exported_at").allow_null().with_format("date-time"),
           object("contains").allow_null(), str("error").allow_null()}};
}
// Both members are required strings; the restore and verify handlers read them from the form.
std::vector<Field> backup_file_form() { return {str("backup_file_path"), str("master_password")}; }

Model search_response() {
  return {"SearchResponse",
          {str("query"), array("expanded_query", Type::String), array("results", Type::Object), integer("total"),
           number("took_ms")}};
}
Model search_suggestions_response() {
  return {"SearchSuggestionsResponse", {array("suggestions", Type::String)}};
}

std::string now_iso() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  // Microseconds within the current second: if the epoch count ends in 123456 this is 123456 and
  // the text gets ".123456"; when it is exactly 0 no fraction is written.
  const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm tm{};
  // gmtime_r fills the caller's tm, so threads never share a result buffer.
  gmtime_r(&t, &tm);
  char buf[40];
  // The pattern always yields 19 characters, well inside the 40-byte buffer.
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string out = buf;
  if (micros != 0) {
    char frac[16];
    // %06lld pads with zeros so 5000 microseconds reads ".005000", not ".5000".
    std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(micros));
    out += frac;
  }
  return out;
}

Json iso_datetime(const std::optional<std::string>& stored) {
  if (!stored) return nullptr;
  std::string s = *stored;
  // In "YYYY-MM-DD HH:MM:SS" the space sits at index 10 and becomes 'T'; a date alone, or text
  // that already has a T, passes through unchanged.
  if (s.size() > 10 && s[10] == ' ') s[10] = 'T';
  return s;
}

}  // namespace korvyn::schemas
