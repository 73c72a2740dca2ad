/*
 * Builds the sign-in screen, which has two modes: e-mail plus master password, or e-mail plus a
 * four-digit PIN. The ModeSwitcher only reports which half was tapped. LoginScreen::switchMode
 * then updates the badge, the subtitle, the stacked body and the switcher's own animation.
 * PinDotDisplay hides a real QLineEdit behind four animated dots, and its text changes drive
 * onPinChanged, which submits automatically at four digits. Both login paths validate their input,
 * set the loading state (which removes the button handlers), call the API service asynchronously,
 * and on failure put the message into both error boxes through setError.
 */
#include "login_screen.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/navigation.h"
#include "services/api_service.h"
#include "widgets/paint_kit.h"
#include "widgets/vault_components.h"
#include "widgets/vault_scene_frame.h"

namespace korvyn::client {

// ---- the two-tab switch ----

class ModeSwitcher : public QWidget {
 public:
  // The callback only reports the tapped side; the pill moves only when the owner calls setMode.
  ModeSwitcher(std::function<void(int)> onChoose, QWidget* parent) : QWidget(parent), on_choose_(std::move(onChoose)) {
    setFixedHeight(38);
    setCursor(Qt::PointingHandCursor);
    anim_.setDuration(220);
    anim_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }
  // The slide starts from the present position, even mid-flight, so reversing quickly does not
  // jump; mode_ changes at once, so the label weights switch before the pill arrives.
  void setMode(int mode) {
    anim_.stop();
    anim_.setStartValue(position());
    anim_.setEndValue(static_cast<double>(mode));
    mode_ = mode;
    anim_.start();
  }

 protected:
  // Gives a value from 0 to 1 for the pill's left edge: the live animated value while running,
  // otherwise the settled mode.
  double position() const {
    return anim_.state() == QAbstractAnimation::Running ? anim_.currentValue().toDouble() : mode_;
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The left half picks 0 and the right half picks 1; for example, on a 300 px widget a release
    // at x = 160 picks 1.
    if (e->button() == Qt::LeftButton) on_choose_(e->position().x() < width() / 2.0 ? 0 : 1);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0xFF1E3A5F), 1));
    p.setBrush(QColor(0xFF0A1628));
    p.drawRoundedRect(bar, 10, 10);
    // Each tab is half the width left after a 4 px inset on both sides; a width of 308 gives half
    // = 150, so the pill spans x = 4 to 154 in mode 0 and 154 to 304 in mode 1.
    const double half = (width() - 8) / 2.0;
    const QRectF active(4 + position() * half, 4, half, height() - 8);
    paint::drawGlow(p, active, 8, 8, 0, QColor(0xFF2E75B6), 0.35);
    QLinearGradient g(active.topLeft(), active.bottomRight());
    g.setColorAt(0, QColor(0xFF1A5FA8));
    g.setColorAt(1, QColor(0xFF2E75B6));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(active, 8, 8);
    const char* labels[] = {"Password", "PIN"};
    const char* icons[] = {"lock", "pin"};
    for (int i = 0; i < 2; ++i) {
      const bool on = i == mode_;
      const QRectF tab(4 + i * half, 4, half, height() - 8);
      QFont f = font();
      f.setPixelSize(12);
      f.setWeight(on ? QFont::DemiBold : QFont::Normal);
      const QColor c = on ? QColor(Qt::white) : QColor(0xFF5A7A9A);
      const QFontMetricsF fm(f);
      // The 16 px icon, a 6 px gap and the label are measured together so the pair is centred as
      // one group inside the tab.
      const double total = 16 + 6 + fm.horizontalAdvance(labels[i]);
      const double x = tab.center().x() - total / 2;
      paint::drawIcon(p, QRectF(x, tab.top(), 16, tab.height()), icons[i], c, 15);
      p.setFont(f);
      p.setPen(c);
      p.drawText(QRectF(x + 22, tab.top(), total, tab.height()), Qt::AlignLeft | Qt::AlignVCenter, labels[i]);
    }
  }

 private:
  std::function<void(int)> on_choose_;
  int mode_ = 0;
  QVariantAnimation anim_;
};

// ---- four dots over a hidden digit input ----

