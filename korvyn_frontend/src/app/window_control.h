#pragma once

// Window control over a top-level QWidget: title bar, resizable flag, size
// limits, centring, full-screen state, background, title, taskbar, show and
// focus. Calls are not checked; a refused change leaves the window as it is.

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

namespace korvyn::client {

class WindowControl {
 public:
  explicit WindowControl(QWidget* window) : window_(window) {}

  void setTitleBarHidden(bool hidden);
  bool titleBarHidden() const;
  void setResizable(bool resizable);
  bool resizable() const { return resizable_; }
  void setSize(QSize size);
  void setMinimumSize(QSize size);
  void setMaximumSize(QSize size);
  void center();
  void setFullScreen(bool on);
  bool isFullScreen() const;
  // Leaves full-screen, maximised or minimised state.
  void normalise();
  void setBackgroundColor(QColor color);
  void setTitle(const QString& title);
  void setSkipTaskbar(bool skip);
  void show();
  void focus();

  QWidget* window() const { return window_; }

 private:
  void applyLimits();

  QWidget* window_;
  bool resizable_ = true;
  QSize min_{0, 0};
  QSize max_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
};

// The three window modes of the client.
void applySplashWindow(WindowControl& w);
void expandToFullWindow(WindowControl& w);
void shrinkToLoginWindow(WindowControl& w);

}  // namespace korvyn::client
