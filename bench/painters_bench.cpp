// Median time to paint one frame of each scenery painter at its real size,
// offscreen, over 600 frames. Target: under 2 ms per frame each.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "painters/particles.h"
#include "painters/rings.h"
#include "painters/scenery.h"
#include "app/korvyn_app.h"
#include "screens/dashboard_screen.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include <QApplication>
#include <QTemporaryDir>

using namespace korvyn::client;

namespace {

// Paints 600 frames with t running 0, 1/600, … 599/600 and returns the median frame time in
// milliseconds. Clearing the canvas and constructing the QPainter stay outside the timing. p.end()
// is inside it, so work finished only when painting ends is counted. With 600 samples the median
// is the upper middle value, ms[300].
double median_ms(QSize size, const std::function<void(QPainter&, double)>& frame) {
  QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> ms;
  for (int i = 0; i < 600; ++i) {
    // Cleared every frame, so each one starts from the same black canvas instead of drawing over
    // the last.
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    const auto t0 = std::chrono::steady_clock::now();
    frame(p, i / 600.0);
    p.end();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is constructed, so Qt picks the offscreen platform and needs no
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Each row holds a label, the canvas size, and a callback that builds the painter for time t and
  // paints it at that size.
  struct Row {
    const char* name;
    QSize size;
    std::function<void(QPainter&, double)> frame;
  } rows[] = {
      {"VaultScenePainter 1920x1080", {1920, 1080},
       [](QPainter& p, double t) { VaultScenePainter(t).paint(p, QSizeF(1920, 1080)); }},
      {"VaultScenePainter 600x620", {600, 620}, [](QPainter& p, double t) { VaultScenePainter(t).paint(p, QSizeF(600, 620)); }},
      {"VaultEmblemPainter 200x200", {200, 200},
       [](QPainter& p, double t) { VaultEmblemPainter(t * 6.283, 1.0, 1.0).paint(p, QSizeF(200, 200)); }},
      {"HexGridPainter 680x320", {680, 320}, [](QPainter& p, double t) { HexGridPainter(t).paint(p, QSizeF(680, 320)); }},
      {"CornerAccentPainter 120x120", {120, 120}, [](QPainter& p, double) { CornerAccentPainter().paint(p, QSizeF(120, 120)); }},
      {"RainbowRing search bar 900x56", {906, 62},
       [](QPainter& p, double t) {
         RainbowRingPainter(RainbowRingPainter::Variant::SearchBar, t, 1.0, 18).paint(p, QSizeF(906, 62));
       }},
      {"RainbowRing toggle 36x36", {36, 36},
       [](QPainter& p, double t) {
         RainbowRingPainter(RainbowRingPainter::Variant::SidebarToggle, t, 1.0, 12).paint(p, QSizeF(36, 36));
       }},
      {"DocumentIconPainter 14x14", {14, 14},
       [](QPainter& p, double t) { DocumentIconPainter(rainbowAt(t)).paint(p, QSizeF(14, 14)); }},
      {"PasswordParticlePainter 1680x1012", {1680, 1012},
       [](QPainter& p, double t) { PasswordParticlePainter(t).paint(p, QSizeF(1680, 1012)); }},
  };
  // "--dashboard-only" skips the painters, e.g. to profile the dashboard alone.
  const bool dashboard_only = argc > 1 && std::strcmp(argv[1], "--dashboard-only") == 0;
  if (!dashboard_only) {
    for (const auto& r : rows) std::printf("%-30s median %.3f ms per frame\n", r.name, median_ms(r.size, r.frame));
    std::printf("target: under 2 ms per frame each\n");
  }

  // The whole dashboard (sidebar, top bar, home view with the search bar and
  // the scene behind) rendered into an image at 1920 x 1080.
  QTemporaryDir prefs;
  // Preferences for the services live in an INI file inside a temporary directory, which
  // QTemporaryDir removes when main returns.
  auto store = std::make_shared<QSettings>(prefs.filePath("p.ini"), QSettings::IniFormat);
  ApiService::init(store);
  authService().init(store);
  qputenv("KORVYN_PORT", "9");  // nothing answers; the lists stay empty
  KorvynApp root(new QWidget);
  auto* dashboard = new DashboardScreen(false);
  root.replaceAll(dashboard);
  // Not shown on any screen, so the window keeps its 1920 x 1080 size.
  root.setAttribute(Qt::WA_DontShowOnScreen);
  root.show();
  root.resize(1920, 1080);
  // Twenty event passes let the show, the resize and the first layout settle before timing starts.
  for (int i = 0; i < 20; ++i) app.processEvents();
  QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> ms;
  for (int i = 0; i < 600; ++i) {
    // Pending events are handled before each frame but outside the timing, so only render() is
    // measured.
    app.processEvents();
    const auto t0 = std::chrono::steady_clock::now();
    // Renders the whole widget tree into the same image each time; the image is not cleared in
    // between.
    root.render(&frame);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  // Also prints the window's actual size, so a resize that did not take effect is visible in the
  // output.
  std::printf("%-30s median %.3f ms per frame (target 8 ms; rendered %dx%d)\n", "Dashboard 1920x1080",
              ms[ms.size() / 2], root.width(), root.height());
  return 0;
}
