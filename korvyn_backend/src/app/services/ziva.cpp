/*
 * Implements rule-based password scoring and generation, vault-wide risk figures from stored
 * strength scores, and keyword-based sensitivity ratings for file names. analyze_strength adds
 * points for length and character classes, subtracts points for patterns, then clamps and labels
 * the score. generate_password draws each character uniformly from character_pool, and
 * generate_multiple_suggestions repeats it until it has enough distinct results.
 * RiskDetectionEngine only reads the Passwords table through DatabaseManager, and the classifier
 * is purely static.
 */
#include "ziva.h"

#include <algorithm>
#include <set>

#include "../utils/bytes.h"
#include "../utils/unicode.h"

namespace korvyn {

http::Json StrengthResult::to_json() const {
  http::Json j = http::Json::object();
  j["score"] = score;
  j["category"] = category;
  j["color"] = color;
  j["feedback"] = feedback;
  return j;
}

// Shared thresholds: 70 and above is Strong, 40 to 69 is Moderate and below 40 is Weak;
// analyze_strength picks its colour at the same cut-offs.
std::string strength_category(int score) {
  if (score >= 70) return "Strong";
  if (score >= 40) return "Moderate";
  return "Weak";
}

namespace {

template <size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view n) { return text.find(n) != std::string_view::npos; });
}

// A run of four or more identical characters; a line break never counts.
bool has_repeating_run(const std::vector<char32_t>& cps) {
  size_t run = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == U'\n') { run = 0; continue; }
    // run counts the current streak of equal code points, and a differing character restarts it at
    // 1, so "aaaa" reaches 4 on its fourth letter. After a line break the next character compares
    // unequal to it, so streaks never span lines.
    run = (i > 0 && cps[i] == cps[i - 1]) ? run + 1 : 1;
    if (run >= 4) return true;
  }
  return false;
}

}  // namespace

StrengthResult PasswordIntelligenceEngine::analyze_strength(std::string_view password) const {
  // Length and class checks work on code points, so a multi-byte character counts once.
  const std::vector<char32_t> cps = unicode::code_points(password);
  const size_t length = cps.size();
  bool upper = false, lower = false, digit = false, symbol = false;
  bool any_cased = false, all_cased_upper = true, all_cased_lower = true;
  for (char32_t c : cps) {
    const bool u = unicode::is_uppercase(c), l = unicode::is_lowercase(c);
    upper |= u;
    lower |= l;
    digit |= unicode::is_digit(c);
    // Only ASCII characters listed in kSymbols count; a space or non-ASCII punctuation does not.
    symbol |= c < 0x80 && kSymbols.find(static_cast<char>(c)) != std::string_view::npos;
    // Uncased characters such as digits are ignored by the all-upper and all-lower test.
    if (unicode::is_cased(c)) {
      any_cased = true;
      all_cased_upper &= u;
      all_cased_lower &= l;
    }
  }

  StrengthResult r;
  int score = 0;
  // The most points possible is 80 (20 + 5 + 15 + 10 + 15 + 15), so the upper clamp never bites.
  // Example: "Password123!" has 12 code points and every class, which gives 75 points; minus 25
  // for the common word gives 50, which is Moderate and yellow.
  if (length >= 12) score += 20;
  else if (length >= 8) score += 10;
  else r.feedback.push_back("Use at least 8 characters (currently " + std::to_string(length) + ")");
  if (length >= 16) score += 5;
  if (upper) score += 15;
  else r.feedback.push_back("Add uppercase letters (A-Z)");
  if (lower) score += 10;
  else r.feedback.push_back("Add lowercase letters (a-z)");
  if (digit) score += 15;
  else r.feedback.push_back("Add numbers (0-9)");
  if (symbol) score += 15;
  else r.feedback.push_back("Add symbols (!@#$%^&*)");

  // Pattern lists are matched on the lowered text, except sequential numbers, which need no case
  // folding and are matched on the raw password.
  const std::string lowered = unicode::to_lower(password);
  // Plain substring tests; each pattern family subtracts at most once however often it appears.
  if (contains_any(password, kSequentialNumbers)) {
    score -= 20;
    r.feedback.push_back("Avoid sequential numbers like '123456'");
  }
  if (contains_any(lowered, kKeyboardWalks)) {
    score -= 20;
    r.feedback.push_back("Avoid keyboard patterns like 'qwerty'");
  }
  if (has_repeating_run(cps)) {
    score -= 15;
    r.feedback.push_back("Avoid repeating characters like 'aaa'");
  }
  if (contains_any(lowered, kCommonWords)) {
    score -= 25;
    r.feedback.push_back("Avoid common dictionary words");
  }
  // Fires only when letters are present and all of them share one case, so "abc123" loses 10 here
  // on top of missing the uppercase points.
  if (any_cased && (all_cased_upper || all_cased_lower)) {
    score -= 10;
    r.feedback.push_back("Mix uppercase and lowercase letters");
  }

  // Penalties can push the raw score below zero, and clamping floors it at 0.
  r.score = std::clamp(score, 0, 100);
  r.category = strength_category(r.score);
  r.color = r.score >= 70 ? "green" : r.score >= 40 ? "yellow" : "red";
  return r;
}

std::string PasswordIntelligenceEngine::character_pool(const GenerateOptions& o) const {
  std::string pool;
  if (o.use_lowercase) pool += "abcdefghijklmnopqrstuvwxyz";
  if (o.use_uppercase) pool += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (o.use_numbers) pool += "0123456789";
  if (o.use_symbols) pool += kSymbols;
  // Removes the characters in kAmbiguousChars from whichever classes were chosen, symbols
  // included.
  if (o.avoid_ambiguous)
    std::erase_if(pool, [](char c) { return kAmbiguousChars.find(c) != std::string_view::npos; });
  // With every class off, or nothing left after filtering, this falls back to unfiltered letters
  // and digits, so random_below never gets a zero bound.
  if (pool.empty()) pool = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  return pool;
}

