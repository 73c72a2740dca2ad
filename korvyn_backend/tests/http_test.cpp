/*
 * Tests http::Router on its own and then the assembled app. RouterTest builds a small API under
 * /api with a body model, path, query and multipart inputs and two failing handlers, and checks
 * bearer tokens with a JWTManager keyed "router-key". It serves the API through a TestServer and
 * client; its tests check typing and defaults, 422 details, 401 replies, route matching, error
 * bodies, and the Host, Origin and body-size limits. AppTest uses the full application fixture for
 * the root, health, OpenAPI description and docs routes.
 */
#include <gtest/gtest.h>

#include "app/http/router.h"
#include "app/utils/jwt_handler.h"
#include "test_support.h"

using namespace korvyn;
using http::Json;
using http::Route;

namespace {

// Assumes the request got a reply and that its body is JSON.
Json body_of(const httplib::Result& r) { return Json::parse(r->body); }

// A small API exercising every kind of declared input.
class RouterTest : public ::testing::Test {
 protected:
  JWTManager jwt{"router-key"};
  // The router calls this for every auth route, so token checks use jwt's key.
  http::Router router{[this](const std::string& t) { return jwt.verify_token(t); }};
  std::unique_ptr<test::TestServer> server;
  std::unique_ptr<httplib::Client> client;

  void SetUp() override {
    // title needs 1 to 200 characters. tag may be missing or null, is at most 50 characters and is
    // checked by the rule. length defaults to 16 within 8 to 64. name defaults to "x" and is
    // trimmed, and must not be empty once trimmed.
    const http::Model item{"ItemCreate",
                           {http::str("title").min_len(1).max_len(200),
                            http::str("tag").optional().allow_null().max_len(50).rule([](Json& v) -> std::optional<std::string> {
                              if (v.is_string() && !v.get<std::string>().empty() && v != "Bank" && v != "Work")
                                return "Tag must be one of: Bank, Work";
                              return std::nullopt;
                            }),
                            http::integer("length").optional(16).range(8, 64),
                            http::str("name").optional("x").rule(http::rules::strip_not_empty("Name cannot be empty"))}};
    std::vector<Route> routes;
    // auth requires a bearer token, and the route answers 201 instead of the default status.
    routes.push_back(Route{.method = "POST", .path = "/items/{item_id}", .auth = true,
                           .path_params = {http::integer("item_id")}, .body = item, .status_code = 201,
                           .handler = [](http::RequestContext& ctx) {
                             return http::Response::json(Json{{"user", ctx.user()}, {"id", ctx.path["item_id"]}, {"body", ctx.body}});
                           }});
    routes.push_back(Route{.method = "GET", .path = "/folders/all", .handler = [](http::RequestContext&) {
                             return http::Response::json(Json{{"route", "literal"}});
                           }});
    routes.push_back(Route{.method = "GET", .path = "/folders/{folder_id}", .path_params = {http::integer("folder_id")},
                           .handler = [](http::RequestContext& ctx) {
                             return http::Response::json(Json{{"route", "param"}, {"id", ctx.path["folder_id"]}});
                           }});
    routes.push_back(Route{.method = "GET", .path = "/search", .query_params = {http::str("q").min_len(1), http::integer("limit").optional(10).range(1, 50)},
                           .handler = [](http::RequestContext& ctx) { return http::Response::json(ctx.query); }});
    // An uncaught exception must become a plain 500 without exposing its message.
    routes.push_back(Route{.method = "GET", .path = "/boom", .handler = [](http::RequestContext&) -> http::Response {
                             throw std::runtime_error("database is locked");
                           }});
    routes.push_back(Route{.method = "GET", .path = "/caught", .handler = [](http::RequestContext&) -> http::Response {
                             try {
                               throw std::runtime_error("disk I/O error");
                             } catch (const std::exception& e) {
                               // server_failure joins the prefix with the caught exception's
                               // message into the error detail.
                               throw http::server_failure("Export failed: ", e);
                             }
                           }});
    routes.push_back(Route{.method = "POST", .path = "/form", .form = {http::str("category"), http::file("file")},
                           .handler = [](http::RequestContext& ctx) {
                             return http::Response::json(Json{{"category", ctx.form["category"]},
                                                              {"file", ctx.files.at(0).filename},
                                                              {"size", ctx.files.at(0).content.size()}});
                           }});
    // Every route is registered under the /api prefix with the "Test" tag.
    router.include("/api", {"Test"}, std::move(routes));
    server = std::make_unique<test::TestServer>(router);
    client = server->client();
  }

  httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }
};

}  // namespace

