#pragma once

#include <vector>

#include "../http/router.h"

namespace korvyn {

struct Services;

// Route groups, each mounted by the application under its prefix.
std::vector<http::Route> auth_routes(const Services& s);       // "/api/auth"
std::vector<http::Route> password_routes(const Services& s);   // "/api"

}  // namespace korvyn
