/*
 * Matches each request to a declared route, checks the bearer token, reads and validates its path,
 * query, form and JSON inputs, and calls the route's handler with the typed values. add and
 * include fill two vectors in the same order: routes_ holds each route as given, and compiled_
 * holds a copy with its path split into segments. handle finds the route, calls run, and turns
 * each failure into an answer: an HttpError becomes its status with {"detail": ...}, and any other
 * exception becomes a plain 500. run gathers all validation issues first and throws them as one
 * 422 before the handler is called. openapi builds its document from the same route declarations.
 */
#include "router.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>

#include "../utils/bytes.h"
#include "../utils/text.h"

namespace korvyn::http {
namespace {

// Deeper JSON is refused before parsing, so no later recursive walk over a
// hostile body can exhaust the stack.
constexpr int kMaxJsonDepth = 256;

// A scan only: it counts nesting depth and ignores brackets inside strings, tracking backslash
// escapes so that an escaped quote does not end the string. The parser still judges whether the
// text is valid JSON. For example, "[[1]]" reaches depth 2, and "[\"[[\"]" reaches only 1.
bool json_too_deep(const std::string& text) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if (c == ']' || c == '}') --depth;
  }
  return false;
}


// Takes the part before any ';', lowercases it and strips white space. "Application/JSON;
// charset=utf-8" matches, but "application/vnd.api+json" does not.
bool is_json_media_type(const std::string& content_type) {
  std::string media = text::ascii_lower(content_type.substr(0, content_type.find(';')));
  media.erase(std::remove_if(media.begin(), media.end(), [](unsigned char c) { return std::isspace(c); }),
              media.end());
  return media == "application/json";
}

// -1 marks a character that is not hex, which makes percent_decode keep the escape as literal
// text.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "a%2Fb" becomes "a/b". A malformed escape such as "%zz", or a '%' with fewer than two characters
// after it, is copied unchanged.
std::string percent_decode(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi << 4 | lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// '+' becomes a space before percent-decoding, so an encoded "%2B" still decodes to a plus. A pair
// without '=' gets an empty value, and empty pairs from "&&" or a trailing '&' are skipped.
// Duplicate keys are all kept: "a=1&b=x+y&a=2" gives a:1, a:2 and b:"x y".
std::multimap<std::string, std::string> parse_urlencoded(const std::string& body) {
  std::multimap<std::string, std::string> out;
  size_t start = 0;
  while (start <= body.size()) {
    size_t amp = body.find('&', start);
    if (amp == std::string::npos) amp = body.size();
    std::string pair = body.substr(start, amp - start);
    for (char& c : pair)
      if (c == '+') c = ' ';
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      out.emplace(percent_decode(pair.substr(0, eq)), eq == std::string::npos ? "" : percent_decode(pair.substr(eq + 1)));
    }
    start = amp + 1;
  }
  return out;
}

// Segment counts must be equal. A "{name}" pattern segment matches any one segment, while "{}" is
// too short to count as a parameter and must match literally. ["items","{id}"] matches
// ["items","42"] but not ["items","42","x"].
bool segments_match(const std::vector<std::string>& pattern, const std::vector<std::string>& segs) {
  if (pattern.size() != segs.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const std::string& p = pattern[i];
    bool param = p.size() > 2 && p.front() == '{' && p.back() == '}';
    if (!param && p != segs[i]) return false;
  }
  return true;
}

// The error's own headers replace the reply's headers, which is how the 401 carries its challenge.
Response error_response(const HttpError& e) {
  Response r = Response::json(Json{{"detail", e.detail()}}, e.status());
  r.headers = e.headers();
  return r;
}

Response too_large() { return Response::json(Json{{"detail", "Request body too large"}}, 413); }

enum class BodyRead { Ok, TooLarge, Failed };

