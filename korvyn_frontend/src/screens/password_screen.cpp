/*
 * Implements the password list screen and its two dialogs. PasswordScreen draws one PasswordCard
 * per entry, or an empty state, with a floating add button placed in resizeEvent. Tapping a card
 * fetches the full entry by id and opens ViewDetailsDialog; its Edit and Delete buttons close it
 * and call back into the screen. AddEditDialog creates or updates an entry, shows a live strength
 * meter, and on success waits for the owner's refresh action before closing. Feedback goes through
 * a Notify closure that shows snack bars on the top-level window, so it still works after the
 * screen or dialog is gone.
 */
#include "password_screen.h"

#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "painters/particles.h"
#include "services/api_service.h"
#include "widgets/controls.h"
#include "widgets/dark_scroll.h"
#include "widgets/paint_kit.h"
#include "widgets/snack_bar.h"

namespace korvyn::client {

using paint::withOpacity;

namespace {
const QColor kBlue(0xFF2E75B6), kSky(0xFF58A6FF), kRed(0xFFEF4444), kGrey(0xFF5A7A9A), kGreen(0xFF22C55E);
// The order matters: a combo index maps back to its tag through kTags.value.
const QStringList kTags = {"Bank", "Social", "Work", "Email", "Shopping", "Other"};
// A copied password is taken off the clipboard after this long, if it is
// still there.
constexpr int kClipboardClearMs = 30000;

QLabel* text(const QString& t, const QString& style, QWidget* parent = nullptr) {
  auto* l = new QLabel(t, parent);
  l->setStyleSheet(style);
  return l;
}

// The background is the icon colour at 15 % alpha; a box of 0 leaves the size to the layout.
QLabel* iconLabel(const QString& icon, int px, const QColor& colour, int box = 0, QWidget* parent = nullptr) {
  auto* l = new QLabel(icon, parent);
  l->setFont(paint::iconFont(px));
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(QString("color: %1; background: rgba(%2,%3,%4,0.15); border-radius: 10px;")
                       .arg(colour.name())
                       .arg(colour.red())
                       .arg(colour.green())
                       .arg(colour.blue()));
  if (box) l->setFixedSize(box, box);
  return l;
}

// Copies a secret and takes it off the clipboard later if nobody replaced it.
void copySecret(const QString& secret) {
  QClipboard* cb = QGuiApplication::clipboard();
  cb->setText(secret);
  // Each copy starts its own timer, and the secret is captured by value; the clipboard is cleared
  // only if it still holds exactly this text, so anything copied since is kept.
  QTimer::singleShot(kClipboardClearMs, cb, [secret] {
    QClipboard* c = QGuiApplication::clipboard();
    if (c->text() == secret) c->clear();
  });
}

// Adds a caption and a framed row (icon prefix plus edit) to the column; rowOut receives the frame
// so the caller can add widgets to its row or move it elsewhere.
QLineEdit* field(QVBoxLayout* column, const QString& caption, const QString& hint, const QString& icon,
                 QWidget** rowOut = nullptr) {
  column->addWidget(text(caption, "color: #6E8FAB; font-size: 12px;"));
  auto* frame = new QWidget;
  frame->setObjectName("fieldFrame");
  frame->setStyleSheet("#fieldFrame { background: rgba(13,31,48,0.6); border: 1px solid rgba(30,58,90,0.8);"
                       " border-radius: 10px; }");
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(10, 0, 6, 0);
  auto* prefix = new QLabel(icon);
  prefix->setFont(paint::iconFont(17));
  prefix->setStyleSheet("color: #4A7A9B; border: none; background: transparent;");
  row->addWidget(prefix);
  auto* edit = new QLineEdit;
  edit->setPlaceholderText(hint);
  edit->setFrame(false);
  edit->setMinimumHeight(40);
  edit->setStyleSheet("QLineEdit { background: transparent; color: white; font-size: 13px; border: none;"
                      " lineedit-password-character: 8226; }");
  row->addWidget(edit, 1);
  column->addWidget(frame);
  if (rowOut) *rowOut = frame;
  return edit;
}

// The score is shown as a percentage with the band colour, and each feedback line is HTML-escaped
// and appended as its own line.
QString meterHtml(const PasswordStrengthResponse& r) {
  const StrengthBand band = strengthBand(r.score);
  QString html = QString("<div style='color:%1'><b>%2</b> <span style='float:right'>%3%</span></div>")
                     .arg(band.colour.name(), r.category)
                     .arg(r.score);
  for (const QString& line : r.feedback) html += "<div style='color:#5A7A9A'>&#9432; " + line.toHtmlEscaped() + "</div>";
  return html;
}

// One list row.
class PasswordCard : public QWidget {
 public:
  // The hover tween runs from 0 to 1 over 160 ms and drives the scale, glow, border colour and
  // chevron colour.
  PasswordCard(PasswordEntry entry, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), entry_(std::move(entry)), on_tap_(std::move(onTap)) {
    setFixedHeight(84);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    paint::setUpTween(tween_, this, 160, QEasingCurve::OutCubic);
  }

