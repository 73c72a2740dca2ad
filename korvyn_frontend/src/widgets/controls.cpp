/*
 * Builds custom-painted buttons, hover-growing cards, a password field and frameless dialogs. The
 * button classes derive from HoverControl, which owns a 0→1 hover tween, a spinner tween, the tap
 * action and press tracking. Subclasses read hoverValue() and scale() in paintEvent and differ in
 * colours, sizes and the Copy value that picks per-screen styling. HoverButton and
 * HoverScaleWidget instead resize a child widget through growMargins whenever the hover value
 * moves. The dialogs share prepareDialog, cardLayout and paintDialogCard, which leave a 24 px
 * transparent margin around the drawn card.
 */
#include "controls.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "paint_kit.h"

namespace korvyn::client {

using paint::withOpacity;

// ---- shared mechanics ----

HoverControl::HoverControl(HoverStyle style, Action onTap, QWidget* parent)
    : QWidget(parent), style_(style), on_tap_(std::move(onTap)) {
  setAttribute(Qt::WA_Hover);
  setAttribute(Qt::WA_TranslucentBackground);
  // The pointing hand shows only while a tap action exists; setOnTap repeats this check so the
  // cursor follows the current action.
  setCursor(on_tap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  tween_.setDuration(style_.durationMs);
  tween_.setStartValue(0.0);
  // The tween always spans 0→1. Entering plays it forward and leaving plays it backward, so a
  // reversal mid-way continues from the current value instead of jumping.
  tween_.setEndValue(1.0);
  tween_.setEasingCurve(QEasingCurve::OutCubic);
  // Each step calls hoverChanged first, so subclasses that resize content do so before the
  // repaint.
  connect(&tween_, &QVariantAnimation::valueChanged, this, [this] {
    hoverChanged();
    update();
  });
  // Runs hoverChanged once more at the end. After that, hoverValue reports the exact resting 0 or
  // 1 from `hovered_`.
  connect(&tween_, &QVariantAnimation::finished, this, [this] { hoverChanged(); });
  // The spinner tween is only prepared here; setLoading(true) starts it and setLoading(false)
  // stops it.
  paint::setUpTween(spin_, this, 900, QEasingCurve::Linear, -1);
}

void HoverControl::setOnTap(Action onTap) {
  on_tap_ = std::move(onTap);
  setCursor(on_tap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void HoverControl::setLoading(bool loading) {
  loading_ = loading;
  if (loading) spin_.start();
  else spin_.stop();
  update();
}

qreal HoverControl::hoverValue() const {
  // While the tween is stopped, the resting value comes from `hovered_`, not from the tween, whose
  // end value depends on the last direction. Example: after a finished backward run with the
  // pointer gone, the result is 0.
  return tween_.state() == QAbstractAnimation::Stopped ? (hovered_ ? 1.0 : 0.0) : tween_.currentValue().toReal();
}

qreal HoverControl::scale() const {
  // A control with no tap action stays at scale 1 unless it opts in through
  // `scale_when_disabled_`. Example: hoverScale 1.04 at hover value 0.5 gives 1.02.
  if (!on_tap_ && !scale_when_disabled_) return 1.0;
  return 1.0 + (style_.hoverScale - 1.0) * hoverValue();
}

qreal HoverControl::spinnerPhase() const { return spin_.currentValue().toReal(); }

void HoverControl::enterEvent(QEnterEvent*) {
  hovered_ = true;
  tween_.setDirection(QAbstractAnimation::Forward);
  // If the tween is already running, only its direction changes, so it reverses from its current
  // value.
  if (tween_.state() != QAbstractAnimation::Running) tween_.start();
  update();
}

void HoverControl::leaveEvent(QEvent*) {
  hovered_ = false;
  // Leaving drops a press in progress, so a release after the pointer has left never taps.
  pressed_ = false;
  tween_.setDirection(QAbstractAnimation::Backward);
  if (tween_.state() != QAbstractAnimation::Running) tween_.start();
  update();
}

void HoverControl::mousePressEvent(QMouseEvent* e) {
  // Only left-button presses count, and only while a tap action exists.
  if (e->button() == Qt::LeftButton && on_tap_) pressed_ = true;
}

void HoverControl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  // The action fires only when the release lands inside the widget. It is checked again because
  // setOnTap may have cleared it since the press.
  if (on_tap_ && rect().contains(e->position().toPoint())) on_tap_();
}

void HoverControl::applyScale(QPainter& p, const QRectF& box) const {
  const qreal s = scale();
  // Scaling about the box centre makes the control grow evenly in every direction.
  p.translate(box.center());
  p.scale(s, s);
  p.translate(-box.center());
}

namespace {

QFont labelFont(const QFont& base, int px, QFont::Weight weight = QFont::DemiBold) {
  QFont f = base;
  f.setPixelSize(px);
  f.setWeight(weight);
  return f;
}

// Icon (optional) and label centred in `box`.
void drawIconLabel(QPainter& p, const QRectF& box, const QFont& font, const QString& icon, const QString& label,
                   const QColor& color, int iconPx = 16) {
  const QFontMetricsF fm(font);
  // An icon takes its size plus a 6 px gap. Example: a 16 px icon and a 60 px label give total 82,
  // starting at centre − 41.
  const qreal iconW = icon.isEmpty() ? 0 : iconPx + 6;
  const qreal total = iconW + fm.horizontalAdvance(label);
  qreal x = box.center().x() - total / 2;
  if (!icon.isEmpty()) {
    paint::drawIcon(p, QRectF(x, box.top(), iconPx, box.height()), icon, color, iconPx);
    x += iconW;
  }
  p.setFont(font);
  p.setPen(color);
  // The text box is just the label's advance plus 1 px, placed right after the icon.
  p.drawText(QRectF(x, box.top(), total - iconW + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

QLinearGradient diagonal(const QRectF& r, const QColor& a, const QColor& b) {
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, a);
  g.setColorAt(1, b);
  return g;
}

const QColor kBlue(0xFF2E75B6), kBlueDark(0xFF1A5FA8), kBlueBright(0xFF2277CC), kSky(0xFF58A6FF), kRed(0xFFEF4444),
    kAmber(0xFFF59E0B);

}  // namespace

// ---- dialog button ----

namespace {
// Each Copy picks its own hover timing, scale and glow strength for the same dialog button.
HoverStyle dialogHover(DialogButton::Copy copy) {
  switch (copy) {
    case DialogButton::Copy::Passwords: return {140, 1.04, 0.30};
    case DialogButton::Copy::Notes: return {130, 1.03, 0.40};
    case DialogButton::Copy::Documents: return {140, 1.04, 0.40};
    case DialogButton::Copy::Backup: return {130, 1.04, 0.30};
  }
  // Reached only for a value outside the enum; it yields a default style.
  return {};
}
}  // namespace

DialogButton::DialogButton(Copy copy, Options options, Action onTap, QWidget* parent)
    : HoverControl(dialogHover(copy), std::move(onTap), parent), copy_(copy), options_(std::move(options)) {
  // Documents ignores part of the caller's options: it never shows an icon, uses red for danger
  // and blue otherwise, and fills every button except cancel.
  if (copy_ == Copy::Documents) {
    options_.icon.clear();
    options_.accent = options_.danger ? kRed : kBlue;
    options_.filled = !options_.cancel;
  }
  setFixedHeight(copy_ == Copy::Documents ? 44 : 42);
}

QSize DialogButton::sizeHint() const {
  const QFontMetrics fm(labelFont(font(), 13));
  // The width is the label advance, plus 22 for an icon, plus 40 padding. Example: a 50 px label
  // with an icon gives 112.
  return {fm.horizontalAdvance(options_.label) + (options_.icon.isEmpty() ? 0 : 22) + 40, height()};
}

void DialogButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal t = hoverValue();
  // The inset leaves room for the hover scale and glow inside the widget's bounds.
  const QRectF box = QRectF(rect()).adjusted(3, 2, -3, -2);
  applyScale(p, box);
  const qreal radius = box.height() / 2;
  const QColor accent = options_.accent;
  QColor text = Qt::white;
  // A Documents cancel button is a faint white ghost whose fill grows from 3% to 8% with hover.
  if (copy_ == Copy::Documents && options_.cancel) {
    p.setBrush(withOpacity(Qt::white, 0.03 + 0.05 * t));
    p.setPen(QPen(withOpacity(Qt::white, 0.18), 1));
    text = withOpacity(Qt::white, 0.7);
  } else if (options_.filled) {
    if (style_.glow > 0) paint::drawGlow(p, box, radius, 12, 0, accent, style_.glow * t);
    // A filled Notes button fades from 85% to full opacity as hover grows; the other copies stay
    // opaque.
    const qreal base = copy_ == Copy::Notes ? 0.85 + 0.15 * t : 1.0;
    // For Documents the top colour brightens toward lighter(125) with hover, while the other
    // copies keep the accent.
    const QColor top = copy_ == Copy::Documents ? paint::mix(accent, accent.lighter(125), t) : withOpacity(accent, base);
    p.setBrush(diagonal(box, top, withOpacity(accent.darker(130), base)));
    p.setPen(Qt::NoPen);
  } else {
    // Outlined buttons interpolate fill and border with hover. Example: Backup's border goes from
    // 0.5 at rest to 1.0 hovered, and is 0.75 half way.
    qreal fill = 0, border_rest = 0.35, border_hover = 0.65;
    switch (copy_) {
      case Copy::Passwords: fill = 0.15; break;
      case Copy::Notes: fill = 0.10, border_rest = 0.40, border_hover = 0.70; break;
      case Copy::Backup: fill = 0.08, border_rest = 0.5, border_hover = 1.0; break;
      case Copy::Documents: break;
    }
    // The gradient's far corner uses 55% of the near corner's fill, so the box shades across its
    // diagonal.
    p.setBrush(diagonal(box, withOpacity(accent, fill * t), withOpacity(accent, fill * 0.55 * t)));
    p.setPen(QPen(withOpacity(accent, border_rest + (border_hover - border_rest) * t), 1.2));
    // Passwords is the only outlined copy that glows.
    if (copy_ == Copy::Passwords) paint::drawGlow(p, box, radius, 12, 0, accent, style_.glow * t);
    text = copy_ == Copy::Notes ? withOpacity(accent, 0.8) : accent;
  }
  p.drawRoundedRect(box, radius, radius);
  drawIconLabel(p, box, labelFont(font(), 13), options_.icon, options_.label, text);
}

// ---- premium gradient button ----

namespace {
HoverStyle gradientHover(PremiumGradientButton::Copy copy) {
  switch (copy) {
    case PremiumGradientButton::Copy::Passwords: return {160, 1.04, 0.45};
    case PremiumGradientButton::Copy::Documents: return {160, 1.04, 0.55};
    case PremiumGradientButton::Copy::Backup: return {150, 1.04, 0.0};
  }
  return {};
}
}  // namespace

PremiumGradientButton::PremiumGradientButton(Copy copy, QString label, QString icon, Action onTap, QColor accent,
                                             QWidget* parent)
    : HoverControl(gradientHover(copy), std::move(onTap), parent),
      copy_(copy),
      label_(copy == Copy::Documents ? "Upload First Document" : std::move(label)),
      icon_(copy == Copy::Documents ? "file_upload" : std::move(icon)),
      accent_(accent) {
  // The fixed 52 px height includes the 5 px top and bottom insets used in paintEvent.
  setFixedHeight(52);
}

QSize PremiumGradientButton::sizeHint() const {
  const QFontMetrics fm(labelFont(font(), 14));
  // The width is the label advance plus 80 px for the icon and padding.
  return {fm.horizontalAdvance(label_) + 80, 52};
}

void PremiumGradientButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal t = hoverValue();
  const QRectF box = QRectF(rect()).adjusted(6, 5, -6, -5);
  applyScale(p, box);
  const bool disabled = !enabledForTap();
  QColor a = kBlueDark, b = kBlue;
  // Backup paints its own accent gradient, grey when enabledForTap() is false. The other copies
  // blend blue toward brighter blues and glow as hover grows.
  if (copy_ == Copy::Backup) {
    a = accent_;
    b = accent_.darker(135);
  }
  if (copy_ == Copy::Backup && disabled) {
    a = QColor(0xFF4A5568);
    b = QColor(0xFF2D3748);
  } else if (copy_ != Copy::Backup) {
    a = paint::mix(a, kBlueBright, t);
    b = paint::mix(b, kSky, t);
    paint::drawGlow(p, box, 14, 18, 1, kBlue, style_.glow * t);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(diagonal(box, a, b));
  p.drawRoundedRect(box, 14, 14);
  // In Passwords, a centred spinner replaces both the icon and the label.
  if (loading() && copy_ == Copy::Passwords) {
    paint::drawSpinner(p, QRectF(box.center().x() - 9, box.center().y() - 9, 18, 18), Qt::white, spinnerPhase());
    return;
  }
  if (loading()) {  // the ring takes the icon's place beside the label
    const QFontMetricsF fm(labelFont(font(), 14));
    // The 16 px ring plus an 8 px gap goes before the label, and the pair is centred together.
    // Example: with a 100 px label, the ring starts at centre − 62 and the label at centre − 38.
    const qreal x = box.center().x() - (fm.horizontalAdvance(label_) + 24) / 2;
    paint::drawSpinner(p, QRectF(x, box.center().y() - 8, 16, 16), Qt::white, spinnerPhase());
    drawIconLabel(p, box.adjusted(24, 0, 0, 0), labelFont(font(), 14), {}, label_, Qt::white);
    return;
  }
  drawIconLabel(p, box, labelFont(font(), 14), icon_, label_, Qt::white, 18);
}

// ---- premium outlined button (amber) ----

PremiumOutlinedButton::PremiumOutlinedButton(QString label, QString icon, Action onTap, QWidget* parent)
    : HoverControl({140, 1.04, 0.35}, std::move(onTap), parent), label_(std::move(label)), icon_(std::move(icon)) {
  setFixedHeight(52);
}

QSize PremiumOutlinedButton::sizeHint() const { return {240, 52}; }

void PremiumOutlinedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal t = hoverValue();  // hovered colours show even when disabled
  const QRectF box = QRectF(rect()).adjusted(6, 5, -6, -5);
  applyScale(p, box);
  // The amber glow, fill and border all scale with hover t; at rest the fill is transparent and
  // the border is at half opacity.
  paint::drawGlow(p, box, 14, 14, 0, kAmber, style_.glow * t);
  p.setBrush(withOpacity(kAmber, 0.10 * t));
  p.setPen(QPen(withOpacity(kAmber, 0.5 + 0.5 * t), 1.5));
  p.drawRoundedRect(box, 14, 14);
  if (loading()) {
    const QFontMetricsF fm(labelFont(font(), 14));
    const qreal x = box.center().x() - (fm.horizontalAdvance(label_) + 24) / 2;
    paint::drawSpinner(p, QRectF(x, box.center().y() - 8, 16, 16), kAmber, spinnerPhase());
    drawIconLabel(p, box.adjusted(24, 0, 0, 0), labelFont(font(), 14), {}, label_, kAmber);
    return;
  }
  drawIconLabel(p, box, labelFont(font(), 14), icon_, label_, kAmber, 18);
}

// ---- premium icon button ----

PremiumIconButton::PremiumIconButton(QString icon, QColor accent, QString tooltip, Action onTap, QWidget* parent)
    : HoverControl({160, 1.08, 0.25}, std::move(onTap), parent), icon_(std::move(icon)), accent_(accent) {
  setToolTip(tooltip);
  setFixedSize(54, 54);
}

void PremiumIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A control not enabled for tap paints its resting look even under the pointer.
  const qreal t = enabledForTap() ? hoverValue() : 0.0;
  const QRectF box(4, 4, 46, 46);
  applyScale(p, box);
  paint::drawGlow(p, box, 12, 12, 0, accent_, style_.glow * t);
  p.setBrush(withOpacity(accent_, 0.10 + 0.08 * t));
  p.setPen(QPen(withOpacity(accent_, 0.30 + 0.25 * t), 1.2));
  p.drawRoundedRect(box, 12, 12);
  // The spinner sits in a 20 px box centred in the 46 px tile.
  if (loading()) paint::drawSpinner(p, box.adjusted(13, 13, -13, -13), accent_, spinnerPhase());
  else paint::drawIcon(p, box, icon_, accent_, 22);
}

// ---- floating action button ----

namespace {
HoverStyle fabHover(PremiumFAB::Copy copy) {
  return copy == PremiumFAB::Copy::Notes ? HoverStyle{160, 1.06, 0.6} : HoverStyle{160, 1.06, 0.6};
}
}  // namespace

PremiumFAB::PremiumFAB(Copy copy, Action onTap, QWidget* parent)
    : HoverControl(fabHover(copy), std::move(onTap), parent), copy_(copy) {
  // Example: 52 becomes 84, leaving 16 px on each side for the box at (16,16).
  const int side = copy == Copy::Notes ? 52 : 56;
  setFixedSize(side + 32, side + 32);  // room for the glow
}

void PremiumFAB::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal t = hoverValue();
  const qreal side = copy_ == Copy::Notes ? 52 : 56;
  const QRectF box(16, 16, side, side);
  applyScale(p, box);
  // Documents blurs from 14 to 24 px with hover, other copies from 16 to 24.
  const qreal blur = copy_ == Copy::Documents ? 14 + 10 * t : 16 + 8 * t;
  paint::drawGlow(p, box, 16, blur, 0, kBlue, 0.4 + 0.2 * t);
  // Notes blends the start colour fully to sky blue on hover; other copies go only half way.
  const QColor start = copy_ == Copy::Notes ? paint::mix(kBlue, kSky, t) : paint::mix(kBlue, kSky, 0.5 * t);
  p.setPen(Qt::NoPen);
  p.setBrush(diagonal(box, start, QColor(0xFF1A4D7A)));
  p.drawRoundedRect(box, 16, 16);
  if (loading()) paint::drawSpinner(p, box.adjusted(17, 17, -17, -17), Qt::white, spinnerPhase());
  else paint::drawIcon(p, box, copy_ == Copy::Documents ? "file_upload" : "add", Qt::white, 26);
}

// ---- small icon buttons ----

IconHoverButton::IconHoverButton(Copy copy, QString icon, Action onTap, QString tooltip, QColor iconColor,
                                 QWidget* parent)
    : HoverControl(copy == Copy::Documents ? HoverStyle{130, 1.15, 0} : HoverStyle{140, 1.04, 0}, std::move(onTap),
                   parent),
      copy_(copy),
      icon_(std::move(icon)),
      color_(iconColor) {
  setToolTip(tooltip);
  // Documents uses 34 px squares, other copies 32 px.
  setFixedSize(copy == Copy::Documents ? 34 : 32, copy == Copy::Documents ? 34 : 32);
}

void IconHoverButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal t = hoverValue();
  const QRectF box = QRectF(rect());
  if (copy_ == Copy::Documents) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(color_, 0.15 * t));
    p.drawRoundedRect(box, 8, 8);
    applyScale(p, box);  // only the icon grows
    paint::drawIcon(p, box, icon_, color_, 18);
  } else {
    // Here the whole button scales, and the icon blends from its colour toward white with hover.
    applyScale(p, box);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(Qt::white, 0.08 * t));
    p.drawRoundedRect(box, 8, 8);
    paint::drawIcon(p, box, icon_, paint::mix(color_, Qt::white, t), 18);
  }
}