// Reads the whole body (at most `limit` bytes) through the content reader.
BodyRead read_body(const httplib::Request& req, const httplib::ContentReader* reader, size_t limit,
                   std::string& out) {
  // Without a reader the server has already buffered the body, so the limit can only be checked
  // afterwards.
  if (!reader) {
    out = req.body;
    return out.size() > limit ? BodyRead::TooLarge : BodyRead::Ok;
  }
  // A request without a length or chunked framing carries no body.
  if (!req.has_header("Content-Length") &&
      text::ascii_lower(req.get_header_value("Transfer-Encoding")).find("chunked") == std::string::npos)
    return BodyRead::Ok;
  // Past the limit the rest is read and dropped, so that the client, still
  // sending, gets to read the answer.
  bool over = false;
  // The callback returns true even past the limit. This keeps the transfer going while the data is
  // thrown away. The swap frees the memory held by the partial body.
  bool ok = (*reader)([&](const char* data, size_t len) {
    if (over || out.size() + len > limit) {
      if (!over) std::string().swap(out);
      over = true;
      return true;
    }
    out.append(data, len);
    return true;
  });
  // Going over the limit takes precedence over a failed read.
  if (over) return BodyRead::TooLarge;
  return ok ? BodyRead::Ok : BodyRead::Failed;
}

// The header callback opens a new part, and the data callback appends to the newest part. The
// limit counts the bytes of all parts together. Once it is passed, every collected part is dropped
// and the remaining data is ignored. The caller must pass a non-null reader.
BodyRead read_multipart(const httplib::ContentReader* reader, size_t limit, std::vector<FormFile>& parts) {
  size_t total = 0;
  bool over = false;
  bool ok = (*reader)(
      [&](const httplib::MultipartFormData& header) {
        parts.push_back({header.name, header.filename, header.content_type, {}});
        return true;
      },
      [&](const char* data, size_t len) {
        total += len;
        if (total > limit) {
          if (!over) parts.clear();
          over = true;
        }
        if (!over && !parts.empty()) parts.back().content.append(data, len);
        return true;
      });
  if (over) return BodyRead::TooLarge;
  return ok ? BodyRead::Ok : BodyRead::Failed;
}

// With summary "List items", method GET and path "/items/{id}", the text "List
// items_GET/items/{id}" becomes "list_items_get_items__id_". Without a summary, "GET_/items"
// becomes "get__items".
std::string operation_id(const Route& r) {
  std::string id = r.summary.empty() ? r.method + "_" + r.path : r.summary + "_" + r.method + r.path;
  std::string out;
  for (char c : id) out += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
  return out;
}

}  // namespace

Response Response::json(const Json& value, int status) {
  Response r;
  r.status = status;
  // The replace handler substitutes invalid UTF-8 in strings instead of throwing while the reply
  // is built.
  r.body = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

Response Response::text(std::string body, std::string content_type, int status) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = std::move(content_type);
  return r;
}

// The query string is cut off, and empty pieces are skipped, so "/a//b/" and "/a/b" both give
// ["a","b"] and "/" gives none. Each segment is decoded after the split, so "%2F" stays inside its
// segment.
std::vector<std::string> split_path(const std::string& target) {
  std::string path = target.substr(0, target.find('?'));
  std::vector<std::string> segs;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) segs.push_back(percent_decode(path.substr(start, slash - start)));
    start = slash + 1;
  }
  return segs;
}

// Headers are set first. A stream callback, when present, takes the place of the body.
void apply_response(const Response& r, httplib::Response& res) {
  res.status = r.status;
  for (const auto& [k, v] : r.headers) res.set_header(k, v);
  if (r.stream) r.stream(res);
  else res.set_content(r.body, r.content_type);
}

void Router::add(Route route) {
  // The segments are computed and the route is copied into Compiled before the route is moved
  // away, which keeps routes_ and compiled_ index-aligned.
  Compiled c{route, split_path(route.path)};
  routes_.push_back(std::move(route));
  compiled_.push_back(std::move(c));
}

void Router::include(const std::string& prefix, const std::vector<std::string>& tags, std::vector<Route> routes) {
  for (Route& r : routes) {
    // The prefix is joined to the path as is: "/api" + "/items" gives "/api/items".
    r.path = prefix + r.path;
    if (r.tags.empty()) r.tags = tags;
    add(std::move(r));
  }
}