class PinDotDisplay : public QWidget {
 public:
  // The height of 56 adds up the caption (16), a gap (12), the dot row (24) and 4 px spare.
  explicit PinDotDisplay(QWidget* parent) : QWidget(parent), input_(new QLineEdit(this)) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(16 + 12 + 24 + 4);
    // Digits only, at most four, never shown: the dots are its face.
    input_->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,4}"), input_));
    input_->setMaxLength(4);
    input_->setEchoMode(QLineEdit::Password);
    input_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
    // A 1×0 geometry keeps the edit focusable and able to take key input while it stays invisible.
    input_->setGeometry(0, 0, 1, 0);
    input_->setStyleSheet("background: transparent; border: none; color: transparent;");
    for (int i = 0; i < 4; ++i) {
      dots_[i].setDuration(180);
      dots_[i].setEasingCurve(QEasingCurve::OutCubic);
      dots_[i].setStartValue(0.0);
      // The end value of 0 matters because refresh compares targets with it: on the first refresh
      // with empty text only dot 0, whose target is 1, starts animating.
      dots_[i].setEndValue(0.0);
      connect(&dots_[i], &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    connect(input_, &QLineEdit::textChanged, this, [this] { refresh(); });
    refresh();
  }
  QLineEdit* input() const { return input_; }

 protected:
  // Any press on the dots moves keyboard focus to the hidden edit, so typing lands there.
  void mousePressEvent(QMouseEvent*) override { input_->setFocus(); }
  // 0 empty, 1 current, 2 filled
  int stateOf(int i) const {
    // With 2 digits, dots 0 and 1 give 2, dot 2 gives 1 and dot 3 gives 0; with 4 digits all give
    // 2 and no dot is "current".
    const int n = std::min<int>(static_cast<int>(input_->text().size()), 4);
    return i < n ? 2 : (i == n && n < 4 ? 1 : 0);
  }
  void refresh() {
    for (int i = 0; i < 4; ++i) {
      const double target = stateOf(i);
      // A dot already heading to its target is left alone, so a running animation is not restarted
      // on every keystroke.
      if (dots_[i].endValue().toDouble() == target) continue;
      // Restarting from the live value lets an interrupted dot continue smoothly from where it is.
      const double from = dots_[i].currentValue().toDouble();
      dots_[i].stop();
      dots_[i].setStartValue(from);
      dots_[i].setEndValue(target);
      dots_[i].start();
    }
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(f);
    p.setPen(QColor(0xFF5A7A9A));
    p.drawText(QRectF(0, 0, width(), 14), Qt::AlignCenter, "TAP BELOW AND TYPE YOUR PIN");
    const double gap = 22, cy = 14 + 12 + 12;
    // Centres four 20 px dot slots with 22 px gaps between them; a width of 400 gives startX = 200
    // − 33 − 30 = 137.
    const double startX = width() / 2.0 - 1.5 * gap - 1.5 * 20;
    for (int i = 0; i < 4; ++i) {
      const double v = dots_[i].currentValue().toDouble();  // 0 empty .. 1 current .. 2 filled
      // The "current" look peaks at v = 1 and fades towards both 0 and 2; v = 1.5 gives current
      // 0.5 and filled 0.5.
      const double current = v <= 1 ? v : 2 - v;           // how much of the "current" look
      const double filled = std::max(0.0, v - 1);
      // The diameter grows from 16 to 20 px as a dot becomes the current one.
      const double d = 16 + 4 * current;
      const QPointF c(startX + i * (20 + gap) + 10, cy);
      const QRectF r(c.x() - d / 2, c.y() - d / 2, d, d);
      if (filled > 0) paint::drawGlow(p, r, d / 2, 8, 0, QColor(0xFF2E75B6), 0.5 * filled);
      p.setBrush(paint::withOpacity(QColor(0xFF2E75B6), filled));
      const QColor border = filled > 0 ? paint::mix(QColor(0xFF2E75B6), QColor(0xFF58A6FF), filled)
                                       : paint::mix(QColor(0xFF1E3A5F), QColor(0xFF2E75B6), current);
      p.setPen(QPen(border, 2 + 0.5 * current));
      p.drawEllipse(r);
    }
  }

 private:
  QLineEdit* input_;
  QVariantAnimation dots_[4];
};

// ---- the screen ----

namespace {
const QString kSampleEmail = "you@example.com";
}

