/*
 * Fills the bar from two sources, the monitor's servers and the store's projects with their
 * selection. A change signal from either leads into ServersStrip::refresh(), the one place where
 * chips are made, updated, ordered and retired. Data goes down as copies: a chip holds its own
 * LocalServer and hands clicks and menu choices to the monitor without touching the strip, which
 * moves again when the monitor reports a new list. The chip and the "+N" button share the capsule
 * painting and hit test, and both read their HoverFade while painting.
 */
#include "app/servers/servers_strip.hpp"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "app/servers/server_bits.hpp"
#include "app/servers/server_monitor.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/hover_fade.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/servers/server_groups.hpp"

namespace orvane {

namespace {

// Linear blend of each channel, alpha included: t = 0 gives a, t = 1 gives b, and a channel going
// from 0.2 to 0.6 is 0.3 at t = 0.25. Nothing clamps t here, so it has to come in between 0 and 1.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

// The capsule of a chip and of the more button: its fill and outline by hover.
void paintCapsule(QPainter& p, const QRectF& r, double hover) {
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole outline inside
    // the widget instead of clipping its outer half.
    const QRectF shape = r.adjusted(0.5, 0.5, -0.5, -0.5);
    // The fill goes from 5 % white at rest to 9 % at full hover, in step with the outline's blend.
    p.setBrush(white(0.05 + 0.04 * hover));
    p.setPen(QPen(mix(qColor(Theme::hairline), withOpacity(Theme::accent, 0.35), hover), 1));
    p.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
}

// The rounded ends count, the corners beside them do not: with a height of 24 the radius is 12,
// and the point (0, 0) lies about 17 from the end's centre, so it is outside.
bool inCapsule(const QRect& r, const QPoint& pos) {
    QPainterPath path;
    path.addRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
    return path.contains(QPointF(pos));
}

// Used by both sizeHint() and paintEvent(), so that the measured width and the drawn one stay the
// same.
constexpr int kDot = 6;
constexpr int kArrow = 9;

}  // namespace

// --- Chip --------------------------------------------------------------------------

ServerChip::ServerChip(ServerMonitor& monitor, const LocalServer& server, QWidget* parent)
    : QAbstractButton(parent), monitor_(monitor), fade_(new HoverFade(this)) {
    setCursor(Qt::PointingHandCursor);
    // A click on a chip leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setServer(server);
    // Reads server_ at the time of the click, so a chip updated in place opens its present URL.
    connect(this, &QAbstractButton::clicked, this, [this] { monitor_.open(server_); });
}

// The framework text is kept because measuring and painting both need it. New texts may change the
// width, hence updateGeometry(); update() covers a change that leaves the size as it was.
void ServerChip::setServer(const LocalServer& server) {
    server_ = server;
    framework_ = serverFramework(server);
    setToolTip(QString::fromStdString(formatText(L10n::t("servers.help"), {server.url()})));
    updateGeometry();
    update();
}

QString ServerChip::address() const { return serverAddress(server_); }

// The same walk from left to right as in paintEvent(); a gap changed in one must be changed in the
// other. The fixed parts add up to 56, so an address of 90 and a label of 40 make a chip 186 wide.
QSize ServerChip::sizeHint() const {
    const QFontMetrics address(pointFont(12, QFont::DemiBold, FontFace::monospaced));
    const QFontMetrics label(pointFont(12));
    const int width = 10 + kDot + 7 + address.horizontalAdvance(this->address()) + 7 +
                      label.horizontalAdvance(framework_) + 7 + kArrow + 10;
    // Depends on the fonts alone, not on the texts, so chips are equally high; refresh() relies on
    // that.
    const int height = std::max(address.height(), label.height()) + 8;
    return {width, height};
}

void ServerChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double hover = fade_->amount();
    paintCapsule(p, QRectF(rect()), hover);
    // x is the left edge of the next part: the dot starts at 10, the address at 10 + 6 + 7 = 23.
    double x = 10;
    const double mid = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(qColor(Theme::green));
    p.drawEllipse(QRectF(x, mid - kDot / 2.0, kDot, kDot));
    x += kDot + 7;
    const QFont addressFont = pointFont(12, QFont::DemiBold, FontFace::monospaced);
    p.setFont(addressFont);
    p.setPen(qColor(Theme::textPrimary));
    const int addressWidth = QFontMetrics(addressFont).horizontalAdvance(address());
    // The box is 1 px wider than the measured text so that rounding cannot cut the last glyph; x
    // still advances by the measured width, as sizeHint() counts it.
    p.drawText(QRectF(x, 0, addressWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, address());
    x += addressWidth + 7;
    const QFont labelFont = pointFont(12);
    p.setFont(labelFont);
    p.setPen(qColor(Theme::textSecondary));
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(framework_);
    p.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, framework_);
    x += labelWidth + 7;
    // The arrow keeps its place while hidden.
    if (hover > 0) {
        p.setOpacity(hover);
        const QPixmap arrow = symbolPixmap("arrow.up.right", kArrow, qColor(Theme::accent), devicePixelRatioF());
        // The source rectangle is the whole pixmap in its own pixels, so a pixmap made for a
        // denser screen still lands in 9 x 9 logical units.
        p.drawPixmap(QRectF(x, mid - kArrow / 2.0, kArrow, kArrow), arrow, QRectF(arrow.rect()));
    }
}

