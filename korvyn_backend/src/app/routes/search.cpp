// One search over passwords, documents and notes, and name suggestions.
#include "../application.h"
#include "../models/schemas.h"
#include "routes.h"

namespace korvyn {

using http::Json;
using http::RequestContext;
using http::Response;
using http::Route;

// Both handlers capture s by reference, so Services must outlive these routes.
std::vector<Route> search_routes(const Services& s) {
  return {
      Route{.method = "GET", .path = "/search", .summary = "Search", .auth = true,
            .query_params = {http::str("q").min_len(1).max_len(200), http::integer("limit").optional(30).range(1, 50)},
            .response = schemas::search_response(),
            .handler = [&s](RequestContext& ctx) {
              try {
                // The engine's result is returned as is. Any exception it throws becomes a server
                // failure with the "Search failed" prefix.
                return Response::json(s.search_engine.search(ctx.user(), ctx.query["q"], ctx.query["limit"]));
              } catch (const std::exception& e) {
                throw http::server_failure("Search failed: ", e);
              }
            }},
      Route{.method = "GET", .path = "/search/suggestions", .summary = "Search Suggestions", .auth = true,
            .query_params = {http::str("q").min_len(1), http::integer("limit").optional(10).range(1, 20)},
            .response = schemas::search_suggestions_response(),
            .handler = [&s](RequestContext& ctx) {
              try {
                Json j = Json::object();
                // Unlike search, the engine's result is wrapped under a "suggestions" key.
                j["suggestions"] = s.search_engine.get_suggestions(ctx.user(), ctx.query["q"], ctx.query["limit"]);
                return Response::json(j);
              } catch (const std::exception& e) {
                throw http::server_failure("Suggestions failed: ", e);
              }
            }},
  };
}

}  // namespace korvyn