 protected:
  void enterEvent(QEnterEvent*) override { run(QAbstractAnimation::Forward); }
  void leaveEvent(QEvent*) override { run(QAbstractAnimation::Backward); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A tap counts only if the button is released inside the card, so dragging off cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_tap_) on_tap_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = tween_.currentValue().toDouble();
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -8);
    p.translate(box.center());
    // Scales about the card's centre, up to 2 %: at t = 1 the scale factor is 1.02.
    p.scale(1 + 0.02 * t, 1 + 0.02 * t);
    p.translate(-box.center());
    paint::drawGlow(p, box, 14, 16, 0, kBlue, 0.35 * t);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, QColor(0xFF0E2340));
    g.setColorAt(1, QColor(0xFF0C1E36));
    p.setBrush(g);
    p.setPen(QPen(paint::mix(withOpacity(QColor(0xFF1E3A5A), 0.8), kSky, t), 1.2));
    p.drawRoundedRect(box, 14, 14);
    const QRectF badge(box.left() + 14, box.center().y() - 21, 42, 42);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(kBlue, 0.15));
    p.drawRoundedRect(badge, 12, 12);
    paint::drawIcon(p, badge, "vpn_key", kSky, 20);
    QFont tf = font();
    tf.setPixelSize(14);
    tf.setWeight(QFont::DemiBold);
    p.setFont(tf);
    p.setPen(Qt::white);
    // Reserves 320 px on the right for the strength box and chevron; a 700 px card leaves 380 px
    // for text.
    const double textW = box.width() - 320;
    p.drawText(QRectF(badge.right() + 14, box.top() + 14, textW, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(tf).elidedText(entry_.title, Qt::ElideRight, static_cast<int>(textW)));
    double x = badge.right() + 14;
    QFont sf = font();
    sf.setPixelSize(11);
    p.setFont(sf);
    // The chip is drawn only for a non-empty tag and pushes the username right by its width plus
    // 8.
    if (entry_.tag && !entry_.tag->isEmpty()) {
      const double w = QFontMetricsF(sf).horizontalAdvance(*entry_.tag) + 16;
      const QRectF chip(x, box.top() + 40, w, 20);
      p.setPen(Qt::NoPen);
      p.setBrush(withOpacity(kBlue, 0.18));
      p.drawRoundedRect(chip, 6, 6);
      p.setPen(kSky);
      p.drawText(chip, Qt::AlignCenter, *entry_.tag);
      x += w + 8;
    }
    p.setPen(QColor(0xFF6E8FAB));
    p.drawText(QRectF(x, box.top() + 40, textW - (x - badge.right() - 14), 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(sf).elidedText(entry_.username.value_or(""), Qt::ElideRight, 200));
    // Strength box: dot, band label and a 62-wide bar.
    const StrengthBand band = strengthBand(entry_.strengthScore);
    const QRectF strength(box.right() - 220, box.center().y() - 16, 170, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(band.colour, 0.10));
    p.drawRoundedRect(strength, 10, 10);
    p.setBrush(band.colour);
    p.drawEllipse(QPointF(strength.left() + 12, strength.center().y()), 4, 4);
    p.setPen(band.colour);
    QFont bf = font();
    bf.setPixelSize(11);
    bf.setWeight(QFont::DemiBold);
    p.setFont(bf);
    p.drawText(QRectF(strength.left() + 22, strength.top(), 80, strength.height()), Qt::AlignLeft | Qt::AlignVCenter,
               band.label);
    const QRectF bar(strength.right() - 72, strength.center().y() - 2, 62, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(Qt::white, 0.08));
    p.drawRoundedRect(bar, 2, 2);
    p.setBrush(band.colour);
    // The fill is clamped to the bar: a score of 55 fills 34.1 of 62 px, 130 fills it all and a
    // negative score fills nothing.
    p.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * std::clamp<double>(entry_.strengthScore / 100.0, 0, 1),
                             bar.height()),
                      2, 2);
    paint::drawIcon(p, QRectF(box.right() - 40, box.top(), 24, box.height()), "chevron_right",
                    paint::mix(kGrey, kSky, t), 20);
  }

 private:
  // Reversing a running tween continues from its present value, so a quick hover in and out does
  // not jump.
  void run(QAbstractAnimation::Direction d) {
    tween_.setDirection(d);
    if (tween_.state() != QAbstractAnimation::Running) tween_.start();
  }
  PasswordEntry entry_;
  std::function<void()> on_tap_;
  QVariantAnimation tween_;
};

