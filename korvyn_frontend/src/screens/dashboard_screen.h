#pragma once

#include <QWidget>

class QLabel;

namespace korvyn::client {

// The signed-in home. For now it greets the user and offers logout; the
// sections arrive with the dashboard shell.
class DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardScreen(bool isNewVault, QWidget* parent = nullptr);
  bool isNewVault() const { return is_new_vault_; }
  QString greeting() const;
  void logout();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool is_new_vault_;
  QLabel* greeting_;
};

}  // namespace korvyn::client
