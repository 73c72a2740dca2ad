/*
 * Holds the drawing helpers the controls share: an icon font resolved once, colour arithmetic, a
 * background fill, a spinner arc and soft rounded-rectangle glows. drawGlow works in two cached
 * stages: an alpha-only blurred shape keyed by geometry, then a tinted sprite keyed by geometry
 * plus colour. A repeated frame reuses a finished sprite, and a new colour costs one fill.
 */
#include "paint_kit.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainterPath>
#include <QCache>
#include <climits>
#include <cmath>

namespace korvyn::client::paint {

QFont iconFont(int pixelSize) {
  // The lambda runs only on the first call; the first path that registers and yields a family name
  // wins, and later calls reuse it.
  static const QString family = [] {
    for (const char* path : {"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
                             "/usr/share/fonts/opentype/material-design-icons-iconfont/MaterialIcons-Regular.otf"}) {
      const int id = QFontDatabase::addApplicationFont(path);
      if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) return families.first();
      }
    }
    // When neither file loads, the font is asked for by family name, leaving the choice to the
    // system's font matching.
    return QString("Material Icons");
  }();
  QFont f(family);
  f.setPixelSize(pixelSize);
  return f;
}

void drawIcon(QPainter& p, const QRectF& rect, const QString& name, const QColor& color, int pixelSize) {
  // Save and restore keep the icon font and pen from leaking into the caller's later drawing.
  p.save();
  p.setFont(iconFont(pixelSize));
  p.setPen(color);
  p.drawText(rect, Qt::AlignCenter, name);
  p.restore();
}

QColor withOpacity(QColor c, qreal factor) {
  // Alpha 0.8 with factor 0.5 gives 0.4; results past 1 are capped at fully opaque.
  c.setAlphaF(std::clamp(c.alphaF() * factor, 0.0, 1.0));
  return c;
}

QColor mix(const QColor& a, const QColor& b, qreal t) {
  // Linear blend per RGBA channel: t = 0 gives a, t = 1 gives b, t = 0.5 the midpoint.
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

namespace {

// Three box-blur passes approximate a gaussian of the given radius.
void blurAlpha(QImage& img, int radius) {
  if (radius < 1) return;
  const int w = img.width(), h = img.height();
  uchar* bits = img.bits();  // one detach, not one per scan line
  const qsizetype stride = img.bytesPerLine();
  const int span = 2 * radius + 1;
  std::vector<int> line(static_cast<size_t>(std::max(w, h)));
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {  // horizontal
      uchar* row = bits + y * stride;
      // The row is copied out first because the writes below overwrite pixels the sliding window
      // still needs.
      for (int x = 0; x < w; ++x) line[x] = row[x];
      int sum = 0;
      // Seeds the window centred on x = 0; indices outside the row repeat the edge pixel, so
      // borders don't fade toward zero.
      for (int x = -radius; x <= radius; ++x) sum += line[std::clamp(x, 0, w - 1)];
      for (int x = 0; x < w; ++x) {
        row[x] = static_cast<uchar>(sum / span);
        // Slides the window one step by adding the entering pixel and dropping the leaving one;
        // with radius 4 the span is 9, so each output is a 9-pixel mean.
        sum += line[std::min(x + radius + 1, w - 1)] - line[std::max(x - radius, 0)];
      }
    }
    for (int x = 0; x < w; ++x) {  // vertical
      uchar* col = bits + x;
      for (int y = 0; y < h; ++y) line[y] = col[y * stride];
      int sum = 0;
      for (int y = -radius; y <= radius; ++y) sum += line[std::clamp(y, 0, h - 1)];
      for (int y = 0; y < h; ++y) {
        col[y * stride] = static_cast<uchar>(sum / span);
        sum += line[std::min(y + radius + 1, h - 1)] - line[std::max(y - radius, 0)];
      }
    }
  }
}

// Blurred shapes depend only on geometry; tinted sprites also on the colour.
// Glows whose colour animates (the rainbow ones) tint a cached shape anew
// each frame, which costs a fill instead of a blur.
QCache<QString, QImage>& shapeCache() {
  // Inserts pass a byte cost, so this is a byte budget; least recently used entries are evicted
  // past it.
  static QCache<QString, QImage> cache(16 * 1024 * 1024);  // cost in bytes
  return cache;
}

QCache<QString, QImage>& spriteCache() {
  static QCache<QString, QImage> cache(24 * 1024 * 1024);
  return cache;
}

int imageCost(const QImage& img) { return static_cast<int>(std::min<qsizetype>(img.sizeInBytes(), INT_MAX)); }

}  // namespace

