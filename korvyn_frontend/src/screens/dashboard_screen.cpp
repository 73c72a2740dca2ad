/*
 * Builds the dashboard: a sidebar, a top bar and a stacked content area whose index matches the
 * section number, 0 being the home view with banner, stat cards, search bar and search results, 1
 * the password screen and 2 to 6 empty areas. loadAll fetches passwords, documents and notes in
 * the background; each reply stores its list and updateStats writes the counts into the first
 * three stat cards. Each change of the search text restarts a 300 ms single-shot timer that calls
 * performSearch, which sets the searching, error or result state and rebuilds the results area
 * from searchBodyState. On the first show the window goes full screen one event-loop turn later,
 * and Esc or the exit button leaves it. Every asynchronous callback holds a QPointer to the screen
 * and returns early once it is gone.
 */
#include "dashboard_screen.h"

#include <QEnterEvent>
#include <QFutureSynchronizer>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/korvyn_app.h"
#include "app/navigation.h"
#include "painters/scenery.h"
#include "screens/password_screen.h"
#include "services/api_service.h"
#include "widgets/animated_search_bar.h"
#include "widgets/dark_scroll.h"
#include "widgets/paint_kit.h"
#include "widgets/sidebar_menu.h"
#include "widgets/snack_bar.h"

namespace korvyn::client {

using paint::withOpacity;

namespace {
// Colours built from QRgb ARGB values; the leading FF byte makes each one fully opaque.
const QColor kBlue(0xFF2E75B6), kSky(0xFF58A6FF), kAmber(0xFFF59E0B), kViolet(0xFF8B5CF6), kGreen(0xFF22C55E),
    kRed(0xFFEF4444);

// Creates a QLabel styled by a Qt style sheet; with no parent, the layout it is added to later
// takes ownership.
QLabel* label(const QString& text, const QString& style, QWidget* parent = nullptr) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(style);
  return l;
}

// The card gradient shared by the home view's cards.
void paintCard(QPainter& p, const QRectF& r, double radius) {
  // The gradient runs along the diagonal. The border is whatever pen the caller set before the
  // call, which is how each card gets its own border colour.
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0.0, QColor(0xFF0E2340));
  g.setColorAt(0.5, QColor(0xFF112B4E));
  g.setColorAt(1.0, QColor(0xFF0C1E36));
  p.setBrush(g);
  p.drawRoundedRect(r, radius, radius);
}

// Shared hover tween for the home view's cards.
class HoverCard : public QWidget {
 public:
  // The cursor changes only when there is a tap handler. hover() reads the tween's current value;
  // subclasses treat 0 as at rest and scale their hover effects by it.
  HoverCard(int ms, std::function<void()> onTap, QWidget* parent) : QWidget(parent), on_tap_(std::move(onTap)) {
    setAttribute(Qt::WA_Hover);
    if (on_tap_) setCursor(Qt::PointingHandCursor);
    paint::setUpTween(tween_, this, ms, QEasingCurve::OutCubic);
  }
  double hover() const { return tween_.currentValue().toDouble(); }

 protected:
  void enterEvent(QEnterEvent*) override { run(QAbstractAnimation::Forward); }
  void leaveEvent(QEvent*) override { run(QAbstractAnimation::Backward); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Fires only when the left button is released inside the card, so pressing and then dragging
    // off the card cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_tap_) on_tap_();
  }

 private:
  void run(QAbstractAnimation::Direction d) {
    tween_.setDirection(d);
    // If the tween is already running, only its direction flips, so a quick leave after an enter
    // reverses from the current value instead of jumping to an end.
    if (tween_.state() != QAbstractAnimation::Running) tween_.start();
  }
  std::function<void()> on_tap_;
  QVariantAnimation tween_;
};

}  // namespace

// ---- private components ----

// A rounded card with the home view's gradient, drawn once per size.
class CardBackground : public QWidget {
 public:
  CardBackground(double radius, QColor border) : radius_(radius), border_(border) {}

 protected:
  // The cache is keyed only on the size in device pixels, because radius and border are fixed at
  // construction; for example a 300x100 widget at ratio 2 caches a 600x200 image.
  void paintEvent(QPaintEvent*) override {
    const QSize pixels = size() * devicePixelRatio();
    if (cache_.size() != pixels) {
      cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      cache_.setDevicePixelRatio(devicePixelRatio());
      cache_.fill(Qt::transparent);
      QPainter cp(&cache_);
      cp.setRenderHint(QPainter::Antialiasing);
      cp.setPen(QPen(border_, 1));
      // The half-pixel inset puts the 1 px border on pixel centres inside the widget, so its
      // antialiased edge is not clipped.
      paintCard(cp, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_);
    }
    QPainter p(this);
    p.drawImage(0, 0, cache_);
  }

