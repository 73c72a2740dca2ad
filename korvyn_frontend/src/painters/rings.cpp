#include "rings.h"

#include <QConicalGradient>
#include <cmath>

namespace korvyn::client {

const QList<QColor>& rainbowColors() {
  static const QList<QColor> colors = {
      QColor(0xFF00FF88), QColor(0xFF88FF00), QColor(0xFFFFFF00), QColor(0xFFFFAA00), QColor(0xFFFF4400), QColor(0xFFFF0088),
      QColor(0xFFAA00FF), QColor(0xFF4400FF), QColor(0xFF0088FF), QColor(0xFF00CCFF), QColor(0xFF00FFCC), QColor(0xFF00FF88)};
  return colors;
}

QColor rainbowAt(double t) {
  const auto& c = rainbowColors();
  const int k = std::clamp(static_cast<int>(std::floor(t * 11)), 0, 10);
  const double f = std::clamp(t * 11 - k, 0.0, 1.0);
  const QColor& a = c[k];
  const QColor& b = c[k + 1];
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * f, a.greenF() + (b.greenF() - a.greenF()) * f,
                          a.blueF() + (b.blueF() - a.blueF()) * f);
}

void RainbowRingPainter::paint(QPainter& p, QSizeF size) const {
  const bool search = variant_ == Variant::SearchBar;
  const double radius = search ? 16 : 8, width = search ? 2.5 : 1.8;
  const QRectF ring = QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1);
  // Sweep from 2πt; Qt's conical angles turn counterclockwise, ours clockwise.
  QConicalGradient sweep(ring.center(), -360.0 * t_);
  const auto& colors = rainbowColors();
  auto strokeWith = [&](double opacity, double w) {
    QConicalGradient g = sweep;
    for (int i = 0; i < colors.size(); ++i) {
      QColor c = colors[i];
      c.setAlphaF(std::clamp(opacity, 0.0, 1.0));
      g.setColorAt(1.0 - i / 11.0, c);  // counterclockwise stops, listed clockwise
    }
    p.setPen(QPen(QBrush(g), w));
    p.drawRoundedRect(ring, radius, radius);
  };
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  // The glow: a width-w stroke blurred by w/2, built from widening, fainter
  // strokes so that no frame blurs or allocates an image.
  constexpr int kLayers = 2;
  for (int k = kLayers; k >= 1; --k) strokeWith(0.35 * opacity_ / kLayers, glow_ * k / kLayers);
  strokeWith(opacity_, width);
  p.restore();
}

void DocumentIconPainter::paint(QPainter& p, QSizeF size) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, 1.3);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  for (int i = 0; i < 3; ++i) {
    const double y = size.height() / 5 * (0.8 + 1.5 * i);
    p.drawLine(QPointF(0.2 * size.width(), y), QPointF(0.8 * size.width(), y));
  }
  p.restore();
}

}  // namespace korvyn::client
