#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace korvyn {

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Loads KEY=VALUE lines into the process environment without replacing
// variables that are already set. Blank lines and lines starting with '#' are
// skipped; "export " prefixes and matching surrounding quotes are removed.
// Returns false when the file does not exist.
bool load_dotenv(const std::filesystem::path& file);

// Settings of the service, fixed for the life of the process.
class Config {
 public:
  static constexpr int SALT_SIZE = 32;
  static constexpr int KEY_SIZE = 32;
  static constexpr int IV_SIZE = 16;
  static constexpr int PBKDF2_ITERATIONS = 100000;
  static constexpr const char* ALGORITHM = "HS256";
  static constexpr int ACCESS_TOKEN_EXPIRE_MINUTES = 30;

  std::filesystem::path DB_PATH;
  std::string SECRET_KEY;
  std::filesystem::path BASE_DIR;
  std::filesystem::path RESOURCE_DIR;
  std::filesystem::path UPLOADS_DIR;
  std::filesystem::path BACKUPS_DIR;
  int PORT = 8000;

  // Reads `.env` from the working directory and then from the base directory,
  // and builds the settings. `exe_dir` holds the executable and its resources;
  // it is also the base directory unless KORVYN_BASE_DIR names another.
  // Throws ConfigError when a required setting is missing or malformed.
  static Config load(const std::filesystem::path& exe_dir);

  // Creates the uploads and backups directories and the database's directory.
  void create_directories() const;
};

// Directory of the running executable.
std::filesystem::path executable_dir();

}  // namespace korvyn