 private:
  double radius_;
  QColor border_;
  QImage cache_;
};

class DashboardTopBar : public QWidget {
 public:
  // Section 0, the home view, shows only the title; any other section also shows its icon and
  // name.
  explicit DashboardTopBar(QWidget* parent) : QWidget(parent) { setFixedHeight(68); }
  // The update leads to a paint in which cached_section_ no longer matches, so the cached image is
  // drawn again.
  void setSection(int s) {
    section_ = s;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Static between section changes: drawn once, then copied each frame.
    const QSize pixels = size() * devicePixelRatio();
    // cached_section_ starts at -1, so the first paint always builds the image.
    if (cache_.size() != pixels || cached_section_ != section_) {
      cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      cache_.setDevicePixelRatio(devicePixelRatio());
      cache_.fill(Qt::transparent);
      cached_section_ = section_;
      QPainter cp(&cache_);
      draw(cp);
    }
    QPainter p(this);
    p.drawImage(0, 0, cache_);
  }

 private:
  void draw(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, withOpacity(QColor(0xFF0A1929), 0.85));
    g.setColorAt(1, withOpacity(QColor(0xFF05111E), 0.70));
    p.fillRect(rect(), g);
    p.fillRect(QRectF(0, height() - 1, width(), 1), withOpacity(QColor(0xFF1E4A7A), 0.3));
    QFont f = font();
    f.setPixelSize(22);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    p.setFont(f);
    const QString title = QString::fromUtf8("\xF0\x9F\x94\x90 KORVYN");
    // A horizontal title gradient from x 24 to x 200, whatever the window width.
    QLinearGradient tg(QPointF(24, 0), QPointF(200, 0));
    tg.setColorAt(0, QColor(0xFFCAE8FF));
    tg.setColorAt(1, kSky);
    p.setPen(QPen(QBrush(tg), 1));
    const QRectF titleRect(24, 0, 220, height());
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    if (section_ == 0) return;
    // The divider follows the measured title width. For a title 150 px wide, the divider sits at x
    // 194, the icon box spans 214 to 250 and the name starts at 262.
    const double x = 24 + QFontMetricsF(f).horizontalAdvance(title) + 20;
    // A 28 px divider centred vertically: (68 - 28) / 2 = 20 px from the top.
    p.fillRect(QRectF(x, (height() - 28) / 2.0, 1, 28), withOpacity(QColor(0xFF1E4A7A), 0.4));
    const QRectF box(x + 20, (height() - 36) / 2.0, 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(kBlue, 0.15));
    p.drawRoundedRect(box, 10, 10);
    // section_ is used unchecked as an index into SidebarMenu::sections(), so setSection callers
    // must pass a valid index.
    const auto& [name, icon] = SidebarMenu::sections()[section_];
    paint::drawIcon(p, box, icon, kSky, 20);
    QFont b = font();
    b.setPixelSize(20);
    b.setBold(true);
    p.setFont(b);
    p.setPen(Qt::white);
    p.drawText(QRectF(box.right() + 12, 0, 400, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
  }

  int section_ = 0;
  int cached_section_ = -1;
  QImage cache_;
};

class StatCard : public HoverCard {
 public:
  StatCard(QString icon, QString caption, QColor colour, QColor glow, std::function<void()> onTap, QWidget* parent)
      : HoverCard(150, std::move(onTap), parent), icon_(std::move(icon)), caption_(std::move(caption)),
        colour_(colour), glow_(glow) {
    setFixedHeight(112);
  }
  // Dropping the rest picture forces the next paint at rest to draw the new value, since that
  // cache is keyed only on size.
  void setValue(const QString& v) {
    value_ = v;
    rest_ = QImage();
    update();
  }
  const QString& value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double t = hover();
    // While the hover value is above zero the card changes every tween step, so caching would not
    // help; only exactly 0 uses the picture.
    if (t > 0) {  // animating: draw live
      QPainter p(this);
      draw(p, t);
      return;
    }
    // At rest the card only changes with its value or size: keep a picture.
    const QSize pixels = size() * devicePixelRatio();
    if (rest_.size() != pixels) {
      rest_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      rest_.setDevicePixelRatio(devicePixelRatio());
      rest_.fill(Qt::transparent);
      QPainter cp(&rest_);
      draw(cp, 0);
    }
    QPainter p(this);
    p.drawImage(0, 0, rest_);
  }

