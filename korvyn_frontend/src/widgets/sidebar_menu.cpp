/*
 * Builds the sidebar in two forms, a 240 px column with the user's identity and labelled items and
 * a 64 px column of icons, and shows one form at a time. Both forms come from the same sections()
 * list, so an index names the same section in each. Every tap goes to the matching Actions
 * callback, which is checked for being set before it is called. setSelected and setExpanded only
 * switch state on widgets made in the constructor, and the menu's own background is painted from a
 * cached image.
 */
#include "sidebar_menu.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/paint_kit.h"
#include "widgets/sidebar_toggle.h"

namespace korvyn::client {

using paint::withOpacity;

namespace {
const QColor kBlue(0xFF2E75B6), kSky(0xFF58A6FF), kRed(0xFFEF4444), kMuted(0xFF5A7A9A), kLabel(0xFF6E8FAB);

// A 1 px divider whose colour peaks at the middle and fades to transparent at both ends.
class Line : public QWidget {
 public:
  explicit Line(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, Qt::transparent);
    g.setColorAt(0.5, withOpacity(QColor(0xFF1E4A7A), 0.6));
    g.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), g);
  }
};

// The emblem box, the user's name and the "Vault Active" pill.
class Identity : public QWidget {
 public:
  // Creates the name label and hands it back through the reference, so the menu can set and elide
  // the name later.
  explicit Identity(QLabel*& nameLabel, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignHCenter);
    column->setSpacing(10);
    auto* emblem = new QLabel(QString::fromUtf8("\xF0\x9F\x94\x90"), this);
    emblem->setFixedSize(72, 72);
    emblem->setAlignment(Qt::AlignCenter);
    emblem->setStyleSheet(
        "QLabel { font-size: 32px; border-radius: 18px; background: qlineargradient(x1:0,y1:0,x2:1,y2:1,"
        " stop:0 #2E75B6, stop:1 #1A4D7A); }");
    column->addWidget(emblem, 0, Qt::AlignHCenter);
    nameLabel = new QLabel(this);
    nameLabel->setAlignment(Qt::AlignCenter);
    nameLabel->setStyleSheet("color: white; font-size: 15px; font-weight: 600;");
    column->addWidget(nameLabel, 0, Qt::AlignHCenter);
    auto* pill = new QLabel(QString::fromUtf8("\u25CF  Vault Active"), this);
    pill->setStyleSheet(
        "QLabel { color: #22C55E; font-size: 11px; font-weight: 600; padding: 3px 10px; border-radius: 10px;"
        " background: rgba(34,197,94,0.12); border: 1px solid rgba(34,197,94,0.35); }");
    column->addWidget(pill, 0, Qt::AlignHCenter);
  }
};

}  // namespace

// ---- expanded item ----

SidebarItem::SidebarItem(QString icon, QString label, bool active, bool danger, std::function<void()> onTap,
                         QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), label_(std::move(label)), active_(active), danger_(danger),
      on_tap_(std::move(onTap)) {
  // 46 px tall; the painted pill is inset 3 px top and bottom, leaving 40 px.
  setFixedHeight(46);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // t runs from 0 to 1 over 160 ms, each step repainting; enter and leave only steer its
  // direction.
  paint::setUpTween(ctrl_, this, 160, QEasingCurve::OutCubic);
}

void SidebarItem::setActive(bool active) {
  active_ = active;
  update();
}

void SidebarItem::enterEvent(QEnterEvent*) {
  hovered_ = true;
  ctrl_.setDirection(QAbstractAnimation::Forward);
  // A running tween just turns round from its current value; only a stopped one is restarted, so a
  // quick re-entry doesn't jump back to 0.
  if (ctrl_.state() != QAbstractAnimation::Running) ctrl_.start();
}

void SidebarItem::leaveEvent(QEvent*) {
  hovered_ = false;
  ctrl_.setDirection(QAbstractAnimation::Backward);
  if (ctrl_.state() != QAbstractAnimation::Running) ctrl_.start();
}

void SidebarItem::mouseReleaseEvent(QMouseEvent* e) {
  // Fires only when a left-button release ends inside the item, so dragging off before releasing
  // cancels the tap.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_tap_) on_tap_();
}

void SidebarItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double t = ctrl_.currentValue().toDouble();
  const QColor accent = danger_ ? kRed : kBlue, glow = danger_ ? kRed : kSky;
  // Inset 12 px at the sides and 3 px top and bottom; at the 240 px expanded width the box is
  // 216×40.
  const QRectF box = QRectF(rect()).adjusted(12, 3, -12, -3);
  // Grows about its left centre.
  const double s = 1.0 + 0.03 * t;
  // Scaling between the two translations keeps the left centre fixed: at t = 1 the 216 px box
  // reaches about 222 px and grows only to the right.
  p.translate(box.left(), box.center().y());
  p.scale(s, s);
  p.translate(-box.left(), -box.center().y());
  const bool lit = active_ || hovered_;
  // The glow follows t, so an active item at rest (t = 0) shows none; it appears only while the
  // hover tween runs.
  if (lit) paint::drawGlow(p, box, 12, 12, 0, glow, 0.15 * t);
  if (active_) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, withOpacity(accent, 0.18));
    g.setColorAt(1, withOpacity(accent, 0.06));
    p.setBrush(g);
    p.setPen(QPen(withOpacity(accent, 0.40), 1.1));
    p.drawRoundedRect(box, 12, 12);
  } else if (hovered_) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, withOpacity(accent, 0.10));
    g.setColorAt(1, Qt::transparent);
    p.setBrush(g);
    p.setPen(QPen(withOpacity(accent, 0.18), 1.0));
    p.drawRoundedRect(box, 12, 12);
  }
  const QRectF iconBox(box.left() + 8, box.center().y() - 16, 32, 32);
  if (lit) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(accent, 0.15));
    p.drawRoundedRect(iconBox, 8, 8);
  }
  paint::drawIcon(p, iconBox, icon_, lit ? accent : kMuted, 18);
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(active_ ? QFont::DemiBold : QFont::Normal);
  p.setFont(f);
  p.setPen(lit ? (danger_ ? kRed : QColor(Qt::white)) : kLabel);
  // The label starts 12 px past the icon tile, 52 px into the box, and is 70 px narrower than the
  // box, leaving 18 px on the right for the active dot.
  p.drawText(QRectF(iconBox.right() + 12, box.top(), box.width() - 70, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
             label_);
  if (active_) {
    // A 5 px dot from 16 to 11 px in from the box's right edge marks the active section.
    const QRectF dot(box.right() - 16, box.center().y() - 2.5, 5, 5);
    paint::drawGlow(p, dot, 2.5, 6, 0, accent, 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(dot);
  }
}

// ---- collapsed icon ----

CollapsedIcon::CollapsedIcon(QString icon, bool active, bool danger, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), active_(active), danger_(danger), on_tap_(std::move(onTap)) {
  setFixedSize(56, 50);  // 42 square, 4 px above and below, room to grow
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  paint::setUpTween(ctrl_, this, 150, QEasingCurve::OutCubic);
}

void CollapsedIcon::setActive(bool active) {
  active_ = active;
  update();
}

// Danger comes first, so the logout icon stays red; otherwise active is sky blue and the rest
// muted.
QColor CollapsedIcon::iconColor() const { return danger_ ? kRed : active_ ? kSky : kMuted; }

void CollapsedIcon::enterEvent(QEnterEvent*) {
  ctrl_.setDirection(QAbstractAnimation::Forward);
  if (ctrl_.state() != QAbstractAnimation::Running) ctrl_.start();
}

void CollapsedIcon::leaveEvent(QEvent*) {
  ctrl_.setDirection(QAbstractAnimation::Backward);
  if (ctrl_.state() != QAbstractAnimation::Running) ctrl_.start();
}

void CollapsedIcon::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && on_tap_) on_tap_();
}

void CollapsedIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The 42 px square is centred horizontally, (56 - 42) / 2 = 7 px each side, and 4 px from the
  // top.
  const QRectF box((width() - 42) / 2.0, 4, 42, 42);
  // Grows up to 15 % about its centre: 42 px becomes about 48.3, about 3.2 px per side, which
  // still fits within the 4 px margin.
  const double s = 1.0 + 0.15 * ctrl_.currentValue().toDouble();
  p.translate(box.center());
  p.scale(s, s);
  p.translate(-box.center());
  if (active_) {
    // Only the active icon gets a tile and glow; hover only scales.
    paint::drawGlow(p, box, 10, 10, 0, kBlue, 0.25);
    p.setBrush(withOpacity(kBlue, 0.18));
    p.setPen(QPen(withOpacity(kBlue, 0.40), 1));
    p.drawRoundedRect(box, 10, 10);
  }
  paint::drawIcon(p, box, icon_, iconColor(), 20);
}

// ---- the menu ----

const QList<std::pair<QString, QString>>& SidebarMenu::sections() {
  // Order fixes each section's index, the number passed to onItem and used by setSelected and
  // `selected`; each pair is label then icon name.
  static const QList<std::pair<QString, QString>> list = {
      {"Dashboard", "dashboard"}, {"Passwords", "vpn_key"}, {"Documents", "folder"}, {"Notes", "note"},
      {"Risk Dashboard", "assessment"}, {"Backup", "backup"}, {"Profile", "person"}};
  return list;
}