// Layout order: badge, title, mode switcher, stacked bodies, the create-vault row, a divider and
// the exit button.
LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
  auto* frame = new VaultSceneFrame(false, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  QVBoxLayout* column = frame->column();

  badge_ = new VaultIconBadge("lock_open", 0.3);
  frame->pulse(badge_);
  column->addWidget(badge_, 0, Qt::AlignHCenter);
  title_ = new VaultTitle("Welcome Back", "Sign in to your encrypted vault");
  column->addWidget(title_);
  // Taps go to switchMode, which in turn calls back switcher_->setMode, so the switcher never
  // changes its own mode.
  switcher_ = new ModeSwitcher([this](int m) { switchMode(m); }, this);
  column->addWidget(switcher_);

  // Index 0 is the password body and index 1 the PIN body, matching the values of mode_.
  bodies_ = new QStackedWidget;
  // Password mode.
  auto* passwordBody = new QWidget;
  auto* pb = new QVBoxLayout(passwordBody);
  pb->setContentsMargins(0, 0, 0, 0);
  pb->setSpacing(10);
  email_ = new VaultTextField({.label = "Email", .hint = kSampleEmail, .icon = "email",
                               .keyboardType = Qt::ImhEmailCharactersOnly});
  // The eye toggle flips password_hidden_ and passes the new value on, so the field and the flag
  // stay in step.
  password_ = new VaultTextField({.label = "Master Password", .hint = "••••••••••••", .icon = "lock",
                                  .obscure = true,
                                  .onToggleObscure = [this] { password_->setObscure(password_hidden_ = !password_hidden_); },
                                  .onSubmitted = [this](const QString&) { handleLogin(); }});
  // Each body has its own error box; setError writes the same text into both boxes.
  password_error_ = new VaultErrorBox("");
  password_error_->hide();
  sign_in_ = new VaultGradientButton(VaultGradientButton::signInStyle(), "Sign In", "login");
  pb->addWidget(email_);
  pb->addWidget(password_);
  pb->addWidget(password_error_);
  pb->addWidget(sign_in_);
  // PIN mode.
  auto* pinBody = new QWidget;
  auto* nb = new QVBoxLayout(pinBody);
  nb->setContentsMargins(0, 0, 0, 0);
  nb->setSpacing(10);
  pin_email_ = new VaultTextField({.label = "Email", .hint = kSampleEmail, .icon = "email",
                                   .keyboardType = Qt::ImhEmailCharactersOnly});
  pin_ = new PinDotDisplay(pinBody);
  pin_error_ = new VaultErrorBox("");
  pin_error_->hide();
  unlock_ = new VaultGradientButton(VaultGradientButton::signInStyle(), "Unlock with PIN", "pin");
  nb->addWidget(pin_email_);
  nb->addWidget(pin_);
  nb->addWidget(pin_error_);
  nb->addWidget(unlock_);
  bodies_->addWidget(passwordBody);
  bodies_->addWidget(pinBody);
  column->addWidget(bodies_);
  // Every digit change runs onPinChanged, which can submit on its own once four digits are in.
  connect(pin_->input(), &QLineEdit::textChanged, this, [this] { onPinChanged(); });

  auto* createRow = new QHBoxLayout;
  createRow->addStretch(1);
  auto* question = new QLabel("Don't have a vault?");
  question->setStyleSheet("color: #5A7A9A; font-size: 12px;");
  createRow->addWidget(question);
  createRow->addWidget(new VaultTextLink("Create One", [this] { switchSignedOutScreen(this, &makeRegisterScreen); }));
  createRow->addStretch(1);
  column->addLayout(createRow);
  column->addWidget(new VaultDivider);
  auto* exitButton = new VaultGradientButton(VaultGradientButton::exitStyle(), "Exit Korvyn", "power_settings_new");
  // Quits the whole application with exit code 0.
  exitButton->setOnTap([] { QCoreApplication::exit(0); });
  column->addWidget(exitButton);

  // The buttons get their tap handlers only through setLoading, so this call is what makes them
  // active.
  setLoading(false);
}

QLineEdit* LoginScreen::emailInput() const { return email_->controller(); }
QLineEdit* LoginScreen::passwordInput() const { return password_->controller(); }
QLineEdit* LoginScreen::pinEmailInput() const { return pin_email_->controller(); }
QLineEdit* LoginScreen::pinInput() const { return pin_->input(); }
QString LoginScreen::subtitle() const { return title_->subtitle(); }

// Passing nullopt empties and hides both boxes; any value, even an empty string, shows them.
void LoginScreen::setError(std::optional<QString> error) {
  error_ = std::move(error);
  for (VaultErrorBox* box : {password_error_, pin_error_}) {
    box->label()->setText(error_.value_or(""));
    box->setVisible(error_.has_value());
  }
}

// While loading, both buttons lose their handlers and the PIN edit is disabled, so neither a
// second tap nor new digits can start another request.
void LoginScreen::setLoading(bool loading) {
  loading_ = loading;
  for (VaultGradientButton* b : {sign_in_, unlock_}) b->setBusy(loading);
  sign_in_->setOnTap(loading ? std::function<void()>() : [this] { handleLogin(); });
  unlock_->setOnTap(loading ? std::function<void()>() : [this] { handlePinLogin(); });
  pin_->input()->setEnabled(!loading);
}

