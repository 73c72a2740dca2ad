// Entry of the Korvyn desktop client.
#include <QTimer>
#include <exception>
#include <iostream>

#include "app/crash_report.h"
#include "app/korvyn_app.h"
#include "app/navigation.h"
#include "screens/splash_screen.h"
#include "services/api_service.h"
#include "services/auth_service.h"

using namespace korvyn::client;

namespace {
bool has_display() {
  // QT_QPA_PLATFORM also counts, so a set platform such as offscreen lets the client start without
  // X11 or Wayland.
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
}  // namespace

int main(int argc, char** argv) {
  if (!has_display()) {
    std::cerr << "Korvyn needs a graphical display, and none was found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                 "Start it from a desktop session, or under a virtual display such as Xvfb."
              << std::endl;
    return 1;
  }
  KorvynApplication app(argc, argv);
  app.setApplicationName("Korvyn");
  app.setOrganizationName("Korvyn");
  applyDarkTheme(app);
  // Exceptions that reach terminate are reported before the process aborts.
  std::set_terminate([] {
    if (auto e = std::current_exception()) printCrashReport(e);
    std::abort();
  });

  // Declared outside the try so that the window outlives the block and stays alive through
  // app.exec().
  std::unique_ptr<KorvynApp> root;
  try {
    // Prepare the splash window.
    root = std::make_unique<KorvynApp>(new SplashScreen(&makeLoginScreen));
    WindowControl& window = root->windowControl();
    applySplashWindow(window);
    // Reveal once the loop runs; a failure here is only reported.
    QTimer::singleShot(0, root.get(), [&window] {
      try {
        window.setResizable(false);
        window.show();
        window.focus();
      } catch (...) {
        printCrashReport(std::current_exception());
      }
    });
    ApiService::init();
    authService().init();
  } catch (...) {
    printCrashReport(std::current_exception());
    return 1;
  }
  return app.exec();
}