std::string PasswordIntelligenceEngine::generate_password(const GenerateOptions& o) const {
  const std::string pool = character_pool(o);
  std::string out;
  out.reserve(static_cast<size_t>(std::max(o.length, 0)));
  // A length of zero or less yields an empty string; each character is an independent uniform
  // draw.
  for (int i = 0; i < o.length; ++i) out += pool[random_below(static_cast<uint32_t>(pool.size()))];
  return out;
}

std::vector<std::string> PasswordIntelligenceEngine::generate_multiple_suggestions(const GenerateOptions& o,
                                                                                   int count) const {
  std::set<std::string> seen;
  std::vector<std::string> out;
  auto attempt = [&] {
    std::string p = generate_password(o);
    if (seen.insert(p).second) out.push_back(std::move(p));
  };
  // Duplicates are discarded. The first loop is capped at three attempts per wanted password, then
  // the second keeps drawing until count distinct passwords exist. A count of zero or less returns
  // an empty list.
  for (int i = 0; i < count * 3 && static_cast<int>(out.size()) < count; ++i) attempt();
  while (static_cast<int>(out.size()) < count) attempt();
  return out;
}

std::vector<WeakPassword> RiskDetectionEngine::get_weak_passwords(int64_t user_id, int threshold) const {
  std::vector<WeakPassword> out;
  // Returns passwords scored strictly below threshold, weakest first, using the stored
  // strength_score rather than analysing anything again.
  for (const DbRow& r : db_.select(
           "SELECT id, title, tag, strength_score, created_at FROM Passwords "
           "WHERE user_id = ? AND strength_score < ? ORDER BY strength_score ASC",
           {user_id, int64_t{threshold}})) {
    out.push_back({r.integer(0), r.text(1), r.optional_text(2), r.integer(3), r.text(4)});
  }
  return out;
}

int RiskDetectionEngine::calculate_health_score(int64_t user_id) const {
  // The aggregate query always yields one row, so [0] exists; COALESCE turns the NULL sums of an
  // empty vault into 0.
  const DbRow r = db_.select(
      "SELECT COUNT(*), COALESCE(SUM(CASE WHEN strength_score >= 70 THEN 1 ELSE 0 END), 0), "
      "COALESCE(SUM(CASE WHEN strength_score < 40 THEN 1 ELSE 0 END), 0) FROM Passwords WHERE user_id = ?",
      {user_id})[0];
  // An empty vault scores a full 100.
  if (r.integer(0) == 0) return 100;
  const int64_t strong = r.integer(1), weak = r.integer(2);
  // Starts at 50, adds 2 per strong password up to +30 and subtracts 5 per weak one down to -30;
  // scores from 40 to 69 do not count. Example: 4 strong and 1 weak give 50 + 8 - 5 = 53. The
  // result lies between 20 and 80 whenever any password exists.
  return static_cast<int>(50 + std::min<int64_t>(2 * strong, 30) - std::min<int64_t>(5 * weak, 30));
}

http::Json SensitivityResult::to_json() const {
  http::Json j = http::Json::object();
  j["sensitivity"] = sensitivity;
  j["color"] = color;
  j["reason"] = reason;
  j["requires_confirmation"] = requires_confirmation;
  return j;
}

const std::vector<std::string_view>& FileSensitivityClassifier::high_keywords() {
  static const std::vector<std::string_view> k = {
      "passport", "nic", "cnic", "id card", "identity", "ssn", "social security", "contract", "agreement",
      "legal", "lawsuit", "settlement", "salary", "payroll", "bank statement", "financial", "tax return", "tax",
      "credit card", "debit card", "card number", "cvv", "certificate", "diploma", "degree", "transcript",
      "marksheet", "medical report", "prescription", "health record", "diagnosis", "will", "testament",
      "property deed", "title deed", "ownership", "confidential", "secret", "classified", "nda",
      "non-disclosure", "background check", "verification", "clearance"};
  return k;
}

const std::vector<std::string_view>& FileSensitivityClassifier::medium_keywords() {
  static const std::vector<std::string_view> k = {
      "invoice", "bill", "receipt", "payment", "transaction", "resume", "cv", "cover letter", "application",
      "job application", "insurance", "policy", "claim", "coverage", "project proposal", "business plan",
      "proposal", "employee record", "hr document", "personnel", "report", "summary", "analysis", "review",
      "presentation", "slides", "deck", "meeting notes", "minutes", "agenda"};
  return k;
}

// Lowers the name, then tests every High keyword before any Medium one; the first keyword found in
// list order decides and is quoted in the reason. Matching is by substring, not whole words, and
// only High sets requires_confirmation.
SensitivityResult FileSensitivityClassifier::classify_sensitivity(std::string_view file_name) {
  const std::string name = unicode::to_lower(file_name);
  for (std::string_view k : high_keywords())
    if (name.find(k) != std::string::npos)
      return {"High", "red", "Contains keyword: '" + std::string(k) + "' - This file contains sensitive information",
              true};
  for (std::string_view k : medium_keywords())
    if (name.find(k) != std::string::npos)
      return {"Medium", "amber", "Contains keyword: '" + std::string(k) + "' - Moderate sensitivity detected", false};
  return {"Low", "green", "No sensitive keywords detected", false};
}

}  // namespace korvyn
