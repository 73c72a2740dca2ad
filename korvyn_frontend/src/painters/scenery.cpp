/*
 * Paints the decorative layers behind the vault screens: drifting outline icons, a turning emblem,
 * a sliding hexagon grid and corner stripes. Each paint call redraws its layer in full from the
 * painter's values and the target size. Icon paths are built once and shared, and each icon is
 * drawn around the origin so placement() can move, turn and scale it through the painter's
 * transform. Colours come from four fixed blues, faded through alpha().
 */
#include "scenery.h"

#include <QConicalGradient>
#include <QPainterPath>
#include <cmath>

#include "widgets/paint_kit.h"

namespace korvyn::client {
namespace {

constexpr double kPi = 3.14159265358979323846;
const QColor kBlue(0xFF2E75B6), kSky(0xFF58A6FF), kDeep(0xFF1A4D7A), kNight(0xFF0A1628);

// Alpha is clamped to 0..1, so products such as 0.12 * opacity stay in range.
QColor alpha(QColor c, double opacity) {
  c.setAlphaF(std::clamp(opacity, 0.0, 1.0));
  return c;
}

QPen pen(const QColor& c, double width, Qt::PenCapStyle cap = Qt::RoundCap) {
  QPen p(c, width);
  p.setCapStyle(cap);
  p.setJoinStyle(Qt::RoundJoin);
  return p;
}

// QPainter::rotate and QConicalGradient take degrees, while the geometry here is in radians.
double degrees(double radians) { return radians * 180.0 / kPi; }

// An open outline up the left, over an arc of radius r turning
// counterclockwise on screen, and down the right: the shackle of a lock.
QPainterPath shackle(double x, double bottom, double top, double r) {
  // arcTo joins the current point to the arc's start at (-r, top) with a straight line, so the
  // outline has no jog only when x equals r, as in both uses below; the arc peaks at top - r.
  QPainterPath path(QPointF(-x, bottom));
  path.lineTo(-x, top);
  path.arcTo(QRectF(-r, top - r, 2 * r, 2 * r), 180, 180);  // Qt angles: positive is counterclockwise on screen
  path.lineTo(x, bottom);
  return path;
}

// Vertices start at -30° and step 60°; y grows downward, so the vertices at 90° and 270° are the
// bottom and top points, and the flat sides face left and right.
QPainterPath hexagon(QPointF c, double radius) {
  QPainterPath path;
  for (int k = 0; k < 6; ++k) {
    const double a = -kPi / 6 + k * kPi / 3;
    const QPointF pt(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a));
    if (k == 0) path.moveTo(pt);
    else path.lineTo(pt);
  }
  path.closeSubpath();
  return path;
}

// Each icon's paths, built once.
struct IconPaths {
  // Rises from y -6, the top edge of the lock body drawn in drawIcon, to -18, with the arc peaking
  // at -28.
  QPainterPath lockShackle = shackle(10, -6, -18, 10);
  QPainterPath keyhole = [] {
    QPainterPath p;
    p.moveTo(-2.5, 3);
    p.lineTo(2.5, 3);
    p.lineTo(1.5, 12);
    p.lineTo(-1.5, 12);
    p.closeSubpath();
    return p;
  }();
  QPainterPath shield = [] {
    QPainterPath p(QPointF(0, -26));
    p.lineTo(20, -18);
    p.lineTo(20, 4);
    p.quadTo(20, 22, 0, 30);
    p.quadTo(-20, 22, -20, 4);
    p.lineTo(-20, -18);
    p.closeSubpath();
    return p;
  }();
  QPainterPath check = [] {
    QPainterPath p(QPointF(-6, 2));
    p.lineTo(-1, 8);
    p.lineTo(7, -4);
    return p;
  }();
  QPainterPath keyTeeth = [] {
    QPainterPath p;
    for (QPointF tip : {QPointF(8, 6), QPointF(14, 8), QPointF(19, 5)}) {
      p.moveTo(tip.x(), 0);
      p.lineTo(tip);
    }
    return p;
  }();
  QPainterPath hex = hexagon({0, 0}, 22);
  QPainterPath smallShackle = shackle(4, -2, -8, 4);
};

// Built on first use; C++ makes the static's initialization thread-safe.
const IconPaths& icons() {
  static const IconPaths paths;
  return paths;
}

// Draws in icon-local units around the origin; opacity sets the line alpha, and fills get a
// further fraction of it. Every case sets its own brush before drawing, since brush state carries
// over from earlier drawing.
void drawIcon(QPainter& p, VaultScenePainter::Kind kind, double opacity) {
  const IconPaths& ic = icons();
  const QColor line = alpha(kSky, opacity);
  switch (kind) {
    case VaultScenePainter::Kind::Lock:
      p.setPen(pen(line, 1.8));
      p.setBrush(alpha(kSky, 0.12 * opacity));
      p.drawRoundedRect(QRectF(-18, -6, 36, 28), 6, 6);
      p.setBrush(Qt::NoBrush);
      p.setPen(pen(line, 2.5));
      p.drawPath(ic.lockShackle);
      p.setPen(pen(line, 1.5));
      p.drawEllipse(QPointF(0, 0), 5, 5);
      p.setPen(pen(line, 1.2));
      p.drawPath(ic.keyhole);
      break;
    case VaultScenePainter::Kind::VaultDoor:
      p.setPen(pen(line, 1.6));
      p.setBrush(alpha(kSky, 0.15 * opacity));
      p.drawRoundedRect(QRectF(-26, -26, 52, 52), 6, 6);
      p.setBrush(Qt::NoBrush);
      p.setPen(pen(line, 1.2));
      p.drawRoundedRect(QRectF(-20, -20, 36, 36), 4, 4);
      p.setPen(pen(line, 1.4));
      p.drawEllipse(QPointF(0, 0), 12, 12);
      p.setPen(pen(line, 1.0));
      p.drawEllipse(QPointF(0, 0), 7, 7);
      p.drawEllipse(QPointF(0, 0), 2.5, 2.5);
      // Eight spokes at 45° steps between radii 13 and 17, just outside the 12-radius dial.
      for (int k = 0; k < 8; ++k) {
        const double a = k * kPi / 4;
        p.drawLine(QPointF(13 * std::cos(a), 13 * std::sin(a)), QPointF(17 * std::cos(a), 17 * std::sin(a)));
      }
      p.setPen(pen(line, 0.9));
      for (double x : {-16.0, 16.0})
        for (double y : {-16.0, 16.0}) p.drawEllipse(QPointF(x, y), 2.5, 2.5);
      p.setPen(pen(line, 3.5));
      p.drawLine(QPointF(20, -14), QPointF(20, 14));
      break;
    case VaultScenePainter::Kind::Key:
      p.setBrush(Qt::NoBrush);
      p.setPen(pen(line, 2.0));
      p.drawEllipse(QPointF(-12, 0), 10, 10);
      p.setPen(pen(line, 1.2));
      p.drawEllipse(QPointF(-12, 0), 5, 5);
      p.setPen(pen(line, 2.5));
      p.drawLine(QPointF(-2, 0), QPointF(22, 0));
      p.setPen(pen(line, 2.0));
      p.drawPath(ic.keyTeeth);
      break;
    case VaultScenePainter::Kind::Shield:
      p.setPen(pen(line, 1.8));
      p.setBrush(alpha(kSky, 0.1 * opacity));
      p.drawPath(ic.shield);
      p.setBrush(Qt::NoBrush);
      p.setPen(pen(line, 2.2));
      p.drawPath(ic.check);
      break;
    case VaultScenePainter::Kind::HexLock:
      p.setPen(pen(line, 1.5));
      p.setBrush(alpha(kSky, 0.12 * opacity));
      p.drawPath(ic.hex);
      p.setBrush(Qt::NoBrush);
      p.setPen(pen(line, 1.2));
      p.drawRoundedRect(QRectF(-7, -2, 14, 11), 2.5, 2.5);
      p.setPen(pen(line, 1.8));
      p.drawPath(ic.smallShackle);
      break;
  }
}

}  // namespace