// Routes are tried in registration order, and the first one matching both path and method wins.
// path_known records whether any path matched, which decides between 405 and 404.
void Router::handle(const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader* reader) const {
  const std::vector<std::string> segs = split_path(req.target);
  // A HEAD request is served by the route for GET.
  const std::string method = req.method == "HEAD" ? "GET" : req.method;
  const Compiled* found = nullptr;
  bool path_known = false;
  for (const Compiled& c : compiled_) {
    if (!segments_match(c.segments, segs)) continue;
    path_known = true;
    if (c.route.method == method) {
      found = &c;
      break;
    }
  }

  Response r;
  try {
    if (!found) {
      std::string ignored;
      // An unmatched request's body is still read under the default limit, so an oversized upload
      // gets 413 rather than 404.
      if (read_body(req, reader, kDefaultMaxBody, ignored) == BodyRead::TooLarge) {
        r = too_large();
      } else {
        r = Response::json(Json{{"detail", path_known ? "Method Not Allowed" : "Not Found"}},
                           path_known ? 405 : 404);
      }
    } else {
      r = run(*found, segs, req, reader);
    }
  } catch (const HttpError& e) {
    r = error_response(e);
    // A streaming route may have stopped before reading its body.
    if (found && found->route.stream_body) r.headers.emplace_back("Connection", "close");
  } catch (const std::exception& e) {
    // Only the message is logged. The client gets a fixed plain-text 500.
    std::cout << "Unhandled error in " << method << " " << (found ? found->route.path : req.path) << ": "
              << e.what() << std::endl;
    r = Response::text("Internal Server Error", "text/plain; charset=utf-8", 500);
    if (found && found->route.stream_body) r.headers.emplace_back("Connection", "close");
  }
  apply_response(r, res);
}

