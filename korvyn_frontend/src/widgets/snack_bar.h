#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace korvyn::client {

// A floating message at the bottom of `host`'s window for `ms` milliseconds.
QWidget* showSnackBar(QWidget* host, const QString& text, const QColor& background, int ms = 2000);

}  // namespace korvyn::client