using K = VaultScenePainter::Kind;
// Twelve rows; each kind appears more than once with a different phase, so copies of an icon do
// not move in step.
const VaultScenePainter::Row VaultScenePainter::kRows[kIcons] = {
    {0.08, 0.12, 1.1, 0.0, K::Lock},     {0.82, 0.08, 0.75, 1.2, K::VaultDoor}, {0.55, 0.88, 0.9, 2.1, K::Key},
    {0.18, 0.75, 0.65, 0.7, K::Shield},  {0.92, 0.55, 0.8, 3.3, K::Lock},       {0.35, 0.18, 0.6, 1.8, K::HexLock},
    {0.7, 0.35, 1.0, 0.5, K::VaultDoor}, {0.12, 0.45, 0.55, 2.7, K::Key},       {0.6, 0.6, 0.7, 4.1, K::Shield},
    {0.88, 0.82, 0.85, 1.5, K::Lock},    {0.42, 0.72, 0.65, 3.0, K::HexLock},   {0.25, 0.38, 0.5, 0.3, K::Key},
};

// b is t in radians; the centre drifts by up to 2.5% of the width and 2% of the height, with
// periods of 2 and 2.5 in t. Key and HexLock spin steadily at 0.15 rad per radian of b, others
// rock by up to 0.18 rad, and opacity swings between 0.025 and 0.095.
VaultScenePainter::Placement VaultScenePainter::placement(int i, double t, QSizeF size) {
  const Row& r = kRows[i];
  const double b = 2 * kPi * t;
  Placement pl;
  pl.centre = QPointF((r.x + 0.025 * std::sin(0.5 * b + r.phase)) * size.width(),
                      (r.y + 0.02 * std::cos(0.4 * b + r.phase)) * size.height());
  const bool turning = r.kind == K::Key || r.kind == K::HexLock;
  pl.rotation = turning ? 0.15 * b + r.phase : 0.18 * std::sin(0.3 * kPi * t + r.phase);
  pl.scale = 0.95 * r.size;
  pl.opacity = 0.06 + 0.035 * std::sin(r.phase + 0.6 * b);
  return pl;
}

