/*
 * Declares the account-creation screen: public handlers for registering, editing the password,
 * generating one and copying it drive private setters that update the error, loading, strength and
 * generating state, which the read-only accessors expose. The accessors hand out the input fields
 * and the copy button as pointers without giving up ownership.
 */
#pragma once

#include <QWidget>
#include <optional>

#include "models/models.h"

class QLineEdit;
class QHBoxLayout;

namespace korvyn::client {

// Only pointers to these widget types are held, so forward declarations are enough here.
class VaultTextField;
class VaultGradientButton;
class VaultErrorBox;
class IconActionButton;
class StrengthMeter;

// Creates a vault account and signs it in.
class RegisterScreen : public QWidget {
  Q_OBJECT
 public:
  explicit RegisterScreen(QWidget* parent = nullptr);

  void handleRegister();
  void onPasswordChanged(const QString& text);
  void generatePassword();
  void copyGeneratedPassword();

  // An empty optional means no error is showing; the reference stays valid as long as the screen
  // does.
  const std::optional<QString>& error() const { return error_; }
  const std::optional<PasswordStrengthResponse>& strength() const { return strength_; }
  bool loading() const { return loading_; }
  QLineEdit* usernameInput() const;
  QLineEdit* emailInput() const;
  QLineEdit* passwordInput() const;
  QLineEdit* confirmInput() const;
  IconActionButton* copyButton() const { return copy_; }
  // The meter's colour for a score.
  static QColor strengthColor(qint64 score);

 private:
  void setError(std::optional<QString> error);
  void setLoading(bool loading);
  void setStrength(std::optional<PasswordStrengthResponse> strength);
  void setGenerating(bool generating);

  bool loading_ = false, generating_ = false, password_hidden_ = true, confirm_hidden_ = true;
  std::optional<QString> error_;
  std::optional<PasswordStrengthResponse> strength_;
  std::optional<QString> generated_;

  VaultTextField *username_, *email_, *password_, *confirm_;
  IconActionButton* generate_;
  // Starts as nullptr, and copyButton() returns it unchanged, so callers must allow for a null
  // button.
  IconActionButton* copy_ = nullptr;
  QHBoxLayout* password_row_;
  StrengthMeter* meter_;
  VaultErrorBox* error_box_;
  VaultGradientButton* create_;
};

}  // namespace korvyn::client
