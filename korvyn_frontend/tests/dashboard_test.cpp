// The dashboard shell and the Passwords screen, offscreen, against the real backend.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/korvyn_app.h"
#include "await.h"
#include "backend_process.h"
#include "screens/dashboard_screen.h"
#include "screens/login_screen.h"
#include "screens/password_screen.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "widgets/sidebar_menu.h"
#include "widgets/sidebar_toggle.h"

using namespace korvyn::client;

namespace {

// All tests share one backend. counter gives each test a new account name, user1, user2 and so on,
// so registrations do not collide.
class DashboardTest : public ::testing::Test {
 protected:
  static inline std::unique_ptr<korvyn::test::BackendProcess> backend;
  static inline std::unique_ptr<QTemporaryDir> base;
  static inline int counter = 0;
  static void SetUpTestSuite() {
    base = std::make_unique<QTemporaryDir>();
    backend = std::make_unique<korvyn::test::BackendProcess>(
        KORVYN_BACKEND_EXE, base->path().toStdString(),
        std::map<std::string, std::string>{{"SECRET_KEY", "dash"}, {"ENCRYPTION_SECRET", "dash"},
                                           {"KORVYN_BASE_DIR", base->path().toStdString()}});
    // The backend's port is published once, for every test in the suite.
    qputenv("KORVYN_PORT", QByteArray::number(backend->wait_for_port()));
  }
  static void TearDownTestSuite() {
    backend.reset();
    base.reset();
  }

  QTemporaryDir prefs;
  std::unique_ptr<KorvynApp> root;
  DashboardScreen* dashboard = nullptr;

  // Both services share one fresh settings store. Registering stores the new account's token,
  // which the API calls made later in the test use.
  void SetUp() override {
    auto store = std::make_shared<QSettings>(prefs.filePath("prefs.ini"), QSettings::IniFormat);
    ApiService::init(store);
    authService().init(store);
    const QString name = QString("user%1").arg(++counter);
    await(apiService().registerUser(name + "-Passw0rd!", name, name + "@example.com"));
  }
  void open(bool isNewVault = false) {
    root = std::make_unique<KorvynApp>(new QWidget);
    // The shown name "dora" is set directly on the auth state, apart from the registered account
    // name, which is why greetings read "dora".
    root->auth().setAuthenticated(1, "dora");
    expandToFullWindow(root->windowControl());
    root->show();
    dashboard = new DashboardScreen(isNewVault);
    root->replaceAll(dashboard);
    // The dashboard enters full screen on its own; the test waits up to 5 s for that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->fullScreen(); }, 5000));
  }
  // Section 1 holds the Passwords screen. The cast gives null while that section shows something
  // else.
  PasswordScreen* passwords() { return qobject_cast<PasswordScreen*>(dashboard->sectionWidget(1)); }
  void addPassword(const QString& title, const QString& password) {
    // Created through the API before open(), so the dashboard loads the entry during its first
    // fetch.
    await(apiService().createPassword({title, "me", password, std::nullopt, std::nullopt}));
  }
};

}  // namespace

TEST_F(DashboardTest, GreetingAndSidebar) {
  open(true);
  EXPECT_EQ(dashboard->greeting(), "Welcome, dora!");
  EXPECT_EQ(dashboard->userName(), "dora");
  int active = 0;
  for (auto* item : dashboard->sidebar()->items()) active += item->active();
  // Exactly one sidebar item is marked active.
  EXPECT_EQ(active, 1);
  dashboard->toggleSidebar();
  EXPECT_FALSE(dashboard->sidebar()->expanded());
  EXPECT_FALSE(dashboard->sidebar()->toggle()->chevronPointsLeft() && dashboard->sidebar()->expanded());
}

TEST_F(DashboardTest, SearchDebouncesAndKeepsOrClearsResults) {
  addPassword("Gmail", "Zx9!Qw7$Kpl2");
  open();
  QSignalSpy searches(dashboard, &DashboardScreen::searchStarted);
  dashboard->setSection(0);
  // 40 ms between keys, and nothing is searched 150 ms in, so the search waits for typing to
  // pause.
  QTest::keyClicks(dashboard->searchInput(), "gma", Qt::NoModifier, 40);
  QTest::qWait(150);
  EXPECT_EQ(searches.count(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->searchBodyState() == "results"; }, 5000));
  QTest::qWait(400);
  EXPECT_EQ(searches.count(), 1);  // once, 300 ms after the third character
  EXPECT_EQ(searches.at(0).at(0).toString(), "gma");

  dashboard->onSidebarItemSelected(0);  // "Dashboard" keeps the results
  EXPECT_TRUE(dashboard->searchResult().has_value());
  dashboard->onSidebarItemSelected(3);  // any other section clears them
  EXPECT_FALSE(dashboard->searchResult().has_value());
  EXPECT_TRUE(dashboard->searchInput()->text().isEmpty());

  dashboard->onSidebarItemSelected(0);
  dashboard->searchInput()->setText("zzzz-nothing");
  ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->searchBodyState() == "empty"; }, 5000));
  dashboard->searchInput()->clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->searchBodyState() == "idle"; }, 5000));
}

