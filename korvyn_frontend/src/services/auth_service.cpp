/*
 * Keeps the signed-in user's id and name in a preference store, and the shown user name in a
 * provider that emits `changed` on each update. Signing out runs in a fixed order: the stored keys
 * are removed, then the API client's token, then the name.
 */
#include "auth_service.h"

#include "api_service.h"

namespace korvyn::client {

AuthService& AuthService::instance() {
  static AuthService service;
  return service;
}

void AuthService::init(std::shared_ptr<QSettings> store) {
  // A null argument falls back to a fresh default settings store. A later call replaces the store
  // in use.
  store_ = store ? std::move(store) : std::make_shared<QSettings>("Korvyn", "Korvyn");
}

void AuthService::setCurrentUser(qint64 userId, const QString& username) {
  if (!store_) return;
  store_->setValue("current_user_id", userId);
  store_->setValue("current_username", username);
  store_->sync();
}

void AuthService::clearCurrentUser() {
  if (store_) {
    store_->remove("current_user_id");
    store_->remove("current_username");
    store_->sync();
  }
  apiService().clearToken();
}

void AuthProvider::setAuthenticated(qint64, const QString& userName) {
  userName_ = userName;
  emit changed();
}

void AuthProvider::logout() {
  authService().logout();
  userName_.reset();
  emit changed();
}

}  // namespace korvyn::client
