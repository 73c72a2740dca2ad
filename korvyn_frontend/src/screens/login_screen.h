/*
 * Declares the sign-in screen. Mode 0 signs in with e-mail and master password, mode 1 with e-mail
 * and a 4-digit PIN. The screen exposes its mode, error, loading flag and fields for inspection,
 * while error and loading changes stay private.
 */
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <optional>

class QStackedWidget;
class QLabel;

namespace korvyn::client {

class VaultIconBadge;
class VaultTitle;
class VaultTextField;
class VaultGradientButton;
class VaultErrorBox;
class ModeSwitcher;
class PinDotDisplay;

// Sign-in with e-mail and master password, or with e-mail and a 4-digit PIN.
class LoginScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LoginScreen(QWidget* parent = nullptr);

  // 0 means the password mode and 1 the PIN mode; the value doubles as the index into the stacked
  // bodies.
  int mode() const { return mode_; }
  void switchMode(int mode);
  void handleLogin();
  void handlePinLogin();
  const std::optional<QString>& error() const { return error_; }
  bool loading() const { return loading_; }

  // The fields, for the owner's tests.
  QLineEdit* emailInput() const;
  QLineEdit* passwordInput() const;
  QLineEdit* pinEmailInput() const;
  QLineEdit* pinInput() const;
  VaultGradientButton* signInButton() const { return sign_in_; }
  VaultGradientButton* unlockButton() const { return unlock_; }
  QString subtitle() const;

 private:
  // Empty hides the error boxes; a value shows it in both bodies.
  void setError(std::optional<QString> error);
  // Also arms or disarms the button tap handlers and the PIN input.
  void setLoading(bool loading);
  void onPinChanged();

  int mode_ = 0;
  bool loading_ = false;
  // Starts true, matching the password field, which is created obscured.
  bool password_hidden_ = true;
  std::optional<QString> error_;

  VaultIconBadge* badge_;
  VaultTitle* title_;
  ModeSwitcher* switcher_;
  QStackedWidget* bodies_;
  VaultTextField* email_;
  VaultTextField* password_;
  VaultTextField* pin_email_;
  PinDotDisplay* pin_;
  VaultErrorBox* password_error_;
  VaultErrorBox* pin_error_;
  VaultGradientButton* sign_in_;
  VaultGradientButton* unlock_;
};

}  // namespace korvyn::client
