/*
 * Tests the controls.h widgets offscreen. It checks which way of closing the delete dialog counts
 * as a confirmation, the modal ask(), title elision and the password eye toggle. It also checks
 * that hover controls built with a null callback stay inert, that the hover wrapper enlarges its
 * content, and that a single dialog action is right-aligned.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLayout>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "widgets/controls.h"

using namespace korvyn::client;

namespace {
void enter(QWidget* w) {
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(w, &e);
}
}  // namespace

TEST(DeleteConfirmDialog, OnlyDeleteConfirms) {
  // Delete gives true, Cancel and the close button give false, and a click at (3,3) outside the
  // card gives no answer. Every way closes the dialog.
  struct Case { const char* what; std::function<void(DeleteConfirmDialog&)> act; std::optional<bool> expect; } cases[] = {
      {"delete", [](DeleteConfirmDialog& d) { QTest::mouseClick(d.deleteButton(), Qt::LeftButton); }, true},
      {"cancel", [](DeleteConfirmDialog& d) { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); }, false},
      {"close", [](DeleteConfirmDialog& d) { QTest::mouseClick(d.closeButton(), Qt::LeftButton); }, false},
      {"outside", [](DeleteConfirmDialog& d) { QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(3, 3)); }, std::nullopt},
  };
  for (const auto& c : cases) {
    // A new dialog for each case keeps an answer from one case out of the next.
    DeleteConfirmDialog dialog("Bank");
    dialog.show();
    c.act(dialog);
    EXPECT_EQ(dialog.answer(), c.expect) << c.what;
    EXPECT_FALSE(dialog.isVisible()) << c.what;
  }
  // Shown modally, the answer comes back from ask().
  QTimer::singleShot(50, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<DeleteConfirmDialog*>(w); d && d->isVisible())
        QTest::mouseClick(d->deleteButton(), Qt::LeftButton);
  });
  EXPECT_EQ(DeleteConfirmDialog::ask("Mail"), true);
}

TEST(DeleteConfirmDialog, LongTitleIsElidedOnOneLine) {
  DeleteConfirmDialog dialog(QString("Very long entry title ").repeated(10));
  dialog.show();
  // Ten repeats of the title must be cut to one line ending in an ellipsis character.
  EXPECT_TRUE(dialog.shownTitle().endsWith(QChar(0x2026))) << dialog.shownTitle().toStdString();
  EXPECT_FALSE(dialog.shownTitle().contains('\n'));
}

TEST(PremiumTextField, EyeTogglesObscuredText) {
  auto* edit = new QLineEdit;
  PremiumTextField field(edit, "Master Password", "Enter your master password", "lock");
  EXPECT_FALSE(field.revealed());
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  // Here a hidden password shows "visibility" and a revealed one "visibility_off", the reverse of
  // VaultTextField's eye button.
  EXPECT_EQ(field.eyeButton()->text(), "visibility");
  field.eyeButton()->click();
  EXPECT_TRUE(field.revealed());
  EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(field.eyeButton()->text(), "visibility_off");
  field.eyeButton()->click();
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
}

TEST(HoverControls, DisabledCopiesDoNotGrowOrTap) {
  // A null callback disables each control: arrow cursor, and no growth on hover.
  PremiumGradientButton add(PremiumGradientButton::Copy::Passwords, "Add First Password", "add", nullptr);
  PremiumIconButton generate("auto_awesome", QColor(0xFF2E75B6), "Generate", nullptr);
  PremiumFAB upload(PremiumFAB::Copy::Documents, nullptr);
  for (HoverControl* c : std::initializer_list<HoverControl*>{&add, &generate, &upload}) {
    c->show();
    EXPECT_EQ(c->cursor().shape(), Qt::ArrowCursor);
    enter(c);
    QTest::qWait(200);
    EXPECT_DOUBLE_EQ(c->scale(), 1.0);
  }
  // The restore button keeps its hovered colours while disabled.
  PremiumOutlinedButton restore("Restore Backup", "restore", nullptr);
  restore.show();
  enter(&restore);
  QTest::qWait(200);
  EXPECT_DOUBLE_EQ(restore.hoverValue(), 1.0);
  EXPECT_DOUBLE_EQ(restore.scale(), 1.0);

  int taps = 0;
  // With a callback, the same button grows to 1.04 on hover and counts the click.
  PremiumGradientButton enabled(PremiumGradientButton::Copy::Passwords, "Save", "save", [&] { ++taps; });
  enabled.show();
  enter(&enabled);
  QTest::qWait(250);
  EXPECT_NEAR(enabled.scale(), 1.04, 1e-9);
  QTest::mouseClick(&enabled, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}

TEST(HoverControls, ContentGrowsUnderThePointer) {
  auto* card = new QWidget;
  card->resize(200, 100);
  // The wrapped card itself gets wider under the pointer, not just its painting. The wrapper keeps
  // the arrow cursor.
  HoverScaleWidget widget(card);
  widget.show();
  const QSize rest = card->size();
  enter(&widget);
  QTest::qWait(250);
  EXPECT_GT(card->width(), rest.width());
  EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

TEST(PremiumDialog, SingleActionStandsAlone) {
  auto* ok = new DialogButton(DialogButton::Copy::Backup, {.label = "OK", .filled = true}, [] {});
  PremiumDialog dialog("Backup Created", "check_circle", QColor(0xFF10B981), nullptr, {ok});
  dialog.show();
  EXPECT_TRUE(ok->isVisible());
  // Right-aligned: the button ends where the card's content ends.
  EXPECT_EQ(ok->geometry().right(), dialog.layout()->contentsRect().right());
}