void ServerChip::enterEvent(QEnterEvent* event) {
    fade_->setHovering(true);
    QAbstractButton::enterEvent(event);
}

void ServerChip::leaveEvent(QEvent* event) {
    fade_->setHovering(false);
    QAbstractButton::leaveEvent(event);
}

QMenu* ServerChip::makeMenu() {
    // By value: the chip may go while the menu is open.
    ServerMonitor* monitor = &monitor_;
    // The copy also keeps the menu on the server it was opened for if setServer() gives the chip
    // new data meanwhile. The monitor is held by pointer and has to outlive the menu.
    const LocalServer server = server_;
    return serverMenu(
        this, [monitor, server] { monitor->open(server); }, [server] { copyServerUrl(server); },
        // No confirmation here, unlike the panel.
        [monitor, server] { monitor->stop(server); });
}

// popup() returns at once, so scans and refreshes go on while the menu is open.
void ServerChip::contextMenuEvent(QContextMenuEvent* event) { makeMenu()->popup(event->globalPos()); }

// QAbstractButton asks this for presses and releases, so a click in a corner outside the capsule
// does nothing.
bool ServerChip::hitButton(const QPoint& pos) const { return inCapsule(rect(), pos); }

// --- More button -------------------------------------------------------------------

MoreServersButton::MoreServersButton(AppStore& store, QWidget* parent)
    : QAbstractButton(parent), fade_(new HoverFade(this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(localized("servers.strip.moreHelp"));
    connect(this, &QAbstractButton::clicked, this, [&store] {
        // Read before closeOverlays(), which may change the answer; the panel then goes to the
        // opposite of what the user saw. The store is captured by reference and must outlive the
        // button.
        const bool shown = store.isPanelShown(AppStore::Panel::servers);
        store.closeOverlays();
        store.setPanelShown(AppStore::Panel::servers, !shown);
    });
}

// The button's text is the only record of the count. An unchanged one returns early and costs no
// new layout; going from "+9" to "+10" needs one, since sizeHint() measures the text.
void MoreServersButton::setCount(std::size_t count) {
    const QString text = QStringLiteral("+%1").arg(count);
    if (text == this->text()) return;
    setText(text);
    updateGeometry();
}

// Must use the font of paintEvent(); the extra 16 and 6 leave 8 at each side and 3 above and
// below.
QSize MoreServersButton::sizeHint() const {
    const QFontMetrics metrics(pointFont(11.5, QFont::DemiBold, FontFace::monospaced));
    return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 6};
}

void MoreServersButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double hover = fade_->amount();
    paintCapsule(p, QRectF(rect()), hover);
    p.setFont(pointFont(11.5, QFont::DemiBold, FontFace::monospaced));
    p.setPen(mix(qColor(Theme::textSecondary), qColor(Theme::textPrimary), hover));
    p.drawText(rect(), Qt::AlignCenter, text());
}

void MoreServersButton::enterEvent(QEnterEvent* event) {
    fade_->setHovering(true);
    QAbstractButton::enterEvent(event);
}

void MoreServersButton::leaveEvent(QEvent* event) {
    fade_->setHovering(false);
    QAbstractButton::leaveEvent(event);
}

bool MoreServersButton::hitButton(const QPoint& pos) const { return inCapsule(rect(), pos); }

// --- Strip -------------------------------------------------------------------------

