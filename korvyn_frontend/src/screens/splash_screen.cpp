/*
 * Plays the opening animation and then hands the window to the next page. The constructor creates
 * ten QVariantAnimations, each of which schedules a repaint on every value change. The first
 * showEvent starts a timeline of staggered single-shot timers, and paintEvent draws each element
 * from the animations' current values. At 3.6 s exitSequence fades the splash out, shrinks the
 * window, builds the next page (from the factory or the login screen), makes it the only page and
 * fades it in over 500 ms.
 */
#include "splash_screen.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

#include "app/korvyn_app.h"
#include "painters/scenery.h"
#include "app/navigation.h"
#include "widgets/paint_kit.h"

namespace korvyn::client {

namespace {
// Multiplies the cipher animation's 0..1 value to give an angle in radians for the emblem.
constexpr double kTau = 6.28318530717958647692;
}

// Each animation is parented to the splash, so it is deleted with it; from and to default to 0 and
// 1, and a loop count of -1 repeats forever.
QVariantAnimation* SplashScreen::animation(int ms, QEasingCurve curve, bool repeat, double from, double to) {
  auto* a = new QVariantAnimation(this);
  a->setDuration(ms);
  a->setStartValue(from);
  a->setEndValue(to);
  a->setEasingCurve(curve);
  if (repeat) a->setLoopCount(-1);
  // Before it runs an animation rests at its start value.
  a->setCurrentTime(0);
  // paintEvent reads currentValue() rather than the signal's value, so scheduling a repaint is all
  // this slot needs to do.
  connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
  return a;
}

SplashScreen::SplashScreen(PageFactory next, QWidget* parent) : QWidget(parent), next_(std::move(next)) {
  // Only hex_ and cipher_ loop; every other animation runs once and then holds its end value.
  hex_ = animation(8000, QEasingCurve::Linear, true);
  cipher_ = animation(6000, QEasingCurve::Linear, true);
  shield_ = animation(1000, QEasingCurve::OutElastic);
  shieldGlow_ = animation(1000, QEasingCurve::OutQuad);
  title_ = animation(700, QEasingCurve::OutQuad);
  titleSlide_ = animation(700, QEasingCurve::OutCubic);
  tag_ = animation(600, QEasingCurve::InQuad);
  progress_ = animation(2600, QEasingCurve::InOutQuad);
  fadeIn_ = animation(600, QEasingCurve::InQuad);
  // Runs from 1 down to 0; because of setCurrentTime(0) it reads 1 until started, so it leaves
  // opacity() unchanged until the exit sequence.
  fadeOut_ = animation(600, QEasingCurve::InQuad, false, 1, 0);
}

// Compares against the eased progress value: p = 0.3 gives the second message, and from 0.85 on
// the line reads "READY".
QString SplashScreen::statusFor(double p) {
  if (p < 0.25) return "INITIALIZING ENCRYPTION ENGINE...";
  if (p < 0.55) return "LOADING SECURE MODULES...";
  if (p < 0.85) return "VERIFYING VAULT INTEGRITY...";
  return "READY";
}

double SplashScreen::progress() const { return progress_->currentValue().toDouble(); }
double SplashScreen::opacity() const {
  // Example: halfway through the fade-in (0.5) with the fade-out not yet started (1) gives 0.5;
  // before fadeIn_ starts, the value is 0 and nothing shows.
  return fadeIn_->currentValue().toDouble() * fadeOut_->currentValue().toDouble();
}

void SplashScreen::showEvent(QShowEvent*) {
  // The timeline starts on the first show only, so hiding and reshowing the splash neither
  // restarts nor doubles it.
  if (!started_) {
    started_ = true;
    startTimeline();
  }
}

void SplashScreen::startTimeline() {
  hex_->start();
  cipher_->start();
  fadeIn_->start();
  // Each delayed step checks the QPointer, so it does nothing if the splash has been deleted, and
  // it also skips while the splash is hidden.
  QPointer<SplashScreen> self(this);
  auto at = [self](int ms, std::function<void(SplashScreen&)> step) {
    QTimer::singleShot(ms, [self, step] {
      if (self && self->isVisible()) step(*self);
    });
  };
  // Offsets from the first show: shield at 300 ms, title and the 2600 ms progress bar at 700 ms
  // (filled by 3300 ms), tagline at 1100 ms, exit at 3600 ms.
  at(300, [](SplashScreen& s) {
    s.shield_->start();
    s.shieldGlow_->start();
  });
  at(700, [](SplashScreen& s) {
    s.title_->start();
    s.titleSlide_->start();
    s.progress_->start();
  });
  at(1100, [](SplashScreen& s) { s.tag_->start(); });
  at(3600, [](SplashScreen& s) { s.exitSequence(); });
}

void SplashScreen::exitSequence() {
  fadeOut_->start();
  QPointer<SplashScreen> self(this);
  connect(fadeOut_, &QVariantAnimation::finished, this, [self] {
    // Checked again after shrinkToLoginWindow returns, so the next page is built only while the
    // splash still exists and is visible.
    if (!self || !self->isVisible()) return;
    KorvynApp* root = KorvynApp::instance();
    if (!root) return;
    shrinkToLoginWindow(root->windowControl());
    if (!self || !self->isVisible()) return;
    // An empty factory falls back to makeLoginScreen().
    QWidget* login = self->next_ ? self->next_() : makeLoginScreen();
    // The next page fades in over 500 ms.
    auto* effect = new QGraphicsOpacityEffect(login);
    // The effect is owned by the new page and starts at 0, so the page is invisible when it first
    // appears in place of the splash.
    effect->setOpacity(0);
    login->setGraphicsEffect(effect);
    root->replaceAll(login);
    auto* fade = new QPropertyAnimation(effect, "opacity", login);
    fade->setDuration(500);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Removing the effect once the fade ends makes Qt delete it; the animation is parented to the
    // page and deletes itself when stopped.
    QObject::connect(fade, &QPropertyAnimation::finished, login, [login] { login->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

void SplashScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::black);
  // This opacity applies to everything painted afterwards and becomes the base that the title and
  // tagline fades are multiplied with.
  p.setOpacity(opacity());

  QLinearGradient bg(rect().topLeft(), rect().bottomRight());
  bg.setColorAt(0.0, QColor(0xFF040D1A));
  bg.setColorAt(0.35, QColor(0xFF0A1628));
  bg.setColorAt(0.7, QColor(0xFF0D2137));
  bg.setColorAt(1.0, QColor(0xFF071A2F));
  p.fillRect(rect(), bg);
  // The honeycomb is painted at a fixed 680×320 whatever the widget size.
  HexGridPainter(hex_->currentValue().toDouble()).paint(p, QSizeF(680, 320));

  const double w = width(), h = height();
  // Left 40 % (of the width left beside the 1 px line): the emblem.
  const double left = (w - 1) * 0.4;
  p.save();
  // Centres the 200×200 emblem in the left column; for w = 681, left = 272 and the emblem's origin
  // is x = 36.
  p.translate(left / 2 - 100, h / 2 - 100);
  VaultEmblemPainter(cipher_->currentValue().toDouble() * kTau, shield_->currentValue().toDouble(),
                     shieldGlow_->currentValue().toDouble())
      .paint(p, QSizeF(200, 200));
  p.restore();

  QLinearGradient line(0, h / 2 - 90, 0, h / 2 + 90);
  line.setColorAt(0.0, Qt::transparent);
  line.setColorAt(0.3, paint::withOpacity(QColor(0xFF2E75B6), 0.5));
  line.setColorAt(0.5, paint::withOpacity(QColor(0xFF58A6FF), 0.7));
  line.setColorAt(0.7, paint::withOpacity(QColor(0xFF2E75B6), 0.5));
  line.setColorAt(1.0, Qt::transparent);
  // A 1 px divider, 180 px tall and centred vertically, sits at x = left with transparent ends.
  p.fillRect(QRectF(left, h / 2 - 90, 1, 180), line);

  // Right 60 %: title, tagline, progress block and version.
  const double x0 = left + 1 + 36, colW = (w - 1) * 0.6 - 72;
  QFont title = font();
  title.setPixelSize(52);
  title.setWeight(QFont::Black);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 4);
  QFont small = font();
  small.setPixelSize(12);
  small.setLetterSpacing(QFont::AbsoluteSpacing, 2.2);
  QFont tiny = font();
  tiny.setPixelSize(10);
  tiny.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  // The text block is 52+8+16+32+3+8+14+20+14 = 167 px tall, and y starts so that the block is
  // centred vertically.
  const double titleH = 52, block = titleH + 8 + 16 + 32 + 3 + 8 + 14 + 20 + 14;
  double y = (h - block) / 2;

  const double base = p.opacity();
  // At titleSlide 0 the title starts 0.4·colW to the left (−134.4 px when colW = 336) and slides
  // to 0 as the animation reaches 1.
  const double slide = (1 - titleSlide_->currentValue().toDouble()) * -0.4 * colW;
  p.setOpacity(base * title_->currentValue().toDouble());
  QLinearGradient tg(QPointF(x0, y), QPointF(x0 + 260, y + titleH));
  tg.setColorAt(0.0, QColor(0xFFCAE8FF));
  tg.setColorAt(0.5, QColor(0xFF58A6FF));
  tg.setColorAt(1.0, QColor(0xFF2E75B6));
  p.setFont(title);
  p.setPen(QPen(QBrush(tg), 1));
  p.drawText(QRectF(x0 + slide, y, colW, titleH + 6), Qt::AlignLeft | Qt::AlignVCenter, "Korvyn");
  y += titleH + 8;

  const double tagOpacity = tag_->currentValue().toDouble();
  p.setOpacity(base * tagOpacity);
  p.setFont(small);
  p.setPen(QColor(0xFF6E8FAB));
  p.drawText(QRectF(x0, y, colW, 16), Qt::AlignLeft | Qt::AlignVCenter,
             QString("Secure  %1  Encrypted  %1  Vault").arg(QChar(0x00B7)));
  y += 16 + 32;

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF1A2A3A));
  p.drawRoundedRect(QRectF(x0, y, colW, 3), 2, 2);
  const double fillW = progress() * colW;
  // At zero progress the glow and fill are skipped, leaving only the empty track.
  if (fillW > 0) {
    paint::drawGlow(p, QRectF(x0, y, fillW, 3), 2, 6, 0, QColor(0xFF58A6FF), 0.6);
    QLinearGradient fill(x0, 0, x0 + fillW, 0);
    fill.setColorAt(0.0, QColor(0xFF1A4D7A));
    fill.setColorAt(0.5, QColor(0xFF2E75B6));
    fill.setColorAt(1.0, QColor(0xFF58A6FF));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(x0, y, fillW, 3), 2, 2);
  }
  y += 3 + 8;
  p.setFont(tiny);
  p.setPen(QColor(0xFF4A6A8A));
  p.drawText(QRectF(x0, y, colW, 14), Qt::AlignLeft | Qt::AlignVCenter, statusLine());
  y += 14 + 20;
  // The version line reuses the tiny font with tighter letter spacing.
  tiny.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
  p.setFont(tiny);
  p.setPen(QColor(0xFF3A5068));
  p.drawText(QRectF(x0, y, colW, 14), Qt::AlignLeft | Qt::AlignVCenter, "Version 1.0.0");

  // The corner accent uses only the overall fade, not the title or tagline opacity.
  p.setOpacity(base);
  p.save();
  // Places the 120×120 accent in the top-right corner.
  p.translate(w - 120, 0);
  CornerAccentPainter().paint(p, QSizeF(120, 120));
  p.restore();
}

}  // namespace korvyn::client
