/*
 * Offscreen checks for the navigation chrome: the rainbow colour cycle and the ring painter built
 * on it, the search bar's debounce, and the sidebar menu with its collapse toggle. Painter tests
 * render into a QImage and sample pixels at chosen points. Widget tests drive real widgets with
 * QTest clicks, key presses and waits, and record callback calls in local lists and counters.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "painters/rings.h"
#include "widgets/animated_search_bar.h"
#include "widgets/sidebar_menu.h"
#include "widgets/sidebar_toggle.h"

using namespace korvyn::client;

TEST(Rainbow, SeamlessCycleAndBlending) {
  // Phase 0 and phase 1 give the same colour, so the cycle closes on its first stop with no jump.
  EXPECT_EQ(rainbowAt(0.0).rgb(), QColor(0xFF00FF88).rgb());
  EXPECT_EQ(rainbowAt(1.0).rgb(), QColor(0xFF00FF88).rgb());
  // The cases place stops at multiples of 1/11: 1/11 is exactly stop 1, 10/11 is the last stop,
  // and 5.5/11 is the channel-wise midpoint of stops 5 and 6.
  struct Case { double t; QColor expect; } cases[] = {
      {1.0 / 11, QColor(0xFF88FF00)},
      {5.5 / 11, QColor::fromRgbF((1.0 + 0xAA / 255.0) / 2, 0, (0x88 / 255.0 + 1.0) / 2)},  // FF0088 .. AA00FF
      {10.0 / 11, QColor(0xFF00FFCC)},
  };
  for (const auto& c : cases) {
    const QColor got = rainbowAt(c.t);
    EXPECT_NEAR(got.redF(), c.expect.redF(), 0.01) << c.t;
    EXPECT_NEAR(got.greenF(), c.expect.greenF(), 0.01) << c.t;
    EXPECT_NEAR(got.blueF(), c.expect.blueF(), 0.01) << c.t;
  }
}

// The ring's sweep starts at angle 2πt and runs clockwise on screen: colour
// stop i sits i/11 of a turn past the start.
TEST(RainbowRing, SweepStartsAtThePhaseAndTurnsClockwise) {
  // A quarter turn spans 2.75 stop intervals, so amber is 75% of the way between two stops. Three
  // quarters spans 8.25, so blue is 25% of the way between the next pair.
  const QColor green(0xFF00FF88), amber = QColor::fromRgbF(1.0, (0xFF - 0.75 * 0x55) / 255.0, 0),
               blue = QColor::fromRgbF(0, (0x88 + 0.25 * 0x44) / 255.0, 1.0);
  // On the 400×60 canvas, (398,30) is the right edge at angle 0, and (200,58) and (200,1) are the
  // bottom and top centres. Raising t by 0.25 brings green to the bottom, and t = 1.25 matches
  // 0.25.
  struct Case { double t; QPoint at; QColor expect; } cases[] = {
      {0.0, {398, 30}, green},  {0.0, {200, 58}, amber}, {0.0, {200, 1}, blue},  // right, bottom, top
      {0.25, {200, 58}, green}, {0.25, {398, 30}, blue},
      {1.25, {200, 58}, green},  // the phase wraps
  };
  for (const auto& c : cases) {
    QImage img(400, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      // The painter is scoped so it ends before the pixels are read.
      QPainter p(&img);
      RainbowRingPainter(RainbowRingPainter::Variant::SearchBar, c.t, 1.0, 6).paint(p, QSizeF(400, 60));
    }
    const QColor got = img.pixelColor(c.at);
    EXPECT_GT(got.alphaF(), 0.9) << c.t << " " << c.at.x() << "," << c.at.y();
    EXPECT_NEAR(got.redF(), c.expect.redF(), 0.06) << c.t << " " << c.at.x() << "," << c.at.y();
    EXPECT_NEAR(got.greenF(), c.expect.greenF(), 0.06) << c.t << " " << c.at.x() << "," << c.at.y();
    EXPECT_NEAR(got.blueF(), c.expect.blueF(), 0.06) << c.t << " " << c.at.x() << "," << c.at.y();
  }
  // Inside the ring nothing is drawn.
  QImage img(400, 60, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    RainbowRingPainter(RainbowRingPainter::Variant::SearchBar, 0.4, 1.0, 6).paint(p, QSizeF(400, 60));
  }
  // The bar's centre is well inside the ring, so it stays fully transparent.
  EXPECT_EQ(img.pixelColor(200, 30).alpha(), 0);
}

TEST(AnimatedSearchBar, SearchesOnce300msAfterTheLastEdit) {
  QStringList searched;
  AnimatedSearchBar bar(new QLineEdit, [&](const QString& t) { searched << t; });
  bar.resize(600, 104);
  bar.show();
  // Three keys 30 ms apart finish by about 90 ms; at 200 ms no search has fired, and by 450 ms one
  // search has run with the full text. Intermediate texts never reach the callback.
  QTest::keyClicks(bar.controller(), "gma", Qt::NoModifier, 30);
  QTest::qWait(200);
  EXPECT_TRUE(searched.isEmpty());
  QTest::qWait(250);
  EXPECT_EQ(searched, QStringList{"gma"});
}

TEST(SidebarMenu, ExactlyOneActiveItem) {
  QList<int> chosen;
  int logouts = 0, toggles = 0;
  // The first argument picks the item shown active at start, since item 2 is active below; the
  // lambdas record selections, logouts and toggles.
  SidebarMenu menu(2, {[&](int i) { chosen << i; }, [&] { ++logouts; }, [&] { ++toggles; }}, "dora", true);
  menu.resize(240, 760);
  menu.show();
  auto activeCount = [&] {
    int n = 0;
    // active() is a bool, so the sum counts the active items.
    for (auto* item : menu.items()) n += item->active();
    return n;
  };
  ASSERT_EQ(menu.items().size(), 8);
  EXPECT_EQ(activeCount(), 1);
  EXPECT_TRUE(menu.items()[2]->active());
  menu.setSelected(5);
  EXPECT_EQ(activeCount(), 1);
  EXPECT_TRUE(menu.items()[5]->active());
  EXPECT_FALSE(menu.items().last()->active());  // "Logout" never
  EXPECT_EQ(menu.items().last()->label(), "Logout");
  // Clicking item 1 reports only its index through the callback. Item 5 is still active after
  // collapsing, so the click does not move the highlight.
  QTest::mouseClick(menu.items()[1], Qt::LeftButton);
  QTest::mouseClick(menu.items().last(), Qt::LeftButton);
  EXPECT_EQ(chosen, QList<int>{1});
  EXPECT_EQ(logouts, 1);
  EXPECT_TRUE(menu.toggle()->chevronPointsLeft());

  // Collapsed, the menu is 64 px wide, shows one icon per item with no tooltip, and the logout
  // icon is red.
  menu.setExpanded(false);
  EXPECT_EQ(menu.width(), 64);
  ASSERT_EQ(menu.icons().size(), 8);
  for (auto* icon : menu.icons()) EXPECT_TRUE(icon->toolTip().isEmpty());
  EXPECT_EQ(menu.icons().last()->iconColor(), QColor(0xFFEF4444));  // logout is always red
  EXPECT_TRUE(menu.icons()[5]->active());
}

TEST(SidebarToggleIcon, ChevronFollowsTheForm) {
  int toggles = 0;
  // The chevron points left while expanded and flips when setExpanded(false) is called; a click
  // runs the toggle callback once.
  SidebarToggleIcon toggle([&] { ++toggles; }, true);
  EXPECT_TRUE(toggle.chevronPointsLeft());
  toggle.setExpanded(false);
  EXPECT_FALSE(toggle.chevronPointsLeft());
  toggle.show();
  QTest::mouseClick(&toggle, Qt::LeftButton);
  EXPECT_EQ(toggles, 1);
}
