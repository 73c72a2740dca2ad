// The first screens, offscreen, against the real backend.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "app/korvyn_app.h"
#include "app/navigation.h"
#include "await.h"
#include "backend_process.h"
#include "screens/dashboard_screen.h"
#include "screens/login_screen.h"
#include "screens/register_screen.h"
#include "screens/splash_screen.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "widgets/vault_components.h"

using namespace korvyn::client;

TEST(SplashScreen, StatusLineByEasedProgress) {
  struct Case { double p; const char* text; } cases[] = {
      {0.0, "INITIALIZING ENCRYPTION ENGINE..."}, {0.2499, "INITIALIZING ENCRYPTION ENGINE..."},
      {0.25, "LOADING SECURE MODULES..."},        {0.5499, "LOADING SECURE MODULES..."},
      {0.55, "VERIFYING VAULT INTEGRITY..."},     {0.8499, "VERIFYING VAULT INTEGRITY..."},
      {0.85, "READY"},                            {1.0, "READY"},
  };
  // Thresholds are half-open: below 0.25 initialising, below 0.55 loading, below 0.85 verifying,
  // and READY from 0.85 up to 1.0.
  for (const auto& c : cases) EXPECT_EQ(SplashScreen::statusFor(c.p), c.text) << c.p;
}

namespace {

// One backend process and base directory are shared by every test in the suite, while each test
// gets fresh settings and a fresh window.
class ScreensTest : public ::testing::Test {
 protected:
  static inline std::unique_ptr<korvyn::test::BackendProcess> backend;
  static inline std::unique_ptr<QTemporaryDir> base;
  static void SetUpTestSuite() {
    base = std::make_unique<QTemporaryDir>();
    // The backend runs with test secrets and uses the temporary directory as its base, so no data
    // outside it is touched.
    backend = std::make_unique<korvyn::test::BackendProcess>(
        KORVYN_BACKEND_EXE, base->path().toStdString(),
        std::map<std::string, std::string>{{"SECRET_KEY", "screens"}, {"ENCRYPTION_SECRET", "screens"},
                                           {"KORVYN_BASE_DIR", base->path().toStdString()}});
    const int port = backend->wait_for_port();
    // The port the backend reports is exported as KORVYN_PORT before any test creates a client
    // service.
    qputenv("KORVYN_PORT", QByteArray::number(port));
  }
  static void TearDownTestSuite() {
    backend.reset();
    base.reset();
  }

  // Each test writes its settings to its own temporary INI file, so tokens and user keys from one
  // test cannot leak into the next.
  QTemporaryDir prefs;
  std::shared_ptr<QSettings> store;
  std::unique_ptr<KorvynApp> root;

  void SetUp() override {
    store = std::make_shared<QSettings>(prefs.filePath("prefs.ini"), QSettings::IniFormat);
    // Both services are pointed at this test's store before any screen is created.
    ApiService::init(store);
    authService().init(store);
  }
  template <typename Screen>
  Screen* open() {
    auto* screen = new Screen;
    root = std::make_unique<KorvynApp>(screen);
    shrinkToLoginWindow(root->windowControl());
    root->show();
    return screen;
  }
  bool waitForDashboard() {
    // Polls for up to 20 s, since reaching the dashboard needs a round trip to the backend.
    return QTest::qWaitFor([&] { return qobject_cast<DashboardScreen*>(root->currentPage()) != nullptr; }, 20000);
  }
};

}  // namespace

