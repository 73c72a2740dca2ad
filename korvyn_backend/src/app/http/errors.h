#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvyn::http {

using Json = nlohmann::ordered_json;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The one failure type of the HTTP layer: answered as {"detail": ...} with
// the given status and extra headers.
class HttpError : public std::runtime_error {
 public:
  HttpError(int status, Json detail, HeaderList headers = {})
      : std::runtime_error(detail.is_string() ? detail.get<std::string>() : detail.dump()),
        status_(status),
        detail_(std::move(detail)),
        headers_(std::move(headers)) {}

  int status() const { return status_; }
  const Json& detail() const { return detail_; }
  const HeaderList& headers() const { return headers_; }

 private:
  int status_;
  Json detail_;
  HeaderList headers_;
};

// A 500 whose message is the operation's fixed prefix and the failure's text,
// e.g. fail_with("Registration failed: ", e).
inline HttpError server_failure(const std::string& prefix, const std::exception& e) {
  return HttpError(500, prefix + e.what());
}

}  // namespace korvyn::http