IconActionButton::IconActionButton(Copy copy, QString icon, QColor accent, QString tooltip, Action onTap,
                                   QWidget* parent)
    : HoverControl(copy == Copy::Register ? HoverStyle{150, 1.0, 0} : HoverStyle{130, 1.15, 0}, std::move(onTap),
                   parent),
      copy_(copy),
      icon_(std::move(icon)),
      accent_(accent) {
  setToolTip(tooltip);
  const int side = copy == Copy::Register ? 42 : 34;
  // Adds 6 px so the 3 px inset in paintEvent leaves the box at `side`.
  setFixedSize(side + 6, side + 6);
}

void IconActionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal t = hoverValue();
  const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
  applyScale(p, box);
  if (copy_ == Copy::Register) {
    p.setBrush(withOpacity(accent_, 0.18 * t));
    p.setPen(QPen(withOpacity(accent_, 0.5 + 0.5 * t), 1.2));
  } else {
    p.setBrush(withOpacity(accent_, 0.10));
    p.setPen(QPen(withOpacity(accent_, 0.4), 1));
  }
  p.drawRoundedRect(box, 10, 10);
  if (loading()) paint::drawSpinner(p, box.adjusted(11, 11, -11, -11), accent_, spinnerPhase());
  else paint::drawIcon(p, box, icon_, accent_, copy_ == Copy::Register ? 20 : 17);
}

