#pragma once

// Small drawing helpers shared by the controls: the icon font, cached
// pre-blurred glow sprites (painting a frame never blurs anything anew) and
// the set-up of repainting animations.

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace korvyn::client::paint {

// The Material Icons font at a pixel size; icons are drawn by name
// (ligatures), e.g. "lock", "visibility_off".
QFont iconFont(int pixelSize);
void drawIcon(QPainter& p, const QRectF& rect, const QString& name, const QColor& color, int pixelSize);

// A soft shadow around a rounded rectangle, like a box shadow with the
// given blur radius and spread, in `color`; `opacity` scales it.
void drawGlow(QPainter& p, const QRectF& rect, qreal cornerRadius, qreal blur, qreal spread, const QColor& color,
              qreal opacity = 1.0);

QColor withOpacity(QColor c, qreal factor);  // alpha multiplied by factor
QColor mix(const QColor& a, const QColor& b, qreal t);

// The diagonal dark-blue gradient of the vault screens, filling `rect`.
void fillVaultBackground(QPainter& p, const QRectF& rect);

// Sets `a` up to run from 0 to 1 over `ms` (`loops` times, -1 for ever) and
// to repaint `w` at every step: the hover, spin and drift animations.
void setUpTween(QVariantAnimation& a, QWidget* w, int ms, QEasingCurve::Type curve = QEasingCurve::Linear,
                int loops = 1);

// A small spinning progress ring; `phase` in [0, 1).
void drawSpinner(QPainter& p, const QRectF& rect, const QColor& color, qreal phase, qreal width = 2.0);

}  // namespace korvyn::client::paint
