#pragma once

#include <QLineEdit>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace korvyn::client {

// The dashboard's search field: a cycling rainbow ring that brightens with
// the focus, and the search action called 300 ms after the last edit.
class AnimatedSearchBar : public QWidget {
  Q_OBJECT
 public:
  AnimatedSearchBar(QLineEdit* controller, std::function<void(const QString&)> onSearch, QWidget* parent = nullptr);
  QLineEdit* controller() const { return edit_; }
  bool focused() const { return edit_->hasFocus(); }
  double phase() const { return colors_.currentValue().toDouble(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void onSearchChanged(const QString& text);
  QLineEdit* edit_;
  std::function<void(const QString&)> on_search_;
  QTimer debounce_;
  QString pending_;
  QVariantAnimation colors_;
};

}  // namespace korvyn::client