void LoginScreen::switchMode(int mode) {
  // Choosing the current mode again does nothing: no animation replays and the error is kept.
  if (mode == mode_) return;
  mode_ = mode;
  setError(std::nullopt);
  switcher_->setMode(mode);
  badge_->setIcon(mode == 1 ? "pin" : "lock_open");
  title_->setSubtitle(mode == 1 ? "Enter your 4-digit quick-access PIN" : "Sign in to your encrypted vault");
  // The incoming body cross-fades in, sliding 4 % of its width sideways.
  QWidget* incoming = bodies_->widget(mode);
  bodies_->setCurrentIndex(mode);
  // setGraphicsEffect replaces any effect already on the body, so repeated switches do not stack
  // effects.
  auto* effect = new QGraphicsOpacityEffect(incoming);
  incoming->setGraphicsEffect(effect);
  auto* fade = new QPropertyAnimation(effect, "opacity", incoming);
  fade->setDuration(260);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  // Removing the effect at the end lets the body paint normally again once it is fully opaque.
  connect(fade, &QPropertyAnimation::finished, incoming, [incoming] { incoming->setGraphicsEffect(nullptr); });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
  // Read after setCurrentIndex so the stacked widget has already placed the body at its resting
  // position.
  const QPoint home = incoming->pos();
  auto* slide = new QPropertyAnimation(incoming, "pos", incoming);
  slide->setDuration(260);
  // The offset is 4 % of the width; a 400 px body starts 16 px to the right when entering PIN mode
  // and 16 px to the left when entering password mode.
  slide->setStartValue(home + QPoint((mode == 1 ? 1 : -1) * incoming->width() * 4 / 100, 0));
  slide->setEndValue(home);
  slide->setEasingCurve(QEasingCurve::OutCubic);
  slide->start(QAbstractAnimation::DeleteWhenStopped);

  if (mode == 1) {
    // The password-mode e-mail is copied over only when the PIN e-mail is empty, so an address
    // typed there is never overwritten.
    if (!email_->text().isEmpty() && pin_email_->text().isEmpty()) pin_email_->controller()->setText(email_->text());
    QPointer<LoginScreen> self(this);
    // The delay outlasts the 260 ms slide; the QPointer and visibility checks skip focusing if the
    // screen was destroyed or hidden in the meantime.
    QTimer::singleShot(300, this, [self] {
      if (self && self->isVisible()) self->pin_->input()->setFocus();
    });
  }
}

void LoginScreen::onPinChanged() {
  pin_->update();
  // Auto-submits on the fourth digit unless a request is already running.
  if (pin_->input()->text().size() == 4 && !loading_) handlePinLogin();
}

void LoginScreen::handleLogin() {
  // The e-mail is checked without trimming here, unlike the PIN path, which trims it.
  if (email_->text().isEmpty()) return setError("Email is required");
  if (password_->text().isEmpty()) return setError("Password is required");
  // Loading is set before the request so the buttons are disarmed before any reply can arrive.
  setLoading(true);
  setError(std::nullopt);
  QPointer<LoginScreen> self(this);
  // The reply may come after the screen has been replaced, so every continuation goes through the
  // QPointer.
  apiService()
      .login(email_->text(), password_->text())
      .then([self](LoginResponse r) {
        if (self) completeSignIn(self, r.userId, r.username, false);
      })
      .onFailed([self](const std::exception& e) {
        // Failures are dropped if the screen is gone or no longer visible.
        if (!self || !self->isVisible()) return;
        self->setError(errorText(e));
        self->setLoading(false);
      });
}

void LoginScreen::handlePinLogin() {
  const QString email = pin_email_->text().trimmed();
  if (email.isEmpty()) return setError("Email is required");
  const QString pin = pin_->input()->text();
  if (pin.size() != 4) return setError("Enter your 4-digit PIN");
  setLoading(true);
  setError(std::nullopt);
  QPointer<LoginScreen> self(this);
  apiService()
      .loginWithPin(email, pin)
      .then([self](LoginResponse r) {
        if (self) completeSignIn(self, r.userId, r.username, false);
      })
      .onFailed([self](const std::exception& e) {
        if (!self || !self->isVisible()) return;
        QString text = errorText(e);
        // Strips this wrapper from the message; for example, "Exception: Connection failed:
        // Exception: Invalid PIN" becomes "Invalid PIN".
        const QString prefix = "Exception: Connection failed: Exception: ";
        const int at = text.indexOf(prefix);
        if (at >= 0) text.remove(at, prefix.size());
        self->setError(text);
        self->setLoading(false);
        // setLoading(false) has already re-enabled the edit; clearing it resets the dots, and the
        // resulting textChanged reaches onPinChanged with length 0, so nothing is resubmitted.
        self->pin_->input()->clear();
      });
}

}  // namespace korvyn::client