TEST_F(RouterTest, ValidBodyIsTypedWithDefaultsAndTrimmed) {
  auto r = client->Post("/api/items/5", bearer(jwt.create_token(9)), R"({"title":"Mail","name":"  Box  "})",
                        "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 201);
  // The user id 9 comes from the token. The missing tag becomes null, length takes its default of
  // 16, and name is trimmed.
  EXPECT_EQ(body_of(r), (Json{{"user", 9}, {"id", 5},
                              {"body", {{"title", "Mail"}, {"tag", nullptr}, {"length", 16}, {"name", "Box"}}}}));
}

TEST_F(RouterTest, ValidationAnswers422NamingEachItem) {
  const auto auth = bearer(jwt.create_token(1));
  struct Case {
    std::string path, body, content_type;
    Json loc;
    std::string msg;
  } cases[] = {
      {"/api/items/5", R"({"tag":"Bank"})", "application/json", {"body", "title"}, "Field required"},
      {"/api/items/5", R"({"title":7})", "application/json", {"body", "title"}, "Input should be a valid string"},
      {"/api/items/5", R"({"title":"t","tag":"bank"})", "application/json", {"body", "tag"}, "Tag must be one of: Bank, Work"},
      {"/api/items/5", R"({"title":"t","length":7})", "application/json", {"body", "length"},
       "Input should be greater than or equal to 8"},
      {"/api/items/5", R"({"title":"t","name":"   "})", "application/json", {"body", "name"}, "Name cannot be empty"},
      {"/api/items/5", "{\"title\":\"" + std::string(201, 'a') + "\"}", "application/json", {"body", "title"},
       "String should have at most 200 characters"},
      {"/api/items/abc", R"({"title":"t"})", "application/json", {"path", "item_id"},
       "Input should be a valid integer, unable to parse string as an integer"},
      {"/api/items/5", R"({"title":)", "application/json", {"body", 0}, "JSON decode error"},
      {"/api/items/5", R"({"title":"t"})", "text/plain", {"body", 0}, "JSON decode error"},
      {"/api/items/5", std::string(1000, '[') + std::string(1000, ']'), "application/json", {"body", 0}, "JSON decode error"},
      {"/api/items/5", R"([1,2])", "application/json", {"body"},
       "Input should be a valid dictionary or object to extract fields from"},
  };
  for (const auto& c : cases) {
    auto r = client->Post(c.path, auth, c.body, c.content_type);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 422) << c.body;
    Json detail = body_of(r)["detail"];
    ASSERT_TRUE(detail.is_array());
    EXPECT_EQ(detail[0]["loc"], c.loc) << c.body;
    EXPECT_EQ(detail[0]["msg"], c.msg) << c.body;
    EXPECT_TRUE(detail[0]["type"].is_string());
  }
  // One entry per failed item.
  auto r = client->Post("/api/items/x", auth, R"({"length":"long"})", "application/json");
  EXPECT_EQ(body_of(r)["detail"].size(), 3u);
  // The characters of the limit are counted, not bytes.
  r = client->Post("/api/items/5", auth, "{\"title\":\"" + [] {
    std::string s;
    // 200 copies of "é" take 400 bytes but 200 characters, exactly the limit.
    for (int i = 0; i < 200; ++i) s += "é";
    return s;
  }() + "\"}", "application/json");
  EXPECT_EQ(r->status, 201);
}

TEST_F(RouterTest, BearerChecks) {
  JWTManager other("another-key");
  // A token issued by a clock 31 minutes in the past, which must be refused as expired.
  JWTManager past("router-key", 30, [] { return std::chrono::system_clock::now() - std::chrono::minutes(31); });
  const std::string body = R"({"title":"t"})";
  struct Case { httplib::Headers headers; std::string detail; } cases[] = {
      {{}, "Not authenticated"},
      {{{"Authorization", "Basic abc"}}, "Not authenticated"},
      {{{"Authorization", "Bearer"}}, "Not authenticated"},
      {bearer(other.create_token(1)), "Invalid or expired token"},
      {bearer(past.create_token(1)), "Invalid or expired token"},
      {bearer("null"), "Invalid or expired token"},
  };
  // Captures stdout so that any logging from the failed checks stays out of the test output.
  testing::internal::CaptureStdout();
  for (const auto& c : cases) {
    auto r = client->Post("/api/items/5", c.headers, body, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(body_of(r), (Json{{"detail", c.detail}}));
    // Every 401 also names the Bearer scheme.
    EXPECT_EQ(r->get_header_value("WWW-Authenticate"), "Bearer");
  }
  testing::internal::GetCapturedStdout();
}

TEST_F(RouterTest, LiteralRouteWinsAndQueryIsTyped) {
  EXPECT_EQ(body_of(client->Get("/api/folders/all"))["route"], "literal");
  EXPECT_EQ(body_of(client->Get("/api/folders/12")), (Json{{"route", "param"}, {"id", 12}}));
  // %26 is decoded to "&" inside q, and limit takes its default of 10.
  EXPECT_EQ(body_of(client->Get("/api/search?q=a%26b")), (Json{{"q", "a&b"}, {"limit", 10}}));
  // An empty q fails min_len, 51 exceeds the range, and a missing q is required.
  EXPECT_EQ(client->Get("/api/search?q=")->status, 422);
  EXPECT_EQ(client->Get("/api/search?q=x&limit=51")->status, 422);
  EXPECT_EQ(client->Get("/api/search")->status, 422);
  // An unknown path answers 404, while a known path with the wrong method answers 405.
  EXPECT_EQ(client->Get("/api/nothing")->status, 404);
  EXPECT_EQ(client->Delete("/api/folders/all")->status, 405);
}

TEST_F(RouterTest, FailuresBecomeErrorBodies) {
  testing::internal::CaptureStdout();
  auto r = client->Get("/api/boom");
  // The log written by the failing handler is captured and discarded.
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body, "Internal Server Error");
  r = client->Get("/api/caught");
  EXPECT_EQ(r->status, 500);
  // A server_failure keeps its message in a JSON detail, unlike the plain body for an uncaught
  // exception.
  EXPECT_EQ(body_of(r), (Json{{"detail", "Export failed: disk I/O error"}}));
}