// The 48 extra pixels are a 24 px transparent margin on each side around the painted card;
// ViewDetailsDialog uses the same 24 px inset to detect outside presses.
void prepareDialog(QDialog* d, int width) {
  d->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  d->setAttribute(Qt::WA_TranslucentBackground);
  d->setWindowModality(Qt::WindowModal);
  d->setFixedWidth(width + 48);
  d->setAttribute(Qt::WA_DeleteOnClose);
}

}  // namespace

// Bands by lower bound: 90 gives "Very Strong", 89 "Strong", 40 "Moderate" and 39 "Weak".
StrengthBand strengthBand(qint64 score) {
  if (score >= 90) return {"Very Strong", QColor(0xFF00C853)};
  if (score >= 70) return {"Strong", kGreen};
  if (score >= 40) return {"Moderate", QColor(0xFFF59E0B)};
  return {"Weak", kRed};
}

// ---- add / edit ----

AddEditDialog::AddEditDialog(bool edit, Initial initial, RefreshAction saved, Notify notify, QWidget* parent)
    : QDialog(parent), edit_(edit), initial_(std::move(initial)), saved_(std::move(saved)), notify_(std::move(notify)),
      selected_tag_(initial_.tag) {
  prepareDialog(this, 520);
  auto* outer = new QVBoxLayout(this);
  // 24 px for the transparent margin plus 22/20 px of padding inside the card.
  outer->setContentsMargins(24 + 22, 24 + 20, 24 + 22, 24 + 20);
  outer->setSpacing(10);
  auto* header = new QHBoxLayout;
  header->addWidget(iconLabel(edit ? "edit" : "add", 20, kBlue, 40));
  auto* titles = new QVBoxLayout;
  titles->addWidget(text(edit ? "Edit Password" : "Add Password", "color: white; font-size: 16px; font-weight: 700;"));
  titles->addWidget(text(edit ? "Update your credentials" : "Store new credentials securely",
                         "color: #5A7A9A; font-size: 12px;"));
  header->addLayout(titles, 1);
  header->addWidget(new IconHoverButton(IconHoverButton::Copy::Passwords, "close", [this] { reject(); }, "Close"));
  outer->addLayout(header);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  title_ = field(column, "Title *", "e.g., Google Account", "title");
  username_ = field(column, "Username / Email *", "name@example.com", "person");
  QWidget* passwordFrame = nullptr;
  password_ = field(column, "Password *", "Enter or generate", "lock", &passwordFrame);
  password_->setEchoMode(QLineEdit::Password);
  auto* eye = new QToolButton;
  eye->setFont(paint::iconFont(17));
  eye->setText("visibility_off");
  eye->setAutoRaise(true);
  eye->setCursor(Qt::PointingHandCursor);
  eye->setStyleSheet("QToolButton { color: #4A7A9B; border: none; background: transparent; }");
  connect(eye, &QToolButton::clicked, this, [this, eye] {
    // obscure is true when the text is currently shown, so each click flips the echo mode and the
    // icon together.
    const bool obscure = password_->echoMode() != QLineEdit::Password;
    password_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    eye->setText(obscure ? "visibility_off" : "visibility");
  });
  // field() gave this frame a QHBoxLayout, which is what makes this cast hold.
  static_cast<QHBoxLayout*>(passwordFrame->layout())->addWidget(eye);
  // The generator sits beside the field.
  auto* passwordRow = new QHBoxLayout;
  // field() already put the frame into the column; it is moved into a row with the generator
  // button instead.
  column->removeWidget(passwordFrame);
  passwordRow->addWidget(passwordFrame, 1);
  generator_ = new PremiumIconButton("auto_awesome", kBlue, "Generate", [this] { generatePassword(); });
  passwordRow->addWidget(generator_);
  column->addLayout(passwordRow);
  meter_ = new QLabel;
  meter_->setTextFormat(Qt::RichText);
  meter_->setWordWrap(true);
  meter_->hide();
  column->addWidget(meter_);
  url_ = field(column, "URL (optional)", "https://example.com", "link");
  column->addWidget(text("Category", "color: #6E8FAB; font-size: 12px;"));
  tag_ = new QComboBox;
  tag_->addItems(kTags);
  tag_->setStyleSheet("QComboBox { background: rgba(13,31,48,0.6); color: white; border: 1px solid rgba(30,58,90,0.8);"
                      " border-radius: 10px; padding: 8px 12px; }");
  // No tag, or a tag not found in kTags, gives index −1, which shows the placeholder.
  tag_->setCurrentIndex(selected_tag_ ? static_cast<int>(kTags.indexOf(*selected_tag_)) : -1);
  tag_->setPlaceholderText("Choose a category");
  // activated fires only when the user picks an item, so selected_tag_ keeps the initial tag until
  // the user changes it.
  connect(tag_, &QComboBox::activated, this, [this](int i) { selected_tag_ = kTags.value(i); });
  column->addWidget(tag_);
  auto* scroll = makeDarkScrollArea();
  scroll->setWidget(body);
  scroll->setMaximumHeight(660 - 200);
  scroll->setMinimumHeight(std::min(460, body->sizeHint().height()));
  outer->addWidget(scroll);

  // The texts are filled before textChanged is connected, so the initial password does not trigger
  // a strength request.
  title_->setText(initial_.title);
  username_->setText(initial_.username);
  password_->setText(initial_.password);
  url_->setText(initial_.url);
  connect(password_, &QLineEdit::textChanged, this, [this](const QString& t) { onPasswordChanged(t); });

  auto* footer = new QHBoxLayout;
  footer->addWidget(new DialogButton(DialogButton::Copy::Passwords, {.label = "Cancel", .accent = kGrey},
                                     [this] { reject(); }));
  footer->addStretch(1);
  save_button_ = new PremiumGradientButton(PremiumGradientButton::Copy::Passwords, edit ? "Update" : "Save Password",
                                           edit ? "save" : "add", [this] { save(); });
  footer->addWidget(save_button_);
  outer->addLayout(footer);
}

