/*
 * Reads the service settings from the process environment after loading .env files into it.
 * load_dotenv never overwrites a variable, so a value already in the environment wins over the
 * working directory's .env, which in turn wins over the base directory's .env. Config::load reads
 * KORVYN_BASE_DIR only after loading the first file, so that file can choose the base directory.
 * The secrets and the port are checked before the settings are returned.
 */
#include "config.h"

#include "utils/text.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace korvyn {
namespace {


// An unset variable and one set to the empty string both read as empty, so both count as missing
// below.
std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

bool load_dotenv(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    line = text::trim(line);
    if (line.empty() || line[0] == '#') continue;
    // export A=1 becomes A=1. Only the first '=' splits the line, so A=b=c sets A to b=c.
    if (line.rfind("export ", 0) == 0) line = text::trim(line.substr(7));
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = text::trim(line.substr(0, eq));
    std::string value = text::trim(line.substr(eq + 1));
    if (name.empty()) continue;
    // Quotes are removed only when both ends carry the same one: "x y" gives x y, while "x stays
    // as written.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    setenv(name.c_str(), value.c_str(), /*overwrite=*/0);
  }
  return true;
}

std::filesystem::path executable_dir() {
  std::error_code ec;
  // Where /proc/self/exe cannot be read, the working directory is used instead.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

Config Config::load(const std::filesystem::path& exe_dir) {
  load_dotenv(std::filesystem::current_path() / ".env");

  Config c;
  std::string base = env_or_empty("KORVYN_BASE_DIR");
  // A relative KORVYN_BASE_DIR is resolved against the working directory.
  c.BASE_DIR = std::filesystem::absolute(base.empty() ? exe_dir : std::filesystem::path(base));
  load_dotenv(c.BASE_DIR / ".env");

  // Resources always come from the executable's directory, even when the base directory is
  // elsewhere.
  c.RESOURCE_DIR = std::filesystem::absolute(exe_dir);
  c.UPLOADS_DIR = c.BASE_DIR / "uploads";
  c.BACKUPS_DIR = c.BASE_DIR / "backups";
  std::string db = env_or_empty("DB_PATH");
  // A relative DB_PATH is resolved against the working directory, not the base directory.
  c.DB_PATH = db.empty() ? c.BASE_DIR / "data" / "korvyn.db" : std::filesystem::absolute(db);

  c.SECRET_KEY = env_or_empty("SECRET_KEY");
  if (c.SECRET_KEY.empty())
    throw ConfigError("SECRET_KEY is not set: put it in the environment or in a .env file");
  // ENCRYPTION_SECRET is only checked for presence here; Config does not store it.
  if (env_or_empty("ENCRYPTION_SECRET").empty())
    throw ConfigError("ENCRYPTION_SECRET is not set: put it in the environment or in a .env file");

  std::string port = env_or_empty("KORVYN_PORT");
  if (!port.empty()) {
    size_t used = 0;
    int value = -1;
    try {
      // used counts the characters parsed. 80x parses 2 of 3 and is refused. 99999999999 makes
      // stoi throw out_of_range, so used becomes 0 and it is refused too. -1 parses but is below
      // 0.
      value = std::stoi(port, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != port.size() || value < 0 || value > 65535)
      throw ConfigError("KORVYN_PORT must be a port number from 0 to 65535, got \"" + port + "\"");
    c.PORT = value;
  }
  return c;
}

void Config::create_directories() const {
  std::filesystem::create_directories(UPLOADS_DIR);
  std::filesystem::create_directories(BACKUPS_DIR);
  // create_directories does nothing for directories that already exist, so calling this again
  // changes nothing.
  if (DB_PATH.has_parent_path()) std::filesystem::create_directories(DB_PATH.parent_path());
}

}  // namespace korvyn