void VaultScenePainter::paint(QPainter& p, QSizeF size) const {
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < kIcons; ++i) {
    const Placement pl = placement(i, t_, size);
    // Save and restore around each icon keep its translate, rotate and scale from piling onto the
    // next.
    p.save();
    p.translate(pl.centre);
    p.rotate(degrees(pl.rotation));
    p.scale(pl.scale, pl.scale);
    drawIcon(p, kRows[i].kind, pl.opacity);
    p.restore();
  }
}

void VaultEmblemPainter::paint(QPainter& p, QSizeF size) const {
  p.setRenderHint(QPainter::Antialiasing);
  // The emblem keeps fixed pixel sizes; only its centre follows the size.
  const QPointF c(size.width() / 2, size.height() / 2);
  // Halo: radius 88, gaussian sigma 22.
  paint::drawGlow(p, QRectF(c.x() - 88, c.y() - 88, 176, 176), 88, 44, 0, kBlue, 0.12 * glow_);

  // Cipher ring at angle θ.
  p.setBrush(Qt::NoBrush);
  // A dark track is stroked first, and the conical sweep goes over it at the same radius and
  // width.
  p.setPen(pen(alpha(kNight.lighter(160), 0.6), 8, Qt::FlatCap));
  p.drawEllipse(c, 82, 82);
  // Qt measures the gradient angle counterclockwise, while the ticks below use screen angles that
  // grow clockwise; negating puts the bright start of the sweep at angle_, fading to 0.08 on the
  // opposite side.
  QConicalGradient sweep(c, -degrees(angle_));
  sweep.setColorAt(0.0, alpha(kSky, 0.9));
  sweep.setColorAt(0.5, alpha(kSky, 0.08));
  sweep.setColorAt(1.0, alpha(kSky, 0.9));
  p.setPen(QPen(QBrush(sweep), 8));
  p.drawEllipse(c, 82, 82);
  // 36 ticks every 10°; every ninth is major, so four longer, brighter ticks mark the quarters.
  for (int k = 0; k < 36; ++k) {
    const double a = angle_ + k * kPi / 18;
    const bool major = k % 9 == 0;
    const double from = major ? 69 : 73;
    QColor tick = kSky;
    tick.setAlpha(major ? 230 : 128);
    p.setPen(pen(tick, major ? 1.5 : 0.8, Qt::FlatCap));
    p.drawLine(c + QPointF(from * std::cos(a), from * std::sin(a)), c + QPointF(78 * std::cos(a), 78 * std::sin(a)));
  }

  // Gear ring turning the other way, slower.
  QPolygonF gear;
  // 48 vertices every 7.5° alternating radii 67 and 61 make 24 teeth, turning at -0.4 times
  // angle_.
  for (int k = 0; k < 48; ++k) {
    const double a = -0.4 * angle_ + k * 7.5 * kPi / 180;
    const double r = k % 2 == 0 ? 67 : 61;
    gear << c + QPointF(r * std::cos(a), r * std::sin(a));
  }
  p.setPen(pen(alpha(kBlue, 0.7), 1.2));
  p.drawPolygon(gear);
  p.setPen(pen(alpha(kBlue, 0.35), 1.0));
  p.drawEllipse(c, 58, 58);

  // A non-positive scale_ hides the shield, leaving the rings and halo.
  if (scale_ <= 0) return;
  p.save();
  p.translate(c);
  p.scale(scale_, scale_);
  paint::drawGlow(p, QRectF(-39, -36.8, 78, 73.6), 37, 32, 0, kSky, 0.15 * glow_);
  QPainterPath shield(QPointF(0, -26));
  shield.cubicTo(23, -26, 23, 0, 0, 26);
  shield.cubicTo(-23, 0, -23, -26, 0, -26);
  QLinearGradient fill(QPointF(-26, -23), QPointF(26, 23));
  fill.setColorAt(0, alpha(kBlue, 0.95));
  fill.setColorAt(1, alpha(kDeep, 0.85));
  p.setBrush(fill);
  p.setPen(pen(alpha(kSky, 0.8), 1.8));
  p.drawPath(shield);
  p.setBrush(kNight);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(0, -5), 8, 8);
  p.setBrush(Qt::NoBrush);
  p.setPen(pen(alpha(kSky, 0.7), 1.2));
  p.drawEllipse(QPointF(0, -5), 8, 8);
  QPolygonF slot({QPointF(-4.5, 3), QPointF(4.5, 3), QPointF(3, 14), QPointF(-3, 14)});
  p.setBrush(kNight);
  p.setPen(pen(kNight, 1.0));
  p.drawPolygon(slot);
  paint::drawGlow(p, QRectF(-10, -15, 20, 20), 10, 16, 0, kSky, 0.2 * glow_);
  p.restore();
}

