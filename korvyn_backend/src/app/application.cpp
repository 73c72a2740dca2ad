/*
 * Assembles the HTTP side of the service from the shared Services. The Services constructor moves
 * the settings in and opens the database and the token manager from them. build_application makes
 * a router whose token checks go to that token manager. It adds the root and health routes, mounts
 * the six route groups under their prefixes and tags, and then adds the description and
 * documentation routes. The OpenAPI text is produced last, once every route is registered, and
 * reaches /openapi.json through a shared string its handler already holds.
 */
#include "application.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "routes/routes.h"

namespace korvyn {

using http::Json;
using http::Response;
using http::Route;

// Members are built in declaration order, so config is filled before db_manager and jwt_manager
// read it here. A field declared above config would be built from an empty Config.
Services::Services(Config cfg)
    : config(std::move(cfg)),
      db_manager(config.DB_PATH, config.RESOURCE_DIR / "sqlite_schema.sql"),
      jwt_manager(config.SECRET_KEY, Config::ACCESS_TOKEN_EXPIRE_MINUTES) {}

namespace {

const char* kDocsPage = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Korvyn API - Docs</title>
<link rel="stylesheet" href="/docs/swagger-ui.css">
<link rel="icon" type="image/png" href="/docs/favicon-32x32.png">
</head>
<body>
<div id="swagger-ui"></div>
<script src="/docs/swagger-ui-bundle.js"></script>
<script>
window.ui = SwaggerUIBundle({
  url: "/openapi.json",
  dom_id: "#swagger-ui",
  deepLinking: true,
  persistAuthorization: false,
  presets: [SwaggerUIBundle.presets.apis],
  layout: "BaseLayout"
});
</script>
</body>
</html>
)";

std::string media_type_of(const std::string& name) {
  auto ends = [&](const char* ext) {
    std::string e(ext);
    return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
  };
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".js")) return "application/javascript; charset=utf-8";
  if (ends(".png")) return "image/png";
  if (ends(".map")) return "application/json";
  return "application/octet-stream";
}

// Accepts only letters, digits, '.', '-' and '_', with no leading dot, so a name cannot contain
// '/' or be '..'. swagger-ui.css passes while ../x and a/b fail, so the file is always looked up
// directly inside the docs directory.
bool safe_asset_name(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
  return true;
}

}  // namespace

std::unique_ptr<http::Router> build_application(const Services& services) {
  const JWTManager& jwt = services.jwt_manager;
  // The verifier holds a reference to services.jwt_manager, so the Services object must outlive
  // the returned router.
  auto router = std::make_unique<http::Router>([&jwt](const std::string& token) { return jwt.verify_token(token); });

  router->add(Route{.method = "GET", .path = "/", .summary = "Root", .handler = [](http::RequestContext&) {
                      return Response::json(Json{{"message", "Korvyn API is running"}, {"status", "healthy"}});
                    }});
  router->add(Route{.method = "GET", .path = "/health", .summary = "Health", .handler = [](http::RequestContext&) {
                      return Response::json(Json{{"status", "online"}, {"database", "connected"}});
                    }});

  // The route groups, in order: authentication, passwords, documents,
  // notes, backup, search.
  router->include("/api/auth", {"Authentication"}, auth_routes(services));
  router->include("/api", {"Passwords"}, password_routes(services));
  router->include("/api", {"Documents"}, document_routes(services));
  router->include("/api", {"Notes"}, note_routes(services));
  router->include("/api", {"Backup"}, backup_routes(services));
  router->include("/api", {"Search"}, search_routes(services));

  const Json info = {{"title", "Korvyn API"},
                     {"version", "1.0.0"},
                     {"description", "AI-Powered Encrypted Digital Vault System"}};
  const Json tags = Json::array({{{"name", "Authentication"}}, {{"name", "Passwords"}}, {{"name", "ZIVA"}},
                                 {{"name", "Documents"}}, {{"name", "Notes"}}, {{"name", "Backup"}},
                                 {{"name", "Search"}}});
  // The description is built once all routes are in; the docs routes below
  // are left out of it.
  auto spec = std::make_shared<std::string>();
  const std::filesystem::path docs_dir = services.config.RESOURCE_DIR / "docs";

  // The handler copies the shared pointer, not the text, so it serves what is written into *spec
  // at the end of this function.
  router->add(Route{.method = "GET", .path = "/openapi.json", .include_in_schema = false,
                    .handler = [spec](http::RequestContext&) {
                      return Response::text(*spec, "application/json");
                    }});
  router->add(Route{.method = "GET", .path = "/docs", .include_in_schema = false,
                    .handler = [](http::RequestContext&) { return Response::text(kDocsPage, "text/html; charset=utf-8"); }});
  router->add(Route{.method = "GET", .path = "/docs/{asset}", .path_params = {http::str("asset")},
                    .include_in_schema = false,
                    .handler = [docs_dir](http::RequestContext& ctx) {
                      const std::string name = ctx.path["asset"].get<std::string>();
                      const std::filesystem::path file = docs_dir / name;
                      std::ifstream in(file, std::ios::binary);
                      // A bad name and a missing file both give 404.
                      if (!safe_asset_name(name) || !in) throw http::HttpError(404, "Not Found");
                      std::stringstream ss;
                      ss << in.rdbuf();
                      Response r = Response::text(ss.str(), media_type_of(name));
                      // Clients may reuse the asset for an hour (3600 s).
                      r.headers.emplace_back("Cache-Control", "max-age=3600");
                      return r;
                    }});
  *spec = router->openapi(info, tags).dump();
  return router;
}

}  // namespace korvyn
