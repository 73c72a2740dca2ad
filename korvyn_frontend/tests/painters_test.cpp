/*
 * Numeric and pixel checks for the background painters: drifting vault icons, the vault emblem,
 * the hex grid and the corner accent. Static helpers such as placement and origin expose each
 * painter's geometry for a given phase, so bounds can be checked without drawing. Full renders
 * confirm that the phase changes the output, and that shouldRepaint compares every constructor
 * argument.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "painters/scenery.h"

using namespace korvyn::client;

namespace {
// Renders a painter onto a black canvas of the given size and returns the image, so two renders
// can be compared for equality.
template <typename P>
QImage render(const P& painter, QSize size) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  QPainter p(&img);
  painter.paint(p, QSizeF(size));
  return img;
}
}  // namespace

TEST(VaultScenePainter, IconsStayWithinTheirDrift) {
  const QSizeF size(1000, 800);
  // Worked numbers for icon 0 at t = 0: x = 0.08·1000 = 80, y = (0.12 + 0.02)·800 = 112, opacity
  // 0.06, no rotation and scale 1.045.
  const auto first = VaultScenePainter::placement(0, 0.0, size);
  EXPECT_NEAR(first.centre.x(), 0.08 * 1000, 1e-9);
  EXPECT_NEAR(first.centre.y(), (0.12 + 0.02) * 800, 1e-9);
  EXPECT_NEAR(first.opacity, 0.06, 1e-12);
  EXPECT_NEAR(first.rotation, 0.0, 1e-12);
  EXPECT_NEAR(first.scale, 1.045, 1e-12);
  // Over 200 phases in [0, 1), each icon stays within 2.5% of the width and 2% of the height of
  // its row position, and its opacity stays in [0.025, 0.095].
  for (int i = 0; i < VaultScenePainter::kIcons; ++i) {
    const auto& row = VaultScenePainter::kRows[i];
    const bool turns = row.kind == VaultScenePainter::Kind::Key || row.kind == VaultScenePainter::Kind::HexLock;
    double previous = -1e9;
    for (int k = 0; k < 200; ++k) {
      const double t = k / 200.0;
      const auto pl = VaultScenePainter::placement(i, t, size);
      EXPECT_LE(std::abs(pl.centre.x() - row.x * 1000), 0.025 * 1000 + 1e-9);
      EXPECT_LE(std::abs(pl.centre.y() - row.y * 800), 0.02 * 800 + 1e-9);
      EXPECT_GE(pl.opacity, 0.025 - 1e-12);
      EXPECT_LE(pl.opacity, 0.095 + 1e-12);
      // Key and HexLock icons must turn strictly one way at every step; the other icons only sway
      // within ±0.18.
      if (turns) EXPECT_GT(pl.rotation, previous);  // keeps turning one way
      else EXPECT_LE(std::abs(pl.rotation), 0.18 + 1e-12);
      previous = pl.rotation;
    }
  }
  EXPECT_TRUE(VaultScenePainter(0.5).shouldRepaint(VaultScenePainter(0.4)));
  EXPECT_FALSE(VaultScenePainter(0.5).shouldRepaint(VaultScenePainter(0.5)));
  // Different phases must produce different pixels, not only a different shouldRepaint answer.
  EXPECT_NE(render(VaultScenePainter(0.0), {400, 300}), render(VaultScenePainter(0.3), {400, 300}));
}

TEST(VaultEmblemPainter, ShieldOnlyWhenScaled) {
  // Only the second argument differs, and it changes the shield area while leaving the cipher
  // ring's pixels untouched.
  const QImage without = render(VaultEmblemPainter(0.3, 0.0, 1.0), {200, 200});
  const QImage with = render(VaultEmblemPainter(0.3, 1.0, 1.0), {200, 200});
  EXPECT_NE(without.pixel(100, 118), with.pixel(100, 118));  // the shield's lower half
  EXPECT_EQ(without.pixel(100, 18), with.pixel(100, 18));     // the cipher ring is the same
  // shouldRepaint is false only when all three arguments match; a change in any one of them makes
  // it true.
  EXPECT_FALSE(VaultEmblemPainter(1, 1, 1).shouldRepaint(VaultEmblemPainter(1, 1, 1)));
  EXPECT_TRUE(VaultEmblemPainter(1, 1, 1).shouldRepaint(VaultEmblemPainter(2, 1, 1)));
  EXPECT_TRUE(VaultEmblemPainter(1, 1, 1).shouldRepaint(VaultEmblemPainter(1, 0.5, 1)));
  EXPECT_TRUE(VaultEmblemPainter(1, 1, 1).shouldRepaint(VaultEmblemPainter(1, 1, 0.5)));
}

TEST(HexGridPainter, CoversTheCanvasForEveryT) {
  for (double t : {0.0, 0.25, 0.5, 0.75, 0.999}) {
    // For each phase, the grid origin's x lies in (-56, -28] and its y is at most 0, so the first
    // column and row begin off-canvas and no gap opens at the top-left.
    const QPointF o = HexGridPainter::origin(t);
    EXPECT_LE(o.x(), -28.0) << t;  // first column starts left of the canvas
    EXPECT_LE(o.y(), 0.0) << t;    // first row starts above it
    EXPECT_GT(o.x(), -56.0 - 1e-9) << t;
  }
  // The drift is periodic: 28t repeats every 2, 14.549t every 10/3; both every 10.
  EXPECT_EQ(render(HexGridPainter(0.2), {680, 320}), render(HexGridPainter(10.2), {680, 320}));
  EXPECT_NE(render(HexGridPainter(0.2), {680, 320}), render(HexGridPainter(0.3), {680, 320}));
  EXPECT_FALSE(CornerAccentPainter().shouldRepaint(CornerAccentPainter()));
}
