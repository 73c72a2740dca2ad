#pragma once

// Moves between the signed-out screens and the dashboard.

#include <QString>
#include <QWidget>

namespace korvyn::client {

QWidget* makeLoginScreen();
QWidget* makeRegisterScreen();
QWidget* makeDashboard(bool isNewVault);

// The steps every successful sign-in ends with: save the session, set the
// authentication state, expand the window, then show the dashboard with
// every earlier page removed. Each step after the first runs only while
// `screen` is still shown.
void completeSignIn(QWidget* screen, qint64 userId, const QString& username, bool isNewVault);

// "Create One" / "Sign In": shrink to the login window, then replace the page.
void switchSignedOutScreen(QWidget* screen, QWidget* (*make)());

}  // namespace korvyn::client
