/*
 * Table-driven checks of the password intelligence engine, the password generator, the file-name
 * sensitivity classifier and the Unicode digit test. Each row feeds one input to the unit under
 * test and compares every field of its result. The input is streamed into the failure message, so
 * a failing row can be identified. The feedback strings are fixed once and compared whole, in
 * order.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/services/ziva.h"
#include "app/utils/unicode.h"

using namespace korvyn;

namespace {
// These are the exact feedback texts; a change of wording or order in the engine breaks every row
// that lists them.
const std::string kUpper = "Add uppercase letters (A-Z)";
const std::string kLower = "Add lowercase letters (a-z)";
const std::string kDigits = "Add numbers (0-9)";
const std::string kSymbols = "Add symbols (!@#$%^&*)";
const std::string kSequence = "Avoid sequential numbers like '123456'";
const std::string kKeyboard = "Avoid keyboard patterns like 'qwerty'";
const std::string kRepeat = "Avoid repeating characters like 'aaa'";
const std::string kCommon = "Avoid common dictionary words";
const std::string kMix = "Mix uppercase and lowercase letters";
}  // namespace

TEST(Strength, RuleTable) {
  PasswordIntelligenceEngine engine;
  struct Case {
    std::string password;
    int score;
    std::string category, color;
    std::vector<std::string> feedback;
  } cases[] = {
      {"mhtrvbkj", 10, "Weak", "red", {kUpper, kDigits, kSymbols, kMix}},
      {"Ab3$Cd5%Ef7&", 75, "Strong", "green", {}},
      {"Ab3$Cd5%Ef7&Gh9#", 80, "Strong", "green", {}},
      {"981234567023", 15, "Weak", "red", {kUpper, kLower, kSymbols, kSequence}},
      {"Xadmin7$Qz9!", 50, "Moderate", "yellow", {kCommon}},
      {"Zx9!Qw7$Kaaa", 75, "Strong", "green", {}},
      {"Zx9!Qw7$Kaaaa", 60, "Moderate", "yellow", {kRepeat}},
      {"Zx9!QWERTYu7", 55, "Moderate", "yellow", {kKeyboard}},
      {"ABCD1234XYZ9", 40, "Moderate", "yellow", {kLower, kSymbols, kMix}},
      {"90817263", 25, "Weak", "red", {kUpper, kLower, kSymbols}},
      {"admin123456", 0, "Weak", "red", {kUpper, kSymbols, kSequence, kCommon, kMix}},
      {"aaa\naaa\n", 10, "Weak", "red", {kUpper, kDigits, kSymbols, kMix}},  // line breaks split runs
      {"Ωmega7!xyzab", 75, "Strong", "green", {}},   // Unicode upper case
      {"Abcdefgh!²xy", 75, "Strong", "green", {}},   // superscript digit
      {"Abcdefgh!٣xy", 75, "Strong", "green", {}},   // Arabic-Indic digit
  };
  // The rows pin exact scores. The same character mix expects 75 at 12 characters and 80 at 16. A
  // run of three 'a' passes, while a run of four adds the repeat advice and drops the score to 60.
  // 'admin123456' expects 0.
  for (const auto& c : cases) {
    StrengthResult r = engine.analyze_strength(c.password);
    EXPECT_EQ(r.score, c.score) << c.password;
    EXPECT_EQ(r.category, c.category) << c.password;
    EXPECT_EQ(r.color, c.color) << c.password;
    EXPECT_EQ(r.feedback, c.feedback) << c.password;
  }
  // Length advice leads the list and reports the actual count: 7 here, and 0 for the empty string.
  StrengthResult seven = engine.analyze_strength("Ab3$Cd5");
  ASSERT_FALSE(seven.feedback.empty());
  EXPECT_EQ(seven.feedback.front(), "Use at least 8 characters (currently 7)");
  EXPECT_EQ(engine.analyze_strength("").feedback.front(), "Use at least 8 characters (currently 0)");
}

TEST(Generator, PoolsAndDraws) {
  PasswordIntelligenceEngine engine;
  // With default options the pool holds 83 characters.
  EXPECT_EQ(engine.character_pool({}).size(), 83u);
  GenerateOptions digits{.length = 64, .use_uppercase = false, .use_lowercase = false, .use_numbers = true,
                         .use_symbols = false, .avoid_ambiguous = true};
  // Asking for digits only, with ambiguous characters avoided, drops 0 and 1 and leaves eight.
  EXPECT_EQ(engine.character_pool(digits), "23456789");
  GenerateOptions none{.length = 64, .use_uppercase = false, .use_lowercase = false, .use_numbers = false,
                       .use_symbols = false, .avoid_ambiguous = true};
  // With every class turned off the pool still has 62 characters, and at least one of 0, O, I, l
  // or 1 is present even though the avoid flag is set.
  const std::string all62 = engine.character_pool(none);
  EXPECT_EQ(all62.size(), 62u);
  EXPECT_NE(all62.find_first_of("0OIl1"), std::string::npos);

  // Twenty 64-character passwords give 1280 draws, enough for all eight pool digits to appear and
  // nothing else.
  std::set<char> seen;
  for (int i = 0; i < 20; ++i)
    for (char c : engine.generate_password(digits)) seen.insert(c);
  EXPECT_EQ(seen, (std::set<char>{'2', '3', '4', '5', '6', '7', '8', '9'}));

  // Three suggestions of length 8 are requested, and all three must differ.
  const auto three = engine.generate_multiple_suggestions({.length = 8}, 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(std::set<std::string>(three.begin(), three.end()).size(), 3u);
  for (const auto& p : three) EXPECT_EQ(p.size(), 8u);
}

TEST(Generator, DrawsAreRoughlyUniform) {
  // 83 symbols x 1200 draws: a modulo bias or an off-by-one in the pool
  // would push some counts far outside this band.
  PasswordIntelligenceEngine engine;
  GenerateOptions o;
  o.length = 64;
  std::map<char, int> counts;
  // 1557 passwords of 64 characters give 99648 draws, about 1200.6 per symbol over 83, so the band
  // from 1000 to 1400 allows roughly 200 either way.
  for (int i = 0; i < 1557; ++i)
    for (char c : engine.generate_password(o)) counts[c]++;
  // Every one of the 83 symbols must appear at least once.
  ASSERT_EQ(counts.size(), 83u);
  for (const auto& [c, n] : counts) {
    EXPECT_GT(n, 1000) << c;
    EXPECT_LT(n, 1400) << c;
  }
}

TEST(Sensitivity, KeywordTable) {
  // Keywords match inside the name regardless of case: 'agenda' and 'Monday' both hit 'nda',
  // 'illegal' hits 'legal', and 'cnic' hits 'nic'.
  struct Case { std::string name, level, color, keyword; bool confirm; } cases[] = {
      {"My_PASSPORT_scan.PDF", "High", "red", "passport", true},
      {"cnic-front.jpg", "High", "red", "nic", true},
      {"2023 tax return.pdf", "High", "red", "tax return", true},
      {"team agenda.docx", "High", "red", "nda", true},
      {"Monday plan.txt", "High", "red", "nda", true},
      {"illegal parking.png", "High", "red", "legal", true},
      {"medical report 2024.pdf", "High", "red", "medical report", true},
      {"invoice-0042.pdf", "Medium", "amber", "invoice", false},
      {"beach holiday 2019.jpg", "Low", "green", "", false},
      {"", "Low", "green", "", false},
  };
  for (const auto& c : cases) {
    SensitivityResult r = FileSensitivityClassifier::classify_sensitivity(c.name);
    EXPECT_EQ(r.sensitivity, c.level) << c.name;
    EXPECT_EQ(r.color, c.color) << c.name;
    EXPECT_EQ(r.requires_confirmation, c.confirm) << c.name;
    // The expected reason is rebuilt from the row, so only High and Medium rows quote their
    // keyword.
    std::string reason = c.level == "High"     ? "Contains keyword: '" + c.keyword + "' - This file contains sensitive information"
                         : c.level == "Medium" ? "Contains keyword: '" + c.keyword + "' - Moderate sensitivity detected"
                                               : "No sensitive keywords detected";
    EXPECT_EQ(r.reason, reason) << c.name;
  }
  // The keyword list sizes are pinned so that an added or removed word is noticed.
  EXPECT_EQ(FileSensitivityClassifier::high_keywords().size(), 44u);
  EXPECT_EQ(FileSensitivityClassifier::medium_keywords().size(), 30u);
}

TEST(Unicode, DigitRule) {
  struct Case { std::string pin; bool ok; } cases[] = {
      {"1234", true}, {"１２３４", true}, {"¹²³⁴", true}, {"٠١٢٣", true},
      {"123", false}, {"12a4", false}, {"12345", false}, {"½234", false}, {"", false},
  };
  // Exactly four digits are required. Full-width, superscript and Arabic-Indic digits count, while
  // a fraction sign, a letter, three or five digits, or an empty string fail.
  for (const auto& c : cases) EXPECT_EQ(unicode::is_digits(c.pin, 4), c.ok) << c.pin;
}
