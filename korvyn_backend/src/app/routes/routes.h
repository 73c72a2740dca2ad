#pragma once

#include <vector>

#include "../http/router.h"

namespace korvyn {

struct Services;

// Route groups, each mounted by the application under its prefix.
std::vector<http::Route> auth_routes(const Services& s);       // "/api/auth"
std::vector<http::Route> password_routes(const Services& s);   // "/api"
std::vector<http::Route> document_routes(const Services& s);   // "/api"
std::vector<http::Route> note_routes(const Services& s);       // "/api"
std::vector<http::Route> backup_routes(const Services& s);     // "/api"
std::vector<http::Route> search_routes(const Services& s);     // "/api"

}  // namespace korvyn
