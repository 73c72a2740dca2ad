/*
 * Implements the painted building blocks shared by the vault screens. Every widget here except
 * VaultTextField draws in its own paintEvent with a QPainter and the paint helpers, keeping only
 * view state: hover, press, busy and focus flags, plus QVariantAnimation tweens whose current
 * value is read at paint time to blend colours, scale or glow. VaultTextField instead composes
 * child widgets, a QLabel, a QLineEdit and an optional QToolButton, and paints its rounded frame
 * from an event filter. User actions leave each widget only through std::function callbacks
 * supplied by the owner.
 */
#include "vault_components.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "paint_kit.h"

namespace korvyn::client {

using paint::withOpacity;

// The whole widget rectangle is filled; children paint over it.
void VaultBackground::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint::fillVaultBackground(p, rect());
}

// ---- icon badge ----

namespace {
constexpr int kBadge = 62;
// With a 62 px badge the widget is 62 + 2 × 26 = 114 px square.
constexpr int kBadgeMargin = 26;  // room for the halo (blur 22, spread 3)
}  // namespace

VaultIconBadge::VaultIconBadge(QString icon, qreal glow, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), glow_(glow) {
  // The size never changes, so the badge and halo keep their place in any layout.
  setFixedSize(sizeHint());
  // Lets the halo blend over whatever is behind the badge.
  setAttribute(Qt::WA_TranslucentBackground);
}

QSize VaultIconBadge::sizeHint() const { return {kBadge + 2 * kBadgeMargin, kBadge + 2 * kBadgeMargin}; }

void VaultIconBadge::setGlow(qreal glow) {
  // Clamped so a property animation overshooting 0 or 1 cannot push the halo past its limits.
  glow_ = std::clamp(glow, 0.0, 1.0);
  update();
}

void VaultIconBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(kBadgeMargin, kBadgeMargin, kBadge, kBadge);
  // At full glow the halo is drawn at 0.45 strength; at 0 it adds nothing visible.
  paint::drawGlow(p, box, 16, 22, 3, QColor(0xFF2E75B6), glow_ * 0.45);
  QLinearGradient g(box.topLeft(), box.bottomRight());
  g.setColorAt(0, QColor(0xFF2E75B6));
  g.setColorAt(1, QColor(0xFF1A4D7A));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(box, 16, 16);
  paint::drawIcon(p, box, icon_, Qt::white, 30);
}

// ---- title ----

VaultTitle::VaultTitle(QString title, QString subtitle, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), subtitle_(std::move(subtitle)) {
  // 22 + 8 + 5 + 16 = 51 px, so layouts cannot squeeze the subtitle out.
  setMinimumHeight(sizeHint().height());
}

QSize VaultTitle::sizeHint() const { return {320, 22 + 8 + 5 + 16}; }

void VaultTitle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = font();
  f.setPixelSize(22);
  f.setWeight(QFont::Bold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  p.setFont(f);
  const QFontMetricsF fm(f);
  const QRectF titleRect(0, 0, width(), fm.height());
  const qreal tw = fm.horizontalAdvance(title_);
  // The gradient spans only the measured title, centred, so the whole colour ramp shows whatever
  // the widget width: at width 320 and a 200 px title it runs from x = 60 to x = 260.
  QLinearGradient g(QPointF((width() - tw) / 2, 0), QPointF((width() + tw) / 2, fm.height()));
  g.setColorAt(0, QColor(0xFFCAE8FF));
  g.setColorAt(1, QColor(0xFF58A6FF));
  // Text drawn with this pen takes its colour from the gradient brush.
  p.setPen(QPen(QBrush(g), 1));
  p.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop, title_);
  QFont s = font();
  s.setPixelSize(12);  // 11.5 rounded to a pixel size
  p.setFont(s);
  p.setPen(QColor(0xFF5A7A9A));
  // The subtitle starts 5 px below the title's line height and takes the rest of the height.
  p.drawText(QRectF(0, fm.height() + 5, width(), height() - fm.height() - 5), Qt::AlignHCenter | Qt::AlignTop,
             subtitle_);
}

// ---- text field ----