 private:
  void draw(QPainter& p, double t) {
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom inset of 14 leaves room for the shadow drawn 6 px lower, and the side insets
    // leave room for the 3% hover growth.
    const QRectF box = QRectF(rect()).adjusted(8, 6, -8, -14);
    p.translate(box.center());
    // Scales about the box centre, reaching 1.03 at full hover, so the card grows evenly in place.
    p.scale(1 + 0.03 * t, 1 + 0.03 * t);
    p.translate(-box.center());
    paint::drawGlow(p, box.translated(0, 6), 16, 16, 0, Qt::black, 0.3);
    // The coloured glow is zero at rest and reaches 0.18 opacity at full hover.
    paint::drawGlow(p, box, 16, 20, 2, glow_, 0.18 * t);
    // Border opacity goes from 0.25 at rest to 0.60 at full hover.
    p.setPen(QPen(withOpacity(colour_, 0.25 + 0.35 * t), 1.2));
    paintCard(p, box, 16);
    const QRectF iconBox(box.left() + 16, box.top() + 16, 38, 38);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(colour_, 0.15));
    p.drawRoundedRect(iconBox, 10, 10);
    paint::drawIcon(p, iconBox, icon_, colour_, 20);
    QFont v = font();
    v.setPixelSize(26);
    v.setBold(true);
    p.setFont(v);
    p.setPen(colour_);
    p.drawText(QRectF(iconBox.right() + 14, box.top() + 10, box.width() - 80, 34), Qt::AlignLeft | Qt::AlignVCenter,
               value_);
    QFont c = font();
    c.setPixelSize(11);
    p.setFont(c);
    p.setPen(QColor(0xFF6E8FAB));
    p.drawText(QRectF(iconBox.right() + 14, box.top() + 44, box.width() - 80, 16), Qt::AlignLeft | Qt::AlignVCenter,
               caption_);
  }

  // value_ starts as "0", so the cards show 0 until the loads finish.
  QString icon_, caption_, value_ = "0";
  QColor colour_, glow_;
  QImage rest_;
};

class HoverResultCard : public HoverCard {
 public:
  HoverResultCard(SearchResultItem item, std::function<void()> onTap, QWidget* parent)
      : HoverCard(160, std::move(onTap), parent), item_(std::move(item)),
        colour_(DashboardScreen::relevanceColor(item_.relevanceScore)) {
    setFixedHeight(76);
  }
  const QColor& colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = hover();
    // The 12 px bottom inset is the gap between stacked result cards.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -12);
    paint::drawGlow(p, box, 12, 16, 0, colour_, 0.12 * t);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, withOpacity(QColor(0xFF0E2340), 0.9));
    g.setColorAt(1, withOpacity(QColor(0xFF0C1E36), 0.7));
    p.setBrush(g);
    p.setPen(QPen(withOpacity(colour_, 0.12 + 0.30 * t), 1.2));
    p.drawRoundedRect(box, 12, 12);
    const QRectF iconBox(box.left() + 10, box.center().y() - 22, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(colour_, 0.15));
    p.drawRoundedRect(iconBox, 10, 10);
    QFont emoji = font();
    emoji.setPixelSize(22);
    p.setFont(emoji);
    p.setPen(Qt::white);
    p.drawText(iconBox, Qt::AlignCenter, item_.icon);
    QFont tf = font();
    tf.setPixelSize(13);
    tf.setWeight(QFont::Medium);
    p.setFont(tf);
    // Leaves 160 px of the box for the icon on the left and the score pill on the right; the title
    // is elided to fit the rest.
    const double textW = box.width() - 160;
    p.drawText(QRectF(iconBox.right() + 12, box.top() + 10, textW, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(tf).elidedText(item_.title, Qt::ElideRight, static_cast<int>(textW)));
    // Chips for the fields the result has.
    double x = iconBox.right() + 12;
    // Each chip is its text width plus 28 px (20 for the icon, the rest padding) and moves x on by
    // its width plus 6. A chip with 40 px of text is 68 px wide, and the next one starts 74 px
    // further right.
    auto chip = [&](const QString& icon, const QString& text, const QColor& c) {
      QFont cf = font();
      cf.setPixelSize(10);
      const double w = QFontMetricsF(cf).horizontalAdvance(text) + 28;
      const QRectF r(x, box.top() + 36, w, 20);
      p.setPen(Qt::NoPen);
      p.setBrush(withOpacity(c, 0.12));
      p.drawRoundedRect(r, 6, 6);
      paint::drawIcon(p, QRectF(r.left() + 4, r.top(), 14, r.height()), icon, c, 11);
      p.setFont(cf);
      p.setPen(c);
      p.drawText(r.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
      x += w + 6;
    };
    // Chips appear only for the fields that are set, always in the order tag, folder, category,
    // sensitivity.
    if (item_.tag) chip("label", *item_.tag, QColor(0xFF8B949E));
    if (item_.folder) chip("folder", *item_.folder, kViolet);
    if (item_.category) chip("category", *item_.category, kAmber);
    // Only the exact text "High" is red; every other sensitivity value is green.
    if (item_.sensitivity) chip("warning", *item_.sensitivity, *item_.sensitivity == "High" ? kRed : kGreen);
    const QRectF pill(box.right() - 64, box.center().y() - 12, 52, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(colour_, 0.15));
    p.drawRoundedRect(pill, 12, 12);
    QFont sf = font();
    sf.setPixelSize(11);
    sf.setBold(true);
    p.setFont(sf);
    p.setPen(colour_);
    // The int cast truncates, so 87.9 shows as "87%" while its colour comes from the full 87.9.
    p.drawText(pill, Qt::AlignCenter, QString::number(static_cast<int>(item_.relevanceScore)) + "%");
  }

 private:
  SearchResultItem item_;
  QColor colour_;
};