void AddEditDialog::setStrength(std::optional<PasswordStrengthResponse> s) {
  strength_ = std::move(s);
  if (strength_) meter_->setText(meterHtml(*strength_));
  meter_->setVisible(strength_.has_value());
}

void AddEditDialog::onPasswordChanged(const QString& t) {
  // Under 3 characters the meter is hidden and no request is sent; each longer change sends its
  // own request.
  if (t.size() < 3) return setStrength(std::nullopt);
  QPointer<AddEditDialog> self(this);
  apiService()
      .checkPasswordStrength(t)
      .then([self](PasswordStrengthResponse r) {
        // Replies that arrive after the dialog has closed are ignored.
        if (self && self->isVisible()) self->setStrength(r);
      })
      .onFailed([self](const std::exception&) {
        if (self && self->isVisible()) self->setStrength(std::nullopt);
      });
}

void AddEditDialog::generatePassword() {
  // The handler is cleared while the request runs, so repeated taps are ignored; done() restores
  // it.
  generator_->setOnTap(nullptr);
  generator_->setLoading(true);
  QPointer<AddEditDialog> self(this);
  auto done = [self] {
    if (!self) return;
    self->generator_->setLoading(false);
    // A raw pointer is enough here: the button is owned by the dialog, so this handler can only
    // run while the dialog exists.
    self->generator_->setOnTap([s = self.data()] { s->generatePassword(); });
  };
  apiService()
      .generatePassword()
      .then([self, done](PasswordGenerateResponse r) {
        if (!self) return;
        // value(0) gives an empty string when there are no suggestions; setText also triggers
        // onPasswordChanged, so a separate strength request follows the strength set here.
        self->password_->setText(r.suggestions.value(0));
        self->setStrength(r.strength);
        done();
      })
      .onFailed([done](const std::exception&) { done(); });
}

