/*
 * Declares the dashboard's navigation sidebar and the two kinds of entry it lays out. SidebarMenu
 * holds an expanded form and a collapsed form, with matching lists of SidebarItem rows and
 * CollapsedIcon squares, a user-name label and two SidebarToggleIcon pointers, toggle_ and
 * collapsed_toggle_; expanded_ records which form applies. Each entry reports a tap through its
 * own onTap callback, and the menu passes choices to its owner through Actions: an item index, a
 * logout request or a toggle request.
 */
#pragma once

#include <QList>
#include <QImage>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QLabel;

namespace korvyn::client {

class SidebarToggleIcon;

// One row of the expanded sidebar.
class SidebarItem : public QWidget {
  Q_OBJECT
 public:
  // active marks the selected row and danger the destructive one; onTap may be empty.
  SidebarItem(QString icon, QString label, bool active, bool danger, std::function<void()> onTap,
              QWidget* parent = nullptr);
  void setActive(bool active);
  bool active() const { return active_; }
  bool danger() const { return danger_; }
  const QString& label() const { return label_; }

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_, label_;
  // Only SidebarItem keeps a hover flag; CollapsedIcon has none.
  bool active_, danger_, hovered_ = false;
  std::function<void()> on_tap_;
  QVariantAnimation ctrl_;
};

// One square of the collapsed sidebar: no label, no tooltip.
class CollapsedIcon : public QWidget {
  Q_OBJECT
 public:
  CollapsedIcon(QString icon, bool active, bool danger, std::function<void()> onTap, QWidget* parent = nullptr);
  void setActive(bool active);
  bool active() const { return active_; }
  bool danger() const { return danger_; }
  QColor iconColor() const;

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
  bool active_, danger_;
  std::function<void()> on_tap_;
  QVariantAnimation ctrl_;
};

// The dashboard's navigation: expanded (240 px, labels) or collapsed (64 px).
class SidebarMenu : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    // Receives the section index, the same index used by sections() and setSelected().
    std::function<void(int)> onItem;
    std::function<void()> onLogout;
    std::function<void()> onToggle;
  };
  // selected is a section index and expanded chooses the form shown first.
  SidebarMenu(int selected, Actions actions, QString userName, bool expanded, QWidget* parent = nullptr);

  void setSelected(int index);
  void setExpanded(bool expanded);
  void setUserName(const QString& name);
  bool expanded() const { return expanded_; }
  const QList<SidebarItem*>& items() const { return items_; }  // the seven sections, then "Logout"
  const QList<CollapsedIcon*>& icons() const { return icons_; }
  SidebarToggleIcon* toggle() const { return toggle_; }

  // Shared by both forms, so a row and an icon at the same index name the same section.
  static const QList<std::pair<QString, QString>>& sections();  // (label, icon) by index

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int selected_;
  Actions actions_;
  bool expanded_;
  QWidget* expanded_form_;
  QWidget* collapsed_form_;
  QLabel* user_name_;
  SidebarToggleIcon* toggle_;
  SidebarToggleIcon* collapsed_toggle_;
  QList<SidebarItem*> items_;
  QList<CollapsedIcon*> icons_;
  QImage background_;
  // Starts true, matching a menu that begins expanded.
  bool background_expanded_ = true;
};

}  // namespace korvyn::client
