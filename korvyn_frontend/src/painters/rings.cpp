#include "rings.h"

#include <QCache>
#include <QtMath>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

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

namespace {

// The sweep is drawn from a cached sprite: the stroke coverage and each
// covered pixel's angle are computed once per ring size, and a frame only
// looks its colours up in a table, shifted by the phase. Evaluating a sweep
// gradient per pixel (an arctangent each) cost about a millisecond per frame
// for the full-width search bar.
constexpr int kAngleSteps = 4096;  // power of two: the phase shift wraps with a mask

struct RingSprite {
  QImage image;                 // premultiplied; only covered pixels are ever written
  std::vector<quint32> offset;  // covered pixels, as indices into the image
  std::vector<quint16> angle;   // their clockwise angle from the x axis, in steps
  std::vector<quint8> coverage;
};

// Colour for a clockwise fraction u of the turn: stop i sits at u = i / 11.
const std::vector<QRgb>& sweepTable() {
  static const std::vector<QRgb> table = [] {
    std::vector<QRgb> t(kAngleSteps);
    for (int i = 0; i < kAngleSteps; ++i) t[i] = rainbowAt(static_cast<double>(i) / kAngleSteps).rgb();
    return t;
  }();
  return table;
}

QCache<QString, RingSprite>& ringCache() {
  static QCache<QString, RingSprite> cache(16 * 1024 * 1024);  // cost in bytes
  return cache;
}

}  // namespace

void RainbowRingPainter::paint(QPainter& p, QSizeF size) const {
  const bool search = variant_ == Variant::SearchBar;
  const double radius = search ? 16 : 8, width = search ? 2.5 : 1.8;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // The glow strokes reach past the ring's box by half their width.
  const int margin = qCeil(glow_ / 2) + 1;
  const QSize pixels(std::max(1, qCeil((size.width() + 2 * margin) * dpr)),
                     std::max(1, qCeil((size.height() + 2 * margin) * dpr)));
  const QString key = QString("%1:%2x%3:%4:%5:%6")
                          .arg(search)
                          .arg(pixels.width())
                          .arg(pixels.height())
                          .arg(dpr)
                          .arg(opacity_)
                          .arg(glow_);
  RingSprite* sprite = ringCache().object(key);
  if (!sprite) {
    auto built = std::make_unique<RingSprite>();
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
      QPainter mp(&mask);
      mp.scale(dpr, dpr);
      mp.translate(margin, margin);
      mp.setRenderHint(QPainter::Antialiasing);
      mp.setBrush(Qt::NoBrush);
      const QRectF ring = QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1);
      auto stroke = [&](double opacity, double w) {
        mp.setPen(QPen(QColor::fromRgbF(0, 0, 0, std::clamp(opacity, 0.0, 1.0)), w));
        mp.drawRoundedRect(ring, radius, radius);
      };
      // The glow: a width-w stroke blurred by w/2, approximated by widening,
      // fainter strokes under the ring itself.
      constexpr int kLayers = 2;
      for (int k = kLayers; k >= 1; --k) stroke(0.35 * opacity_ / kLayers, glow_ * k / kLayers);
      stroke(opacity_, width);
    }
    const double cx = (margin + size.width() / 2) * dpr, cy = (margin + size.height() / 2) * dpr;
    for (int y = 0; y < pixels.height(); ++y) {
      const uchar* row = mask.constScanLine(y);
      for (int x = 0; x < pixels.width(); ++x) {
        if (row[x] == 0) continue;
        // Screen y grows downwards, so a growing atan2 turns clockwise.
        double turn = std::atan2(y + 0.5 - cy, x + 0.5 - cx) / (2 * M_PI);
        if (turn < 0) turn += 1;
        built->offset.push_back(static_cast<quint32>(y) * pixels.width() + x);
        built->angle.push_back(static_cast<quint16>(static_cast<int>(std::lround(turn * kAngleSteps)) &
                                                    (kAngleSteps - 1)));
        built->coverage.push_back(row[x]);
      }
    }
    built->image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    built->image.fill(0);
    built->image.setDevicePixelRatio(dpr);
    const qsizetype cost = built->image.sizeInBytes() + static_cast<qsizetype>(built->offset.size()) * 7;
    sprite = built.release();
    // A sprite larger than the whole cache is deleted by it at once.
    if (!ringCache().insert(key, sprite, static_cast<int>(std::min<qsizetype>(cost, INT_MAX)))) return;
  }
  // Colour at clockwise fraction u of the turn, sweeping from 2πt.
  const int shift = static_cast<int>(std::lround((t_ - std::floor(t_)) * kAngleSteps));
  const auto& table = sweepTable();
  auto* out = reinterpret_cast<QRgb*>(sprite->image.bits());
  for (size_t i = 0; i < sprite->offset.size(); ++i) {
    const QRgb c = table[(sprite->angle[i] - shift) & (kAngleSteps - 1)];
    const uint a = sprite->coverage[i];
    out[sprite->offset[i]] = qRgba((qRed(c) * a + 127) / 255, (qGreen(c) * a + 127) / 255,
                                   (qBlue(c) * a + 127) / 255, a);
  }
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QPointF(-margin, -margin), sprite->image);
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
