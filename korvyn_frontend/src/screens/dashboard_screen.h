/*
 * Declares the signed-in main screen as a widget. Its state is read through const getters and
 * changed through public actions: choosing a section, toggling the sidebar, searching, tapping a
 * result, leaving full screen and logging out. It caches lists of passwords, documents and notes,
 * and holds an optional search response or error together with a searching flag. A stacked content
 * area holds the home view and seven section slots that start null. The debounce timer and the
 * animations are members held by value, so they live exactly as long as the screen.
 */
#pragma once

#include <QFuture>
#include <QLineEdit>
#include <QImage>
#include <QList>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/models.h"

class QLabel;
class QVBoxLayout;

namespace korvyn::client {

class SidebarMenu;
class AnimatedSearchBar;
class StatCard;
class ExitFullScreenButton;
class DashboardTopBar;

// The signed-in home: sidebar, top bar and a content area with the home view
// (welcome, statistics, search) or one of the section screens.
class DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardScreen(bool isNewVault, QWidget* parent = nullptr);

  bool isNewVault() const { return is_new_vault_; }
  int section() const { return section_; }
  bool sidebarExpanded() const { return sidebar_expanded_; }
  bool fullScreen() const { return full_screen_; }
  const QString& userName() const { return user_name_; }
  QString greeting() const;
  const QList<PasswordEntry>& passwords() const { return passwords_; }
  // Empty until a search has produced a response; the error beside it is likewise empty unless a
  // search failed.
  const std::optional<SearchResponse>& searchResult() const { return search_result_; }
  const std::optional<QString>& searchError() const { return search_error_; }
  bool searching() const { return searching_; }
  QLineEdit* searchInput() const { return search_text_; }
  SidebarMenu* sidebar() const { return sidebar_; }
  QWidget* sectionWidget(int index) const;
  // Reads through content_, so it may only be called once the constructor has created the stacked
  // widget.
  QWidget* currentContent() const { return content_->currentWidget(); }
  // What the search body shows now: "spinner", "error", "results", "empty", "idle".
  QString searchBodyState() const;

  void onSidebarItemSelected(int index);
  void setSection(int section);
  void toggleSidebar();
  void onSearchResultTap(const SearchResultItem& result);
  void performSearch();
  void exitFullScreen();
  void logout();
  // Returns a future so that callers can chain work after the password list has been reloaded.
  QFuture<void> loadPasswords();

  // Colour of a result card by relevance: green from 80, amber from 60, red below.
  static QColor relevanceColor(double score);

 signals:
  // A search request was sent for this text.
  void searchStarted(const QString& text);

 protected:
  void showEvent(QShowEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void buildHome();
  void rebuildSearchBody();
  void rebuildPasswordScreen();
  void loadAll();
  void clearSearch();
  void updateStats();

  bool is_new_vault_;
  int section_ = 0;
  bool sidebar_expanded_ = true;
  bool full_screen_ = false;
  bool first_shown_ = false;
  QString user_name_;
  QList<PasswordEntry> passwords_;
  QList<Document> documents_;
  QList<NoteListItem> notes_;
  std::optional<SearchResponse> search_result_;
  std::optional<QString> search_error_;
  bool searching_ = false;
  QString last_searched_;

  SidebarMenu* sidebar_;
  DashboardTopBar* top_bar_;
  QStackedWidget* content_;
  QWidget* home_;
  // Seven slots, value-initialised to null; a slot stays null until something stores a section
  // widget in it.
  QWidget* sections_[7] = {};
  QLineEdit* search_text_;
  AnimatedSearchBar* search_bar_;
  QWidget* search_body_;
  QVBoxLayout* search_body_layout_;
  QList<StatCard*> stat_cards_;
  ExitFullScreenButton* exit_button_;
  QShortcut* escape_;
  // Held by value rather than as a child pointer, so it is stopped and destroyed together with the
  // screen.
  QTimer debounce_;
  QVariantAnimation particles_, entrance_;
  QImage background_;
};

}  // namespace korvyn::client
