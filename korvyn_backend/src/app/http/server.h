#pragma once

#include <httplib.h>

#include <string>

#include "router.h"

namespace korvyn::http {

// The loopback HTTP server: refuses requests meant for another host or sent
// by a web page of another origin, hands the rest to the router and writes
// one log line per request (method, path without query, status, time).
class HttpServer {
 public:
  // Largest request body the server reads at all (the largest upload plus
  // room for its multipart framing).
  static constexpr size_t kMaxPayload = 524288000ull + (16ull << 20);

  explicit HttpServer(const Router& router, bool log_requests = true);

  // Binds 127.0.0.1 on `port` (0 picks a free one); gives the port or -1.
  int bind(int port);
  // Serves until stop() is called.
  bool listen();
  void stop();
  int port() const { return port_; }
  bool is_running() const { return server_.is_running(); }

 private:
  void serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader);
  bool host_allowed(const httplib::Request& req) const;
  bool origin_allowed(const httplib::Request& req) const;

  const Router& router_;
  bool log_requests_;
  int port_ = -1;
  httplib::Server server_;
};

}  // namespace korvyn::http
