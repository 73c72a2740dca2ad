#pragma once

// The session store (the signed-in user's id and name in the preference
// store) and the application-wide authentication state.

#include <QObject>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

namespace korvyn::client {

class AuthService {
 public:
  static AuthService& instance();

  // Obtains the preference store; `store` replaces the default one (tests).
  void init(std::shared_ptr<QSettings> store = nullptr);
  bool initialized() const { return store_ != nullptr; }

  // Writes "current_user_id" then "current_username"; skipped before init.
  void setCurrentUser(qint64 userId, const QString& username);
  void logout() { clearCurrentUser(); }
  // Removes both user keys (skipped before init), then the token through the
  // API client, which fails when that was never initialised.
  void clearCurrentUser();

 private:
  AuthService() = default;
  std::shared_ptr<QSettings> store_;
};

inline AuthService& authService() { return AuthService::instance(); }

// The signed-in user's name, observable by every screen.
class AuthProvider : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  const std::optional<QString>& userName() const { return userName_; }
  // The id is not kept.
  void setAuthenticated(qint64 userId, const QString& userName);
  // Clears the session store, then the name.
  void logout();

 signals:
  void changed();

 private:
  std::optional<QString> userName_;
};

}  // namespace korvyn::client