class ExitFullScreenButton : public QWidget {
 public:
  ExitFullScreenButton(std::function<void()> onTap, QWidget* parent) : QWidget(parent), on_tap_(std::move(onTap)) {
    setFixedSize(210, 48);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // reveal_ drives opacity and scale_ the size, from 1.0 to 1.1 over 150 ms; both run together
    // on enter and leave.
    paint::setUpTween(reveal_, this, 200);
    scale_.setDuration(150);
    scale_.setStartValue(1.0);
    scale_.setEndValue(1.1);
    scale_.setEasingCurve(QEasingCurve::OutCubic);
    // Repaints on each scale step so the grow and shrink are visible.
    connect(&scale_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }
  // Fully transparent until the pointer enters its area.
  double visibility() const { return reveal_.currentValue().toDouble(); }

 protected:
  void enterEvent(QEnterEvent*) override {
    run(reveal_, QAbstractAnimation::Forward);
    run(scale_, QAbstractAnimation::Forward);
  }
  void leaveEvent(QEvent*) override {
    run(reveal_, QAbstractAnimation::Backward);
    run(scale_, QAbstractAnimation::Backward);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // No position check here: a release after a press on the button fires even if the pointer has
    // left it.
    if (e->button() == Qt::LeftButton && on_tap_) on_tap_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // All drawing is multiplied by the reveal value, so at rest the button is invisible but still
    // receives hover.
    p.setOpacity(visibility());
    const double s = scale_.currentValue().toDouble();
    const QRectF box(20, 8, 170, 32);
    p.translate(box.center());
    p.scale(s, s);
    p.translate(-box.center());
    // Glow strength is (s - 1) * 2: 0 at scale 1.0 and 0.2 at 1.1; the border below goes from 0.4
    // to 0.8 the same way.
    paint::drawGlow(p, box, 10, 14, 1, kBlue, (s - 1) * 2);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, withOpacity(QColor(0xFF0E2340), 0.92));
    g.setColorAt(1, withOpacity(QColor(0xFF0C1E36), 0.92));
    p.setBrush(g);
    p.setPen(QPen(withOpacity(QColor(0xFF1E4A7A), 0.4 + (s - 1) * 4), 1));
    p.drawRoundedRect(box, 10, 10);
    // The ink switches to sky blue as soon as the scale leaves 1.0.
    const QColor ink = s > 1 ? kSky : QColor(0xFF5A7A9A);
    paint::drawIcon(p, QRectF(box.left() + 10, box.top(), 16, box.height()), "fullscreen_exit", ink, 16);
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(box.adjusted(32, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, "Exit Fullscreen  (Esc)");
  }

 private:
  // Flips direction without restarting, so a leave during the enter animation reverses from the
  // current point.
  void run(QVariantAnimation& a, QAbstractAnimation::Direction d) {
    a.setDirection(d);
    if (a.state() != QAbstractAnimation::Running) a.start();
  }
  std::function<void()> on_tap_;
  QVariantAnimation reveal_, scale_;
};

// ---- the screen ----

QColor DashboardScreen::relevanceColor(double score) {
  // Thresholds are inclusive: 80 and above is green, 60 to below 80 is amber (79.9 is amber),
  // anything lower is red.
  if (score >= 80) return kGreen;
  if (score >= 60) return kAmber;
  return kRed;
}

DashboardScreen::DashboardScreen(bool isNewVault, QWidget* parent)
    : QWidget(parent), is_new_vault_(isNewVault), search_text_(new QLineEdit) {
  KorvynApp* root = KorvynApp::instance();
  // Falls back to "User" when there is no app instance or the auth has no user name.
  user_name_ = root && root->auth().userName() ? *root->auth().userName() : "User";

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Starts with item 0 selected; the three callbacks handle item selection, logout and sidebar
  // toggling.
  sidebar_ = new SidebarMenu(0,
                             {[this](int i) { onSidebarItemSelected(i); }, [this] { logout(); },
                              [this] { toggleSidebar(); }},
                             user_name_, true, this);
  row->addWidget(sidebar_);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  top_bar_ = new DashboardTopBar(this);
  column->addWidget(top_bar_);
  content_ = new QStackedWidget(this);
  column->addWidget(content_, 1);
  row->addLayout(column, 1);

  // Order matters: home goes in at stack index 0, rebuildPasswordScreen inserts at 1, and the loop
  // appends 2 to 6, so stack positions match section numbers.
  buildHome();
  content_->addWidget(home_);
  sections_[0] = home_;
  rebuildPasswordScreen();
  for (int i = 2; i <= 6; ++i) {  // sections still to come show an empty area
    sections_[i] = new QWidget;
    content_->addWidget(sections_[i]);
  }
  content_->setCurrentWidget(home_);

  // A child of the screen, placed by resizeEvent and shown only while full screen.
  exit_button_ = new ExitFullScreenButton([this] { exitFullScreen(); }, this);
  exit_button_->hide();
  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // The shortcut fires while focus is in this screen or any of its children.
  escape_->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape_, &QShortcut::activated, this, [this] {
    if (full_screen_) exitFullScreen();
  });

