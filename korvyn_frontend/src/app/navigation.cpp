/*
 * Builds the top-level screens and runs the two transitions between the signed-out screens and the
 * dashboard. Both transitions take the screen that asked for the change and watch it through a
 * QPointer, so a step is skipped once that screen has been deleted or hidden.
 */
#include "navigation.h"

#include <QPointer>

#include "app/korvyn_app.h"
#include "screens/dashboard_screen.h"
#include "screens/login_screen.h"
#include "screens/register_screen.h"
#include "services/auth_service.h"

namespace korvyn::client {

QWidget* makeLoginScreen() { return new LoginScreen; }
QWidget* makeRegisterScreen() { return new RegisterScreen; }
QWidget* makeDashboard(bool isNewVault) { return new DashboardScreen(isNewVault); }

void completeSignIn(QWidget* screen, qint64 userId, const QString& username, bool isNewVault) {
  QPointer<QWidget> self(screen);
  authService().setCurrentUser(userId, username);
  KorvynApp* root = KorvynApp::instance();
  // The session is saved even if the screen is gone; the remaining steps need a shown screen and a
  // root window.
  if (!self || !self->isVisible() || !root) return;
  root->auth().setAuthenticated(userId, username);
  expandToFullWindow(root->windowControl());
  // Re-checked after the window change, so the dashboard replaces the pages only while the caller
  // is still shown.
  if (!self || !self->isVisible()) return;
  root->replaceAll(makeDashboard(isNewVault));
}

void switchSignedOutScreen(QWidget* screen, QWidget* (*make)()) {
  QPointer<QWidget> self(screen);
  KorvynApp* root = KorvynApp::instance();
  if (!root) return;
  shrinkToLoginWindow(root->windowControl());
  // The window shrinks even when the caller is gone; the page is replaced only while the caller is
  // shown.
  if (self && self->isVisible()) root->replaceAll(make());
}

}  // namespace korvyn::client
