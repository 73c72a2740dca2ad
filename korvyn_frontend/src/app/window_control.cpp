/*
 * Wraps a top-level widget with size, flag and placement operations, and builds the splash, full
 * and login window modes from them. Size limits are kept in min_ and max_ and applied through
 * applyLimits() after every change. A resizable window gets the limits as they are, while a fixed
 * one is pinned to its current size clamped into them. The mode functions are plain sequences of
 * these calls, and their order matters because each limit change re-pins a fixed window.
 */
#include "window_control.h"

#include <QGuiApplication>
#include <QScreen>

namespace korvyn::client {

void WindowControl::setTitleBarHidden(bool hidden) {
  const bool visible = window_->isVisible();
  window_->setWindowFlag(Qt::FramelessWindowHint, hidden);
  if (visible) window_->show();  // changing flags hides a shown window
}

bool WindowControl::titleBarHidden() const { return window_->windowFlags().testFlag(Qt::FramelessWindowHint); }

// Without a resizable flag in the toolkit, a window that may not be resized
// is held at its current size by equal limits.
void WindowControl::applyLimits() {
  if (resizable_) {
    window_->setMinimumSize(min_);
    window_->setMaximumSize(max_);
  } else {
    // For example, a 1100x700 window with limits of 600x620 to 600x620 is pinned at 600x620.
    const QSize s = window_->size().expandedTo(min_).boundedTo(max_);
    window_->setMinimumSize(s);
    window_->setMaximumSize(s);
  }
}

void WindowControl::setResizable(bool resizable) {
  resizable_ = resizable;
  applyLimits();
}

void WindowControl::setSize(QSize size) {
  if (!resizable_) {
    // A fixed window is pinned at its old size, so its limits are lifted first or the resize would
    // be refused; applyLimits then pins the new size.
    window_->setMinimumSize(QSize(0, 0));
    window_->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  }
  // The requested size is clamped into the stored limits; for example, 1100x700 under a 900x620
  // minimum stays 1100x700.
  window_->resize(size.expandedTo(min_).boundedTo(max_));
  applyLimits();
}

void WindowControl::setMinimumSize(QSize size) {
  min_ = size;
  applyLimits();
}

void WindowControl::setMaximumSize(QSize size) {
  max_ = size;
  applyLimits();
}

void WindowControl::center() {
  // frameGeometry includes the title bar, so the whole frame is centred; the primary screen is
  // used when the window has no screen yet.
  QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window_->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window_->move(frame.topLeft());
}

void WindowControl::setFullScreen(bool on) {
  // Turning full screen off calls showNormal only when the window is actually full screen, so a
  // maximised window is left as it is.
  if (on) window_->showFullScreen();
  else if (window_->isFullScreen()) window_->showNormal();
}

bool WindowControl::isFullScreen() const { return window_->isFullScreen(); }

void WindowControl::normalise() {
  if (window_->isFullScreen() || window_->isMaximized() || window_->isMinimized()) window_->showNormal();
}

void WindowControl::setBackgroundColor(QColor color) {
  QPalette p = window_->palette();
  p.setColor(QPalette::Window, color);
  window_->setPalette(p);
  // Without auto-fill, the palette's Window colour is not painted.
  window_->setAutoFillBackground(true);
}

void WindowControl::setTitle(const QString& title) { window_->setWindowTitle(title); }

void WindowControl::setSkipTaskbar(bool skip) { window_->setWindowFlag(Qt::Tool, skip); }

void WindowControl::show() { window_->show(); }

void WindowControl::focus() {
  window_->raise();
  window_->activateWindow();
}

void applySplashWindow(WindowControl& w) {
  w.setTitleBarHidden(true);
  w.normalise();
  w.setSize({680, 320});
  w.center();
  w.setMinimumSize({680, 320});
  w.setMaximumSize({680, 320});
  w.setBackgroundColor(QColor(0xFF020810));
  w.setSkipTaskbar(false);
  w.setTitle("Korvyn");
}

void expandToFullWindow(WindowControl& w) {
  w.setTitleBarHidden(false);
  // The window is made resizable first, so the following limits are applied as a range instead of
  // pinning the window.
  w.setResizable(true);
  w.setMinimumSize({900, 620});
  w.setMaximumSize({9999, 9999});
  w.setSize({1100, 700});
  w.center();
}

void shrinkToLoginWindow(WindowControl& w) {
  w.setTitleBarHidden(true);
  w.setResizable(false);
  // The window is already fixed here and the maximum is still 9999, so a 1100x700 window stays
  // pinned at 1100x700; the next call then pins it at 600x620.
  w.setMinimumSize({600, 620});
  w.setMaximumSize({600, 620});
  w.setSize({600, 620});
  w.center();
}

}  // namespace korvyn::client
