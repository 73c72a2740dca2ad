/*
 * Wraps a caller's line edit in a painted search bar. Each edit restarts a 300 ms single-shot
 * timer, so the search callback gets only the text left after the last edit in a burst. A tween
 * set up for 4000 ms with loop count -1 supplies the phase that picks the rainbow colours. Focus
 * changes on the edit only trigger a repaint, which switches between the dim and the bright ring.
 */
#include "animated_search_bar.h"

#include <QEvent>
#include <QPainter>

#include "painters/rings.h"
#include "widgets/paint_kit.h"

namespace korvyn::client {

namespace {
constexpr int kMargin = 24;  // room for the focused glow
constexpr int kHeight = 56;
}  // namespace

AnimatedSearchBar::AnimatedSearchBar(QLineEdit* controller, std::function<void(const QString&)> onSearch,
                                     QWidget* parent)
    : QWidget(parent), edit_(controller), on_search_(std::move(onSearch)) {
  // The bar takes the caller's edit as a child and positions it itself in resizeEvent.
  edit_->setParent(this);
  edit_->setFrame(false);
  edit_->setPlaceholderText("Search your vault...");
  edit_->setStyleSheet("QLineEdit { background: transparent; color: white; font-size: 16px; border: none; }");
  QPalette pal = edit_->palette();
  pal.setColor(QPalette::PlaceholderText, QColor(0xFF4A6A8A));
  edit_->setPalette(pal);
  // Lets eventFilter see the edit's focus changes, which the bar needs for repainting.
  edit_->installEventFilter(this);
  // The widget is 56 + 2·24 = 104 px tall, so the glow drawn outside the bar stays inside the
  // widget.
  setFixedHeight(kHeight + 2 * kMargin);
  debounce_.setSingleShot(true);
  debounce_.setInterval(300);
  // `pending_` is read when the timer fires, so only the latest text reaches the callback. If no
  // callback was given, nothing is called.
  connect(&debounce_, &QTimer::timeout, this, [this] {
    if (on_search_) on_search_(pending_);
  });
  // textEdited fires for user edits only, so text set from code does not start a search.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) { onSearchChanged(t); });
  paint::setUpTween(colors_, this, 4000, QEasingCurve::Linear, -1);
  colors_.start();
}

void AnimatedSearchBar::onSearchChanged(const QString& text) {
  pending_ = text;
  debounce_.start();  // restarts a pending wait
}

bool AnimatedSearchBar::eventFilter(QObject* watched, QEvent* event) {
  // Focus changes repaint the bar so it switches between its focused and unfocused look. The event
  // is still passed on unchanged.
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  return QWidget::eventFilter(watched, event);
}

void AnimatedSearchBar::resizeEvent(QResizeEvent*) {
  // The edit starts 52 px inside the bar, leaving room for the icon drawn at bar.left()+14.
  // Example: a 400 px wide widget gives the edit x = 76 and width 400 − 48 − 64 = 288.
  edit_->setGeometry(kMargin + 52, kMargin + 8, width() - 2 * kMargin - 64, kHeight - 16);
}

void AnimatedSearchBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double t = phase();
  const bool focus = focused();
  const QRectF bar(kMargin, kMargin, width() - 2 * kMargin, kHeight);
  if (focus) {
    // Scales everything painted after this by 1.5% about the bar's centre, including the ring and
    // the icon.
    p.translate(bar.center());
    p.scale(1.015, 1.015);
    p.translate(-bar.center());
    // The outer glow runs a quarter cycle ahead and wraps through fmod; for example, t = 0.9 gives
    // 0.15.
    paint::drawGlow(p, bar, 16, 40, 6, rainbowAt(std::fmod(t + 0.25, 1.0)), 0.25);
    paint::drawGlow(p, bar, 16, 24, 2, rainbowAt(t), 0.45);
  } else {
    paint::drawGlow(p, bar, 16, 10, 1, rainbowAt(t), 0.08);
  }
  p.save();
  // The ring gets a box 6 px larger than the bar and shifted 3 px up-left, so it surrounds the
  // bar's edge.
  p.translate(bar.topLeft() - QPointF(3, 3));
  RainbowRingPainter(RainbowRingPainter::Variant::SearchBar, t, focus ? 1.0 : 0.18, focus ? 18 : 6)
      .paint(p, bar.size() + QSizeF(6, 6));
  p.restore();
  p.setBrush(QColor(0xFF07111C));
  p.setPen(QPen(focus ? rainbowAt(t) : paint::withOpacity(rainbowAt(t), 0.25), focus ? 2.2 : 1.5));
  p.drawRoundedRect(bar, 16, 16);
  paint::drawIcon(p, QRectF(bar.left() + 14, bar.top(), 26, bar.height()), "search",
                  focus ? rainbowAt(t) : QColor(0xFF2E75B6), 22);
}

}  // namespace korvyn::client