TEST_F(ScreensTest, RegisterChecksAndSuccess) {
  auto* screen = open<RegisterScreen>();
  // Cases fill only the fields up to the one that should fail, so the expected messages also fix
  // the order of the checks: username, length of at least 3, email, email format, password, length
  // of at least 8, then match.
  struct Case { const char* user; const char* email; const char* pw; const char* confirm; const char* error; } cases[] = {
      {"", "", "", "", "Username is required"},
      {"ab", "", "", "", "Username must be at least 3 characters"},
      {"erin", "", "", "", "Email is required"},
      {"erin", "erin@example", "", "", "Enter a valid email address"},
      {"erin", "erin@example.com", "", "", "Password is required"},
      {"erin", "erin@example.com", "Short7!", "", "Password must be at least 8 characters"},
      {"erin", "erin@example.com", "Long-enough-1", "other", "Passwords do not match"},
  };
  for (const auto& c : cases) {
    screen->usernameInput()->setText(c.user);
    screen->emailInput()->setText(c.email);
    screen->passwordInput()->setText(c.pw);
    screen->confirmInput()->setText(c.confirm);
    screen->handleRegister();
    EXPECT_EQ(screen->error(), QString(c.error));
  }
  // No copy button exists before a successful registration.
  EXPECT_EQ(screen->copyButton(), nullptr);
  // The other fields still hold the last case's valid values, so matching the confirmation is the
  // only change needed to register.
  screen->confirmInput()->setText("Long-enough-1");
  screen->handleRegister();
  ASSERT_TRUE(waitForDashboard());
  auto* dashboard = qobject_cast<DashboardScreen*>(root->currentPage());
  // After registration the dashboard is the only page, at full-window size, and the username, user
  // id and token are in the settings.
  EXPECT_TRUE(dashboard->isNewVault());
  EXPECT_EQ(root->pageCount(), 1);
  EXPECT_EQ(root->size(), QSize(1100, 700));
  EXPECT_EQ(store->value("current_username").toString(), "erin");
  EXPECT_TRUE(store->contains("current_user_id"));
  EXPECT_TRUE(store->contains("jwt_token"));
  EXPECT_EQ(root->auth().userName(), "erin");

  // Logging out returns to the login screen at login size and removes the token from the settings.
  dashboard->logout();
  EXPECT_TRUE(qobject_cast<LoginScreen*>(root->currentPage()) != nullptr);
  EXPECT_EQ(root->size(), QSize(600, 620));
  EXPECT_FALSE(store->contains("jwt_token"));
}

TEST_F(ScreensTest, LoginWithPasswordAndPin) {
  // The account and its PIN are set up through the API, then the token is dropped so the screen
  // starts logged out.
  await(apiService().registerUser("frank-Passw0rd!", "frank", "frank@example.com"));
  await(apiService().setOrChangePin("frank-Passw0rd!", "2468"));
  apiService().clearToken();

  auto* screen = open<LoginScreen>();
  screen->handleLogin();
  EXPECT_EQ(screen->error(), QString("Email is required"));
  screen->emailInput()->setText("frank@example.com");
  screen->handleLogin();
  EXPECT_EQ(screen->error(), QString("Password is required"));
  screen->passwordInput()->setText("wrong");
  screen->handleLogin();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading(); }, 10000));
  // The backend's message arrives wrapped in two "Exception:" prefixes and one "Connection
  // failed:" prefix.
  EXPECT_EQ(screen->error(), QString("Exception: Connection failed: Exception: Invalid email or password"));

  // PIN mode takes over the e-mail only when its own field is empty.
  screen->switchMode(1);
  // Switching to PIN mode copies the email into an empty PIN email field, updates the subtitle and
  // clears the previous error.
  EXPECT_EQ(screen->pinEmailInput()->text(), "frank@example.com");
  EXPECT_EQ(screen->subtitle(), "Enter your 4-digit quick-access PIN");
  EXPECT_FALSE(screen->error().has_value());
  screen->switchMode(0);
  screen->emailInput()->setText("other@example.com");
  screen->switchMode(1);
  // The PIN email field is no longer empty, so the edited login email is not copied over it.
  EXPECT_EQ(screen->pinEmailInput()->text(), "frank@example.com");

  // Letters are dropped and a fifth digit cannot be typed.
  QTest::keyClicks(screen->pinInput(), "1a");
  // "1a" leaves only "1".
  EXPECT_EQ(screen->pinInput()->text(), "1");
  // Completing a wrong PIN submits it; the dots clear and the detail shows alone.
  QTest::keyClicks(screen->pinInput(), "357");
  // Typing "357" completes the wrong PIN 1357, which submits it without any button; the wait
  // covers the backend reply.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading() && screen->error().has_value(); }, 10000));
  EXPECT_EQ(screen->error(), QString("Invalid PIN"));
  EXPECT_EQ(screen->pinInput()->text(), "");
  EXPECT_EQ(screen->pinInput()->maxLength(), 4);

  // Typing the correct PIN into the cleared field logs in and opens an existing vault.
  QTest::keyClicks(screen->pinInput(), "2468");
  ASSERT_TRUE(waitForDashboard());
  EXPECT_FALSE(qobject_cast<DashboardScreen*>(root->currentPage())->isNewVault());
  EXPECT_EQ(store->value("current_username").toString(), "frank");
}

TEST_F(ScreensTest, PinEmailIsTrimmed) {
  auto* screen = open<LoginScreen>();
  // Whitespace copied from the login email is trimmed before the check, so it counts as an empty
  // email.
  screen->emailInput()->setText("  ");
  screen->passwordInput()->setText("x");
  screen->switchMode(1);
  screen->handlePinLogin();
  EXPECT_EQ(screen->error(), QString("Email is required"));
}
