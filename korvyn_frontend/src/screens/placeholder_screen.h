#pragma once

#include <QString>
#include <QWidget>

namespace korvyn::client {

// A page that only names itself; stands in for screens still to come.
class PlaceholderScreen : public QWidget {
 public:
  PlaceholderScreen(QString title, QString subtitle, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_, subtitle_;
};

}  // namespace korvyn::client