// ---- content that grows ----

namespace {
// Margins that shrink as t grows, so that the content grows by the scale.
void growMargins(QWidget* host, QWidget* content, qreal scale, qreal t) {
  // Example: a 107×54 host at scale 1.05 and t = 0 gives a share of 0.952, margins 2 and 1, and
  // content 103×52. At t = 1 the content fills the host.
  const QSize full = host->size();
  const qreal rest = 1.0 / scale;  // content size at rest, as a share of the host
  const qreal share = rest + (1.0 - rest) * t;
  const int mx = static_cast<int>(full.width() * (1 - share) / 2), my = static_cast<int>(full.height() * (1 - share) / 2);
  content->setGeometry(mx, my, full.width() - 2 * mx, full.height() - 2 * my);
}
}  // namespace

HoverButton::HoverButton(Copy copy, QWidget* content, Action onTap, QString tooltip, QWidget* parent)
    : HoverControl(copy == Copy::Backup ? HoverStyle{140, 1.05, 0} : HoverStyle{150, 1.05, 0}, std::move(onTap),
                   parent),
      content_(content) {
  content_->setParent(this);
  // The content ignores the mouse, so presses and releases reach the button's own handlers.
  content_->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (copy == Copy::Backup) setToolTip(tooltip);
  const QSize hint = content_->sizeHint().isValid() ? content_->sizeHint() : content_->size();
  // The size is the content's hint times hoverScale plus 2, so fully grown content fits. Example:
  // a 100×50 hint becomes 107×54.
  setFixedSize(static_cast<int>(hint.width() * style_.hoverScale) + 2, static_cast<int>(hint.height() * style_.hoverScale) + 2);
}

