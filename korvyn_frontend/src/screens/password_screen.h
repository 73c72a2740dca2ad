#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFuture>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/models.h"

class QVBoxLayout;
class QLabel;

namespace korvyn::client {

class PremiumGradientButton;
class PremiumIconButton;
class IconHoverButton;

// Strength bands of the Passwords screen: 90+ "Very Strong", 70+ "Strong",
// 40+ "Moderate", else "Weak".
struct StrengthBand {
  QString label;
  QColor colour;
};
StrengthBand strengthBand(qint64 score);

using RefreshAction = std::function<QFuture<void>()>;
// Shows a floating message (red when it is an error).
using Notify = std::function<void(const QString& message, bool isError)>;

// The add and edit form.
class AddEditDialog : public QDialog {
  Q_OBJECT
 public:
  struct Initial {
    QString title, username, password, url;
    std::optional<QString> tag;
    std::optional<qint64> id;  // edit mode when set
  };
  // The parent is the window, so that the dialog outlives a rebuild of the screen.
  AddEditDialog(bool edit, Initial initial, RefreshAction saved, Notify notify, QWidget* parent = nullptr);

  QLineEdit* titleInput() const { return title_; }
  QLineEdit* usernameInput() const { return username_; }
  QLineEdit* passwordInput() const { return password_; }
  QLineEdit* urlInput() const { return url_; }
  QComboBox* tagSelector() const { return tag_; }
  const std::optional<PasswordStrengthResponse>& strength() const { return strength_; }
  bool saving() const { return saving_; }
  void save();
  void generatePassword();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void onPasswordChanged(const QString& text);
  void setStrength(std::optional<PasswordStrengthResponse> s);
  bool edit_;
  Initial initial_;
  RefreshAction saved_;
  Notify notify_;
  QLineEdit *title_, *username_, *password_, *url_;
  QComboBox* tag_;
  std::optional<QString> selected_tag_;
  std::optional<PasswordStrengthResponse> strength_;
  bool saving_ = false;
  QLabel* meter_;
  PremiumIconButton* generator_;
  PremiumGradientButton* save_button_;
};

// The details of one entry, with reveal and copy.
class ViewDetailsDialog : public QDialog {
  Q_OBJECT
 public:
  ViewDetailsDialog(PasswordEntry entry, std::function<void()> onEdit, std::function<void()> onDelete, Notify notify,
                    QWidget* parent = nullptr);
  bool hidden() const { return hidden_; }
  void toggleHidden();
  QString shownPassword() const;
  bool hasRow(const QString& label) const;
  void copy(const QString& text, const QString& label);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  PasswordEntry entry_;
  Notify notify_;
  bool hidden_ = true;
  QLabel* password_value_ = nullptr;
  IconHoverButton* reveal_ = nullptr;
  QStringList rows_;
};

class PasswordScreen : public QWidget {
  Q_OBJECT
 public:
  PasswordScreen(QList<PasswordEntry> entries, RefreshAction refresh, QWidget* parent = nullptr);

  const QList<PasswordEntry>& entries() const { return entries_; }
  QString countText() const;
  bool showsEmptyState() const;
  void showAddDialog();
  void showEditDialog(const PasswordEntry& full);
  void showViewDetailsDialog(const PasswordEntry& entry);
  // Asks, deletes, reloads. `confirm` replaces the confirmation dialog (tests).
  void deletePassword(qint64 id, const QString& title, std::function<std::optional<bool>()> confirm = {});
  // The dialog opened last, while it is open.
  QDialog* activeDialog() const { return active_; }
  void showSnackBar(const QString& message, bool isError = false);

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void track(QDialog* dialog);
  Notify notifier() const;
  QList<PasswordEntry> entries_;
  RefreshAction refresh_;
  QPointer<QDialog> active_;
  QVariantAnimation particles_;
  bool shown_ = false;
};

}  // namespace korvyn::client
