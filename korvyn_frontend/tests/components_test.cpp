/*
 * Tests the vault widgets by sending them synthetic enter and leave events and QTest mouse and key
 * input, then reading the state they expose: hover and press flags, current colours, scale, echo
 * mode and label wrapping. Hover transitions are given time with qWait before their end values are
 * checked.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "widgets/vault_components.h"

using namespace korvyn::client;

namespace {
void enter(QWidget* w) {
  // Sending the enter event directly starts hover handling without a real pointer, which the
  // offscreen tests lack.
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(w, &e);
}
void leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(w, &e);
}
}  // namespace

TEST(VaultGradientButton, WithoutTapReactsToHoverButIgnoresClicks) {
  // Built without an onTap callback, the button still reacts to hover.
  VaultGradientButton button(VaultGradientButton::signInStyle(), "Sign In");
  button.resize(240, 46);
  button.show();
  EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
  const auto resting = button.currentColors();
  enter(&button);
  EXPECT_TRUE(button.hovered());
  EXPECT_NE(button.currentColors(), resting);
  EXPECT_EQ(button.currentColors().first, QColor(0xFF2277CC));
  QTest::mouseClick(&button, Qt::LeftButton);  // nothing to call, nothing happens

  int taps = 0;
  // Adding a callback later switches the cursor to a pointing hand and makes presses count.
  button.setOnTap([&] { ++taps; });
  EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
  QTest::mousePress(&button, Qt::LeftButton);
  EXPECT_TRUE(button.pressed());
  EXPECT_EQ(button.currentColors().first, QColor(0xFF1A4D7A));
  QTest::mouseRelease(&button, Qt::LeftButton);
  // The tap fires on release, not on press.
  EXPECT_EQ(taps, 1);

  // Leaving while pressed clears both states, and the release taps nothing.
  QTest::mousePress(&button, Qt::LeftButton);
  leave(&button);
  EXPECT_FALSE(button.hovered());
  EXPECT_FALSE(button.pressed());
  QTest::mouseRelease(&button, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}

TEST(VaultGradientButton, HoverGrowsTheButton) {
  VaultGradientButton button(VaultGradientButton::exitStyle(), "Exit Korvyn");
  button.show();
  enter(&button);
  // 250 ms lets the hover animation settle at its 1.04 end scale. The same wait after leaving
  // brings it back to 1.0.
  QTest::qWait(250);
  EXPECT_NEAR(button.scale(), 1.04, 1e-6);
  leave(&button);
  QTest::qWait(250);
  EXPECT_NEAR(button.scale(), 1.0, 1e-6);
}

TEST(VaultTextField, EyeButtonOnlyWithToggle) {
  // Without onToggleObscure no eye button is created, yet the field still starts hidden.
  VaultTextField plain({.label = "Master Password", .hint = "", .icon = "lock", .obscure = true});
  EXPECT_EQ(plain.toggleButton(), nullptr);
  EXPECT_EQ(plain.controller()->echoMode(), QLineEdit::Password);

  bool obscure = true;
  VaultTextField* field = nullptr;
  // The callback needs the field's address, so field is filled in after construction and before
  // any click. Each click flips obscure and applies it.
  VaultTextField toggling({.label = "Master Password", .hint = "", .icon = "lock", .obscure = true,
                           .onToggleObscure = [&] { field->setObscure(obscure = !obscure); }});
  field = &toggling;
  ASSERT_NE(toggling.toggleButton(), nullptr);
  // While the text is hidden the button shows "visibility_off".
  EXPECT_EQ(toggling.toggleButton()->text(), "visibility_off");
  toggling.toggleButton()->click();
  EXPECT_EQ(toggling.controller()->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(toggling.toggleButton()->text(), "visibility");

  QString submitted, changed;
  VaultTextField email({.label = "Email", .hint = "you@example.com", .icon = "email",
                        .onSubmitted = [&](const QString& t) { submitted = t; },
                        .onChanged = [&](const QString& t) { changed = t; }});
  // onChanged fires per keystroke and ends holding the whole text. Return delivers the same text
  // to onSubmitted.
  QTest::keyClicks(email.controller(), "a@b.c");
  QTest::keyClick(email.controller(), Qt::Key_Return);
  EXPECT_EQ(changed, "a@b.c");
  EXPECT_EQ(submitted, "a@b.c");
}

TEST(VaultErrorBox, LongMessagesWrap) {
  // 60 repeats of "word " give 300 characters. At a width of 260 the wrapped label must be taller
  // than three lines.
  VaultErrorBox box(QString("word ").repeated(60));
  box.resize(300, 10);
  box.show();
  EXPECT_TRUE(box.label()->wordWrap());
  EXPECT_GT(box.label()->heightForWidth(260), box.label()->fontMetrics().height() * 3);
}

TEST(VaultTextLink, HoverColourAndTap) {
  int taps = 0;
  VaultTextLink link("Create One", [&] { ++taps; });
  link.show();
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
  enter(&link);
  QTest::qWait(200);
  EXPECT_EQ(link.currentColor(), QColor(0xFF8EC8FF));
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}