void AddEditDialog::save() {
  // Copied so the continuations below can still report after the dialog is gone.
  const Notify say = notify_;
  if (title_->text().isEmpty() || username_->text().isEmpty() || password_->text().isEmpty())
    return say("Please fill all required fields", true);
  saving_ = true;
  save_button_->setOnTap(nullptr);
  save_button_->setLoading(true);
  QFuture<void> call;
  const std::optional<QString> url = url_->text().isEmpty() ? std::nullopt : std::optional<QString>(url_->text());
  // Creates a new entry unless this is an edit with a known id; otherwise it sends every field in
  // an update.
  if (!edit_ || !initial_.id) {
    call = apiService().createPassword({title_->text(), username_->text(), password_->text(), url, selected_tag_});
  } else {
    nlohmann::ordered_json fields;
    fields["title"] = title_->text().toStdString();
    fields["username"] = username_->text().toStdString();
    fields["password"] = password_->text().toStdString();
    // An empty URL or a missing tag is sent as JSON null rather than left out.
    fields["url"] = url ? nlohmann::ordered_json(url->toStdString()) : nlohmann::ordered_json(nullptr);
    fields["tag"] = selected_tag_ ? nlohmann::ordered_json(selected_tag_->toStdString()) : nlohmann::ordered_json(nullptr);
    call = apiService().updatePassword(*initial_.id, fields);
  }
  QPointer<AddEditDialog> self(this);
  const bool edit = edit_;
  RefreshAction reload = saved_;
  // unwrap waits for the owner's refresh, so the dialog closes and reports success only after the
  // list has been reloaded; a failure of either call reaches onFailed.
  call.then([reload]() { return reload ? reload() : QtFuture::makeReadyFuture(); })
      .unwrap()
      .then([self, say, edit] {
        if (!self || !self->isVisible()) return;
        self->accept();
        say(edit ? "Password updated!" : "Password added!", false);
      })
      .onFailed([self, say](const std::exception& e) {
        if (!self) return;
        // Re-arms the save button so the user can try again.
        self->saving_ = false;
        self->save_button_->setLoading(false);
        self->save_button_->setOnTap([s = self.data()] { s->save(); });
        say("Error: " + errorText(e), true);
      });
}

void AddEditDialog::paintEvent(QPaintEvent*) { paintDialogCard(this); }

// ---- details ----

