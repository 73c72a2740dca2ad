#pragma once

// The shared look of the login, register and profile screens: background,
// icon badge, title, text field, error box, divider, gradient button and
// text link. They hold no data; actions are callbacks of the owner.

#include <QColor>
#include <QLineEdit>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace korvyn::client {

class VaultBackground : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class VaultIconBadge : public QWidget {
  Q_OBJECT
  Q_PROPERTY(qreal glow READ glow WRITE setGlow)
 public:
  explicit VaultIconBadge(QString icon, qreal glow = 0.0, QWidget* parent = nullptr);
  qreal glow() const { return glow_; }
  void setIcon(const QString& icon) {
    icon_ = icon;
    update();
  }
  void setGlow(qreal glow);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
  qreal glow_;
};

class VaultTitle : public QWidget {
 public:
  VaultTitle(QString title, QString subtitle, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  void setSubtitle(const QString& subtitle) {
    subtitle_ = subtitle;
    update();
  }
  const QString& subtitle() const { return subtitle_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_, subtitle_;
};

class VaultTextField : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString label;
    QString hint;
    QString icon;
    bool obscure = false;
    std::function<void()> onToggleObscure;           // adds the trailing eye button
    std::function<void(const QString&)> onSubmitted;  // Enter
    std::function<void(const QString&)> onChanged;    // each edit by the user
    std::optional<Qt::InputMethodHints> keyboardType;
  };
  explicit VaultTextField(Options options, QWidget* parent = nullptr);

  // The text-editing controller.
  QLineEdit* controller() const { return edit_; }
  QString text() const { return edit_->text(); }
  void setObscure(bool obscure);
  bool obscure() const { return options_.obscure; }
  QToolButton* toggleButton() const { return toggle_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  Options options_;
  QLineEdit* edit_;
  QToolButton* toggle_ = nullptr;
};

class VaultErrorBox : public QWidget {
 public:
  explicit VaultErrorBox(const QString& message, QWidget* parent = nullptr);
  QLabel* label() const { return label_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel* label_;
};

class VaultDivider : public QWidget {
 public:
  explicit VaultDivider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A gradient push button with hover growth and press feedback. Without an
// onTap it still reacts to the pointer but ignores presses.
class VaultGradientButton : public QWidget {
  Q_OBJECT
 public:
  struct Style {
    QColor colors[2];
    QColor hoverColors[2];
    QColor pressedColor;
    qreal height = 42;
    bool outlined = false;
    std::optional<QColor> borderColor;
  };
  static Style signInStyle();   // "Sign In", "Unlock with PIN", "Create Vault"
  static Style profileStyle();  // profile actions and the about dialog's "Close"
  static Style exitStyle();     // "Exit Korvyn", outlined

  VaultGradientButton(Style style, QString label, QString icon = {}, QWidget* parent = nullptr);

  void setOnTap(std::function<void()> onTap);  // empty: no action
  bool hasOnTap() const { return static_cast<bool>(on_tap_); }
  // Shows a small spinner instead of the label (the owner also drops onTap).
  void setBusy(bool busy);
  void setLabel(const QString& label);

  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  // The fill (or border) colours the button shows now.
  std::pair<QColor, QColor> currentColors() const;
  qreal scale() const;
  QSize sizeHint() const override;

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  Style style_;
  QString label_, icon_;
  std::function<void()> on_tap_;
  bool hovered_ = false, pressed_ = false, busy_ = false;
  QVariantAnimation ctrl_;
  QVariantAnimation spin_;
};

class VaultTextLink : public QWidget {
 public:
  VaultTextLink(QString text, std::function<void()> onTap, QWidget* parent = nullptr);
  bool hovered() const { return hovered_; }
  QColor currentColor() const;
  QSize sizeHint() const override;

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  std::function<void()> on_tap_;
  bool hovered_ = false;
  QVariantAnimation anim_;
};

}  // namespace korvyn::client
