#pragma once

#include <memory>

#include "config.h"
#include "http/router.h"
#include "services/search_engine.h"
#include "services/ziva.h"
#include "utils/database.h"
#include "utils/encryption.h"
#include "utils/hashing.h"
#include "utils/jwt_handler.h"

namespace korvyn {

// The process-wide services, created once at start-up in dependency order
// and read-only afterwards. Route handlers reach them through this object.
struct Services {
  explicit Services(Config cfg);

  const Config config;
  const DatabaseManager db_manager;  // runs the schema script on construction
  const EncryptionManager encryption_manager{};
  const HashManager hash_manager{};
  const JWTManager jwt_manager;
  const PasswordIntelligenceEngine password_engine{};
  const RiskDetectionEngine risk_engine{db_manager};
  const SearchEngine search_engine{db_manager};
};

// The HTTP application: every router mounted in order, the service's own
// routes ("/", "/health") and the API description ("/openapi.json", "/docs").
std::unique_ptr<http::Router> build_application(const Services& services);

}  // namespace korvyn
