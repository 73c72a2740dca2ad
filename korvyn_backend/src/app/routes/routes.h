#pragma once

#include <vector>

#include "../http/router.h"

namespace korvyn {

struct Services;

// A route handler written as a function of the services and the request.
using RouteFunction = http::Response (*)(const Services&, http::RequestContext&);
inline http::Handler bind(const Services& s, RouteFunction fn) {
  return [&s, fn](http::RequestContext& ctx) { return fn(s, ctx); };
}

// Route groups, each mounted by the application under its prefix.
std::vector<http::Route> auth_routes(const Services& s);       // "/api/auth"
std::vector<http::Route> password_routes(const Services& s);   // "/api"
std::vector<http::Route> document_routes(const Services& s);   // "/api"
std::vector<http::Route> note_routes(const Services& s);       // "/api"
std::vector<http::Route> backup_routes(const Services& s);     // "/api"
std::vector<http::Route> search_routes(const Services& s);     // "/api"

}  // namespace korvyn
