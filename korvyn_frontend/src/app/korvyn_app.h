#pragma once

// The root of the client: the one window, its page stack and the
// application-wide authentication state every screen looks up.

#include <QApplication>
#include <QMainWindow>
#include <QStackedWidget>
#include <memory>

#include "app/window_control.h"
#include "services/auth_service.h"

namespace korvyn::client {

// Reports exceptions that escape event handling instead of ending the process.
class KorvynApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};

// The dark palette of the application.
void applyDarkTheme(QApplication& app);

class KorvynApp : public QMainWindow {
  Q_OBJECT
 public:
  // Builds the window with `home` as the only page (the splash screen).
  explicit KorvynApp(QWidget* home = nullptr);
  ~KorvynApp() override;

  static KorvynApp* instance();  // the running root, if any

  AuthProvider& auth() { return auth_; }
  WindowControl& windowControl() { return window_control_; }

  // Page stack: push on top, go back, or replace every page by one.
  void push(QWidget* page);
  void pop();
  void replaceAll(QWidget* page);
  QWidget* currentPage() const { return stack_->currentWidget(); }
  int pageCount() const { return stack_->count(); }

 private:
  AuthProvider auth_;
  WindowControl window_control_;
  QStackedWidget* stack_;
};

}  // namespace korvyn::client
