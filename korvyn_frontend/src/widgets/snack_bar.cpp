/*
 * Shows a transient message label over a widget's window and deletes it after a delay.
 */
#include "snack_bar.h"

#include <QLabel>
#include <QTimer>

namespace korvyn::client {

QWidget* showSnackBar(QWidget* host, const QString& text, const QColor& background, int ms) {
  QWidget* window = host->window();
  auto* bar = new QLabel(text, window);
  bar->setObjectName("snackBar");
  bar->setStyleSheet(QString("QLabel { background: %1; color: white; font-size: 13px; padding: 10px 16px;"
                             " border-radius: 8px; }")
                         .arg(background.name()));
  bar->adjustSize();
  // Centred horizontally, 24 px above the bottom: an 800 px window with a 200 px bar puts it at x
  // = 300.
  bar->move((window->width() - bar->width()) / 2, window->height() - bar->height() - 24);
  bar->show();
  bar->raise();
  // Tied to bar, so the timer does nothing if the bar is already gone; the returned pointer
  // dangles after ms.
  QTimer::singleShot(ms, bar, &QObject::deleteLater);
  return bar;
}

}  // namespace korvyn::client