ViewDetailsDialog::ViewDetailsDialog(PasswordEntry entry, std::function<void()> onEdit, std::function<void()> onDelete,
                                     Notify notify, QWidget* parent)
    : QDialog(parent), entry_(std::move(entry)), notify_(std::move(notify)) {
  prepareDialog(this, 490);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24 + 22, 24 + 20, 24 + 22, 24 + 20);
  outer->setSpacing(10);
  auto* header = new QHBoxLayout;
  header->addWidget(iconLabel("vpn_key", 20, kBlue, 40));
  auto* titles = new QVBoxLayout;
  auto* title = text("", "color: white; font-size: 16px; font-weight: 700;");
  // Long titles are cut with an ellipsis at 300 px.
  title->setText(title->fontMetrics().elidedText(entry_.title, Qt::ElideRight, 300));
  titles->addWidget(title);
  titles->addWidget(text("Password Details", "color: #5A7A9A; font-size: 12px;"));
  header->addLayout(titles, 1);
  header->addWidget(new IconHoverButton(IconHoverButton::Copy::Passwords, "close", [this] { reject(); }, "Close"));
  outer->addLayout(header);

  // Each row records its caption in rows_ for hasRow; a null copy callback means no copy button.
  auto row = [this, outer](const QString& icon, const QString& caption, QLabel* value, std::function<void()> copy,
                           QWidget* extra = nullptr) {
    rows_ << caption;
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    h->addWidget(iconLabel(icon, 16, kBlue, 34));
    auto* v = new QVBoxLayout;
    v->addWidget(text(caption.toUpper(), "color: #5A7A9A; font-size: 10px; letter-spacing: 1px;"));
    v->addWidget(value);
    h->addLayout(v, 1);
    if (extra) h->addWidget(extra);
    if (copy) h->addWidget(new IconHoverButton(IconHoverButton::Copy::Passwords, "content_copy", copy, "Copy"));
    outer->addWidget(w);
  };
  const bool hasUser = entry_.username.has_value();
  row("person", "Username", text(hasUser ? *entry_.username : QString::fromUtf8("\u2014"), "color: white; font-size: 13px;"),
      hasUser ? std::function<void()>([this] { copy(*entry_.username, "Username"); }) : nullptr);
  password_value_ = text("", "color: white; font-size: 13px;");
  reveal_ = new IconHoverButton(IconHoverButton::Copy::Passwords, "visibility_off", [this] { toggleHidden(); }, "Show");
  // The copy button appears only when the fetched entry carries a password.
  row("lock", "Password", password_value_,
      entry_.password ? std::function<void()>([this] { copy(*entry_.password, "Password"); }) : nullptr, reveal_);
  // The website row needs a non-empty URL, while the category row appears for any tag that is
  // present.
  if (entry_.url && !entry_.url->isEmpty())
    row("link", "Website",
        text(*entry_.url, "color: #58A6FF; text-decoration: underline; font-size: 13px;"),
        [this] { copy(*entry_.url, "URL"); });
  if (entry_.tag)
    row("label", "Category",
        text(*entry_.tag, "color: #58A6FF; background: rgba(46,117,182,0.18); border-radius: 6px; padding: 2px 8px;"),
        nullptr);
  const StrengthBand band = strengthBand(entry_.strengthScore);
  auto* strength = text(QString("%1  %2%").arg(band.label).arg(entry_.strengthScore),
                        QString("color: %1; font-weight: 700; padding: 10px; border-radius: 10px;"
                                " background: rgba(%2,%3,%4,0.10);")
                            .arg(band.colour.name())
                            .arg(band.colour.red())
                            .arg(band.colour.green())
                            .arg(band.colour.blue()));
  outer->addWidget(strength);
  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  footer->addWidget(new DialogButton(DialogButton::Copy::Passwords, {.label = "Close", .accent = kGrey}, [this] { reject(); }));
  footer->addWidget(new DialogButton(DialogButton::Copy::Passwords, {.label = "Edit", .accent = kBlue, .icon = "edit"},
                                     [this, onEdit] {
                                       // The details dialog closes before the callback runs, so
                                       // the edit dialog or delete confirmation opens on its own.
                                       reject();
                                       if (onEdit) onEdit();
                                     }));
  footer->addWidget(new DialogButton(DialogButton::Copy::Passwords, {.label = "Delete", .accent = kRed, .icon = "delete"},
                                     [this, onDelete] {
                                       reject();
                                       if (onDelete) onDelete();
                                     }));
  outer->addLayout(footer);
  password_value_->setText(shownPassword());
}