  // The dashboard's own listener: every change of the text, typed or set.
  debounce_.setSingleShot(true);
  // Each text change restarts the timer, so typing "abc" quickly produces one search, 300 ms after
  // the last key.
  debounce_.setInterval(300);
  connect(&debounce_, &QTimer::timeout, this, [this] { performSearch(); });
  connect(search_text_, &QLineEdit::textChanged, this, [this] { debounce_.start(); });

  // particles_ supplies the time value given to VaultScenePainter in paintEvent; it and entrance_
  // start on the first show.
  paint::setUpTween(particles_, this, 12000, QEasingCurve::Linear, -1);
  entrance_.setDuration(650);
  entrance_.setStartValue(0.0);
  entrance_.setEndValue(1.0);
  entrance_.setEasingCurve(QEasingCurve::OutCubic);
  // Called last because its replies write into the stat cards built by buildHome.
  loadAll();
}

void DashboardScreen::buildHome() {
  auto* scroll = makeDarkScrollArea();
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(28, 28, 28, 28);
  col->setSpacing(28);

  auto* banner = new CardBackground(18, withOpacity(kSky, 0.18));
  auto* b = new QHBoxLayout(banner);
  b->setContentsMargins(20, 18, 20, 18);
  b->setSpacing(16);
  auto* emblem = label(QString::fromUtf8("\xF0\x9F\x94\x90"),
                       "font-size: 26px; border-radius: 14px; background: qlineargradient(x1:0,y1:0,x2:1,y2:1,"
                       " stop:0 #2E75B6, stop:1 #1A4D7A);");
  emblem->setFixedSize(54, 54);
  emblem->setAlignment(Qt::AlignCenter);
  b->addWidget(emblem);
  auto* texts = new QVBoxLayout;
  texts->addWidget(label(greeting(), "color: #CAE8FF; font-size: 20px; font-weight: 700;"));
  texts->addWidget(label(is_new_vault_ ? "Your new encrypted vault has been created and is ready."
                                       : "Your encrypted vault is secured and ready.",
                         "color: #6E8FAB; font-size: 13px;"));
  b->addLayout(texts, 1);
  b->addWidget(label(QString::fromUtf8("\u25CF  Encrypted"),
                     "color: #22C55E; font-size: 11px; font-weight: 600; padding: 4px 12px; border-radius: 11px;"
                     " background: rgba(34,197,94,0.12); border: 1px solid rgba(34,197,94,0.35);"));
  col->addWidget(banner);

  auto* stats = new QHBoxLayout;
  stats->setSpacing(16);
  // target is the section a tapped card opens: 1 passwords, 2 documents, 3 notes, 4 security.
  struct Def { const char* icon; const char* caption; QColor c, g; int target; } defs[] = {
      {"vpn_key", "Passwords", kBlue, kSky, 1},
      {"folder", "Documents", kAmber, QColor(0xFFFCD34D), 2},
      {"note", "Notes", kViolet, QColor(0xFFA78BFA), 3},
      {"security", "Security Score", kGreen, QColor(0xFF4ADE80), 4},
  };
  for (const auto& d : defs) {
    auto* card = new StatCard(d.icon, d.caption, d.c, d.g, [this, t = d.target] { setSection(t); }, page);
    stat_cards_ << card;
    stats->addWidget(card, 1);
  }
  // The security card is set once here; updateStats only writes cards 0 to 2, so "A+" stays.
  stat_cards_[3]->setValue("A+");
  col->addLayout(stats);

  // The dashboard's own listener already searches 300 ms after every change
  // of the text; the bar's action only searches what that did not.
  search_bar_ = new AnimatedSearchBar(
      search_text_,
      [this](const QString&) {
        // Skips the bar's search while a debounced one is pending or when the trimmed text was
        // just searched, so pressing Enter right after typing, or twice on the same text, sends no
        // extra request.
        if (!debounce_.isActive() && search_text_->text().trimmed() != last_searched_) performSearch();
      },
      page);
  col->addWidget(search_bar_);
  search_body_ = new QWidget;
  search_body_layout_ = new QVBoxLayout(search_body_);
  search_body_layout_->setContentsMargins(0, 0, 0, 0);
  search_body_layout_->setSpacing(0);
  col->addWidget(search_body_);
  col->addStretch(1);
  scroll->setWidget(page);
  // The stack holds the scroll area, not the page inside it.
  home_ = scroll;
  // Needs search_body_layout_ from above; with no search yet it shows the idle state.
  rebuildSearchBody();
}