// The token check comes before all validation, so an unauthenticated request gets 401 even if its
// input is also invalid.
Response Router::run(const Compiled& c, const std::vector<std::string>& segs, const httplib::Request& req,
                     const httplib::ContentReader* reader) const {
  const Route& route = c.route;
  RequestContext ctx{req};
  ctx.reader = reader;

  if (route.auth) {
    const HeaderList challenge{{"WWW-Authenticate", "Bearer"}};
    // The scheme is compared case-insensitively, and spaces before the token are trimmed. "bearer
    // abc" yields the token "abc", while a bare "Bearer" leaves it empty and fails.
    std::string header = req.get_header_value("Authorization");
    size_t space = header.find(' ');
    std::string scheme = text::ascii_lower(header.substr(0, space));
    std::string token = space == std::string::npos ? "" : header.substr(space + 1);
    token.erase(0, token.find_first_not_of(' '));
    if (scheme != "bearer" || token.empty()) throw HttpError(401, "Not authenticated", challenge);
    ctx.user_id = verify_token_(token);
    if (!ctx.user_id) throw HttpError(401, "Invalid or expired token", challenge);
  }

  // Issues from path, query, form and body are collected together, so one 422 lists them all.
  std::vector<ValidationIssue> issues;
  for (const Field& f : route.path_params) {
    // A declared parameter that is missing from the route's path has no raw value and is reported
    // as missing.
    auto it = std::find(c.segments.begin(), c.segments.end(), "{" + f.name + "}");
    std::optional<std::string> raw;
    if (it != c.segments.end()) raw = segs[static_cast<size_t>(it - c.segments.begin())];
    ctx.path[f.name] = validate_text(f, raw, Json{"path", f.name}, issues);
  }
  for (const Field& f : route.query_params) {
    std::optional<std::string> raw;
    size_t count = req.get_param_value_count(f.name);
    // For a repeated query parameter the last value is used: "?n=1&n=2" gives "2".
    if (count > 0) raw = req.get_param_value(f.name, count - 1);
    ctx.query[f.name] = validate_text(f, raw, Json{"query", f.name}, issues);
  }

  // A streaming route's body is left unread here. Its handler reads it through ctx.reader.
  if (!route.stream_body) {
    if (!route.form.empty() && req.is_multipart_form_data() && reader) {
      if (read_multipart(reader, route.max_body, ctx.files) == BodyRead::TooLarge) return too_large();
      // The parts are moved out so that ctx.files ends up holding only the declared file fields.
      std::vector<FormFile> parts = std::move(ctx.files);
      ctx.files.clear();
      for (const Field& f : route.form) {
        // The search runs from the end, so the last part with a given name wins.
        auto part = std::find_if(parts.rbegin(), parts.rend(), [&](const FormFile& p) { return p.name == f.name; });
        Json loc{"body", f.name};
        if (f.type == Type::File) {
          // A file part with an empty filename counts as missing.
          if (part == parts.rend() || part->filename.empty()) {
            if (f.required) issues.push_back({loc, "Field required", "missing"});
          } else {
            ctx.files.push_back(*part);
          }
          continue;
        }
        std::optional<std::string> raw;
        if (part != parts.rend()) raw = part->content;
        ctx.form[f.name] = validate_text(f, raw, loc, issues);
      }
    } else {
      std::string body;
      BodyRead got = read_body(req, reader, route.max_body, body);
      if (got == BodyRead::TooLarge) return too_large();
      if (got == BodyRead::Failed) throw HttpError(400, "Could not read the request body");
      // A form may also come URL-encoded (it has no file parts then).
      const bool urlencoded =
          text::ascii_lower(req.get_header_value("Content-Type")).rfind("application/x-www-form-urlencoded", 0) == 0;
      // Only a body whose Content-Type begins with the URL-encoded type is parsed into fields. Any
      // other body leaves every form field absent.
      const auto fields = urlencoded ? parse_urlencoded(body) : std::multimap<std::string, std::string>{};
      for (const Field& f : route.form) {
        Json loc{"body", f.name};
        auto it = fields.find(f.name);
        // File fields cannot come in a URL-encoded body, so they are always treated as absent
        // here.
        if (f.type != Type::File && it != fields.end()) {
          ctx.form[f.name] = validate_text(f, it->second, loc, issues);
        } else if (f.required) {
          issues.push_back({loc, "Field required", "missing"});
        } else {
          // The default is stored as declared, without validation.
          ctx.form[f.name] = f.default_value;
        }
      }
      // Every failure to use the body is reported as one json_invalid issue at ["body", 0]: a
      // non-JSON media type, too deep a nesting, or a parse error.
      if (route.body) {
        if (body.empty()) {
          issues.push_back({Json{"body"}, "Field required", "missing"});
        } else {
          Json parsed;
          bool ok = is_json_media_type(req.get_header_value("Content-Type")) && !json_too_deep(body);
          if (ok) {
            try {
              parsed = Json::parse(body);
            } catch (const Json::parse_error&) {
              ok = false;
            }
          }
          if (!ok) issues.push_back({Json{"body", 0}, "JSON decode error", "json_invalid"});
          else ctx.body = validate_object(*route.body, parsed, Json{"body"}, issues);
        }
      }
    }
  }

  // The handler runs only when every input is valid.
  if (!issues.empty()) throw HttpError(422, issues_to_json(issues));
  Response r = route.handler(ctx);
  // The route's declared status only replaces a default 200 on a non-streamed JSON answer. With
  // status_code 201, Response::json(x) is sent as 201. An explicit 204, or a text reply, stays as
  // the handler set it.
  if (r.status == 200 && route.status_code != 200 && !r.stream && r.content_type == "application/json")
    r.status = route.status_code;
  return r;
}