// x wraps into [-56, 0), one 56-pixel period every 2 units of t, and y wraps into [-kRowStep, 0);
// starting one period before 0 keeps the top and left edges covered as the grid slides.
QPointF HexGridPainter::origin(double t) {
  return {std::fmod(28 * t, 56.0) - 56, std::fmod(14.5492267 * t, kRowStep) - kRowStep};
}

void HexGridPainter::paint(QPainter& p, QSizeF size) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(alpha(kBlue.darker(150), 0.18), 0.6));
  const QPointF o = origin(t_);
  // Built once per painting thread and reused for every cell.
  static thread_local QPainterPath cell = hexagon({0, 0}, kRadius);
  // Both loops run one step past the size so cells cut by the right and bottom edges are still
  // drawn.
  for (double y = o.y(); y < size.height() + kRowStep; y += kRowStep) {
    for (double x = o.x(); x < size.width() + 56; x += kColStep) {
      p.translate(x, y);
      p.drawPath(cell);
      // Each step draws a second cell offset 42 across and kHalfRow down, giving the staggered
      // rows.
      p.translate(42, kHalfRow);
      p.drawPath(cell);
      // Undoes both translations, returning the transform to where it started without a
      // save/restore per cell.
      p.translate(-x - 42, -y - kHalfRow);
    }
  }
}

// Four parallel 45° lines across the top-right corner, each from the top edge at w - 16i to the
// right edge at y = 16i.
void CornerAccentPainter::paint(QPainter& p, QSizeF size) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(alpha(kSky, 0.18), 1.0));
  const double w = size.width();
  for (int i = 1; i <= 4; ++i) p.drawLine(QPointF(w - 16 * i, 0), QPointF(w, 16 * i));
}

}  // namespace korvyn::client