VaultTextField::VaultTextField(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), edit_(new QLineEdit(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* label = new QLabel(options_.label, this);
  label->setStyleSheet("color: #6E8FAB; font-size: 12px;");
  column->addWidget(label);

  // The object name "frame" is how eventFilter spots the frame's paint events and how findChild
  // finds it; renaming it breaks both.
  auto* frame = new QWidget(this);
  frame->setObjectName("frame");
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(10, 0, 6, 0);
  row->setSpacing(8);
  auto* icon = new QLabel(frame);
  icon->setFont(paint::iconFont(17));
  icon->setText(options_.icon);
  icon->setStyleSheet("color: #4A7A9B;");
  row->addWidget(icon);
  edit_->setPlaceholderText(options_.hint);
  edit_->setFrame(false);
  edit_->setMinimumHeight(40);
  edit_->setStyleSheet(
      "QLineEdit { background: transparent; color: white; font-size: 13px; selection-background-color: #2E75B6;"
      " lineedit-password-character: 8226; }");
  QPalette pal = edit_->palette();
  pal.setColor(QPalette::PlaceholderText, QColor(0xFF2A3A4A));
  pal.setColor(QPalette::Text, Qt::white);
  edit_->setPalette(pal);
  // Applied first here; setObscure below may then replace these hints.
  if (options_.keyboardType) edit_->setInputMethodHints(*options_.keyboardType);
  row->addWidget(edit_, 1);
  // The eye button exists only with this callback, so toggle_ stays null otherwise and setObscure
  // checks it.
  if (options_.onToggleObscure) {
    toggle_ = new QToolButton(frame);
    toggle_->setFont(paint::iconFont(17));
    toggle_->setAutoRaise(true);
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setStyleSheet("QToolButton { color: #4A7A9B; border: none; background: transparent; }");
    // The widget does not flip its own state: the owner's callback has to call setObscure.
    connect(toggle_, &QToolButton::clicked, this, [this] { options_.onToggleObscure(); });
    row->addWidget(toggle_);
  }
  column->addWidget(frame);
  // The frame's filter is for painting its border, the line edit's for noticing focus changes.
  frame->installEventFilter(this);
  edit_->installEventFilter(this);
  // Runs after the toggle is built so its icon text and the echo mode both match options_.obscure.
  setObscure(options_.obscure);

  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    // options_ is read at call time, so a callback missing from the options simply does nothing.
    if (options_.onSubmitted) options_.onSubmitted(edit_->text());
  });
  // textEdited fires for user edits only, not for setText, so programmatic changes never reach
  // onChanged.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (options_.onChanged) options_.onChanged(t);
  });
}

void VaultTextField::setObscure(bool obscure) {
  options_.obscure = obscure;
  edit_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
  // Hidden text gets no automatic substitutions or suggestions.
  edit_->setInputMethodHints(obscure ? (edit_->inputMethodHints() | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText)
                                     : options_.keyboardType.value_or(Qt::ImhNone));
  if (toggle_) toggle_->setText(obscure ? "visibility_off" : "visibility");
}

bool VaultTextField::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
  // The filter sees the frame's paint event before the frame paints, and returning false lets
  // normal painting and its children continue on top of this border.
  if (watched->objectName() == "frame" && event->type() == QEvent::Paint) {
    auto* frame = static_cast<QWidget*>(watched);
    QPainter p(frame);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = edit_->hasFocus();
    p.setBrush(withOpacity(QColor(0xFF0D1F30), 0.6));
    // Focus gives a 1.5 px blue border; otherwise a thinner, fainter one.
    p.setPen(focused ? QPen(QColor(0xFF2E75B6), 1.5) : QPen(withOpacity(QColor(0xFF1E3A5A), 0.8), 1));
    // Inset by half the widest pen, 0.75 px, so the stroke is not clipped at the edges.
    p.drawRoundedRect(QRectF(frame->rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    return false;
  }
  // Focus moves on the line edit, but the border belongs to the frame, so the frame is repainted.
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    findChild<QWidget*>("frame")->update();
  return QWidget::eventFilter(watched, event);
}

// Intentionally empty: the visible frame is drawn on the child frame by eventFilter.
void VaultTextField::paintEvent(QPaintEvent*) {}

// ---- error box ----

VaultErrorBox::VaultErrorBox(const QString& message, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(6);
  auto* icon = new QLabel(this);
  icon->setFont(paint::iconFont(13));
  icon->setText("error_outline");
  icon->setStyleSheet("color: #EF4444;");
  // With wrapped text the icon stays beside the first line instead of centring on the block.
  icon->setAlignment(Qt::AlignTop);
  row->addWidget(icon, 0, Qt::AlignTop);
  label_ = new QLabel(message, this);
  label_->setWordWrap(true);  // long messages wrap, never cut
  label_->setStyleSheet("color: #EF4444; font-size: 11px;");
  row->addWidget(label_, 1);
}

void VaultErrorBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(withOpacity(QColor(0xFFEF4444), 0.10));
  p.setPen(QPen(withOpacity(QColor(0xFFEF4444), 0.30), 1));
  // A 0.5 px inset keeps the 1 px border inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---- divider ----

VaultDivider::VaultDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

// Fades from transparent at both ends to 60% opacity in the middle, across the full width.
void VaultDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, width(), 0);
  g.setColorAt(0, Qt::transparent);
  g.setColorAt(0.5, withOpacity(QColor(0xFF1E3A5A), 0.6));
  g.setColorAt(1, Qt::transparent);
  p.fillRect(rect(), g);
}

