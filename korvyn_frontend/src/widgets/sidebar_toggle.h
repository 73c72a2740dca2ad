#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace korvyn::client {

// The small button that expands or collapses the sidebar, with a slowly
// cycling rainbow border that lights up under the pointer.
class SidebarToggleIcon : public QWidget {
  Q_OBJECT
 public:
  SidebarToggleIcon(std::function<void()> onToggle, bool expanded, QWidget* parent = nullptr);
  void setExpanded(bool expanded);
  bool chevronPointsLeft() const { return expanded_; }
  bool hovered() const { return hovered_; }

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void()> on_toggle_;
  bool expanded_;
  bool hovered_ = false;
  QVariantAnimation colors_;
};

}  // namespace korvyn::client
