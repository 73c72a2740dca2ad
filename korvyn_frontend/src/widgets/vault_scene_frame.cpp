/*
 * Builds a fixed-width column widget (card_) over a painted background, placed directly on the
 * frame or inside a scroll area whose bars are always hidden. Three animations share the frame:
 * scene_ feeds the scenery painter, entrance_ fades the card in and raises it once after the first
 * show, and glow_ swings back and forth to drive any badge handed to pulse(). place() sets the
 * geometry on every resize and every entrance frame. With a scroll area it only stretches the area
 * over the frame, so only the fade shows there.
 */
#include "vault_scene_frame.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include "widgets/paint_kit.h"
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "painters/scenery.h"
#include "widgets/vault_components.h"

namespace korvyn::client {

namespace {
constexpr int kColumn = 440;
}

VaultSceneFrame::VaultSceneFrame(bool scrolls, QWidget* parent) : QWidget(parent), card_(new QWidget) {
  column_ = new QVBoxLayout(card_);
  column_->setContentsMargins(0, 24, 0, 24);
  column_->setSpacing(12);
  card_->setFixedWidth(kColumn);
  card_->setAttribute(Qt::WA_TranslucentBackground);
  // card_ has no parent yet; it is adopted either through the holder's layout or by setParent in
  // the other branch.
  if (scrolls) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the scroll area and its inner widgets transparent so the background painted by
    // paintEvent shows through.
    scroll_->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    auto* holder = new QWidget;
    auto* h = new QVBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(card_, 0, Qt::AlignHCenter);
    scroll_->setWidget(holder);
    // A resizable holder fills the viewport, so AlignHCenter keeps the 440 px card centred
    // horizontally.
    scroll_->setWidgetResizable(true);
  } else {
    card_->setParent(this);
  }
  // Opacity 0 keeps the card invisible from the first show until the delayed entrance starts.
  auto* effect = new QGraphicsOpacityEffect(card_);
  effect->setOpacity(0);
  card_->setGraphicsEffect(effect);

  paint::setUpTween(scene_, this, 6000, QEasingCurve::Linear, -1);

  entrance_.setDuration(650);
  entrance_.setStartValue(0.0);
  entrance_.setEndValue(1.0);
  entrance_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&entrance_, &QVariantAnimation::valueChanged, this, [this, effect](const QVariant& v) {
    // The fade uses OutQuad of the elapsed fraction, while place() reads the OutCubic value for
    // the rise. At 325 ms the opacity is 1 - 0.5² = 0.75 and t is 1 - 0.5³ = 0.875.
    effect->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(entrance_.currentTime() / 650.0));
    (void)v;
    place();
  });
  // Removing the effect once the fade ends lets the card paint directly at full opacity.
  connect(&entrance_, &QVariantAnimation::finished, this, [this] { card_->setGraphicsEffect(nullptr); });

  glow_.setDuration(1800);
  glow_.setStartValue(0.3);
  glow_.setEndValue(1.0);
  glow_.setEasingCurve(QEasingCurve::InOutSine);
}

void VaultSceneFrame::pulse(VaultIconBadge* badge) {
  QPointer<VaultIconBadge> target(badge);
  connect(&glow_, &QVariantAnimation::valueChanged, badge, [target](const QVariant& v) {
    if (target) target->setGlow(v.toDouble());
  });
  // Back and forth: reverse at each end.
  connect(&glow_, &QVariantAnimation::finished, this, [this] {
    // Flipping the direction and restarting makes each 1800 ms run alternate between 0.3→1.0 and
    // 1.0→0.3.
    glow_.setDirection(glow_.direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                        : QAbstractAnimation::Forward);
    glow_.start();
  });
}

void VaultSceneFrame::showEvent(QShowEvent*) {
  // entered_ keeps a later hide and show from restarting the animations or replaying the entrance.
  if (entered_) return;
  entered_ = true;
  scene_.start();
  glow_.start();
  place();
  QPointer<VaultSceneFrame> self(this);
  // The entrance starts 100 ms after the show, and only if the frame is still visible then.
  QTimer::singleShot(100, this, [self] {
    if (self && self->isVisible()) self->entrance_.start();
  });
}

void VaultSceneFrame::resizeEvent(QResizeEvent*) { place(); }

// Centres the column; during the entrance it rises from 7 % of its height below.
void VaultSceneFrame::place() {
  if (scroll_) {
    scroll_->setGeometry(rect());
    return;
  }
  card_->adjustSize();
  const QSize s = card_->sizeHint().expandedTo(QSize(kColumn, 0));
  const double t = entrance_.currentValue().toDouble();
  // For example, a 500 px card with t = 0 rises 35 px (0.07·500). On a 700 px frame its top is
  // then 100 + 35 = 135. A card taller than the frame is pinned to the top before the rise is
  // added.
  const int rise = entered_ && entrance_.state() == QAbstractAnimation::Stopped && t >= 1.0 ? 0
                                                                                           : static_cast<int>(0.07 * s.height() * (1 - t));
  card_->setGeometry((width() - kColumn) / 2, std::max(0, (height() - s.height()) / 2) + rise, kColumn, s.height());
}

void VaultSceneFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The background is filled first so the scenery is drawn over it.
  paint::fillVaultBackground(p, rect());
  VaultScenePainter(scene_.currentValue().toDouble()).paint(p, size());
}

}  // namespace korvyn::client