// ---- gradient button ----

namespace {
constexpr int kHoverMs = 150;
// At full hover the button is drawn 4% larger.
constexpr qreal kGrowth = 0.04;
}  // namespace

VaultGradientButton::Style VaultGradientButton::signInStyle() {
  // Fields in Style order: normal pair, hover pair, pressed colour, height.
  return {{QColor(0xFF1A5FA8), QColor(0xFF2E75B6)}, {QColor(0xFF2277CC), QColor(0xFF58A6FF)}, QColor(0xFF1A4D7A), 42};
}

VaultGradientButton::Style VaultGradientButton::profileStyle() {
  return {{QColor(0xFF2E75B6), QColor(0xFF1A4D7A)}, {QColor(0xFF3E85C6), QColor(0xFF2A5D8A)}, QColor(0xFF1A4D7A), 42};
}

VaultGradientButton::Style VaultGradientButton::exitStyle() {
  const QColor red(0xFFEF4444);
  // Transparent at rest, with outlined set and a 45% red border so only the outline shows until
  // hover; height 36.
  return {{Qt::transparent, Qt::transparent},
          {withOpacity(red, 0.12), withOpacity(QColor(0xFF991B1B), 0.18)},
          withOpacity(red, 0.25),
          36,
          true,
          withOpacity(red, 0.45)};
}

VaultGradientButton::VaultGradientButton(Style style, QString label, QString icon, QWidget* parent)
    : QWidget(parent), style_(std::move(style)), label_(std::move(label)), icon_(std::move(icon)) {
  // Growth needs vertical room: 42 × 1.04 = 43.68 px, which fits within 46.
  setFixedHeight(static_cast<int>(style_.height) + 4);  // room to grow
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  // The arrow stays until setOnTap supplies a callback.
  setCursor(Qt::ArrowCursor);
  paint::setUpTween(ctrl_, this, kHoverMs, QEasingCurve::OutCubic);
  paint::setUpTween(spin_, this, 900, QEasingCurve::Linear, -1);
}

void VaultGradientButton::setOnTap(std::function<void()> onTap) {
  on_tap_ = std::move(onTap);
  setCursor(on_tap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void VaultGradientButton::setBusy(bool busy) {
  busy_ = busy;
  // spin_ runs only while busy, so an idle button drives no spinner.
  if (busy) spin_.start();
  else spin_.stop();
  update();
}

void VaultGradientButton::setLabel(const QString& label) {
  label_ = label;
  update();
}

QSize VaultGradientButton::sizeHint() const { return {240, static_cast<int>(style_.height) + 4}; }

std::pair<QColor, QColor> VaultGradientButton::currentColors() const {
  // Pressed outranks hovered, and both stops share one colour, so a pressed button shows a flat
  // fill.
  if (pressed_) return {style_.pressedColor, style_.pressedColor};
  if (hovered_) return {style_.hoverColors[0], style_.hoverColors[1]};
  return {style_.colors[0], style_.colors[1]};
}

// A tween value of 1 gives 1 + 0.04 × 1 = 1.04; 0 gives the normal size.
qreal VaultGradientButton::scale() const { return 1.0 + kGrowth * ctrl_.currentValue().toReal(); }

void VaultGradientButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  ctrl_.setDirection(QAbstractAnimation::Forward);
  // A running tween is reversed in place rather than restarted, so quick enter/leave moves
  // smoothly from the current value.
  if (ctrl_.state() != QAbstractAnimation::Running) ctrl_.start();
  update();
}

void VaultGradientButton::leaveEvent(QEvent*) {
  hovered_ = false;
  // Leaving drops any pending press, so a later release finds pressed_ false and returns early.
  pressed_ = false;
  ctrl_.setDirection(QAbstractAnimation::Backward);
  if (ctrl_.state() != QAbstractAnimation::Running) ctrl_.start();
  update();
}

void VaultGradientButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = true;
  update();
}

