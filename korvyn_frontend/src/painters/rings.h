#pragma once

// The rainbow borders of the search bar and the sidebar toggle, and the
// toggle's three-line glyph.

#include <QColor>
#include <QList>
#include <QPainter>
#include <QSizeF>

namespace korvyn::client {

// Twelve stops; the last equals the first, so the cycle has no seam.
const QList<QColor>& rainbowColors();
// The ring colour for a phase t in 0..1: stop k blended toward stop k + 1.
QColor rainbowAt(double t);

class RainbowRingPainter {
 public:
  enum class Variant { SearchBar, SidebarToggle };
  RainbowRingPainter(Variant variant, double t, double opacity, double glowWidth)
      : variant_(variant), t_(t), opacity_(opacity), glow_(glowWidth) {}
  void paint(QPainter& p, QSizeF size) const;
  bool shouldRepaint(const RainbowRingPainter& o) const { return o.t_ != t_ || o.opacity_ != opacity_; }

 private:
  Variant variant_;
  double t_, opacity_, glow_;
};

class DocumentIconPainter {
 public:
  explicit DocumentIconPainter(QColor color) : color_(color) {}
  void paint(QPainter& p, QSizeF size) const;
  bool shouldRepaint(const DocumentIconPainter& o) const { return o.color_ != color_; }

 private:
  QColor color_;
};

}  // namespace korvyn::client
