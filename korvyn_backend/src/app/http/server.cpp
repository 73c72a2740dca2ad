/*
 * Every request, whatever its method or path, reaches serve(), which refuses a Host that is not
 * this loopback port (400) and a browser Origin that is not this same address (403), passes the
 * rest to the router, and then logs method, path, status and elapsed time. The Host and Origin
 * checks compare against port_, so bind() must run before listen() for any request to pass them.
 * Refused requests also ask the client to close the connection.
 */
#include "server.h"

#include <chrono>
#include <cstdio>

#include "../utils/text.h"

namespace korvyn::http {
HttpServer::HttpServer(const Router& router, bool log_requests) : router_(router), log_requests_(log_requests) {
  // Requests with a larger body are refused before any handler runs.
  server_.set_payload_max_length(kMaxPayload);
  // Headers and body go out in separate writes; without this, delayed ACKs
  // stall every answer on a kept-alive connection by tens of milliseconds.
  server_.set_tcp_nodelay(true);
  // GET and OPTIONS get no content reader; the body-carrying methods below pass theirs through so
  // the router can read the body itself.
  auto plain = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res, nullptr); };
  auto with_body = [this](const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& reader) { serve(req, res, &reader); };
  server_.Get(".*", plain);
  server_.Options(".*", plain);
  server_.Post(".*", with_body);
  server_.Put(".*", with_body);
  server_.Patch(".*", with_body);
  server_.Delete(".*", with_body);
}

int HttpServer::bind(int port) {
  // With port 0 the library chooses a free port and returns it, so port_ holds the real number
  // either way.
  if (port == 0) port_ = server_.bind_to_any_port("127.0.0.1");
  else port_ = server_.bind_to_port("127.0.0.1", port) ? port : -1;
  return port_;
}

bool HttpServer::listen() { return server_.listen_after_bind(); }

void HttpServer::stop() { server_.stop(); }

bool HttpServer::host_allowed(const httplib::Request& req) const {
  const std::string host = text::ascii_lower(req.get_header_value("Host"));
  const std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool HttpServer::origin_allowed(const httplib::Request& req) const {
  // Clients that send no Origin, such as command-line tools, are not limited by this check.
  if (!req.has_header("Origin")) return true;
  const std::string origin = text::ascii_lower(req.get_header_value("Origin"));
  const std::string port = ":" + std::to_string(port_);
  return origin == "http://127.0.0.1" + port || origin == "http://localhost" + port;
}

void HttpServer::serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader) {
  const auto start = std::chrono::steady_clock::now();
  if (!host_allowed(req)) {
    apply_response(Response::json(Json{{"detail", "Invalid host header"}}, 400), res);
    res.set_header("Connection", "close");
  } else if (!origin_allowed(req)) {
    apply_response(Response::json(Json{{"detail", "Cross-origin requests are not allowed"}}, 403), res);
    res.set_header("Connection", "close");
  } else {
    router_.handle(req, res, reader);
  }
  if (log_requests_) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // "/notes?q=x" logs as "/notes"; with no '?' find gives npos and the whole target is kept.
    std::string path = req.target.substr(0, req.target.find('?'));
    std::printf("%s %s %d %.2fms\n", req.method.c_str(), path.c_str(), res.status, ms);
    // Flushed at once so each line shows up even when stdout is a pipe.
    std::fflush(stdout);
  }
}

}  // namespace korvyn::http
