#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace korvyn::client {

// The opening sequence: emblem, title, tagline and a timed progress bar over
// a drifting honeycomb; after about 3.6 s it fades out, shrinks the window to
// the login window and hands over to the login screen.
class SplashScreen : public QWidget {
  Q_OBJECT
 public:
  using PageFactory = std::function<QWidget*()>;
  // `next` builds the page that replaces the splash (the login screen).
  explicit SplashScreen(PageFactory next = {}, QWidget* parent = nullptr);

  // The status line for an eased progress value p.
  static QString statusFor(double p);
  QString statusLine() const { return statusFor(progress()); }
  double progress() const;
  double opacity() const;

 protected:
  void showEvent(QShowEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void startTimeline();
  void exitSequence();
  QVariantAnimation* animation(int ms, QEasingCurve curve, bool repeat = false, double from = 0, double to = 1);

  PageFactory next_;
  bool started_ = false;
  QVariantAnimation *hex_, *cipher_, *shield_, *shieldGlow_, *title_, *titleSlide_, *tag_, *progress_, *fadeIn_,
      *fadeOut_;
};

}  // namespace korvyn::client