TEST_F(RouterTest, MultipartForm) {
  httplib::MultipartFormDataItems items = {{"category", "IDs", "", ""}, {"file", "hello", "a.txt", "text/plain"}};
  auto r = client->Post("/api/form", items);
  ASSERT_TRUE(r);
  EXPECT_EQ(body_of(r), (Json{{"category", "IDs"}, {"file", "a.txt"}, {"size", 5}}));
  r = client->Post("/api/form", httplib::MultipartFormDataItems{{"category", "IDs", "", ""}});
  EXPECT_EQ(r->status, 422);
  // The missing file part is reported at loc body, file.
  EXPECT_EQ(body_of(r)["detail"][0]["loc"], (Json{"body", "file"}));
}

TEST_F(RouterTest, HostOriginAndBodyLimits) {
  httplib::Client c("127.0.0.1", server->port());
  // A Host header naming another site is refused with 400.
  auto r = c.Get("/api/folders/all", {{"Host", "evil.example:" + std::to_string(server->port())}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  httplib::Client c2("127.0.0.1", server->port());
  // A foreign Origin is refused with 403, while the server's own origin and the localhost name are
  // accepted.
  r = c2.Get("/api/folders/all", {{"Origin", "http://evil.example"}});
  EXPECT_EQ(r->status, 403);
  httplib::Client c3("127.0.0.1", server->port());
  r = c3.Get("/api/folders/all", {{"Origin", "http://127.0.0.1:" + std::to_string(server->port())}});
  EXPECT_EQ(r->status, 200);
  httplib::Client c4("localhost", server->port());
  EXPECT_EQ(c4.Get("/api/folders/all")->status, 200);
  // A JSON body over the route's limit is refused without being read whole.
  httplib::Client c5("127.0.0.1", server->port());
  // One byte over kDefaultMaxBody is enough to get 413 on a JSON route.
  r = c5.Post("/api/items/1", bearer(jwt.create_token(1)), std::string(http::kDefaultMaxBody + 1, ' '),
              "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 413);
}

class AppTest : public test::AppFixture {};

TEST_F(AppTest, RootHealthAndDescription) {
  auto r = client_->Get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"({"message":"Korvyn API is running","status":"healthy"})");
  // Health still reports connected after the database file is removed, so its reply does not
  // depend on the file being present.
  std::filesystem::remove(services_->config.DB_PATH);
  r = client_->Get("/health");
  EXPECT_EQ(r->body, R"({"status":"online","database":"connected"})");

  Json spec = body_of(client_->Get("/openapi.json"));
  EXPECT_EQ(spec["info"]["title"], "Korvyn API");
  EXPECT_EQ(spec["info"]["version"], "1.0.0");
  EXPECT_EQ(spec["info"]["description"], "AI-Powered Encrypted Digital Vault System");
  // The description lists seven tags, and /docs serves a page that points at /openapi.json but is
  // not a path in the spec itself.
  EXPECT_EQ(spec["tags"].size(), 7u);
  EXPECT_TRUE(spec["paths"].contains("/health"));
  EXPECT_FALSE(spec["paths"].contains("/docs"));
  r = client_->Get("/docs");
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("/openapi.json"), std::string::npos);
  // An encoded "../" under /docs answers 404 rather than serving a file outside the docs.
  EXPECT_EQ(client_->Get("/docs/..%2Fsqlite_schema.sql")->status, 404);
}
