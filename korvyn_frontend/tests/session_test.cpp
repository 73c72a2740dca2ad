/*
 * Checks that need the application object but no backend: window sizes for the splash, login and
 * full modes, the page stack, the session keys that logout removes, and the crash report format.
 * The last test checks that an exception thrown from an event handler or stored in an unwatched
 * future is written to stdout, after which the test goes on running.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <sstream>

#include "app/crash_report.h"
#include "app/korvyn_app.h"
#include "await.h"
#include "services/api_service.h"
#include "services/auth_service.h"

using namespace korvyn::client;

TEST(WindowModes, SizesLimitsAndTitleBar) {
  KorvynApp root(new QWidget);
  WindowControl& w = root.windowControl();
  // Splash mode fixes the window at 680×320, hides the title bar and keeps the title "Korvyn".
  applySplashWindow(w);
  w.setResizable(false);
  w.show();
  EXPECT_EQ(root.size(), QSize(680, 320));
  EXPECT_EQ(root.minimumSize(), QSize(680, 320));
  EXPECT_EQ(root.maximumSize(), QSize(680, 320));
  EXPECT_TRUE(w.titleBarHidden());
  EXPECT_EQ(root.windowTitle(), "Korvyn");

  // Login mode fixes the window at 600×620 and turns resizing off.
  shrinkToLoginWindow(w);
  EXPECT_EQ(root.size(), QSize(600, 620));
  EXPECT_EQ(root.minimumSize(), root.maximumSize());
  EXPECT_FALSE(w.resizable());

  // Full mode opens at 1100×700 with a 900×620 minimum and shows the title bar again.
  expandToFullWindow(w);
  EXPECT_EQ(root.size(), QSize(1100, 700));
  EXPECT_EQ(root.minimumSize(), QSize(900, 620));
  EXPECT_EQ(root.maximumSize(), QSize(9999, 9999));
  EXPECT_FALSE(w.titleBarHidden());
  root.resize(500, 500);  // cannot go below the full window's minimum
  EXPECT_EQ(root.size(), QSize(900, 620));

  // Going back to login mode restores both the fixed size and the hidden title bar.
  shrinkToLoginWindow(w);
  EXPECT_EQ(root.size(), QSize(600, 620));
  EXPECT_TRUE(w.titleBarHidden());
}

TEST(PageStack, ReplaceAllLeavesOnePage) {
  KorvynApp root(new QWidget);
  root.push(new QWidget);
  auto* dashboard = new QWidget;
  // replaceAll drops the earlier pages, leaving the new one as the only and current page.
  root.replaceAll(dashboard);
  EXPECT_EQ(root.pageCount(), 1);
  EXPECT_EQ(root.currentPage(), dashboard);
}

TEST(Session, LogoutRemovesExactlyTheThreeKeys) {
  QTemporaryDir dir;
  auto store = std::make_shared<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat);
  // An unrelated key that must survive logout, to show that only the session keys are removed.
  store->setValue("window/geometry", "kept");
  ApiService::init(store);
  authService().init(store);

  AuthProvider provider;
  int notified = 0;
  QObject::connect(&provider, &AuthProvider::changed, [&] { ++notified; });
  apiService().saveToken("tok");
  authService().setCurrentUser(7, "dora");
  provider.setAuthenticated(7, "dora");
  EXPECT_EQ(store->value("current_user_id").toLongLong(), 7);
  EXPECT_EQ(store->value("current_username").toString(), "dora");
  EXPECT_EQ(provider.userName(), "dora");

  provider.logout();
  // changed is emitted once by setAuthenticated and once by logout.
  EXPECT_EQ(notified, 2);
  EXPECT_FALSE(provider.userName().has_value());
  EXPECT_EQ(store->allKeys(), QStringList{"window/geometry"});
  EXPECT_FALSE(apiService().getToken().has_value());
}

TEST(CrashReport, FiveParts) {
  std::ostringstream out;
  printCrashReport(std::make_exception_ptr(ClientError("boom")), out);
  // Empty lines are skipped, and the stack frame count varies, so only the header, type, error,
  // STACK marker and closing line are checked by position.
  const QStringList lines = QString::fromStdString(out.str()).split('\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 6);
  EXPECT_EQ(lines[0], "====== CRASH ======");
  EXPECT_EQ(lines[1], "TYPE: korvyn::client::ClientError");
  EXPECT_EQ(lines[2], "ERROR: Exception: boom");
  EXPECT_EQ(lines[3], "STACK:");
  EXPECT_EQ(lines.last(), "===================");
}

namespace {
// Throws from every event it receives, standing in for a failing handler.
struct Thrower : QObject {
  bool event(QEvent*) override { throw std::runtime_error("handler failed"); }
};
}  // namespace

TEST(CrashReport, EscapingErrorsAreReportedAndTheClientCarriesOn) {
  testing::internal::CaptureStdout();
  {
    // An event handler that throws, dispatched through the application.
    Thrower t;
    QEvent e(QEvent::User);
    // The event is dispatched through KorvynApplication; the test expects the error to be
    // reported, not to end the run.
    KorvynApplication::sendEvent(&t, &e);
  }
  // A failed future nobody waits for.
  QPromise<int> promise;
  // A future whose promise finishes with a stored exception and is never awaited; guarded must
  // report that exception.
  QFuture<int> f = promise.future();
  promise.start();
  promise.setException(std::make_exception_ptr(ClientError("async failure")));
  promise.finish();
  guarded(f);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERROR: handler failed"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR: Exception: async failure"), std::string::npos) << out;
}