QString ViewDetailsDialog::shownPassword() const {
  // While hidden, always shows twelve bullets, so the password's length is not revealed.
  return hidden_ ? QString(12, QChar(0x2022)) : entry_.password.value_or("");
}

void ViewDetailsDialog::toggleHidden() {
  hidden_ = !hidden_;
  password_value_->setText(shownPassword());
  reveal_->setToolTip(hidden_ ? "Show" : "Hide");
}

bool ViewDetailsDialog::hasRow(const QString& label) const { return rows_.contains(label); }

void ViewDetailsDialog::copy(const QString& value, const QString& label) {
  // Only passwords go through copySecret and its 30-second clearing; the other values stay on the
  // clipboard.
  if (label == "Password") copySecret(value);
  else QGuiApplication::clipboard()->setText(value);
  if (notify_) notify_(label + " copied to clipboard", false);
}

void ViewDetailsDialog::mousePressEvent(QMouseEvent* e) {
  const QRectF card = QRectF(rect()).adjusted(24, 24, -24, -24);
  // The 24 px inset matches the transparent margin from prepareDialog.
  if (!card.contains(e->position())) reject();  // closes when pressed outside
  else QDialog::mousePressEvent(e);
}

void ViewDetailsDialog::paintEvent(QPaintEvent*) { paintDialogCard(this); }

// ---- the screen ----

PasswordScreen::PasswordScreen(QList<PasswordEntry> entries, RefreshAction refresh, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)), refresh_(std::move(refresh)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 20, 28, 20);
  column->setSpacing(16);
  auto* top = new QHBoxLayout;
  auto* chip = new QWidget;
  chip->setObjectName("titleChip");
  chip->setStyleSheet("#titleChip { border-radius: 10px; background: rgba(46,117,182,0.15); }");
  auto* chipRow = new QHBoxLayout(chip);
  chipRow->setContentsMargins(12, 6, 12, 6);
  auto* key = new QLabel("vpn_key");
  key->setFont(paint::iconFont(15));
  key->setStyleSheet("color: #58A6FF;");
  chipRow->addWidget(key);
  chipRow->addWidget(text("PASSWORDS", "color: #58A6FF; font-size: 12px; font-weight: 700; letter-spacing: 2px;"));
  top->addWidget(chip);
  top->addStretch(1);
  top->addWidget(text(countText(), "color: #22C55E; font-size: 12px; padding: 6px 12px; border-radius: 10px;"
                                   " background: rgba(34,197,94,0.12);"));
  column->addLayout(top);
  if (entries_.isEmpty()) {
    auto* empty = new QWidget;
    empty->setObjectName("emptyState");
    auto* e = new QVBoxLayout(empty);
    e->setAlignment(Qt::AlignCenter);
    e->addWidget(iconLabel("vpn_key", 34, kBlue, 80), 0, Qt::AlignHCenter);
    e->addWidget(text("No Passwords Yet", "color: white; font-size: 18px; font-weight: 700;"), 0, Qt::AlignHCenter);
    e->addWidget(text("Click the + button to add your first password", "color: #5A7A9A; font-size: 12px;"), 0,
                 Qt::AlignHCenter);
    e->addWidget(new PremiumGradientButton(PremiumGradientButton::Copy::Passwords, "Add First Password", "add",
                                           [this] { showAddDialog(); }),
                 0, Qt::AlignHCenter);
    column->addWidget(empty, 1);
  } else {
    auto* scroll = makeDarkScrollArea();
    auto* list = new QWidget;
    auto* l = new QVBoxLayout(list);
    l->setContentsMargins(0, 0, 0, 96);  // the floating button never hides the last card
    l->setSpacing(4);
    for (const PasswordEntry& entry : entries_)
      l->addWidget(new PasswordCard(entry, [this, entry] { showViewDetailsDialog(entry); }, list));
    l->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
  }
  // The button is a child of the screen but not in any layout; resizeEvent finds it by this object
  // name to place it.
  auto* fab = new PremiumFAB(PremiumFAB::Copy::Passwords, [this] { showAddDialog(); }, this);
  fab->setObjectName("fab");
  paint::setUpTween(particles_, this, 12000, QEasingCurve::Linear, -1);
}

