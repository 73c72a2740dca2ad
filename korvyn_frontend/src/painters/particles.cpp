/*
 * Draws twelve particles from a static seed table built on first use; paint derives each one's
 * position, alpha and radius from its seed and the phase t_, so one t always gives the same frame.
 */
#include "particles.h"

#include <cmath>

namespace korvyn::client {
namespace {
constexpr double kPi = 3.14159265358979323846;
double frac(double v) { return v - std::floor(v); }
}  // namespace

const PasswordParticlePainter::Seed* PasswordParticlePainter::seeds() {
  static const auto table = [] {
    std::array<Seed, 12> s{};
    for (int i = 0; i < 12; ++i)
      s[static_cast<size_t>(i)] = {frac(137.5 * i), frac(91.3 * i), 0.3 + std::fmod(53.7 * i, 0.7), frac(77.1 * i)};
    return s;
  }();
  return table.data();
}

void PasswordParticlePainter::paint(QPainter& p, QSizeF size) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 12; ++i) {
    const Seed& s = seeds()[i];
    const double q = frac(s.phase + t_);
    const QPointF c(s.x0 * size.width() + 30 * std::sin(2 * kPi * q + i), frac(s.y0 + 0.3 * q) * size.height());
    QColor colour(0xFF58A6FF);
    colour.setAlphaF(std::clamp(0.15 + 0.15 * std::sin(kPi * q), 0.0, 1.0));
    p.setBrush(colour);
    const double r = 1.5 + 2 * s.size;
    p.drawEllipse(c, r, r);
  }
  p.restore();
}

}  // namespace korvyn::client
