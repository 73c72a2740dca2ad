#pragma once

// The hover-animated buttons, the password field and the dialogs of the
// screens. Each control is one configurable class; each screen picks its
// copy's look from the style table (`Copy`) instead of keeping a private
// clone of the class.

#include <QColor>
#include <QDialog>
#include <QLineEdit>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class QToolButton;
class QLabel;

namespace korvyn::client {

using Action = std::function<void()>;

// How a copy reacts to the pointer (all three tween a hover value t from 0
// to 1 and back; they differ in what the control draws from it).
struct HoverStyle {
  int durationMs = 150;
  qreal hoverScale = 1.04;  // scale at t = 1
  qreal glow = 0.0;         // glow opacity at t = 1 (0: none)
};

// Shared mechanics: hover flag and tween, press/tap handling, cursor, and
// the scale about the centre. A control without an action is disabled:
// basic cursor, no growth, presses ignored.
class HoverControl : public QWidget {
  Q_OBJECT
 public:
  HoverControl(HoverStyle style, Action onTap, QWidget* parent = nullptr);

  void setOnTap(Action onTap);
  bool enabledForTap() const { return static_cast<bool>(on_tap_); }
  bool hovered() const { return hovered_; }
  qreal hoverValue() const;  // t, 0..1
  qreal scale() const;       // 1 + (hoverScale - 1) * t, 1 when disabled
  void setLoading(bool loading);
  bool loading() const { return loading_; }

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  // Called on every step of the hover tween.
  virtual void hoverChanged() {}
  // Scales the painter about the centre of `box`.
  void applyScale(QPainter& p, const QRectF& box) const;
  qreal spinnerPhase() const;
  // Whether the growth follows the hover even when disabled.
  bool scale_when_disabled_ = false;

  HoverStyle style_;

 private:
  Action on_tap_;
  bool hovered_ = false, pressed_ = false, loading_ = false;
  QVariantAnimation tween_;
  QVariantAnimation spin_;
};

// ---- buttons ----

class DialogButton : public HoverControl {
  Q_OBJECT
 public:
  enum class Copy { Passwords, Notes, Documents, Backup };
  struct Options {
    QString label;
    QColor accent = QColor(0xFF2E75B6);
    QString icon;          // Passwords and Backup copies
    bool filled = false;   // the primary action
    bool danger = false;   // Documents copy: red instead of blue
    bool cancel = false;   // Documents copy: plain outline look
  };
  DialogButton(Copy copy, Options options, Action onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  const Options& options() const { return options_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Copy copy_;
  Options options_;
};

class PremiumGradientButton : public HoverControl {
  Q_OBJECT
 public:
  enum class Copy { Passwords, Documents, Backup };
  PremiumGradientButton(Copy copy, QString label, QString icon, Action onTap, QColor accent = QColor(0xFF2E75B6),
                        QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Copy copy_;
  QString label_, icon_;
  QColor accent_;
};

class PremiumOutlinedButton : public HoverControl {
  Q_OBJECT
 public:
  PremiumOutlinedButton(QString label, QString icon, Action onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_, icon_;
};

class PremiumIconButton : public HoverControl {
  Q_OBJECT
 public:
  PremiumIconButton(QString icon, QColor accent, QString tooltip, Action onTap, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
  QColor accent_;
};

class PremiumFAB : public HoverControl {
  Q_OBJECT
 public:
  enum class Copy { Passwords, Documents, Notes };
  PremiumFAB(Copy copy, Action onTap, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Copy copy_;
};

class IconHoverButton : public HoverControl {
  Q_OBJECT
 public:
  enum class Copy { Passwords, Documents };
  IconHoverButton(Copy copy, QString icon, Action onTap, QString tooltip = {},
                  QColor iconColor = QColor(0xFF6E8FAB), QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Copy copy_;
  QString icon_;
  QColor color_;
};

class IconActionButton : public HoverControl {
  Q_OBJECT
 public:
  enum class Copy { Register, Backup };
  IconActionButton(Copy copy, QString icon, QColor accent, QString tooltip, Action onTap, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Copy copy_;
  QString icon_;
  QColor accent_;
};

// Shows ready-made content, growing it under the pointer.
class HoverButton : public HoverControl {
  Q_OBJECT
 public:
  enum class Copy { Backup, RiskDashboard };
  HoverButton(Copy copy, QWidget* content, Action onTap, QString tooltip = {}, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }

 protected:
  void hoverChanged() override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* content_;
};

// A card that grows a little under the pointer and takes no tap.
class HoverScaleWidget : public HoverControl {
  Q_OBJECT
 public:
  explicit HoverScaleWidget(QWidget* content, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }

 protected:
  void hoverChanged() override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* content_;
};

// ---- password field ----

class PremiumTextField : public QWidget {
  Q_OBJECT
 public:
  PremiumTextField(QLineEdit* controller, QString label, QString hint, QString icon, bool obscure = true,
                   QWidget* parent = nullptr);
  QLineEdit* controller() const { return edit_; }
  bool revealed() const { return revealed_; }
  QToolButton* eyeButton() const { return eye_; }

 private:
  void refresh();
  QLineEdit* edit_;
  QToolButton* eye_ = nullptr;
  bool obscure_;
  bool revealed_ = false;
};

// ---- dialogs ----

// Paints a dialog's card: the rounded, shadowed dark-blue panel inset 24 px
// from `w`'s edges (the margin holds the shadow), outlined in `border`
// (faint white unless given).
void paintDialogCard(QWidget* w, const QColor& border = QColor::fromRgbF(1, 1, 1, 0.10));

// The common dark card with a header badge, a fading divider, the content
// and a right-aligned row of actions.
class PremiumDialog : public QDialog {
  Q_OBJECT
 public:
  PremiumDialog(QString title, QString icon, QColor accent, QWidget* content, QList<QWidget*> actions,
                QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class LoadingDialog : public QDialog {
  Q_OBJECT
 public:
  explicit LoadingDialog(QString message, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString message_;
  QVariantAnimation spin_;
};

// Asks before a password entry is deleted: true only on "Delete", false on
// "Cancel" or the close button, no value when dismissed from outside.
class DeleteConfirmDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DeleteConfirmDialog(const QString& entryTitle, QWidget* parent = nullptr);
  std::optional<bool> answer() const { return answer_; }
  // Shows it modally and gives the answer.
  static std::optional<bool> ask(const QString& entryTitle, QWidget* parent = nullptr);

  DialogButton* cancelButton() const { return cancel_; }
  DialogButton* deleteButton() const { return delete_; }
  IconHoverButton* closeButton() const { return close_; }
  QString shownTitle() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  void finishWith(std::optional<bool> answer);
  std::optional<bool> answer_;
  DialogButton* cancel_;
  DialogButton* delete_;
  IconHoverButton* close_;
  QLabel* title_label_;
  QString full_title_;
};

}  // namespace korvyn::client