SidebarMenu::SidebarMenu(int selected, Actions actions, QString userName, bool expanded, QWidget* parent)
    : QWidget(parent), selected_(selected), actions_(std::move(actions)), expanded_(expanded) {
  auto* stackLayout = new QVBoxLayout(this);
  stackLayout->setContentsMargins(0, 0, 0, 0);

  expanded_form_ = new QWidget(this);
  auto* ex = new QVBoxLayout(expanded_form_);
  ex->setContentsMargins(0, 12, 0, 20);
  ex->setSpacing(2);
  // Reads actions_ at tap time and does nothing while onToggle is unset.
  toggle_ = new SidebarToggleIcon([this] { if (actions_.onToggle) actions_.onToggle(); }, true, expanded_form_);
  ex->addWidget(toggle_, 0, Qt::AlignLeft);
  ex->addStretch(1);
  ex->addWidget(new Identity(user_name_, expanded_form_));
  ex->addStretch(1);
  ex->addWidget(new Line(expanded_form_));
  // Items are added in sections() order, so items_[i] is section i; logout is appended after them
  // and takes the last slot.
  for (int i = 0; i < sections().size(); ++i) {
    auto* item = new SidebarItem(sections()[i].second, sections()[i].first, i == selected_, false,
                                 [this, i] { if (actions_.onItem) actions_.onItem(i); }, expanded_form_);
    items_ << item;
    ex->addWidget(item);
  }
  ex->addWidget(new Line(expanded_form_));
  auto* logout = new SidebarItem("logout", "Logout", false, true, [this] { if (actions_.onLogout) actions_.onLogout(); },
                                 expanded_form_);
  items_ << logout;
  ex->addWidget(logout);

  collapsed_form_ = new QWidget(this);
  auto* co = new QVBoxLayout(collapsed_form_);
  co->setContentsMargins(0, 12, 0, 20);
  co->setSpacing(0);
  collapsed_toggle_ =
      new SidebarToggleIcon([this] { if (actions_.onToggle) actions_.onToggle(); }, false, collapsed_form_);
  co->addWidget(collapsed_toggle_, 0, Qt::AlignHCenter);
  for (int i = 0; i < sections().size(); ++i) {
    auto* icon = new CollapsedIcon(sections()[i].second, i == selected_, false,
                                   [this, i] { if (actions_.onItem) actions_.onItem(i); }, collapsed_form_);
    icons_ << icon;
    co->addWidget(icon, 0, Qt::AlignHCenter);
  }
  co->addStretch(1);
  auto* logoutIcon = new CollapsedIcon("logout", false, true, [this] { if (actions_.onLogout) actions_.onLogout(); },
                                       collapsed_form_);
  // As in the expanded form, icons_[i] is section i and logout is last.
  icons_ << logoutIcon;
  co->addWidget(logoutIcon, 0, Qt::AlignHCenter);

  stackLayout->addWidget(expanded_form_);
  stackLayout->addWidget(collapsed_form_);
  // Runs after both forms exist, because it writes to the label Identity created and hides one of
  // the forms.
  setUserName(userName);
  setExpanded(expanded);
}

void SidebarMenu::setSelected(int index) {
  selected_ = index;
  // Loops over the sections only, so the logout entries at the end of items_ and icons_ never
  // become active; an index outside the sections leaves none active.
  for (int i = 0; i < sections().size(); ++i) {
    items_[i]->setActive(i == index);
    icons_[i]->setActive(i == index);
  }
}

void SidebarMenu::setExpanded(bool expanded) {
  expanded_ = expanded;
  expanded_form_->setVisible(expanded);
  collapsed_form_->setVisible(!expanded);
  // The fixed width is what the surrounding layout sees: 240 px expanded, 64 px collapsed.
  setFixedWidth(expanded ? 240 : 64);
  update();
}

void SidebarMenu::setUserName(const QString& name) {
  // Elided at 200 px with an ellipsis on the right, so a long name stays on one line within the
  // expanded form.
  user_name_->setText(user_name_->fontMetrics().elidedText(name, Qt::ElideRight, 200));
}

void SidebarMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Drawn once per size and form, then copied.
  const QSize pixels = size() * devicePixelRatio();
  // Redrawn only when the device-pixel size or the form changes; otherwise the earlier image is
  // copied as is.
  if (background_.size() != pixels || background_expanded_ != expanded_) {
    background_ = QImage(pixels, QImage::Format_RGB32);  // opaque: copied without blending
    // With the ratio set, the image draws at logical size while keeping full resolution on
    // high-density screens.
    background_.setDevicePixelRatio(devicePixelRatio());
    background_expanded_ = expanded_;
    QPainter bp(&background_);
    // Expanded runs diagonally; collapsed runs straight top to bottom.
    QLinearGradient g = expanded_ ? QLinearGradient(rect().topLeft(), rect().bottomRight())
                                  : QLinearGradient(rect().topLeft(), rect().bottomLeft());
    g.setColorAt(0, QColor(0xFF0E2340));
    g.setColorAt(1, QColor(0xFF0C1E36));
    bp.fillRect(rect(), g);
    // A faint 1 px line on the right edge separates the menu from the page.
    bp.fillRect(QRectF(width() - 1, 0, 1, height()), withOpacity(QColor(0xFF1E4A7A), 0.45));
  }
  p.drawImage(0, 0, background_);
}

}  // namespace korvyn::client