// Without a tap action scale() is 1, so the content stays at its resting size.
void HoverButton::hoverChanged() { growMargins(this, content_, style_.hoverScale, scale() > 1.0 ? hoverValue() : 0.0); }
// Each resize recomputes the content's margins for the new size.
void HoverButton::resizeEvent(QResizeEvent*) { hoverChanged(); }

HoverScaleWidget::HoverScaleWidget(QWidget* content, QWidget* parent)
    : HoverControl({160, 1.03, 0}, nullptr, parent), content_(content) {
  scale_when_disabled_ = true;  // a card, not a button: grows but takes no tap
  content_->setParent(this);
  const QSize hint = content_->sizeHint().isValid() ? content_->sizeHint() : content_->size();
  // Uses resize rather than a fixed size, so a layout can still change it; growMargins then
  // follows through resizeEvent.
  resize(static_cast<int>(hint.width() * style_.hoverScale) + 2, static_cast<int>(hint.height() * style_.hoverScale) + 2);
}

void HoverScaleWidget::hoverChanged() { growMargins(this, content_, style_.hoverScale, hoverValue()); }
void HoverScaleWidget::resizeEvent(QResizeEvent*) { hoverChanged(); }

// ---- password field ----

PremiumTextField::PremiumTextField(QLineEdit* controller, QString label, QString hint, QString icon, bool obscure,
                                   QWidget* parent)
    : QWidget(parent), edit_(controller), obscure_(obscure) {
  // A caption sits above a framed row holding the icon label, the caller's edit and, for obscured
  // fields, the eye button.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* caption = new QLabel(label, this);
  caption->setStyleSheet("color: #6E8FAB; font-size: 12px;");
  column->addWidget(caption);
  auto* frame = new QWidget(this);
  frame->setObjectName("premiumField");
  frame->setStyleSheet(
      "#premiumField { background: rgba(13,31,48,0.6); border: 1px solid rgba(30,58,90,0.8); border-radius: 10px; }");
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(10, 0, 6, 0);
  auto* prefix = new QLabel(frame);
  prefix->setFont(paint::iconFont(17));
  prefix->setText(icon);
  prefix->setStyleSheet("color: #4A7A9B; border: none; background: transparent;");
  row->addWidget(prefix);
  // Moves the caller's edit into the frame, which then owns it.
  edit_->setParent(frame);
  edit_->setPlaceholderText(hint);
  edit_->setFrame(false);
  edit_->setMinimumHeight(40);
  edit_->setStyleSheet(
      "QLineEdit { background: transparent; color: white; font-size: 13px; border: none; lineedit-password-character: "
      "8226; } QLineEdit:focus { border-bottom: 1.5px solid #2E75B6; }");
  row->addWidget(edit_, 1);
  // Only obscured fields get an eye; each click flips `revealed_` and reapplies the echo mode.
  if (obscure_) {
    eye_ = new QToolButton(frame);
    eye_->setFont(paint::iconFont(17));
    eye_->setAutoRaise(true);
    eye_->setCursor(Qt::PointingHandCursor);
    eye_->setStyleSheet("QToolButton { color: #4A7A9B; border: none; background: transparent; }");
    connect(eye_, &QToolButton::clicked, this, [this] {
      revealed_ = !revealed_;
      refresh();
    });
    row->addWidget(eye_);
  }
  column->addWidget(frame);
  // Applies the starting echo mode, which is hidden for obscured fields.
  refresh();
}

