#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "schema.h"

namespace korvyn::http {

// Largest JSON or form body a route takes unless it says otherwise.
inline constexpr size_t kDefaultMaxBody = 64ull << 20;

struct FormFile {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

// What a handler gets: validated, typed input and the caller's user id.
struct RequestContext {
  const httplib::Request& http;
  std::optional<int64_t> user_id;
  Json path = Json::object();
  Json query = Json::object();
  Json body;                    // validated JSON body (null when the route has none)
  Json form = Json::object();   // validated text fields of a multipart form
  std::vector<FormFile> files;  // file parts of a multipart form
  // Streaming routes read their body themselves through this reader.
  const httplib::ContentReader* reader = nullptr;

  int64_t user() const {
    if (!user_id) throw std::logic_error("route has no authenticated user");
    return *user_id;
  }
};

struct Response {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  HeaderList headers;
  // Streams the body instead of `body` (sets a content provider on the reply).
  std::function<void(httplib::Response&)> stream;

  static Response json(const Json& value, int status = 200);
  static Response text(std::string body, std::string content_type, int status = 200);
};

using Handler = std::function<Response(RequestContext&)>;

struct Route {
  std::string method;  // GET, POST, PUT, PATCH, DELETE
  std::string path;    // may hold {name} segments, declared in path_params
  std::string summary;
  std::vector<std::string> tags;
  bool auth = false;   // needs the bearer token
  std::vector<Field> path_params;
  std::vector<Field> query_params;
  std::optional<Model> body;      // JSON object body
  std::vector<Field> form;        // multipart/form-data fields (Type::File for file parts)
  bool stream_body = false;       // the handler reads the body through `reader`
  size_t max_body = kDefaultMaxBody;
  int status_code = 200;
  std::optional<Model> response;  // documented answer shape
  bool include_in_schema = true;
  Handler handler;
};

// Checks a bearer token; gives the user id or nothing.
using TokenVerifier = std::function<std::optional<int64_t>(const std::string& token)>;

// Matches requests against declared routes in registration order, runs the
// bearer check and validation, and turns failures into {"detail": ...}.
class Router {
 public:
  explicit Router(TokenVerifier verify_token) : verify_token_(std::move(verify_token)) {}

  void add(Route route);
  // Adds routes below a path prefix; routes without tags get `tags`.
  void include(const std::string& prefix, const std::vector<std::string>& tags, std::vector<Route> routes);

  void handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader) const;

  // OpenAPI 3 description of every route included in the schema.
  Json openapi(const Json& info, const Json& tags) const;

  const std::vector<Route>& routes() const { return routes_; }

 private:
  struct Compiled {
    Route route;
    std::vector<std::string> segments;  // "{name}" marks a parameter
  };

  Response run(const Compiled& c, const std::vector<std::string>& segments, const httplib::Request& req,
               const httplib::ContentReader* reader) const;

  TokenVerifier verify_token_;
  std::vector<Route> routes_;
  std::vector<Compiled> compiled_;
};

// Writes a Response into the server's reply.
void apply_response(const Response& r, httplib::Response& res);

// Splits a request target's path into percent-decoded segments.
std::vector<std::string> split_path(const std::string& target);

}  // namespace korvyn::http