void VaultGradientButton::mouseReleaseEvent(QMouseEvent* e) {
  // A release without a matching left press here does nothing.
  if (e->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  update();
  // Released away from the button: the press is cancelled.
  if (!rect().contains(e->position().toPoint())) return;
  // Called after the state is reset, so the callback may safely call setBusy or setLabel.
  if (on_tap_) on_tap_();
}

void VaultGradientButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal glow = ctrl_.currentValue().toReal();
  const qreal s = scale();
  // Centred vertically: a 46 px widget with a 42 px style puts the box at y = 2.
  const QRectF box(0, (height() - style_.height) / 2, width(), style_.height);
  // Scales around the box centre so growth stays in place.
  p.translate(box.center());
  p.scale(s, s);
  p.translate(-box.center());
  const auto [c0, c1] = currentColors();
  // Filled styles glow only while hovered, with strength following the tween.
  if (!style_.outlined) {
    if (hovered_) paint::drawGlow(p, box, 12, 16, 1, c0, glow * 0.4);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, c0);
    g.setColorAt(1, c1);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
  } else {
    // Border colour priority is pressed, then hover, then borderColor, falling back to the first
    // normal colour.
    const QColor border = pressed_   ? style_.pressedColor
                          : hovered_ ? style_.hoverColors[0]
                                     : style_.borderColor.value_or(style_.colors[0]);
    // An outlined button is filled only while hovered or pressed.
    if (hovered_ || pressed_) {
      QLinearGradient g(box.topLeft(), box.bottomRight());
      g.setColorAt(0, c0);
      g.setColorAt(1, c1);
      p.setBrush(g);
    } else {
      p.setBrush(Qt::NoBrush);
    }
    p.setPen(QPen(border, 1.5));
  }
  // Inset by half the 1.5 px border pen; filled styles draw no pen, so the inset only trims the
  // fill slightly.
  p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);

  // While busy an 18 px spinner centred on the box replaces icon and label, and painting stops
  // here.
  if (busy_) {
    const QRectF spinner(box.center().x() - 9, box.center().y() - 9, 18, 18);
    paint::drawSpinner(p, spinner, Qt::white, spin_.currentValue().toReal());
    return;
  }
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::DemiBold);
  const QFontMetricsF fm(f);
  // 16 px icon plus 8 px gap, counted only when there is an icon.
  const qreal iconW = icon_.isEmpty() ? 0 : 16 + 8;
  const qreal total = iconW + fm.horizontalAdvance(label_);
  // Centres icon and label together: a 76 px label with an icon gives total 100, so at centre 120
  // the icon starts at 70 and the text at 94.
  qreal x = box.center().x() - total / 2;
  // Outlined buttons use red text; filled ones use white.
  const QColor text = style_.outlined ? QColor(0xFFEF4444) : QColor(Qt::white);
  if (!icon_.isEmpty()) {
    paint::drawIcon(p, QRectF(x, box.top(), 16, box.height()), icon_, text, 16);
    x += iconW;
  }
  p.setFont(f);
  p.setPen(text);
  p.drawText(QRectF(x, box.top(), total, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

// ---- text link ----

VaultTextLink::VaultTextLink(QString text, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), on_tap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // A short tween, read as the colour blend in currentColor().
  paint::setUpTween(anim_, this, 130);
  // The size is set once from the text, which has no setter, so the link never needs to resize.
  setFixedSize(sizeHint());
}

QSize VaultTextLink::sizeHint() const {
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::DemiBold);
  const QFontMetrics fm(f);
  return {fm.horizontalAdvance(text_) + 8, fm.height() + 12};  // 4 px left and right, 6 px above and below
}

QColor VaultTextLink::currentColor() const {
  // Blends from the base blue toward the lighter blue as the hover tween advances.
  return paint::mix(QColor(0xFF58A6FF), QColor(0xFF8EC8FF), anim_.currentValue().toReal());
}

void VaultTextLink::enterEvent(QEnterEvent*) {
  hovered_ = true;
  anim_.setDirection(QAbstractAnimation::Forward);
  // As in the gradient button, a running tween is reversed in place rather than restarted.
  if (anim_.state() != QAbstractAnimation::Running) anim_.start();
}

void VaultTextLink::leaveEvent(QEvent*) {
  hovered_ = false;
  anim_.setDirection(QAbstractAnimation::Backward);
  if (anim_.state() != QAbstractAnimation::Running) anim_.start();
}

void VaultTextLink::mouseReleaseEvent(QMouseEvent* e) {
  // Taps on release only, for the left button, inside the link, and only when a callback exists.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_tap_) on_tap_();
}

void VaultTextLink::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  // The same padding that sizeHint adds around the text.
  const QRectF textRect = QRectF(rect()).adjusted(4, 6, -4, -6);
  p.setPen(currentColor());
  p.drawText(textRect, Qt::AlignCenter, text_);
  // The underline appears and vanishes with the hover flag; only the colour is animated.
  if (hovered_) {
    const QFontMetricsF fm(f);
    // Placed a little below the text's visual centre: half the ascent plus 2 px.
    const qreal y = textRect.center().y() + fm.ascent() / 2 + 2;
    p.setPen(QPen(QColor(0xFF58A6FF), 1));
    p.drawLine(QPointF(textRect.left(), y), QPointF(textRect.right(), y));
  }
}

}  // namespace korvyn::client
