#include "dashboard_screen.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/korvyn_app.h"
#include "app/navigation.h"
#include "widgets/vault_components.h"

namespace korvyn::client {

DashboardScreen::DashboardScreen(bool isNewVault, QWidget* parent) : QWidget(parent), is_new_vault_(isNewVault) {
  auto* column = new QVBoxLayout(this);
  column->setAlignment(Qt::AlignCenter);
  greeting_ = new QLabel(this);
  greeting_->setStyleSheet("color: white; font-size: 22px; font-weight: 700;");
  greeting_->setAlignment(Qt::AlignCenter);
  greeting_->setText(greeting());
  column->addWidget(greeting_);
  auto* logoutButton = new VaultGradientButton(VaultGradientButton::profileStyle(), "Logout", "logout");
  logoutButton->setFixedWidth(240);
  logoutButton->setOnTap([this] { logout(); });
  column->addWidget(logoutButton, 0, Qt::AlignHCenter);
}

QString DashboardScreen::greeting() const {
  KorvynApp* root = KorvynApp::instance();
  const QString name = root && root->auth().userName() ? *root->auth().userName() : "User";
  return (is_new_vault_ ? "Welcome to your new vault, " : "Welcome back, ") + name;
}

void DashboardScreen::logout() {
  KorvynApp* root = KorvynApp::instance();
  if (!root) return;
  root->windowControl().setFullScreen(false);
  shrinkToLoginWindow(root->windowControl());
  root->auth().logout();
  root->replaceAll(makeLoginScreen());
}

void DashboardScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xFF020810));
}

}  // namespace korvyn::client
