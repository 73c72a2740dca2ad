/*
 * Paints a diagonal three-stop gradient over the whole widget, then a bold 28 px title and a
 * regular 13 px subtitle, both centred.
 */
#include "placeholder_screen.h"

#include <QPainter>

namespace korvyn::client {

PlaceholderScreen::PlaceholderScreen(QString title, QString subtitle, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), subtitle_(std::move(subtitle)) {}

void PlaceholderScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(rect().topLeft(), rect().bottomRight());
  bg.setColorAt(0.0, QColor(0xFF0E2340));
  bg.setColorAt(0.55, QColor(0xFF112B4E));
  bg.setColorAt(1.0, QColor(0xFF0C1E36));
  p.fillRect(rect(), bg);
  QFont f = font();
  f.setPixelSize(28);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0xFFCAE8FF));
  // Each text is centred in the full rect shifted 30 px up or down, so the pair stays centred at
  // any size.
  p.drawText(rect().adjusted(0, -30, 0, -30), Qt::AlignCenter, title_);
  f.setPixelSize(13);
  f.setBold(false);
  p.setFont(f);
  p.setPen(QColor(0xFF5A7A9A));
  p.drawText(rect().adjusted(0, 30, 0, 30), Qt::AlignCenter, subtitle_);
}

}  // namespace korvyn::client
