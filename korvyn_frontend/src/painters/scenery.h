#pragma once

// The security-themed scenery: pure painters with their inputs as members.
// paint() draws onto any QPainter (a widget, or an image in tests);
// shouldRepaint() compares with the painter of the previous frame.

#include <QPainter>
#include <QPointF>
#include <QSizeF>

namespace korvyn::client {

class VaultScenePainter {
 public:
  enum class Kind { Lock, VaultDoor, Key, Shield, HexLock };
  struct Row {
    double x, y, size, phase;
    Kind kind;
  };
  struct Placement {
    QPointF centre;
    double rotation;  // radians, clockwise on screen
    double scale;
    double opacity;
  };
  static constexpr int kIcons = 12;
  static const Row kRows[kIcons];

  explicit VaultScenePainter(double t) : t_(t) {}
  void paint(QPainter& p, QSizeF size) const;
  bool shouldRepaint(const VaultScenePainter& old) const { return old.t_ != t_; }
  static Placement placement(int row, double t, QSizeF size);

 private:
  double t_;
};

class VaultEmblemPainter {
 public:
  VaultEmblemPainter(double angle, double shieldScale, double glow) : angle_(angle), scale_(shieldScale), glow_(glow) {}
  void paint(QPainter& p, QSizeF size) const;
  bool shouldRepaint(const VaultEmblemPainter& o) const {
    return o.angle_ != angle_ || o.scale_ != scale_ || o.glow_ != glow_;
  }

 private:
  double angle_, scale_, glow_;
};

class HexGridPainter {
 public:
  static constexpr double kRadius = 28, kRowStep = 48.4974224, kColStep = 84, kHalfRow = 24.2487112;
  explicit HexGridPainter(double t) : t_(t) {}
  void paint(QPainter& p, QSizeF size) const;
  bool shouldRepaint(const HexGridPainter& old) const { return old.t_ != t_; }
  // The centres of the first hexagon row and column for t.
  static QPointF origin(double t);

 private:
  double t_;
};

class CornerAccentPainter {
 public:
  void paint(QPainter& p, QSizeF size) const;
  bool shouldRepaint(const CornerAccentPainter&) const { return false; }
};

}  // namespace korvyn::client