QString PasswordScreen::countText() const { return QString::number(entries_.size()) + " stored"; }

bool PasswordScreen::showsEmptyState() const { return findChild<QWidget*>("emptyState") != nullptr; }

void PasswordScreen::resizeEvent(QResizeEvent*) {
  // The floating button keeps 28 px from the bottom-right corner (its widget
  // has 16 px of room for the glow around the button).
  if (auto* fab = findChild<QWidget*>("fab")) {
    // With an 800×600 screen and an 88×88 button widget, it lands at (700, 500); raise keeps it
    // above the scroll area.
    fab->move(width() - fab->width() - 28 + 16, height() - fab->height() - 28 + 16);
    fab->raise();
  }
}

void PasswordScreen::showEvent(QShowEvent*) {
  // The event argument is unused, so passing null just repositions the button; the particle loop
  // starts only on the first show.
  resizeEvent(nullptr);
  if (shown_) return;
  shown_ = true;
  particles_.start();
}

void PasswordScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PasswordParticlePainter(particles_.currentValue().toDouble()).paint(p, size());
}

// open() is non-blocking and window-modal; active_ keeps the latest dialog.
void PasswordScreen::track(QDialog* dialog) {
  active_ = dialog;
  dialog->open();
}

Notify PasswordScreen::notifier() const {
  // Tracks the top-level window rather than the screen, so messages still show after the screen is
  // rebuilt, and are skipped if the window is gone.
  QPointer<QWidget> window(const_cast<PasswordScreen*>(this)->window());
  return [window](const QString& message, bool isError) {
    if (window) korvyn::client::showSnackBar(window, message, isError ? kRed : kGreen, 2000);
  };
}

// Dialogs are parented to the top-level window, not to the screen.
void PasswordScreen::showAddDialog() { track(new AddEditDialog(false, {}, refresh_, notifier(), window())); }

void PasswordScreen::showEditDialog(const PasswordEntry& full) {
  // The Initial fields are, in order: title, username, password, URL, tag and id; missing optional
  // strings become empty.
  track(new AddEditDialog(true,
                          {full.title, full.username.value_or(""), full.password.value_or(""), full.url.value_or(""),
                           full.tag, full.id},
                          refresh_, notifier(), window()));
}

void PasswordScreen::showViewDetailsDialog(const PasswordEntry& entry) {
  QPointer<PasswordScreen> self(this);
  // List entries are not used directly; the full entry is fetched by id before the dialog is
  // built.
  apiService()
      .getPasswordById(entry.id)
      .then([self](PasswordEntry full) {
        if (!self) return;
        self->track(new ViewDetailsDialog(
            full, [self, full] { if (self) self->showEditDialog(full); },
            [self, full] { if (self) self->deletePassword(full.id, full.title); }, self->notifier(), self->window()));
      })
      .onFailed([self](const std::exception& e) {
        if (self) self->showSnackBar("Failed to load details: " + errorText(e), true);
      });
}

void PasswordScreen::deletePassword(qint64 id, const QString& title, std::function<std::optional<bool>()> confirm) {
  // An injected confirm replaces the modal question; nullopt and false both cancel.
  const std::optional<bool> answer = confirm ? confirm() : DeleteConfirmDialog::ask(title, this);
  if (answer != true) return;
  const Notify say = notifier();
  RefreshAction reload = refresh_;
  apiService()
      .deletePassword(id)
      .then([reload]() { return reload ? reload() : QtFuture::makeReadyFuture(); })
      .unwrap()
      .then([say] { say("Password deleted successfully", false); })
      .onFailed([say](const std::exception&) { say("Failed to delete password", true); });
}

void PasswordScreen::showSnackBar(const QString& message, bool isError) { notifier()(message, isError); }

}  // namespace korvyn::client