void PremiumTextField::refresh() {
  const bool hidden = obscure_ && !revealed_;
  edit_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
  // Open eye while the text is hidden, crossed out while it is shown.
  if (eye_) eye_->setText(hidden ? "visibility" : "visibility_off");
}

// ---- dialogs ----

void paintDialogCard(QWidget* w, const QColor& border) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  // The card is inset 24 px; the margin stays transparent apart from the black shadow glow.
  const QRectF card = QRectF(w->rect()).adjusted(24, 24, -24, -24);
  paint::drawGlow(p, card, 20, 24, 2, QColor(0, 0, 0), 0.55);
  QLinearGradient g(card.topLeft(), card.bottomRight());
  g.setColorAt(0.0, QColor(0xFF0E2340));
  g.setColorAt(0.55, QColor(0xFF112B4E));
  g.setColorAt(1.0, QColor(0xFF0C1E36));
  p.setBrush(g);
  p.setPen(QPen(border, 1));
  p.drawRoundedRect(card, 20, 20);
}

namespace {
QWidget* headerBadge(const QString& icon, const QColor& accent, QWidget* parent) {
  auto* badge = new QLabel(parent);
  badge->setFixedSize(36, 36);
  badge->setAlignment(Qt::AlignCenter);
  badge->setFont(paint::iconFont(20));
  badge->setText(icon);
  // The badge shows the icon in the accent colour over the accent's own RGB at 12% alpha.
  badge->setStyleSheet(QString("color: %1; background: rgba(%2,%3,%4,0.12); border-radius: 10px;")
                           .arg(accent.name())
                           .arg(accent.red())
                           .arg(accent.green())
                           .arg(accent.blue()));
  return badge;
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet("color: white; font-size: 16px; font-weight: 700;");
  return l;
}

class FadingDivider : public QWidget {
 public:
  explicit FadingDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, Qt::transparent);
    g.setColorAt(0.5, withOpacity(Qt::white, 0.12));
    g.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), g);
  }
};