// Starts from fixed component schemas for validation and error bodies. Each route's body and
// response models are then added under their names, and a later model with the same name
// overwrites an earlier one.
Json Router::openapi(const Json& info, const Json& tags) const {
  Json schemas = Json::parse(R"({
    "ValidationError": {
      "title": "ValidationError", "type": "object",
      "properties": {
        "loc": {"title": "Location", "type": "array", "items": {"anyOf": [{"type": "string"}, {"type": "integer"}]}},
        "msg": {"title": "Message", "type": "string"},
        "type": {"title": "Error Type", "type": "string"}
      },
      "required": ["loc", "msg", "type"]
    },
    "HTTPValidationError": {
      "title": "HTTPValidationError", "type": "object",
      "properties": {"detail": {"title": "Detail", "type": "array", "items": {"$ref": "#/components/schemas/ValidationError"}}}
    },
    "HTTPError": {
      "title": "HTTPError", "type": "object",
      "properties": {"detail": {"title": "Detail", "type": "string"}}
    }
  })");

  auto json_content = [](Json schema) {
    Json media = Json::object();
    media["schema"] = std::move(schema);
    Json content = Json::object();
    content["application/json"] = std::move(media);
    return content;
  };
  auto ref = [](const std::string& name) {
    Json r = Json::object();
    r["$ref"] = "#/components/schemas/" + name;
    return r;
  };
  auto parameter = [](const Field& f, const char* where, bool required) {
    Json p = Json::object();
    p["name"] = f.name;
    p["in"] = where;
    p["required"] = required;
    p["schema"] = field_schema(f);
    return p;
  };

  Json paths = Json::object();
  for (const Route& r : routes_) {
    if (!r.include_in_schema) continue;
    Json op = Json::object();
    if (!r.tags.empty()) op["tags"] = r.tags;
    if (!r.summary.empty()) op["summary"] = r.summary;
    op["operationId"] = operation_id(r);
    Json params = Json::array();
    for (const Field& f : r.path_params) params.push_back(parameter(f, "path", true));
    for (const Field& f : r.query_params) params.push_back(parameter(f, "query", f.required));
    if (!params.empty()) op["parameters"] = params;
    if (r.body) {
      schemas[r.body->name] = model_schema(*r.body);
      op["requestBody"]["required"] = true;
      op["requestBody"]["content"] = json_content(ref(r.body->name));
    } else if (!r.form.empty()) {
      op["requestBody"]["required"] = true;
      // Form routes are documented as multipart with an inline schema named "Form", even though
      // URL-encoded text fields are accepted too.
      op["requestBody"]["content"]["multipart/form-data"]["schema"] = model_schema(Model{"Form", r.form, {}});
    }
    Json responses = Json::object();
    // The success entry is keyed by the route's declared status code.
    Json& ok = responses[std::to_string(r.status_code)];
    ok["description"] = "Successful Response";
    if (r.response) {
      schemas[r.response->name] = model_schema(*r.response);
      ok["content"] = json_content(ref(r.response->name));
    } else {
      ok["content"] = json_content(Json::object());
    }
    if (r.auth) {
      responses["401"]["description"] = "Not authenticated, or an invalid or expired token";
      responses["401"]["content"] = json_content(ref("HTTPError"));
      Json scheme = Json::object();
      scheme["HTTPBearer"] = Json::array();
      op["security"] = Json::array();
      op["security"].push_back(scheme);
    }
    // The 422 answer is documented only for routes that take some validated input.
    if (!r.path_params.empty() || !r.query_params.empty() || r.body || !r.form.empty()) {
      responses["422"]["description"] = "Validation Error";
      responses["422"]["content"] = json_content(ref("HTTPValidationError"));
    }
    op["responses"] = responses;
    // Paths are keyed by the full prefixed path, and methods are keyed in lower case.
    paths[r.path][text::ascii_lower(r.method)] = op;
  }
  Json doc = Json::object();
  doc["openapi"] = "3.0.3";
  doc["info"] = info;
  doc["tags"] = tags;
  doc["paths"] = paths;
  doc["components"]["schemas"] = schemas;
  doc["components"]["securitySchemes"]["HTTPBearer"]["type"] = "http";
  doc["components"]["securitySchemes"]["HTTPBearer"]["scheme"] = "bearer";
  return doc;
}

}  // namespace korvyn::http
