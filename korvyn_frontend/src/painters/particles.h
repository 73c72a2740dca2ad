#pragma once

#include <QPainter>
#include <QSizeF>

namespace korvyn::client {

// Twelve soft particles rising and falling through the Passwords screen,
// fading in and out once per cycle of t (0..1).
class PasswordParticlePainter {
 public:
  struct Seed {
    double x0, y0, size, phase;
  };
  static const Seed* seeds();  // twelve, computed once
  explicit PasswordParticlePainter(double t) : t_(t) {}
  void paint(QPainter& p, QSizeF size) const;
  bool shouldRepaint(const PasswordParticlePainter& o) const { return o.t_ != t_; }

 private:
  double t_;
};

}  // namespace korvyn::client