// One line of text, cut with an ellipsis to whatever width it gets.
class ElidedLabel : public QLabel {
 public:
  ElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
    // The Ignored horizontal policy lets the layout give it less than the text width, so the text
    // is elided rather than widening the dialog.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    // Each resize elides again from the full text, so widening the label brings hidden characters
    // back.
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
  }

 private:
  QString full_;
};

void prepareDialog(QDialog* d) {
  // Frameless and translucent, so only the card painted by paintDialogCard is visible.
  d->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  d->setAttribute(Qt::WA_TranslucentBackground);
  d->setModal(true);
}

QVBoxLayout* cardLayout(QDialog* d) {
  auto* layout = new QVBoxLayout(d);
  // Example: 24 + 22 = 46 px at the sides and 24 + 20 = 44 px at top and bottom.
  layout->setContentsMargins(24 + 22, 24 + 20, 24 + 22, 24 + 20);  // shadow margin + card padding
  layout->setSpacing(14);
  return layout;
}
}  // namespace

PremiumDialog::PremiumDialog(QString title, QString icon, QColor accent, QWidget* content, QList<QWidget*> actions,
                             QWidget* parent)
    : QDialog(parent) {
  prepareDialog(this);
  // A 420 px card plus 24 px of shadow margin on each side.
  setFixedWidth(420 + 48);
  auto* layout = cardLayout(this);
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(headerBadge(icon, accent, this));
  header->addWidget(titleLabel(title, this), 1);
  layout->addLayout(header);
  layout->addWidget(new FadingDivider(this));
  // Content is optional; the actions are right-aligned behind a stretch.
  if (content) layout->addWidget(content);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  for (QWidget* a : actions) row->addWidget(a);
  layout->addLayout(row);
}