QString DashboardScreen::greeting() const {
  return (is_new_vault_ ? "Welcome, " : "Welcome back, ") + user_name_ + "!";
}

// Indices outside 0 to 6 give null, which setSection uses to leave the stack unchanged.
QWidget* DashboardScreen::sectionWidget(int index) const { return index >= 0 && index < 7 ? sections_[index] : nullptr; }

void DashboardScreen::rebuildPasswordScreen() {
  // The reload callback may outlive the dashboard; once it is gone the callback returns an already
  // finished future instead of touching it.
  QPointer<DashboardScreen> self(this);
  auto* screen = new PasswordScreen(passwords_, [self]() -> QFuture<void> {
    if (!self) return QtFuture::makeReadyFuture();
    return self->loadPasswords();
  });
  QWidget* old = sections_[1];
  // The new screen is inserted at 1 before the old one is removed, which pushes the old one to 2;
  // removing it then leaves the new screen at 1.
  content_->insertWidget(1, screen);
  sections_[1] = screen;
  if (old) {
    const bool current = content_->currentWidget() == old;
    content_->removeWidget(old);
    // Deferred deletion lets a call that came from inside the old screen return before that screen
    // is freed.
    old->deleteLater();
    // If the old screen was showing, the new one takes its place so the view does not jump
    // elsewhere.
    if (current) content_->setCurrentWidget(screen);
  }
}

QFuture<void> DashboardScreen::loadPasswords() {
  QPointer<DashboardScreen> self(this);
  // On success it stores the list, refreshes the counts and rebuilds the password screen with it;
  // the returned future lets a caller wait for that.
  return apiService().getPasswords().then([self](QList<PasswordEntry> list) {
    if (!self) return;
    self->passwords_ = list;
    self->updateStats();
    self->rebuildPasswordScreen();
  });
}

// The three requests run independently. Each success refreshes all counts; a failed document or
// note load is ignored and its count keeps its previous value.
void DashboardScreen::loadAll() {
  QPointer<DashboardScreen> self(this);
  loadPasswords();
  apiService()
      .getDocuments()
      .then([self](QList<Document> list) {
        if (!self) return;
        self->documents_ = list;
        self->updateStats();
      })
      .onFailed([] {});
  apiService()
      .getNotes()
      .then([self](QList<NoteListItem> list) {
        if (!self) return;
        self->notes_ = list;
        self->updateStats();
      })
      .onFailed([] {});
}

void DashboardScreen::updateStats() {
  stat_cards_[0]->setValue(QString::number(passwords_.size()));
  stat_cards_[1]->setValue(QString::number(documents_.size()));
  stat_cards_[2]->setValue(QString::number(notes_.size()));
}

// Keeps sidebar, top bar and stack in step; the stack only changes for indices that have a widget.
void DashboardScreen::setSection(int section) {
  section_ = section;
  sidebar_->setSelected(section);
  top_bar_->setSection(section);
  if (QWidget* w = sectionWidget(section)) content_->setCurrentWidget(w);
}

void DashboardScreen::clearSearch() {
  search_text_->clear();  // also schedules an empty search through the listener
  // Resets at once so the idle state shows now, not after the debounced empty search.
  search_result_.reset();
  rebuildSearchBody();
}

void DashboardScreen::onSidebarItemSelected(int index) {
  // Negative indices are ignored; leaving home also clears the search.
  if (index < 0) return;
  setSection(index);
  if (index != 0) clearSearch();
}

void DashboardScreen::toggleSidebar() {
  sidebar_expanded_ = !sidebar_expanded_;
  sidebar_->setExpanded(sidebar_expanded_);
}

