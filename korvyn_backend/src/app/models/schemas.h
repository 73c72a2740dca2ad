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

// Stored "YYYY-MM-DD HH:MM:SS" as ISO 8601 with a T; null stays null.
http::Json iso_datetime(const std::optional<std::string>& stored);

}  // namespace korvyn::schemas