ServersStrip::ServersStrip(AppStore& store, ServerMonitor& monitor, QWidget* parent)
    : QWidget(parent), store_(store), monitor_(monitor) {
    setObjectName(QStringLiteral("ServersStrip"));
    // As high as its chips, whatever the column's height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row_ = new QHBoxLayout(this);
    row_->setSpacing(10);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolPixmap("dot.radiowaves.left.and.right", 13, qColor(Theme::green), devicePixelRatioF()));
    row_->addWidget(symbol);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Made without a parent because setWidget() below takes ownership.
    auto* chips = new QWidget;
    chips->setAutoFillBackground(false);
    chipRow_ = new QHBoxLayout(chips);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(6);
    // Stays the last item: refresh() inserts the chips before it, and it takes the spare width so
    // that they gather on the left.
    chipRow_->addStretch(1);
    scroll_->setWidget(chips);
    row_->addWidget(scroll_, 1);

    more_ = new MoreServersButton(store_, this);
    more_->hide();
    row_->addWidget(more_);
    setTitlebarGutter(0);

    // The selection matters as well as the two lists, since it decides which project's servers are
    // shown.
    connect(&monitor_, &ServerMonitor::serversChanged, this, &ServersStrip::refresh);
    connect(&store_, &AppStore::projectsChanged, this, &ServersStrip::refresh);
    connect(&store_, &AppStore::selectionChanged, this, &ServersStrip::refresh);
    refresh();
}

std::vector<LocalServer> ServersStrip::projectServers(const AppStore& store, const ServerMonitor& monitor) {
    std::vector<std::string> paths;
    for (const Project& project : store.projects()) paths.push_back(project.path);
    const Project* current = store.selectedProject();
    // Without a selected project an empty optional is passed on, together with the paths of all
    // projects.
    return ServerScan::projectServers(monitor.servers(), paths,
                                      current != nullptr ? std::optional(current->path) : std::nullopt);
}

void ServersStrip::setTitlebarGutter(double gutter) {
    // At least 12 on the leading side, then rounded to the nearest pixel: 0 gives 12, 78.6 gives
    // 79.
    row_->setContentsMargins(static_cast<int>(std::max(gutter, 12.0) + 0.5), 5, 12, 5);
}

std::vector<ServerChip*> ServersStrip::chips() const {
    std::vector<ServerChip*> out;
    for (const auto& [id, chip] : chips_) out.push_back(chip);
    return out;
}

// Matches the new list against the present chips, retires those left over, puts the rest in order
// and then sizes the strip. It does not touch the strip's own visibility; hasServers() tells
// whether there is something to show.
void ServersStrip::refresh() {
    const std::vector<LocalServer> shown = projectServers(store_, monitor_);
    // Chips by id: a server that stays keeps its chip (and its hover).
    std::map<std::string, ServerChip*> old(chips_.begin(), chips_.end());
    std::vector<std::pair<std::string, ServerChip*>> next;
    for (const LocalServer& server : shown) {
        std::string id = server.id();
        ServerChip* chip = nullptr;
        if (const auto it = old.find(id); it != old.end()) {
            chip = it->second;
            // What is still in old after the loop are the chips whose server is gone.
            old.erase(it);
            if (!(chip->server() == server)) chip->setServer(server);
        } else {
            chip = new ServerChip(monitor_, server, scroll_->widget());
        }
        next.emplace_back(std::move(id), chip);
    }
    for (const auto& [id, chip] : old) {
        // Hidden at once, since deleteLater() waits for the event loop. A direct delete could
        // destroy a chip whose own click or menu event is still being handled.
        chip->hide();
        chip->deleteLater();
    }
    for (std::size_t i = 0; i < next.size(); ++i) {
        // Taking each chip out and inserting it at its index gives the new order whatever the old
        // one was: from A, B to B, A, the first step already yields B, A. For a new chip the
        // removal does nothing.
        chipRow_->removeWidget(next[i].second);
        chipRow_->insertWidget(static_cast<int>(i), next[i].second);
        next[i].second->show();
    }
    chips_ = std::move(next);
    const std::size_t all = monitor_.servers().size();
    // Without a chip there is no strip, so no count of the others either.
    const bool more = !shown.empty() && all > shown.size();
    more_->setVisible(more);
    // The sizes are unsigned; more being true guarantees that the difference is above zero. Five
    // servers with two shown give "+3".
    if (more) more_->setCount(all - shown.size());
    // The first chip stands for the others, and no chips give a height of 0. The strip's fixed
    // vertical policy then follows this height.
    const int chipHeight = chips_.empty() ? 0 : chips_.front().second->sizeHint().height();
    scroll_->setFixedHeight(chipHeight);
}

void ServersStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), white(0.025));
    // The dividing line fills the lowest pixel row inside the strip.
    p.fillRect(QRectF(0, height() - 1, width(), 1), qColor(Theme::hairline));
}

}  // namespace orvane
