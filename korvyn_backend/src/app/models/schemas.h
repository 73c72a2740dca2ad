#pragma once

#include <optional>
#include <string>

#include "../http/schema.h"

// Request and response shapes of the API, in the member order of the wire.
namespace korvyn::schemas {

http::Model register_request();
http::Model login_request();
http::Model login_with_pin_request();
http::Model change_password_request();
http::Model set_pin_request();
http::Model registration_response();
http::Model login_response();
http::Model user_info_response();
http::Model account_info_response();
http::Model confirmation_response();

http::Model password_create_request();
http::Model password_update_request();
http::Model password_created_response();
http::Model password_list_item();
http::Model password_response();
http::Model password_reuse_request();
http::Model password_reuse_response();
http::Model message_response();

http::Model password_strength_request();
http::Model password_strength_response();
http::Model password_generate_request();
http::Model password_generate_response();
http::Model risk_report_response();

http::Model folder_create_request();
http::Model folder_response();
http::Model folder_list_response();
http::Model note_create_request();
http::Model note_update_request();
http::Model note_move_request();
http::Model note_response();

std::vector<http::Field> document_upload_form();
http::Model document_upload_response();
http::Model document_response();
http::Model file_sensitivity_request();
http::Model file_sensitivity_response();

http::Model backup_export_response();
http::Model backup_restore_response();
http::Model backup_history_item();
http::Model backup_verify_response();
std::vector<http::Field> backup_file_form();

http::Model search_response();
http::Model search_suggestions_response();

// The current UTC time as ISO 8601 with a T and microseconds (left out when zero).
std::string now_iso();

// Stored "YYYY-MM-DD HH:MM:SS" as ISO 8601 with a T; null stays null.
http::Json iso_datetime(const std::optional<std::string>& stored);

}  // namespace korvyn::schemas
