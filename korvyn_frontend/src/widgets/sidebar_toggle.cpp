/*
 * Draws and handles the sidebar's expand/collapse button: a rounded tile with a rainbow ring, a
 * document glyph and a chevron that points left while expanded. The colors_ tween is started at
 * construction and its current value is read on each paint as the rainbow phase t. Hover only
 * changes flags and repaints, while a left-click released inside calls the owner's onToggle;
 * setExpanded only flips the chevron.
 */
#include "sidebar_toggle.h"

#include <QMouseEvent>
#include <QPainter>

#include "painters/rings.h"
#include "widgets/paint_kit.h"

namespace korvyn::client {

SidebarToggleIcon::SidebarToggleIcon(std::function<void()> onToggle, bool expanded, QWidget* parent)
    : QWidget(parent), on_toggle_(std::move(onToggle)), expanded_(expanded) {
  // The 36 px tile plus 8 px on each side for the glow, which is why the tile is drawn at (8, 8).
  setFixedSize(36 + 16, 36 + 16);  // room for the glow
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  paint::setUpTween(colors_, this, 4000, QEasingCurve::Linear, -1);
  colors_.start();
}

void SidebarToggleIcon::setExpanded(bool expanded) {
  expanded_ = expanded;
  update();
}

void SidebarToggleIcon::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void SidebarToggleIcon::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void SidebarToggleIcon::mouseReleaseEvent(QMouseEvent* e) {
  // Fires only for the left button, released inside the widget, with a non-empty callback.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_toggle_) on_toggle_();
}

void SidebarToggleIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double t = colors_.currentValue().toDouble();
  const QRectF box(8, 8, 36, 36);
  // Scales around the tile's centre, so a hovered tile grows 5% in place instead of drifting
  // toward the top-left.
  p.translate(box.center());
  const double s = hovered_ ? 1.05 : 1.0;
  p.scale(s, s);
  p.translate(-box.center());
  if (hovered_) paint::drawGlow(p, box, 8, 12, 1, rainbowAt(t), 0.4);
  QLinearGradient fill(box.topLeft(), box.bottomRight());
  fill.setColorAt(0, QColor(hovered_ ? 0xFF0E2340 : 0xFF091828));
  fill.setColorAt(1, QColor(hovered_ ? 0xFF0C1E36 : 0xFF071320));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(box, 8, 8);
  p.save();
  // The ring painter draws from (0, 0) to box.size(), so the origin is moved to the tile and
  // restored afterwards.
  p.translate(box.topLeft());
  RainbowRingPainter(RainbowRingPainter::Variant::SidebarToggle, t, hovered_ ? 1.0 : 0.2, hovered_ ? 12 : 5)
      .paint(p, box.size());
  p.restore();
  const QColor ink = hovered_ ? rainbowAt(t) : QColor(0xFF4A7A9B);
  p.save();
  // A 14 px glyph 6 px in from the tile's left edge, centred vertically by going up half its
  // height.
  p.translate(box.left() + 6, box.center().y() - 7);
  DocumentIconPainter(ink).paint(p, QSizeF(14, 14));
  p.restore();
  // The chevron fills a 16 px slot starting at the tile's horizontal centre, in the same ink as
  // the glyph.
  paint::drawIcon(p, QRectF(box.center().x(), box.top(), 16, box.height()),
                  expanded_ ? "chevron_left" : "chevron_right", ink, 16);
}

}  // namespace korvyn::client
