/*
 * Declares the password scoring and generation engine with its pattern tables, the stored-score
 * risk engine and the file-name sensitivity classifier. It also declares the plain result structs
 * each one returns and serialises with to_json.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../http/errors.h"
#include "../utils/database.h"

namespace korvyn {

struct StrengthResult {
  int score = 0;
  std::string category;
  std::string color;
  // One message per failed check, in the order analyze_strength runs them.
  std::vector<std::string> feedback;

  http::Json to_json() const;
};

struct GenerateOptions {
  // Number of characters generate_password emits; zero or a negative value gives an empty
  // password.
  int length = 16;
  bool use_uppercase = true;
  bool use_lowercase = true;
  bool use_numbers = true;
  bool use_symbols = true;
  // Strips the characters in kAmbiguousChars from the pool.
  bool avoid_ambiguous = true;
};

// Rule-based password scoring and generation. Stateless.
class PasswordIntelligenceEngine {
 public:
  // Matched against the password as given; the keyboard and common-word tables are matched against
  // its lowercased form.
  static constexpr std::array<std::string_view, 5> kSequentialNumbers = {"123456", "234567", "345678", "456789",
                                                                         "567890"};
  static constexpr std::array<std::string_view, 6> kKeyboardWalks = {"qwerty", "asdfgh", "zxcvbn",
                                                                     "qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // Substring matches, so any password containing one of these words loses points.
  static constexpr std::array<std::string_view, 7> kCommonWords = {"password", "admin", "welcome", "login",
                                                                   "user", "default", "secret"};
  static constexpr std::string_view kAmbiguousChars = "0OIl1";
  // Serves as the symbol class for both scoring and generation, so changing it shifts both.
  static constexpr std::string_view kSymbols = "!@#$%^&*()_+-=[]{}|;:,.<>?";

  StrengthResult analyze_strength(std::string_view password) const;
  std::string generate_password(const GenerateOptions& options = {}) const;
  std::vector<std::string> generate_multiple_suggestions(const GenerateOptions& options = {}, int count = 3) const;
  // The characters a password is drawn from for these options.
  std::string character_pool(const GenerateOptions& options) const;
};

// Strength category names shared by the routes: 70+ Strong, 40+ Moderate.
std::string strength_category(int score);

struct WeakPassword {
  int64_t id;
  std::string title;
  std::optional<std::string> tag;
  // The score stored with the row, not a fresh analysis.
  int64_t strength_score;
  std::string created_at;
};

// Vault-wide risk figures from stored scores; never decrypts anything.
class RiskDetectionEngine {
 public:
  explicit RiskDetectionEngine(const DatabaseManager& db) : db_(db) {}

  // threshold is exclusive, so by default a password scored exactly 40 is not returned.
  std::vector<WeakPassword> get_weak_passwords(int64_t user_id, int threshold = 40) const;
  int calculate_health_score(int64_t user_id) const;

 private:
  const DatabaseManager& db_;
};

struct SensitivityResult {
  std::string sensitivity;
  std::string color;
  std::string reason;
  // True only for High.
  bool requires_confirmation = false;

  http::Json to_json() const;
};

// Rates a document High, Medium or Low from keywords in its file name.
class FileSensitivityClassifier {
 public:
  static const std::vector<std::string_view>& high_keywords();
  static const std::vector<std::string_view>& medium_keywords();
  static SensitivityResult classify_sensitivity(std::string_view file_name);
};

}  // namespace korvyn
