#pragma once

// The frame of the login and register screens: the vault background, the
// drifting scene (one cycle every 6 s), a 440 px column in the middle whose
// card fades and rises in, and the pulsing glow of an icon badge.

#include <QVariantAnimation>
#include <QWidget>

class QVBoxLayout;
class QScrollArea;

namespace korvyn::client {

class VaultIconBadge;

class VaultSceneFrame : public QWidget {
  Q_OBJECT
 public:
  // With `scrolls`, the column sits in a scroll view without a visible bar.
  explicit VaultSceneFrame(bool scrolls, QWidget* parent = nullptr);

  QVBoxLayout* column() const { return column_; }
  // The badge whose glow follows the 1800 ms pulse.
  void pulse(VaultIconBadge* badge);
  double sceneValue() const { return scene_.currentValue().toDouble(); }

 protected:
  void showEvent(QShowEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void place();
  QWidget* card_;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* column_;
  QVariantAnimation scene_, entrance_, glow_;
  bool entered_ = false;
};

}  // namespace korvyn::client