void DashboardScreen::performSearch() {
  const QString text = search_text_->text().trimmed();
  // Recorded before the request so the search bar's action sees this text as already searched.
  last_searched_ = text;
  // Empty text sends no request and returns the results area to idle.
  if (text.isEmpty()) {
    search_result_.reset();
    searching_ = false;
    search_error_.reset();
    rebuildSearchBody();
    return;
  }
  searching_ = true;
  search_error_.reset();
  rebuildSearchBody();
  emit searchStarted(text);
  QPointer<DashboardScreen> self(this);
  apiService()
      .search(text)
      .then([self](SearchResponse r) {
        if (!self) return;
        self->search_result_ = r;
        self->searching_ = false;
        self->rebuildSearchBody();
      })
      .onFailed([self](const std::exception& e) {
        if (!self) return;
        self->search_error_ = errorText(e);
        self->searching_ = false;
        self->rebuildSearchBody();
      });
}

// Checked in priority order: a running search beats an error, an error beats results, and a result
// with total 0 counts as empty.
QString DashboardScreen::searchBodyState() const {
  if (searching_) return "spinner";
  if (search_error_) return "error";
  if (search_result_ && search_result_->total > 0) return "results";
  if (search_result_) return "empty";
  return "idle";
}

void DashboardScreen::rebuildSearchBody() {
  // Widgets are deleted later because a result card's own tap handler can lead here through
  // clearSearch, and deleting the card during its mouse event would pull the object out from under
  // it.
  while (QLayoutItem* item = search_body_layout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  auto centred = [this](QWidget* w) { search_body_layout_->addWidget(w, 0, Qt::AlignHCenter); };
  const QString state = searchBodyState();
  if (state == "spinner") {
    auto* l = label("Searching...", "color: #2E75B6; font-size: 13px; padding: 40px;");
    centred(l);
    return;
  }
  if (state == "error") {
    // The label text is an icon name shown in paint::iconFont.
    auto* icon = new QLabel("error_outline");
    icon->setFont(paint::iconFont(48));
    icon->setStyleSheet("color: #EF4444; padding-top: 40px;");
    centred(icon);
    centred(label(*search_error_, "color: #8B949E; font-size: 13px; padding-bottom: 40px;"));
    return;
  }
  if (state == "idle" || state == "empty") {
    auto* icon = new QLabel(state == "idle" ? "manage_search" : "search_off");
    icon->setFont(paint::iconFont(34));
    icon->setFixedSize(72, 72);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet("color: #4A7A9B; background: rgba(46,117,182,0.12); border-radius: 36px;");
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(40, 40, 40, 40);
    v->setSpacing(8);
    v->addWidget(icon, 0, Qt::AlignHCenter);
    v->addWidget(label(state == "idle" ? "Search your vault" : "No results found",
                       "color: #8B9EAE; font-size: 16px; font-weight: 500;"),
                 0, Qt::AlignHCenter);
    v->addWidget(label(state == "idle" ? "Find passwords, documents and notes instantly"
                                       : "Try searching with different keywords",
                       "color: #5A7A9A; font-size: 12px;"),
                 0, Qt::AlignHCenter);
    centred(box);
    return;
  }
  const SearchResponse& r = *search_result_;
  auto* header = new QWidget;
  auto* h = new QHBoxLayout(header);
  h->setContentsMargins(0, 0, 0, 12);
  auto* searchIcon = new QLabel("search");
  searchIcon->setFont(paint::iconFont(16));
  searchIcon->setStyleSheet("color: #58A6FF;");
  h->addWidget(searchIcon);
  h->addWidget(label("Results for \"" + r.query + "\"", "color: white; font-size: 13px;"), 1);
  h->addWidget(label(QString::number(qRound(r.tookMs)) + "ms",
                     "color: #58A6FF; font-size: 11px; padding: 3px 10px; border-radius: 10px;"
                     " background: rgba(46,117,182,0.15);"));
  search_body_layout_->addWidget(header);
  // The extra terms line appears only when the expanded query has more than one term, and the
  // original query is left out. For "bank" expanded to ["bank", "banking"] it shows "Also
  // searching: banking".
  if (r.expandedQuery.size() > 1) {
    QStringList chips;
    for (const QString& term : r.expandedQuery)
      if (term != r.query) chips << term;
    search_body_layout_->addWidget(label("Also searching: " + chips.join("  "), "color: #5A7A9A; font-size: 11px;"));
  }
  // Groups always appear in this order; empty ones are skipped below.
  struct Group { const char* heading; QList<SearchResultItem> items; QColor c; const char* icon; } groups[] = {
      {"PASSWORDS", r.passwords(), kBlue, "vpn_key"},
      {"DOCUMENTS", r.documents(), kAmber, "folder"},
      {"NOTES", r.notes(), kViolet, "note"},
  };
  for (const auto& g : groups) {
    if (g.items.isEmpty()) continue;
    auto* head = new QWidget;
    auto* hh = new QHBoxLayout(head);
    hh->setContentsMargins(0, 12, 0, 8);
    auto* gi = new QLabel(g.icon);
    gi->setFont(paint::iconFont(14));
    gi->setFixedSize(26, 26);
    gi->setAlignment(Qt::AlignCenter);
    // The background is the group colour at 15% opacity, built from its RGB parts.
    gi->setStyleSheet(QString("color: %1; background: rgba(%2,%3,%4,0.15); border-radius: 7px;")
                          .arg(g.c.name())
                          .arg(g.c.red())
                          .arg(g.c.green())
                          .arg(g.c.blue()));
    hh->addWidget(gi);
    hh->addWidget(label(QString(g.heading) + "  (" + QString::number(g.items.size()) + ")",
                        QString("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 1px;").arg(g.c.name())),
                  1);
    search_body_layout_->addWidget(head);
    for (const SearchResultItem& item : g.items)
      search_body_layout_->addWidget(new HoverResultCard(item, [this, item] { onSearchResultTap(item); }, search_body_));
  }
}

void DashboardScreen::onSearchResultTap(const SearchResultItem& result) {
  // password, document and note map to sections 1, 2 and 3; any other type goes to home (0).
  const int target = result.type == "password" ? 1 : result.type == "document" ? 2 : result.type == "note" ? 3 : 0;
  setSection(target);
  clearSearch();
  showSnackBar(this, "Navigated to " + result.type + " section", kBlue, 1000);
}

void DashboardScreen::showEvent(QShowEvent*) {
  // Runs only on the first show, so the animations and the switch to full screen happen once.
  if (first_shown_) return;
  first_shown_ = true;
  particles_.start();
  entrance_.start();
  // After the first frame: full-screen state, then the key focus.
  QPointer<DashboardScreen> self(this);
  // A zero-delay timer runs after the current events have been handled, that is after the first
  // frame.
  QTimer::singleShot(0, this, [self] {
    KorvynApp* root = KorvynApp::instance();
    if (!self || !root) return;
    root->windowControl().setFullScreen(true);
    // The full-screen call can hide or destroy this screen, so it is checked again before being
    // used.
    if (!self || !self->isVisible()) return;
    self->full_screen_ = true;
    self->exit_button_->show();
    self->exit_button_->raise();
    // Places the exit button for the current size; resizeEvent ignores its argument.
    self->resizeEvent(nullptr);
    self->setFocus();
  });
}

void DashboardScreen::resizeEvent(QResizeEvent*) {
  // The +20 and -8 cancel the button's own 20,8 inset of its painted box. With width W the button
  // sits at W - 204, so the box spans W - 184 to W - 14 and its top is 12 px down.
  exit_button_->move(width() - exit_button_->width() - 14 + 20, 12 - 8);
}

void DashboardScreen::exitFullScreen() {
  KorvynApp* root = KorvynApp::instance();
  if (!root) return;
  QPointer<DashboardScreen> self(this);
  // Leaving full screen and resizing can hide or destroy this screen, so it is checked before its
  // state is touched.
  root->windowControl().setFullScreen(false);
  expandToFullWindow(root->windowControl());
  if (!self || !self->isVisible()) return;
  full_screen_ = false;
  exit_button_->hide();
}

void DashboardScreen::logout() {
  KorvynApp* root = KorvynApp::instance();
  if (!root) return;
  QPointer<DashboardScreen> self(this);
  // Leaves full screen first only when in it, then shrinks the window before the login screen
  // replaces everything.
  if (full_screen_) root->windowControl().setFullScreen(false);
  shrinkToLoginWindow(root->windowControl());
  if (!self || !self->isVisible()) return;
  root->auth().logout();
  root->replaceAll(makeLoginScreen());
}

void DashboardScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The gradient only changes with the size: draw it once, then copy it.
  if (background_.size() != size() * devicePixelRatio()) {
    background_ = QImage(size() * devicePixelRatio(), QImage::Format_RGB32);  // opaque: copied without blending
    background_.setDevicePixelRatio(devicePixelRatio());
    QPainter bp(&background_);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0.0, QColor(0xFF020810));
    g.setColorAt(0.35, QColor(0xFF05111E));
    g.setColorAt(0.7, QColor(0xFF081928));
    g.setColorAt(1.0, QColor(0xFF040D18));
    bp.fillRect(rect(), g);
  }
  p.drawImage(0, 0, background_);
  // The scenery is painted fresh over the copied gradient each paint, using the particle tween's
  // current value as its time.
  VaultScenePainter(particles_.currentValue().toDouble()).paint(p, size());
}

}  // namespace korvyn::client