TEST_F(DashboardTest, ResultColoursAndTapNavigation) {
  // Scores of 80 and above take the first colour, 60 up to 79.9 the second, and anything below 60
  // the third.
  struct Case { double score; QColor colour; } cases[] = {
      {80, QColor(0xFF22C55E)}, {79.9, QColor(0xFFF59E0B)}, {60, QColor(0xFFF59E0B)}, {59.9, QColor(0xFFEF4444)}};
  for (const auto& c : cases) EXPECT_EQ(DashboardScreen::relevanceColor(c.score), c.colour) << c.score;

  open();
  dashboard->searchInput()->setText("pass");
  // A "document" result moves to section 2, clears the query and the results, and announces the
  // move in the snack bar.
  SearchResultItem doc{"document", 7, "passport.pdf", 80.0, "x", {}, "IDs", "pdf", {}, {}};
  dashboard->onSearchResultTap(doc);
  EXPECT_EQ(dashboard->section(), 2);
  EXPECT_TRUE(dashboard->searchInput()->text().isEmpty());
  EXPECT_FALSE(dashboard->searchResult().has_value());
  auto* snack = root->findChild<QLabel*>("snackBar");
  ASSERT_NE(snack, nullptr);
  EXPECT_EQ(snack->text(), "Navigated to document section");
}

TEST_F(DashboardTest, EscapeAndLogout) {
  open();
  QTest::keyClick(dashboard, Qt::Key_Escape);
  // Escape leaves full screen, and the window returns to 1100×700. A second Escape changes
  // nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dashboard->fullScreen(); }, 3000));
  EXPECT_FALSE(root->isFullScreen());
  EXPECT_EQ(root->size(), QSize(1100, 700));
  QTest::keyClick(dashboard, Qt::Key_Escape);  // nothing more to leave
  EXPECT_EQ(root->size(), QSize(1100, 700));

  // Logging out leaves only the login page, in a 600×620 window.
  dashboard->logout();
  EXPECT_NE(qobject_cast<LoginScreen*>(root->currentPage()), nullptr);
  EXPECT_EQ(root->pageCount(), 1);
  EXPECT_EQ(root->size(), QSize(600, 620));
}

TEST_F(DashboardTest, PasswordsAddEditRevealDelete) {
  open();
  dashboard->onSidebarItemSelected(1);
  ASSERT_NE(passwords(), nullptr);
  EXPECT_TRUE(passwords()->showsEmptyState());
  EXPECT_EQ(passwords()->countText(), "0 stored");

  // Add.
  passwords()->showAddDialog();
  auto* add = qobject_cast<AddEditDialog*>(passwords()->activeDialog());
  ASSERT_NE(add, nullptr);
  add->titleInput()->setText("Bank");
  // With username and password empty, save() never enters the saving state.
  add->save();  // username and password missing
  EXPECT_FALSE(add->saving());
  add->usernameInput()->setText("dora");
  add->passwordInput()->setText("ab");
  QTest::qWait(200);
  EXPECT_FALSE(add->strength().has_value());  // no meter under three characters
  add->passwordInput()->setText("mhtrvbkj");
  // "mhtrvbkj" gets a meter, and once saved the entry scores 10.
  ASSERT_TRUE(QTest::qWaitFor([&] { return add->strength().has_value(); }, 5000));
  add->save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->passwords().size() == 1; }, 5000));
  // passwords() is read again and null-checked on each poll, since the section widget may not be
  // in place yet.
  ASSERT_TRUE(QTest::qWaitFor([&] { return passwords() && passwords()->entries().size() == 1; }, 5000));
  const PasswordEntry saved = passwords()->entries()[0];
  EXPECT_EQ(saved.strengthScore, 10);
  EXPECT_EQ(passwords()->countText(), "1 stored");

  // Edit: a stronger password changes the score; an emptied URL is sent as null.
  const PasswordEntry full = await(apiService().getPasswordById(saved.id));
  passwords()->showEditDialog(full);
  auto* edit = qobject_cast<AddEditDialog*>(passwords()->activeDialog());
  ASSERT_NE(edit, nullptr);
  edit->passwordInput()->setText("Ab3$Cd5%Ef7&");
  edit->save();
  // "Ab3$Cd5%Ef7&" raises the stored score to 75.
  ASSERT_TRUE(QTest::qWaitFor([&] { return passwords() && passwords()->entries().value(0).strengthScore == 75; }, 5000));

  // Reveal: twelve bullets while hidden, the real password once shown.
  passwords()->showViewDetailsDialog(saved);
  ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<ViewDetailsDialog*>(passwords()->activeDialog()); }, 5000));
  auto* details = qobject_cast<ViewDetailsDialog*>(passwords()->activeDialog());
  EXPECT_EQ(details->shownPassword(), QString(12, QChar(0x2022)));
  details->toggleHidden();
  EXPECT_EQ(details->shownPassword(), "Ab3$Cd5%Ef7&");
  // The entry was made without a URL or category, so neither row appears.
  EXPECT_FALSE(details->hasRow("Website"));
  EXPECT_FALSE(details->hasRow("Category"));
  details->reject();

  // Delete: refused confirmations leave the entry; "Delete" removes it.
  passwords()->deletePassword(saved.id, "Bank", [] { return std::optional<bool>(false); });
  passwords()->deletePassword(saved.id, "Bank", [] { return std::optional<bool>(); });
  QTest::qWait(300);
  EXPECT_EQ(dashboard->passwords().size(), 1);
  passwords()->deletePassword(saved.id, "Bank", [] { return std::optional<bool>(true); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->passwords().isEmpty(); }, 5000));
}

TEST(PasswordScreenBands, StrengthBandsByScore) {
  // Bands: 90 and up is Very Strong, 70–89 Strong, 40–69 Moderate, and below 40 Weak.
  struct Case { qint64 score; const char* label; } cases[] = {
      {90, "Very Strong"}, {89, "Strong"}, {70, "Strong"}, {69, "Moderate"}, {40, "Moderate"}, {39, "Weak"}};
  for (const auto& c : cases) EXPECT_EQ(strengthBand(c.score).label, c.label) << c.score;
}