void PremiumDialog::paintEvent(QPaintEvent*) { paintDialogCard(this); }

LoadingDialog::LoadingDialog(QString message, QWidget* parent) : QDialog(parent), message_(std::move(message)) {
  prepareDialog(this);
  // A 280×170 card plus the 24 px margin on each side.
  setFixedSize(280 + 48, 170 + 48);
  paint::setUpTween(spin_, this, 900, QEasingCurve::Linear, -1);
  spin_.start();
}

void LoadingDialog::paintEvent(QPaintEvent*) {
  paintDialogCard(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The 44 px ring is centred horizontally, 34 px below the card's top edge.
  const QRectF ring(width() / 2.0 - 22, 24 + 34, 44, 44);
  paint::drawSpinner(p, ring, kBlue, spin_.currentValue().toReal(), 3.5);
  QFont f = font();
  f.setPixelSize(13);
  p.setFont(f);
  p.setPen(withOpacity(Qt::white, 0.85));
  // The message is centred in a 24 px band 14 px below the ring, across the card's width.
  p.drawText(QRectF(24, ring.bottom() + 14, width() - 48, 24), Qt::AlignCenter, message_);
}

DeleteConfirmDialog::DeleteConfirmDialog(const QString& entryTitle, QWidget* parent)
    : QDialog(parent), full_title_(entryTitle) {
  prepareDialog(this);
  setFixedWidth(420 + 48);
  auto* layout = cardLayout(this);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(headerBadge("delete", kRed, this));
  header->addWidget(titleLabel("Delete Password", this), 1);
  // The close button and Cancel give the same answer, false.
  close_ = new IconHoverButton(IconHoverButton::Copy::Passwords, "close", [this] { finishWith(false); }, "Close");
  header->addWidget(close_);
  layout->addLayout(header);

  auto* chip = new QWidget(this);
  chip->setObjectName("chip");
  chip->setStyleSheet("#chip { background: rgba(239,68,68,0.10); border: 1px solid rgba(239,68,68,0.25); border-radius: 10px; }");
  auto* chipRow = new QHBoxLayout(chip);
  chipRow->setContentsMargins(12, 10, 12, 10);
  auto* key = new QLabel(chip);
  key->setFont(paint::iconFont(16));
  key->setText("vpn_key");
  key->setStyleSheet("color: #EF4444; border: none; background: transparent;");
  chipRow->addWidget(key);
  // Elided so a long entry title fits the chip; shownTitle returns the visible, possibly cut,
  // text.
  title_label_ = new ElidedLabel(entryTitle, chip);
  title_label_->setStyleSheet("color: white; font-size: 13px; font-weight: 600; border: none; background: transparent;");
  chipRow->addWidget(title_label_, 1);
  layout->addWidget(chip);

  auto* warning = new QLabel(
      "This action cannot be undone. The password will be permanently removed from your vault.", this);
  warning->setWordWrap(true);
  warning->setStyleSheet("color: #8FA8C0; font-size: 12px;");
  layout->addWidget(warning);

  auto* footer = new QHBoxLayout;
  cancel_ = new DialogButton(DialogButton::Copy::Passwords, {.label = "Cancel", .accent = QColor(0xFF5A7A9A)},
                             [this] { finishWith(false); });
  delete_ = new DialogButton(DialogButton::Copy::Passwords,
                             {.label = "Delete", .accent = kRed, .icon = "delete", .filled = true},
                             [this] { finishWith(true); });
  footer->addWidget(cancel_);
  footer->addStretch(1);
  footer->addWidget(delete_);
  layout->addLayout(footer);
}

QString DeleteConfirmDialog::shownTitle() const { return title_label_->text(); }

void DeleteConfirmDialog::finishWith(std::optional<bool> answer) {
  answer_ = answer;
  // True gives Accepted and false gives Rejected. No answer goes through reject(), and `answer_`
  // stays empty to mark a dismissal.
  if (answer) done(*answer ? QDialog::Accepted : QDialog::Rejected);
  else reject();
}

void DeleteConfirmDialog::mousePressEvent(QMouseEvent* e) {
  // A press on the transparent area around the card dismisses it.
  const QRectF card = QRectF(rect()).adjusted(24, 24, -24, -24);
  // Only presses outside the card dismiss it; presses on the card go to the normal dialog
  // handling.
  if (!card.contains(e->position())) finishWith(std::nullopt);
  else QDialog::mousePressEvent(e);
}

void DeleteConfirmDialog::paintEvent(QPaintEvent*) { paintDialogCard(this, withOpacity(kRed, 0.30)); }

// Runs the dialog modally on the stack. It returns true for Delete, false for Cancel or close, and
// no value for a click outside the card.
std::optional<bool> DeleteConfirmDialog::ask(const QString& entryTitle, QWidget* parent) {
  DeleteConfirmDialog dialog(entryTitle, parent);
  dialog.exec();
  return dialog.answer();
}

}  // namespace korvyn::client