void drawGlow(QPainter& p, const QRectF& rect, qreal cornerRadius, qreal blur, qreal spread, const QColor& color,
              qreal opacity) {
  // A fully transparent colour or zero opacity draws nothing and creates no cache entries.
  if (opacity <= 0.0 || color.alpha() == 0) return;
  // Room for spread and blur plus 2 px: a 100×40 rect with blur 12 and spread 0 gives margin 14
  // and a 128×68 canvas.
  const int margin = static_cast<int>(std::ceil(blur + spread)) + 2;
  const QSize size(static_cast<int>(std::ceil(rect.width())) + 2 * margin,
                   static_cast<int>(std::ceil(rect.height())) + 2 * margin);
  // The key holds every input the blurred shape depends on; the colour is left out, so tints share
  // one shape.
  const QString shapeKey = QString("%1x%2:%3x%4:%5:%6:%7")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(rect.width())
                               .arg(rect.height())
                               .arg(cornerRadius)
                               .arg(blur)
                               .arg(spread);
  const QString spriteKey = shapeKey + ':' + QString::number(color.rgba(), 16);
  // Cached images are shared copies: drawing never depends on an entry
  // surviving in its cache.
  QImage sprite;
  if (const QImage* cached = spriteCache().object(spriteKey)) {
    sprite = *cached;
  } else {
    QImage shape;
    if (const QImage* cachedShape = shapeCache().object(shapeKey)) {
      shape = *cachedShape;
    } else {
      shape = QImage(size, QImage::Format_Alpha8);
      shape.fill(0);
      {
        QPainter mp(&shape);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.setPen(Qt::NoPen);
        mp.setBrush(Qt::black);
        mp.drawRoundedRect(
            QRectF(margin - spread, margin - spread, rect.width() + 2 * spread, rect.height() + 2 * spread),
            cornerRadius + spread, cornerRadius + spread);
      }
      // Radius is blur / 3, at least 1: blur 12 gives radius 4, a 9-pixel window, three passes.
      blurAlpha(shape, std::max(1, static_cast<int>(blur / 3)));
      shapeCache().insert(shapeKey, new QImage(shape), imageCost(shape));
    }
    sprite = QImage(size, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(color);
    {
      QPainter tp(&sprite);
      // DestinationIn multiplies the solid fill by the shape's alpha, keeping the colour only
      // where the blurred shape is.
      tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      tp.drawImage(0, 0, shape);
    }
    spriteCache().insert(spriteKey, new QImage(sprite), imageCost(sprite));
  }
  p.save();
  // Multiplies into the painter's current opacity, so a caller that is already fading keeps
  // fading.
  p.setOpacity(p.opacity() * opacity);
  p.drawImage(QPointF(rect.left() - margin, rect.top() - margin), sprite);
  p.restore();
}

void setUpTween(QVariantAnimation& a, QWidget* w, int ms, QEasingCurve::Type curve, int loops) {
  a.setDuration(ms);
  a.setStartValue(0.0);
  a.setEndValue(1.0);
  a.setEasingCurve(curve);
  a.setLoopCount(loops);
  // The widget is the connection's context, so the connection ends when the widget is destroyed.
  QObject::connect(&a, &QVariantAnimation::valueChanged, w, [w] { w->update(); });
}

void fillVaultBackground(QPainter& p, const QRectF& rect) {
  QLinearGradient g(rect.topLeft(), rect.bottomRight());
  g.setColorAt(0.0, QColor(0xFF0E2340));
  g.setColorAt(0.55, QColor(0xFF112B4E));
  g.setColorAt(1.0, QColor(0xFF0C1E36));
  p.fillRect(rect, g);
}

void drawSpinner(QPainter& p, const QRectF& rect, const QColor& color, qreal phase, qreal width) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, width);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // Inset by the pen width so the round-capped stroke stays inside rect.
  const QRectF r = rect.adjusted(width, width, -width, -width);
  // Angles are in sixteenths of a degree, counter-clockwise positive; negating the phase moves the
  // start clockwise as it grows (0.25 starts at -90°), and the 270° span leaves a quarter gap.
  p.drawArc(r, static_cast<int>(-phase * 360 * 16), 270 * 16);
  p.restore();
}

}  // namespace korvyn::client::paint
