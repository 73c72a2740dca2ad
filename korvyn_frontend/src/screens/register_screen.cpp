/*
 * The account-creation page: a form stacked inside a scene frame is checked locally, then the API
 * service registers the user and, on success, passes the new id and name to completeSignIn. Typing
 * a password of three or more characters asks the server for a strength score, which StrengthMeter
 * draws with an animated colour. The generator fills the field with the first suggestion and its
 * strength, and adds a copy button the first time. Every async callback holds a QPointer to the
 * screen and drops its result if the screen is gone. setLoading and setGenerating remove the
 * button's tap handler while a request runs.
 */
#include "register_screen.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/navigation.h"
#include "services/api_service.h"
#include "widgets/controls.h"
#include "widgets/paint_kit.h"
#include "widgets/snack_bar.h"
#include "widgets/vault_components.h"
#include "widgets/vault_scene_frame.h"

namespace korvyn::client {

// The strength panel: bar, score, category and feedback lines.
class StrengthMeter : public QWidget {
 public:
  // Each animation step repaints, so the bar, percentage and category fade to the new band colour
  // over 200 ms.
  explicit StrengthMeter(QWidget* parent) : QWidget(parent) {
    colour_.setDuration(200);
    connect(&colour_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }
  void setResult(const PasswordStrengthResponse& r) {
    const QColor target = RegisterScreen::strengthColor(r.score);
    // The first result has no earlier colour, so the animation starts on its target. Later results
    // fade from the colour shown now, even mid-fade. A score of 55 after a score of 30 fades from
    // the below-40 colour to the 40–69 colour.
    const QColor from = result_ ? current() : target;
    result_ = r;
    colour_.stop();
    colour_.setStartValue(from);
    colour_.setEndValue(target);
    colour_.start();
    // The height follows the painted layout: 58 px base plus 18 px per feedback line. Two lines
    // give 16+4+8+18+36+12 = 94 px.
    setFixedHeight(16 + 4 + 8 + 18 + 18 * static_cast<int>(r.feedback.size()) + 12);
    update();
  }
  QColor current() const { return colour_.currentValue().value<QColor>(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!result_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Before the animation yields a value, current() can be invalid, so the band colour for the
    // score is used directly.
    const QColor c = current().isValid() ? current() : RegisterScreen::strengthColor(result_->score);
    p.setBrush(paint::withOpacity(c, 0.08));
    p.setPen(QPen(paint::withOpacity(c, 0.25), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // The bar leaves a 12 px margin on each side and a 48 px column on its right for the
    // percentage text.
    const double barW = width() - 24 - 48;
    p.setPen(Qt::NoPen);
    p.setBrush(paint::withOpacity(Qt::white, 0.08));
    p.drawRoundedRect(QRectF(12, 16, barW, 4), 2, 2);
    p.setBrush(c);
    // The score is clamped to 0..1 of the bar, so the fill never overflows or goes negative. A
    // score of 55 on a 200 px bar fills 110 px.
    p.drawRoundedRect(QRectF(12, 16, barW * std::clamp<double>(result_->score / 100.0, 0, 1), 4), 2, 2);
    QFont bold = font();
    bold.setPixelSize(12);
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(c);
    p.drawText(QRectF(12 + barW + 6, 8, 42, 20), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(result_->score) + "%");
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(QRectF(12, 26, width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter, result_->category);
    // Feedback rows start under the category line and move down 18 px each, matching the height
    // set in setResult.
    double y = 26 + 18;
    for (const QString& line : result_->feedback) {
      paint::drawIcon(p, QRectF(12, y, 14, 18), "info_outline", QColor(0xFF5A7A9A), 12);
      p.setFont(f);
      p.setPen(QColor(0xFF5A7A9A));
      p.drawText(QRectF(30, y, width() - 42, 18), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += 18;
    }
  }

 private:
  std::optional<PasswordStrengthResponse> result_;
  QVariantAnimation colour_;
};

// Three bands: below 40, 40 to 69, and 70 or more. A score of 40 falls in the middle band, and 70
// in the top one.
QColor RegisterScreen::strengthColor(qint64 score) {
  if (score < 40) return QColor(0xFFEF4444);
  if (score < 70) return QColor(0xFFF59E0B);
  return QColor(0xFF22C55E);
}

// The widget holds a VaultSceneFrame that fills it. All form parts go into the frame's column in
// display order.
RegisterScreen::RegisterScreen(QWidget* parent) : QWidget(parent) {
  auto* frame = new VaultSceneFrame(true, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  QVBoxLayout* column = frame->column();

  auto* badge = new VaultIconBadge("person_add", 0.3);
  frame->pulse(badge);
  column->addWidget(badge, 0, Qt::AlignHCenter);
  column->addWidget(new VaultTitle("Create Vault", "Set up your encrypted vault"));
  username_ = new VaultTextField({.label = "Username", .hint = "Choose a unique username", .icon = "person"});
  email_ = new VaultTextField({.label = "Email", .hint = "you@example.com", .icon = "email",
                               .keyboardType = Qt::ImhEmailCharactersOnly});
  column->addWidget(username_);
  column->addWidget(email_);

  password_row_ = new QHBoxLayout;
  password_row_->setSpacing(8);
  password_ = new VaultTextField({.label = "Master Password", .hint = "Minimum 8 characters", .icon = "lock",
                                  .obscure = true,
                                  .onToggleObscure = [this] { password_->setObscure(password_hidden_ = !password_hidden_); },
                                  .onChanged = [this](const QString& t) { onPasswordChanged(t); }});
  password_row_->addWidget(password_, 1);
  generate_ = new IconActionButton(IconActionButton::Copy::Register, "auto_awesome", QColor(0xFF2E75B6),
                                   "Generate strong password", [this] { generatePassword(); });
  password_row_->addWidget(generate_, 0, Qt::AlignBottom);
  column->addLayout(password_row_);

  // The meter stays hidden until setStrength receives a result.
  meter_ = new StrengthMeter(this);
  meter_->hide();
  column->addWidget(meter_);
  confirm_ = new VaultTextField({.label = "Confirm Password", .hint = "••••••••••••", .icon = "lock", .obscure = true,
                                 .onToggleObscure = [this] { confirm_->setObscure(confirm_hidden_ = !confirm_hidden_); }});
  column->addWidget(confirm_);
  error_box_ = new VaultErrorBox("");
  error_box_->hide();
  column->addWidget(error_box_);
  create_ = new VaultGradientButton(VaultGradientButton::signInStyle(), "Create Vault", "shield");
  column->addWidget(create_);

  auto* signInRow = new QHBoxLayout;
  signInRow->addStretch(1);
  auto* question = new QLabel("Already have a vault?");
  question->setStyleSheet("color: #5A7A9A; font-size: 12px;");
  signInRow->addWidget(question);
  signInRow->addWidget(new VaultTextLink("Sign In", [this] { switchSignedOutScreen(this, &makeLoginScreen); }));
  signInRow->addStretch(1);
  column->addLayout(signInRow);
  column->addWidget(new VaultDivider);
  auto* exitButton = new VaultGradientButton(VaultGradientButton::exitStyle(), "Exit Korvyn", "power_settings_new");
  exitButton->setOnTap([] { QCoreApplication::exit(0); });
  column->addWidget(exitButton);
  // Installs the create button's tap handler; before this call the button has none.
  setLoading(false);
}

QLineEdit* RegisterScreen::usernameInput() const { return username_->controller(); }
QLineEdit* RegisterScreen::emailInput() const { return email_->controller(); }
QLineEdit* RegisterScreen::passwordInput() const { return password_->controller(); }
QLineEdit* RegisterScreen::confirmInput() const { return confirm_->controller(); }

// An empty optional hides the box and clears its text. Any value shows the box, even an empty
// string.
void RegisterScreen::setError(std::optional<QString> error) {
  error_ = std::move(error);
  error_box_->label()->setText(error_.value_or(""));
  error_box_->setVisible(error_.has_value());
}

void RegisterScreen::setLoading(bool loading) {
  loading_ = loading;
  create_->setBusy(loading);
  // While loading, the handler is an empty function, so further taps cannot start a second
  // registration.
  create_->setOnTap(loading ? std::function<void()>() : [this] { handleRegister(); });
}

void RegisterScreen::setStrength(std::optional<PasswordStrengthResponse> strength) {
  strength_ = std::move(strength);
  if (strength_) meter_->setResult(*strength_);
  meter_->setVisible(strength_.has_value());
}

void RegisterScreen::setGenerating(bool generating) {
  generating_ = generating;
  generate_->setLoading(generating);
  generate_->setOnTap(generating ? Action() : [this] { generatePassword(); });
}

// Checks run in order and stop at the first failure, showing only that message. For example,
// username "ab" fails before the email is looked at. The email check only asks that '@' and '.'
// appear somewhere. Lengths are measured before trimming, but the trimmed username and email are
// sent.
void RegisterScreen::handleRegister() {
  const QString username = username_->text(), email = email_->text(), password = password_->text();
  if (username.isEmpty()) return setError("Username is required");
  if (username.size() < 3) return setError("Username must be at least 3 characters");
  if (email.isEmpty()) return setError("Email is required");
  if (!email.contains('@') || !email.contains('.')) return setError("Enter a valid email address");
  if (password.isEmpty()) return setError("Password is required");
  if (password.size() < 8) return setError("Password must be at least 8 characters");
  if (confirm_->text() != password) return setError("Passwords do not match");
  setLoading(true);
  setError(std::nullopt);
  QPointer<RegisterScreen> self(this);
  apiService()
      .registerUser(password, username.trimmed(), email.trimmed())
      .then([self](RegisterResponse r) {
        // On success, loading is left on and control passes to completeSignIn.
        if (self) completeSignIn(self, r.userId, r.username, true);
      })
      .onFailed([self](const std::exception& e) {
        // Errors are dropped when the screen is gone or hidden. Otherwise "Exception:" is removed
        // from the text, the rest is trimmed and shown, and the create button works again.
        if (!self || !self->isVisible()) return;
        self->setError(errorText(e).remove("Exception:").trimmed());
        self->setLoading(false);
      });
}

void RegisterScreen::onPasswordChanged(const QString& text) {
  // Under three characters, no request is sent and the meter hides.
  if (text.size() < 3) return setStrength(std::nullopt);
  QPointer<RegisterScreen> self(this);
  apiService()
      .checkPasswordStrength(text)
      .then([self](PasswordStrengthResponse r) {
        // A result is applied only while the screen still exists and is visible. A failed check
        // hides the meter instead of keeping an old score.
        if (self && self->isVisible()) self->setStrength(r);
      })
      .onFailed([self](const std::exception&) {
        if (self && self->isVisible()) self->setStrength(std::nullopt);
      });
}

void RegisterScreen::generatePassword() {
  setGenerating(true);
  QPointer<RegisterScreen> self(this);
  apiService()
      .generatePassword()
      .then([self](PasswordGenerateResponse r) {
        if (!self) return;
        // value(0) gives an empty string when there are no suggestions, so the field is cleared
        // rather than indexing past the end.
        const QString password = r.suggestions.value(0);
        self->generated_ = password;
        self->password_->controller()->setText(password);  // set by the program: no strength request
        // The meter shows the strength that came with the generated password.
        self->setStrength(r.strength);
        self->setGenerating(false);
        // The copy button is made only on the first successful generation and placed after the
        // generator in the password row. Later generations reuse it.
        if (!self->copy_) {
          self->copy_ = new IconActionButton(IconActionButton::Copy::Register, "content_copy", QColor(0xFF22C55E),
                                             "Copy password", [s = self.data()] { s->copyGeneratedPassword(); });
          self->password_row_->addWidget(self->copy_, 0, Qt::AlignBottom);
        }
      })
      .onFailed([self](const std::exception&) {
        if (!self) return;
        self->setGenerating(false);
        // On failure the generator is enabled again and a 4-second snackbar is shown; the field
        // keeps its current text.
        showSnackBar(self, "Failed to generate password", QColor(0xFFEF4444), 4000);
      });
}

void RegisterScreen::copyGeneratedPassword() {
  // Copies what the field holds now, which may have been edited since generation. Empty text
  // copies nothing and shows no snackbar.
  const QString text = password_->text();
  if (text.isEmpty()) return;
  QGuiApplication::clipboard()->setText(text);
  showSnackBar(this, "Password copied to clipboard", QColor(0xFF22C55E), 2000);
}

}  // namespace korvyn::client
