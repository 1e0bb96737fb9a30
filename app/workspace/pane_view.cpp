/*
 * Draws one leaf of a project's pane tree: a framed column of header, terminal and footer while
 * the leaf has a session, or a placeholder that opens the launcher when clicked. State flows
 * through refresh(), which compares the current session with the one on show, rebuilds the column
 * when they differ, lets the update methods write what changed, then repaints the parts of the
 * frame that look different. The build methods fill a fresh Column with widgets and must run
 * before the update methods that read it. Session signals are folded into one queued refresh.
 * Actions leave through the callbacks in store_, which may be unset and are tested before each
 * call.
 */
#include "app/workspace/pane_view.hpp"
#include "app/ui/session_drag.hpp"

#include <QApplication>
#include <QDrag>
#include <QFontDatabase>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/platform/terminal/terminal_engine.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/ui/brand_icon.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/confirmations.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "app/usage/activity_sheet.hpp"
#include "app/workspace/popover_position.hpp"
#include "app/workspace/terminal_host_view.hpp"
#include "app/workspace/terminal_search_bar.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/foundation/time.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/session_kind.hpp"
#include "core/model/theme.hpp"
#include "core/workspace/agent_footer.hpp"
#include "core/workspace/pane_chrome.hpp"

namespace orvane {

namespace {


// The two opacities multiply, so a colour of opacity 0.5 asked for at 0.5 ends at 0.25. Passing 1
// keeps the colour's own opacity, which is how paintEvent uses it for the status colours.
QColor withAlpha(const Color& c, double opacity) {
    QColor q = qColor(c);
    q.setAlphaF(static_cast<float>(c.opacity * opacity));
    return q;
}

// The channels are written as 0 to 255 and alpha as a fraction, so opaque white becomes
// rgba(255,255,255,1).
QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// Any status besides done and failed counts as live, waiting included. The answer decides whether
// closing asks first and whether the footer's menus can be used.
bool isLive(SessionStatus status) {
    return status.which() != SessionStatus::Case::done && status.which() != SessionStatus::Case::failed;
}

// The caller connects the click. The object name matters beyond styling: activateClose finds its
// anchor by the name closeButton.
QToolButton* iconTile(const char* symbol, const QString& help, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(symbolIcon(symbol, qColor(Theme::textSecondary)));
    button->setIconSize(QSize(11, 11));
    button->setFixedSize(18, 16);
    button->setToolTip(help);
    button->setAutoRaise(true);
    // A typed space must never press it: the keyboard stays the terminal's.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton{background:rgba(255,255,255,0.06);border:none;border-radius:4px;}"));
    return button;
}

QLabel* monoLabel(const QString& text, const QColor& colour, double size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cssColor(colour)));
    return label;
}

// A borderless menu button: a label widget that opens `menu` on a click.
QToolButton* menuButton(const QString& text, const QColor& colour, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    // InstantPopup opens the attached menu on the press itself, so callers attach a menu and
    // connect no click handler.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(11);
    button->setFont(font);
    // The menu-indicator rule removes the arrow Qt would draw. A later setStyleSheet replaces this
    // sheet whole, so code that recolours the button has to repeat the rule.
    button->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;background:transparent;}"
                                         "QToolButton::menu-indicator{image:none;width:0;}")
                              .arg(cssColor(colour)));
    return button;
}

// The effort meter: one bar per level, rising, gold up to the current one.
QPixmap effortBars(int count, int index, qreal ratio) {
    // A bar is 2.5 wide with a gap of 1.5, and each bar is 1.6 taller than the one before. Five
    // levels give 5 * 2.5 + 4 * 1.5 = 18.5 by 4 + 1.6 * 4 = 10.4, rounded up to 19 by 11 so the
    // last bar is not cut.
    const double width = count * 2.5 + std::max(0, count - 1) * 1.5;
    const double height = 4 + 1.6 * std::max(0, count - 1);
    QPixmap pixmap(QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))) * ratio);
    // The pixmap is allocated in device pixels; setting the ratio before painting lets the drawing
    // below stay in logical units on every screen.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double h = 4 + 1.6 * i;
        p.setBrush(i <= index ? qColor(Theme::gold) : QColor::fromRgbF(1, 1, 1, 0.14f));
        // Bars start every 4 units, which is bar plus gap, and height - h stands them on one
        // baseline: of five, the first has its top at 6.4 and the last at 0.
        p.drawRoundedRect(QRectF(i * 4.0, height - h, 2.5, h), 1, 1);
    }
    return pixmap;
}

// The context gauge's track with its fill.
QPixmap gaugeTrack(double fraction, const QColor& fill, qreal ratio) {
    // The size must match the fixed 42 by 4 of the label that buildContextGauge makes for it. The
    // fill is a share of that width: a fraction of 0.5 paints 21 units, and one above 1 is cut at
    // the pixmap's edge.
    QPixmap pixmap(QSize(42, 4) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.08f));
    p.drawRoundedRect(QRectF(0, 0, 42, 4), 2, 2);
    // At zero the bare track stays.
    if (fraction > 0) {
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0, 0, 42 * fraction, 4), 2, 2);
    }
    return pixmap;
}

}  // namespace

// The column's widgets, and what each shows now: a value that did not change
// costs nothing, and one that did is set on the widget already there.
struct PaneView::Column {
    QWidget* header = nullptr;
    QLabel* dot = nullptr;
    QLabel* tintDot = nullptr;
    QLabel* title = nullptr;
    QLabel* request = nullptr;
    QToolButton* port = nullptr;
    // Set by buildControls, which serves both the header and the empty pane, so either form of the
    // column has one.
    QToolButton* close = nullptr;
    // Null until the first search in this column; updateSearch makes it.
    TerminalSearchBar* search = nullptr;

    QWidget* footer = nullptr;
    QWidget* noticeStrip = nullptr;
    QLabel* banner = nullptr;
    QToolButton* model = nullptr;
    QToolButton* effort = nullptr;
    QToolButton* permission = nullptr;
    QWidget* gauge = nullptr;
    QLabel* gaugeTrack = nullptr;
    QLabel* gaugeText = nullptr;
    QLabel* pill = nullptr;

    // Null while the column shows a session. updateEmpty relies on that to notice that the column
    // is of the other form.
    QWidget* empty = nullptr;
    QLabel* emptyIcon = nullptr;
    QLabel* emptyText = nullptr;

    // Read by both updateHeader and updateFooter and written by updateColumn after they have run.
    // Empty after a rebuild, so the first update counts as a change and sets the styles and fonts.
    std::optional<bool> focused;
    std::optional<QRgb> dotColour;
    std::optional<std::optional<int>> tint;
    std::optional<std::optional<int>> portShown;
    // The current level followed by the levels on offer, joined by newlines; the permission key is
    // built in the same way.
    std::optional<std::string> effortShown;
    std::optional<std::string> permissionShown;
    std::optional<std::string> gaugeShown;
    // Optional so that the first updateEmpty differs from both true and false and paints the
    // placeholder.
    std::optional<bool> hovering;
};

// The leaf and the store must be in place before refresh() at the end, which builds the first
// column from them.
PaneView::PaneView(PaneStore store, const Uuid& projectID, const PaneNode::Leaf& leaf, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), projectID_(projectID), leaf_(leaf) {
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    layout_ = new QVBoxLayout(this);
    // Inside the frame's inset, and the frame inside the pane's.
    const int inset = static_cast<int>(kPaneInset * 2);
    layout_->setContentsMargins(inset, inset, inset, inset);
    layout_->setSpacing(0);
    refresh();
}

// Defined here, where Column is a complete type, because the unique_ptr that owns one has to see
// the whole type to delete it.
PaneView::~PaneView() = default;

// Looked up afresh on each call, so the answer follows the store. Null stands for an empty leaf, a
// missing callback or an id the store finds no session for, and the pane then shows its
// placeholder.
SessionController* PaneView::session() const {
    if (!leaf_.sessionID || !store_.sessionWithID) return nullptr;
    return store_.sessionWithID(*leaf_.sessionID);
}

bool PaneView::isFocused() const {
    return store_.focusedLeaf && store_.focusedLeaf(projectID_) == leaf_.id;
}

// An unchanged leaf is still refreshed, because focus, the number of panes and the session itself
// come from the store and can change while the leaf stays equal.
void PaneView::setLeaf(const PaneNode::Leaf& leaf) {
    if (leaf == leaf_) {
        refresh();
        return;
    }
    const bool otherSession = leaf.sessionID != leaf_.sessionID;
    leaf_ = leaf;
    // An open popover asks about the session that was here, while its rows act on leaf_ at the
    // moment of the click. Closing it keeps the answer from landing on the newcomer.
    if (otherSession && popover_) popover_->close();
    refresh();
}

// The flag lets one queued call stand for any number of changes before the event loop turns. The
// call is posted to this object, so Qt drops it if the pane is destroyed first.
void PaneView::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

// Safe to call at any time, directly or from the queue. Order matters: the column has to fit the
// session before the update methods touch its widgets, and the frame is judged last.
void PaneView::refresh() {
    // Cleared before the work, so a change that arrives during this refresh can queue another
    // instead of being swallowed.
    refreshQueued_ = false;
    SessionController* s = session();
    const std::optional<Uuid> shown = s ? std::optional(s->id()) : std::nullopt;
    // Compares session ids, with no session as a value of its own: going from one session to none,
    // or from one to another, rebuilds, while a status change within a session does not.
    const bool rebuilt = !built_ || shown != shownSession_;
    if (rebuilt) rebuild();
    if (s) {
        updateColumn(*s);
    } else {
        updateEmpty();
    }
    // The frame repaints when its look changed, around the terminal, which
    // covers the middle opaquely and repaints its own changes.
    const std::optional<StatusChrome> chrome = s ? std::optional(statusChrome(s->status(), isFocused())) : std::nullopt;
    const bool focused = isFocused();
    // Focus is compared apart from the chrome because an empty pane has no chrome, yet paintEvent
    // gives it a different border when focused.
    if (rebuilt || chrome != paintedChrome_ || focused != paintedFocus_) {
        // Read before paintedChrome_ is overwritten. It holds when the old and new looks both
        // exist and share their wash, which leaves the border as the one thing that can differ.
        const bool sameWash = paintedChrome_ && chrome && paintedChrome_->wash == chrome->wash;
        paintedChrome_ = chrome;
        paintedFocus_ = focused;
        // A new column, or a pane without a terminal, has no area worth sparing, so all of it is
        // repainted.
        if (rebuilt || !host_) {
            QWidget::update();
        } else if (sameWash) {
            // Only the border: the ring outside the column and its corners.
            const int corner = static_cast<int>(std::ceil(kPaneCornerRadius)) + 1;
            // The corner square is the radius rounded up plus one; a radius of 10 would give 11.
            const QRect inner = rect().adjusted(corner, corner, -corner, -corner);
            const int margin = static_cast<int>(kPaneInset * 2);
            QRegion ring = QRegion(rect()) - QRegion(rect().adjusted(margin, margin, -margin, -margin));
            // The ring of the margins misses the parts of the rounded corners that reach further
            // in. Widening inner to the full width and then to the full height makes a cross, and
            // what the cross leaves of the pane is the four corner squares.
            ring += QRegion(rect()) - QRegion(inner.adjusted(-corner, 0, corner, 0)) - QRegion(inner.adjusted(0, -corner, 0, corner));
            QWidget::update(ring);
        } else {
            // The wash shows through the header and footer, not the terminal.
            QWidget::update(QRegion(rect()) - QRegion(QRect(host_->mapTo(this, QPoint(0, 0)), host_->size())));
        }
    }
}

// Replaces the column and carries the terminal's host view over when it still belongs to the same
// session. The host has to be dealt with before content_ goes, and column_ and content_ have to be
// new before any build method runs, since those write into one and parent their widgets to the
// other.
void PaneView::rebuild() {
    built_ = true;
    // Otherwise the session shown before would go on refreshing this pane.
    QObject::disconnect(sessionConnection_);
    SessionController* s = session();
    shownSession_ = s ? std::optional(s->id()) : std::nullopt;
    // A host view serves one session for its whole life.
    if (host_ && (!s || host_->session() != s)) delete host_;
    // A host that is kept must leave content_ first: it is a child of content_ and would be
    // deleted along with it.
    if (host_) host_->setParent(nullptr);
    delete content_;
    // A fresh Column forgets both the old widgets and the values last shown, so the next update
    // writes everything onto the new widgets.
    column_ = std::make_unique<Column>();
    content_ = new QWidget(this);
    content_->setAttribute(Qt::WA_TranslucentBackground);
    // Its square corners would poke out of the frame's rounded ones.
    content_->installEventFilter(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (s) {
        column->addWidget(buildHeader(*s));
        if (!host_) host_ = new TerminalHostView(*s, content_);
        host_->setParent(content_);
        // The stretch gives the terminal all the spare height; header and footer keep their own.
        column->addWidget(host_, 1);
        // setParent hides a widget, so a host carried over from the old column has to be shown
        // again.
        host_->show();
        column->addWidget(buildFooter(*s));
        // A burst of changes updates once, on the next turn.
        sessionConnection_ = connect(s, &SessionController::changed, this, &PaneView::scheduleRefresh);
    } else {
        column->addWidget(buildEmpty(), 1);
    }
    layout_->addWidget(content_);
    // A child added to a parent that is already on screen stays hidden until it is shown.
    content_->show();
}

// The header and footer must both run before column_->focused is written: each compares the new
// focus with the old one, and writing it earlier would leave their backgrounds and the title's
// weight as they were.
void PaneView::updateColumn(SessionController& s) {
    const bool focused = isFocused();
    updateHeader(s, focused);
    updateSearch(s);
    updateFooter(s, focused);
    // Repeated on each refresh because the number of panes changes without this leaf changing.
    if (column_->close) column_->close->setVisible(store_.leafCount && store_.leafCount(projectID_) > 1);
    column_->focused = focused;
    // The terminal counts as focused when both this leaf is the focused one and its session is the
    // selected one; either alone is not enough.
    if (host_) host_->setFocused(focused && store_.selectedSessionID && store_.selectedSessionID() == s.id());
}

// Used by both the header and the empty pane, and records the close button in the Column for later
// updates.
QWidget* PaneView::buildControls() {
    auto* controls = new QWidget(content_);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* right = iconTile("rectangle.split.2x1", localized("pane.splitRight"), "splitRight", controls);
    auto* below = iconTile("rectangle.split.1x2", localized("pane.splitBelow"), "splitBelow", controls);
    connect(right, &QToolButton::clicked, this, [this] {
        // The leaf's id is read at the click, not captured here, so the button acts on the leaf
        // the pane holds by then.
        if (store_.splitPane) store_.splitPane(leaf_.id, PaneAxis::horizontal, projectID_);
    });
    connect(below, &QToolButton::clicked, this, [this] {
        if (store_.splitPane) store_.splitPane(leaf_.id, PaneAxis::vertical, projectID_);
    });
    row->addWidget(right);
    row->addWidget(below);
    auto* close = iconTile("xmark", localized("pane.closeHelp"), "closeButton", controls);
    connect(close, &QToolButton::clicked, this,
            [this] { activateClose(QApplication::keyboardModifiers().testFlag(Qt::AltModifier)); });
    // Shown while the project has a second pane.
    close->setVisible(store_.leafCount && store_.leafCount(projectID_) > 1);
    row->addWidget(close);
    column_->close = close;
    return controls;
}

// A live session closed without Alt brings up the popover; Alt, a finished session or an empty
// pane closes the pane at once. The popover's hide row makes the same closePane call that Alt
// reaches directly.
void PaneView::activateClose(bool alt) {
    SessionController* s = session();
    if (s && isLive(s->status()) && !alt) {
        showClosePopover(findChild<QWidget*>(QStringLiteral("closeButton")));
        return;
    }
    if (store_.closePane) store_.closePane(leaf_.id, projectID_);
}

// Lays out the widgets with no values in them. updateHeader fills them and decides what shows, so
// the parts that depend on the session's state start hidden.
QWidget* PaneView::buildHeader(SessionController& s) {
    Column& c = *column_;
    auto* header = new QWidget(content_);
    c.header = header;
    header->setObjectName(QStringLiteral("paneHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    // eventFilter handles presses here to focus the pane and to start a drag of the session.
    header->installEventFilter(this);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& at) {
        QMenu* menu = buildContextMenu(this);
        // A new menu is made for every request and popup() returns at once, so the menu must
        // delete itself on closing or they would pile up as children of the pane.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(header->mapToGlobal(at));
    });
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(11, 6, 11, 6);
    row->setSpacing(7);

    c.dot = new QLabel(header);
    c.dot->setObjectName(QStringLiteral("statusDot"));
    c.dot->setFixedSize(8, 8);
    row->addWidget(c.dot);

    auto* brand = new QLabel(header);
    brand->setObjectName(QStringLiteral("brandIcon"));
    brand->setPixmap(BrandIcon::pixmap(s.kind(), 12, devicePixelRatioF()));
    row->addWidget(brand);

    c.tintDot = new QLabel(header);
    c.tintDot->setObjectName(QStringLiteral("tintDot"));
    c.tintDot->setFixedSize(6, 6);
    c.tintDot->hide();
    row->addWidget(c.tintDot);

    c.title = new QLabel(header);
    c.title->setObjectName(QStringLiteral("titleLabel"));
    c.title->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(qColor(Theme::textPrimary))));
    // Plain text keeps a title that looks like markup from being rendered as rich text.
    c.title->setTextFormat(Qt::PlainText);
    c.title->setMinimumWidth(0);
    // Ignored with a minimum width of 0 lets the layout squeeze the title below its text's width,
    // so a long one cannot force the pane wider.
    c.title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(c.title, 1);

    // What a waiting agent asks to do, beside its name.
    c.request = new QLabel(header);
    c.request->setObjectName(QStringLiteral("requestLabel"));
    c.request->setTextFormat(Qt::PlainText);
    c.request->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(qColor(color(SessionStatus::waiting)))));
    c.request->setMinimumWidth(0);
    c.request->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    c.request->hide();
    // The same stretch as the title: while shown, the two share the free width equally, and while
    // hidden it takes none.
    row->addWidget(c.request, 1);

    c.port = new QToolButton(header);
    c.port->setObjectName(QStringLiteral("portButton"));
    c.port->setAutoRaise(true);
    c.port->setFocusPolicy(Qt::NoFocus);
    c.port->setStyleSheet(
        QStringLiteral("QToolButton{color:%1;border:none;background:transparent;}").arg(cssColor(qColor(Theme::green))));
    c.port->hide();
    connect(c.port, &QToolButton::clicked, this, [this] {
        const auto port = column_ && column_->portShown ? *column_->portShown : std::nullopt;
        if (port && store_.openUrl) store_.openUrl(QStringLiteral("http://localhost:%1").arg(*port));
    });
    row->addWidget(c.port);
    row->addSpacing(8);
    row->addWidget(buildControls());
    return header;
}

// Brings the header up to date, writing a value to its widget when it differs from the one there.
void PaneView::updateHeader(SessionController& s, bool focused) {
    Column& c = *column_;
    // Also true on the first call after a rebuild, when c.focused is still empty; that is what
    // gives a new header its background, font and fixed heights.
    if (c.focused != focused) {
        c.header->setStyleSheet(
            QStringLiteral("#paneHeader{background:rgba(255,255,255,%1);}").arg(focused ? 0.05 : 0.025));
        QFont font = c.title->font();
        font.setPointSizeF(headerFontSize());
        font.setWeight(focused ? QFont::DemiBold : QFont::Normal);
        c.title->setFont(font);
        // A line of the header's own font: a fallback font's taller lines
        // (Japanese, emoji) would make this header taller than its neighbours.
        c.title->setFixedHeight(QFontMetrics(font).height());
        c.request->setFixedHeight(QFontMetrics(c.request->font()).height());
    }
    const QColor dot = qColor(color(s.status()));
    if (c.dotColour != dot.rgba()) {
        c.dotColour = dot.rgba();
        // A pixmap, not a style sheet: restyling a widget costs more than the paint.
        const qreal ratio = devicePixelRatioF();
        QPixmap disc(QSize(8, 8) * ratio);
        disc.setDevicePixelRatio(ratio);
        disc.fill(Qt::transparent);
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(QRectF(0, 0, 8, 8));
        // The painter has to let go of the pixmap before the label takes its copy.
        p.end();
        c.dot->setPixmap(disc);
    }
    std::optional<int> tint = s.tintIndex();
    // An index outside the table counts as no tint, which keeps tintSwatchColor from being asked
    // for it. With eight tints, -1 and 8 would both clear the dot.
    if (tint && (*tint < 0 || *tint >= static_cast<int>(terminalTints.size()))) tint.reset();
    if (c.tint != tint) {
        c.tint = tint;
        if (tint) {
            c.tintDot->setStyleSheet(
                QStringLiteral("background:%1;border-radius:3px;").arg(cssColor(qColor(tintSwatchColor(*tint)))));
        }
        c.tintDot->setVisible(tint.has_value());
    }
    const QString title = QString::fromStdString(s.displayTitle());
    if (c.title->text() != title) c.title->setText(title);
    const auto& pending = s.pendingRequest();
    // A request can still be pending after the status has moved on, so it is shown only while the
    // session waits.
    const bool asks = pending && s.status() == SessionStatus::waiting;
    const QString request = asks ? QString::fromStdString(ApprovalPolicy::line(*pending)) : QString();
    if (c.request->text() != request) c.request->setText(request);
    // isHidden() tells whether this label itself was hidden, while isVisible() is also false when
    // a parent is not on screen. Being equal to asks means the label is in the wrong state; the
    // footer uses the same test.
    if (c.request->isHidden() == asks) c.request->setVisible(asks);
    const std::optional<int> port = s.detectedPort();
    if (c.portShown != port) {
        c.portShown = port;
        if (port) c.port->setText(QStringLiteral(":%1").arg(*port));
        c.port->setVisible(port.has_value());
    }
}

// The menu comes back empty when there is no session. The caller owns it through the parent it
// passes in.
QMenu* PaneView::buildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The menu can stay open while the session goes away, so its actions hold a guarded pointer
    // and test it when chosen.
    QPointer<SessionController> s = session();
    if (!s) return menu;
    QMenu* colours = menu->addMenu(localized("pane.terminalColor"));
    colours->setObjectName(QStringLiteral("terminalColorMenu"));
    colours->addAction(localized("pane.colorNone"), this, [s] {
        if (s) s->setTintIndex(std::nullopt);
    });
    for (int i = 0; i < static_cast<int>(terminalTints.size()); ++i) {
        // The index is captured by value, because the loop's variable is gone by the time an
        // action is chosen.
        colours->addAction(localized(terminalTints[static_cast<std::size_t>(i)].nameKey), this, [s, i] {
            if (s) s->setTintIndex(i);
        });
    }
    menu->addAction(localized("pane.hideFromPane"), this, [this] {
        if (store_.hideFromPane) store_.hideFromPane(leaf_.id, projectID_);
    });
    menu->addAction(localized("sidebar.closeSession"), this, [this, s] {
        if (!s) return;
        // Asked at the moment of the choice, as the session may have ended while the menu was
        // open. A live one needs confirming; a finished one is closed straight away.
        if (isLive(s->status())) {
            showKillPopover();
        } else if (store_.closeSession) {
            store_.closeSession(s->id());
        }
    });
    return menu;
}

namespace {

// A row of a popover: a title over a subtitle, the whole row a button.
QPushButton* popoverRow(const char* symbol, const QColor& tint, const QString& title, const QString& subtitle,
                        const QString& hint, const char* name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(symbolIcon(symbol, tint));
    QString text = title + QStringLiteral("\n") + subtitle;
    // The hint goes on the title's line, so the hide row reads as title, three spaces, Alt ✕, with
    // the subtitle beneath.
    if (!hint.isEmpty()) text = title + QStringLiteral("   ") + hint + QStringLiteral("\n") + subtitle;
    button->setText(text);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton{text-align:left;color:%1;padding:6px;border:none;}"
                                         "QPushButton:hover{background:rgba(255,255,255,0.06);}")
                              .arg(cssColor(tint)));
    return button;
}

// Owned by the pane, not its anchor: the header goes when the pane shows
// another session, and the popover must not go with it half-answered.
QWidget* makePopover(QWidget* owner, const QString& title, const QString& subtitle) {
    // A popup window closes on a click outside it, and WA_DeleteOnClose then frees it, so
    // dismissing it needs no handler.
    auto* popup = new QWidget(owner, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFixedWidth(250);
    popup->setStyleSheet(QStringLiteral("background:%1;").arg(cssColor(qColor(Theme::panelBackground))));
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    auto* heading = new QLabel(title, popup);
    QFont font = heading->font();
    font.setPointSizeF(13.5);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    column->addWidget(heading);
    auto* sub = new QLabel(subtitle, popup);
    sub->setTextFormat(Qt::PlainText);
    sub->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(qColor(Theme::textSecondary))));
    column->addWidget(sub);
    return popup;
}


}  // namespace

// Offers to hide the pane, leaving the session alone, or to close both. Does nothing when the
// session or the button it hangs on is gone.
void PaneView::showClosePopover(QWidget* anchor) {
    SessionController* s = session();
    if (!s || !anchor) return;
    QWidget* popup = makePopover(this, localized("pane.close.title"), QString::fromStdString(s->displayTitle()));
    popup->setObjectName(QStringLiteral("closePopover"));
    auto* hide = popoverRow("moon.zzz", qColor(Theme::textPrimary), localized("pane.close.hide"),
                            localized("pane.close.hideSubtitle"), QStringLiteral("Alt ✕"), "hideRow", popup);
    auto* kill = popoverRow("power", QColor(Qt::red), localized("pane.close.kill"), localized("pane.close.killSubtitle"), {},
                            "killRow", popup);
    popup->layout()->addWidget(hide);
    popup->layout()->addWidget(kill);
    connect(hide, &QPushButton::clicked, this, [this, popup] {
        // With WA_DeleteOnClose, close() schedules the deletion rather than doing it here, so the
        // row whose click is running outlives its handler.
        popup->close();
        if (store_.closePane) store_.closePane(leaf_.id, projectID_);
    });
    connect(kill, &QPushButton::clicked, this, [this, popup] {
        popup->close();
        // This passes the leaf and not the session; setLeaf closes the popover when the leaf's
        // session changes, which keeps the question and the target together.
        if (store_.closePaneAndSession) store_.closePaneAndSession(leaf_.id, projectID_);
    });
    // Remembered so that setLeaf can close it.
    popover_ = popup;
    showPopover(popup, anchor);
}

// Confirms ending the session from the context menu. Unlike the close popover it hangs on the
// header and asks the store to close the session, not the pane.
void PaneView::showKillPopover() {
    SessionController* s = session();
    QWidget* anchor = findChild<QWidget*>(QStringLiteral("paneHeader"));
    if (!s || !anchor) return;
    auto* popup = new KillSessionPopover(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("killPopover"));
    popup->endRow()->setObjectName(QStringLiteral("killRow"));
    const std::string project = store_.projectName ? store_.projectName(projectID_) : std::string();
    popup->setCard({s->kind(), QString::fromStdString(s->displayTitle()), QString::fromStdString(project), s->status()});
    // Captured by value, so the answer ends the session named on the card even if the pane holds
    // another by then.
    const Uuid id = s->id();
    connect(popup, &KillSessionPopover::endRequested, this, [this, id] {
        if (store_.closeSession) store_.closeSession(id);
    });
    popover_ = popup;
    showPopover(popup, anchor, PopoverPlacement::Align::trailing);
}

QWidget* PaneView::buildFooter(SessionController& s) {
    Column& c = *column_;
    auto* footer = new QWidget(content_);
    c.footer = footer;
    footer->setObjectName(QStringLiteral("paneFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->installEventFilter(this);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildNoticeStrip(footer));
    column->addWidget(buildFooterRow(s, footer));
    // A session that is not an agent and has no model name gets no footer. updateFooter applies
    // the same rule, because a model name may turn up later.
    footer->setVisible(isAgent(s.kind()) || s.modelName());
    return footer;
}

// The amber strip of a notice over the footer's row, hidden until one comes.
QWidget* PaneView::buildNoticeStrip(QWidget* parent) {
    Column& c = *column_;
    const QColor amber = qColor(Theme::amber);
    c.noticeStrip = new QWidget(parent);
    c.noticeStrip->setObjectName(QStringLiteral("noticeStrip"));
    c.noticeStrip->setAttribute(Qt::WA_StyledBackground);
    c.noticeStrip->setStyleSheet(
        QStringLiteral("#noticeStrip{background:%1;}").arg(cssColor(withAlpha(Theme::amber, 0.1))));
    auto* line = new QHBoxLayout(c.noticeStrip);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(6);
    auto* icon = new QLabel(c.noticeStrip);
    icon->setPixmap(symbolPixmap("exclamationmark.circle", 10, amber, devicePixelRatioF()));
    // Kept at the top so the icon stays beside the first line when the text wraps.
    line->addWidget(icon, 0, Qt::AlignTop);
    c.banner = new QLabel(c.noticeStrip);
    c.banner->setObjectName(QStringLiteral("noticeBanner"));
    c.banner->setTextFormat(Qt::PlainText);
    c.banner->setWordWrap(true);
    c.banner->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cssColor(amber)));
    line->addWidget(c.banner, 1);
    c.noticeStrip->hide();
    return c.noticeStrip;
}

// The model, effort and permission menus, the context gauge, the resume
// pill and the activity button.
QWidget* PaneView::buildFooterRow(SessionController& s, QWidget* parent) {
    Column& c = *column_;
    const QColor amber = qColor(Theme::amber);
    const QColor secondary = qColor(Theme::textSecondary);
    auto* rowWidget = new QWidget(parent);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(12);

    c.model = menuButton(QString(), secondary, "modelMenu", rowWidget);
    c.model->setToolTip(localized("pane.modelHelp"));
    // No model list yet: the catalogue is not wired to the pane.
    c.model->setMenu(new QMenu(c.model));
    c.model->hide();
    row->addWidget(c.model);

    c.effort = menuButton(QString(), secondary, "effortMenu", rowWidget);
    c.effort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The menu object is made once and later cleared and refilled, so the button keeps the same
    // menu through changes. The permission button works likewise.
    c.effort->setMenu(new QMenu(c.effort));
    c.effort->hide();
    row->addWidget(c.effort);

    c.permission = menuButton(QString(), secondary, "permissionMenu", rowWidget);
    c.permission->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    c.permission->setMenu(new QMenu(c.permission));
    c.permission->hide();
    row->addWidget(c.permission);

    row->addWidget(buildContextGauge(s, rowWidget));
    row->addWidget(c.gauge);
    // The stretch takes the free width, which pushes the pill and the activity button to the right
    // edge.
    row->addStretch(1);

    c.pill = new QLabel(rowWidget);
    c.pill->setObjectName(QStringLiteral("resumePill"));
    c.pill->setContentsMargins(7, 2, 7, 2);
    c.pill->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:8px;")
                              .arg(cssColor(amber), cssColor(withAlpha(Theme::amber, 0.13))));
    c.pill->setToolTip(localized("settings.resume.body"));
    c.pill->hide();
    row->addWidget(c.pill);

    // Tested while building and not in the updates, so the button exists or not for as long as
    // this column does.
    if (isAgent(s.kind())) {
        auto* activity = new QToolButton(rowWidget);
        activity->setObjectName(QStringLiteral("activityButton"));
        activity->setIcon(symbolIcon("list.bullet.rectangle", secondary));
        activity->setIconSize(QSize(11, 11));
        activity->setAutoRaise(true);
        activity->setFocusPolicy(Qt::NoFocus);
        activity->setToolTip(localized("trace.title"));
        activity->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
        connect(activity, &QToolButton::clicked, this, &PaneView::openActivitySheet);
        row->addWidget(activity);
    }
    return rowWidget;
}

// Fills c.gauge and its parts, which updateFooter then writes to for agents.
QWidget* PaneView::buildContextGauge(SessionController& s, QWidget* parent) {
    Column& c = *column_;
    const QColor secondary = qColor(Theme::textSecondary);
    c.gauge = new QWidget(parent);
    c.gauge->setObjectName(QStringLiteral("contextGauge"));
    auto* gaugeRow = new QHBoxLayout(c.gauge);
    gaugeRow->setContentsMargins(0, 0, 0, 0);
    gaugeRow->setSpacing(5);
    c.gaugeTrack = new QLabel(c.gauge);
    c.gaugeTrack->setFixedSize(42, 4);
    gaugeRow->addWidget(c.gaugeTrack);
    c.gaugeText = monoLabel(QString(), secondary, 10.5, c.gauge);
    gaugeRow->addWidget(c.gaugeText);
    c.gauge->setVisible(isAgent(s.kind()));
    return c.gauge;
}

// Each part keeps to one pattern: write its content when that differs from what is shown, then
// correct its visibility. With no footer to show, the work ends early.
void PaneView::updateFooter(SessionController& s, bool focused) {
    Column& c = *column_;
    const bool shown = isAgent(s.kind()) || s.modelName().has_value();
    if (c.footer->isHidden() == shown) c.footer->setVisible(shown);
    if (!shown) return;
    if (c.focused != focused) {
        c.footer->setStyleSheet(
            QStringLiteral("#paneFooter{background:rgba(255,255,255,%1);}").arg(focused ? 0.05 : 0.025));
    }
    const bool live = isLive(s.status());

    const auto& notice = s.typing().transientNotice();
    // When the notice goes, its text stays in the hidden label; the next notice overwrites it.
    if (notice && c.banner->text() != QString::fromStdString(*notice)) c.banner->setText(QString::fromStdString(*notice));
    if (c.noticeStrip->isHidden() == notice.has_value()) c.noticeStrip->setVisible(notice.has_value());

    std::optional<std::string> label = s.modelName();
    // An agent that has not named its model shows the name of its kind instead, so the model
    // button is not left blank. That name is either a key to translate or text to use as it is.
    if (!label && isAgent(s.kind())) {
        const DisplayText name = displayName(s.kind());
        label = name.isKey ? L10n::t(name.text) : std::string(name.text);
    }
    if (label) {
        const QString text = qs(shortModelName(*label));
        if (c.model->text() != text) c.model->setText(text);
    }
    if (c.model->isHidden() == label.has_value()) c.model->setVisible(label.has_value());
    // After the session has ended the buttons still show their last values but open nothing.
    c.model->setEnabled(live);

    // A menu is made anew only when what it lists changed, so an open one
    // stays open through a status change.
    const bool effortKind = s.kind() == SessionKind::claude || s.kind() == SessionKind::codex;
    const auto& effort = s.effortLevel();
    if (effortKind && effort) {
        const std::vector<std::string> levels = s.typing().availableEfforts();
        // Holding both the level and the list, the key changes with either. A level of high among
        // low, medium and high gives high, low, medium, high, one to a line.
        std::string key = *effort;
        for (const auto& level : levels) key += "\n" + level;
        if (c.effortShown != key) {
            c.effortShown = key;
            const int index = levelIndex(*effort, levels);
            c.effort->setText(QString::fromStdString(*effort));
            const QPixmap bars = effortBars(static_cast<int>(levels.size()), index, devicePixelRatioF());
            c.effort->setIcon(QIcon(bars));
            // The icon size is in logical units: five levels on a screen of ratio 2 make a pixmap
            // of 38 by 22, shown at 19 by 11.
            c.effort->setIconSize(bars.deviceIndependentSize().toSize());
            c.effort->setProperty("levelIndex", index);
            c.effort->setProperty("barCount", static_cast<int>(levels.size()));
            c.effort->setToolTip(qs(formatText(L10n::t("pane.effortHelp"), {std::string_view(*effort)})));
            QMenu* menu = c.effort->menu();
            menu->clear();
            // An open menu can outlast the session, so the actions hold a guarded pointer.
            QPointer<SessionController> guarded = &s;
            for (const auto& level : levels) {
                QAction* action = menu->addAction(QString::fromStdString(level), this, [guarded, level] {
                    if (guarded) guarded->typing().setEffort(level);
                });
                // The current level alone is made checkable, so the others carry no check box.
                // This has to come before setChecked, which has no effect on an action that cannot
                // be checked.
                action->setCheckable(level == *effort);
                action->setChecked(level == *effort);
            }
        }
    }
    const bool effortShown = effortKind && effort.has_value();
    if (c.effort->isHidden() == effortShown) c.effort->setVisible(effortShown);
    c.effort->setEnabled(live);

    const auto& mode = s.permissionMode();
    if (s.kind() == SessionKind::claude && mode) {
        const auto cycle = s.typing().permissionModeCycle();
        // The modes on offer come from the session; the key and the refilled menu follow the
        // effort menu's scheme.
        std::string key = *mode;
        for (const auto& entry : cycle) key += "\n" + entry;
        if (c.permissionShown != key) {
            c.permissionShown = key;
            const PermissionStyle style = permissionStyle(*mode);
            c.permission->setText(QString::fromStdString(style.label));
            // A style sheet replaces the one before it, so the borderless look and the hidden
            // indicator are repeated here with the new colour.
            c.permission->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;background:transparent;}"
                                                       "QToolButton::menu-indicator{image:none;width:0;}")
                                            .arg(cssColor(qColor(style.tint))));
            c.permission->setIcon(symbolIcon(style.symbol, qColor(style.tint)));
            c.permission->setProperty("symbol", QString::fromStdString(style.symbol));
            c.permission->setToolTip(
                qs(formatText(L10n::t("pane.permissionHelp"), {std::string_view(style.label)})));
            QMenu* menu = c.permission->menu();
            menu->clear();
            QPointer<SessionController> guarded = &s;
            for (const auto& entry : cycle) {
                QAction* action =
                    menu->addAction(QString::fromStdString(permissionStyle(entry).label), this, [guarded, entry] {
                        if (guarded) guarded->typing().setPermissionMode(entry);
                    });
                action->setCheckable(entry == *mode);
                action->setChecked(entry == *mode);
            }
        }
    }
    const bool permissionShown = s.kind() == SessionKind::claude && mode.has_value();
    if (c.permission->isHidden() == permissionShown) c.permission->setVisible(permissionShown);
    c.permission->setEnabled(live);

    if (isAgent(s.kind())) {
        // A session that has not reported its use yet reads as zero tokens.
        const long long used = s.contextUsed().value_or(0);
        const ContextGauge gauge = contextGauge(used, s.effectiveContextWindow());
        const QColor fill = qColor(gauge.colour);
        // The fraction is part of the key because the bar can move while the rounded percentage
        // stays put, and the colour because the track and the text are both drawn in it.
        const std::string key = std::to_string(gauge.percent) + "/" + std::to_string(gauge.fraction) + "/" +
                                std::to_string(fill.rgba());
        if (c.gaugeShown != key) {
            c.gaugeShown = key;
            c.gauge->setProperty("percent", gauge.percent);
            c.gaugeTrack->setPixmap(gaugeTrack(gauge.fraction, fill, devicePixelRatioF()));
            c.gaugeText->setText(QStringLiteral("%1%").arg(gauge.percent));
            c.gaugeText->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cssColor(fill)));
        }
        // Kept apart from the key above, since token counts can change without moving the
        // percentage. The views point at strings that live until the end of this statement, so
        // they must not be stored.
        const QString help = qs(formatText(L10n::t("pane.contextHelp"),
                                           {std::string_view(formatTokens(used)),
                                            std::string_view(formatTokens(s.effectiveContextWindow())),
                                            std::string_view(formatTokens(s.contextWindow()))}));
        if (c.gauge->toolTip() != help) c.gauge->setToolTip(help);
    }

    const auto& at = s.autoResume().resumesAt();
    if (at) {
        // The time is written in the session's zone and the interface's language.
        const std::string time = formatResumeTime(*at, s.zone(), L10n::language());
        const QString text = qs(formatText(L10n::t("resume.scheduled"), {std::string_view(time)}));
        if (c.pill->text() != text) c.pill->setText(text);
    }
    if (c.pill->isHidden() == at.has_value()) c.pill->setVisible(at.has_value());
}

// Shows the search bar in the one session the store names as searched, and hides it again when
// that ends.
void PaneView::updateSearch(SessionController& s) {
    Column& c = *column_;
    const bool searching = store_.searchingSessionID && store_.searchingSessionID() == s.id();
    if (searching && !c.search) {
        // Made on the first search, then shown and hidden.
        c.search = new TerminalSearchBar(&s.engine(), [this] {
            if (store_.closeSearch) store_.closeSearch();
        }, content_, s.terminalFontFamily());
        c.search->setObjectName(QStringLiteral("searchBar"));
        c.search->hide();
        // Index 1 is right under the header, which pushes the terminal and the footer down a
        // place. It depends on the order in which rebuild() adds them.
        static_cast<QVBoxLayout*>(content_->layout())->insertWidget(1, c.search);
    }
    // Leaves when there is no bar or it is already in the wanted state: searching with a visible
    // bar gives false != true, not searching with a hidden one gives true != false.
    if (!c.search || c.search->isHidden() != searching) return;
    if (searching) {
        c.search->show();
        return;
    }
    // The keyboard goes back to the terminal it searched.
    QWidget* focus = window()->focusWidget();
    // Asked before hide(), since hiding the bar takes the focus away from its field.
    const bool hadKeyboard = focus && c.search->isAncestorOf(focus);
    c.search->reset();
    c.search->hide();
    // Only when the bar held the keyboard; otherwise ending a search would pull it out of whatever
    // the user is typing in elsewhere in the window.
    if (hadKeyboard && host_) host_->takeKeyboard();
}

ActivitySheet* PaneView::activitySheet() const { return qobject_cast<ActivitySheet*>(activitySheet_.data()); }

// One sheet at a time: while one is open, another click raises it.
void PaneView::openActivitySheet() {
    SessionController* s = session();
    if (s == nullptr) return;
    if (activitySheet_) {
        activitySheet_->raise();
        return;
    }
    // On the window, so the footer's rebuilds leave it alone.
    activitySheet_ = new ActivitySheet(*s, {}, window());
    activitySheet_->open();
}

QWidget* PaneView::buildEmpty() {
    Column& c = *column_;
    auto* empty = new QWidget(content_);
    // Marks this column as the empty form, which updateEmpty checks before touching the other
    // widgets.
    c.empty = empty;
    empty->setObjectName(QStringLiteral("emptyPane"));
    empty->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(8, 6, 8, 0);
    column->setSpacing(10);
    auto* controls = new QHBoxLayout;
    controls->addStretch(1);
    controls->addWidget(buildControls());
    column->addLayout(controls);
    column->addStretch(1);
    c.emptyIcon = new QLabel(empty);
    c.emptyIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(c.emptyIcon);
    c.emptyText = new QLabel(localized("common.session"), empty);
    c.emptyText->setAlignment(Qt::AlignCenter);
    column->addWidget(c.emptyText);
    column->addStretch(1);
    return empty;
}

// Also called straight from the enter and leave events, so it cannot count on refresh() having run
// first.
void PaneView::updateEmpty() {
    // The session may have gone while its column is still up. There is no placeholder to style
    // then, so a refresh is queued, and that rebuilds the column.
    if (!column_ || !column_->empty) {
        scheduleRefresh();
        return;
    }
    Column& c = *column_;
    // Before the early return, because the number of panes changes regardless of hovering.
    if (c.close) c.close->setVisible(store_.leafCount && store_.leafCount(projectID_) > 1);
    if (c.hovering == hovering_) return;
    c.hovering = hovering_;
    c.empty->setStyleSheet(QStringLiteral("#emptyPane{background:rgba(255,255,255,%1);}").arg(hovering_ ? 0.035 : 0.02));
    const QColor colour = qColor(hovering_ ? Theme::textPrimary : Theme::textSecondary);
    c.emptyIcon->setPixmap(symbolPixmap("plus.circle", 22, colour, devicePixelRatioF()));
    c.emptyText->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(colour)));
}

namespace {

// The frame drawn as nine pieces of one small rounded rectangle: corners as
// they are, edges and middle stretched from its one-pixel middle row and
// column, only where `region` needs them, in bands of at most 64 rows (Qt
// hands a taller fill to its thread pool, and waking it costs more than the
// fill). A rounded path over the whole pane costs milliseconds per paint.
void paintFrame(QPainter& p, const QRegion& region, const QRect& frame, const std::optional<QColor>& wash,
                const QColor& border, double width, qreal ratio) {
    // One pixel more than the radius leaves the middle row and column of the small picture clear
    // of the curve. A radius of 10 gives corners of 11 and a picture of 11 + 1 + 11 = 23.
    const int corner = static_cast<int>(std::ceil(kPaneCornerRadius)) + 1;
    const int size = 2 * corner + 1;
    // Too small to hold both corners and a middle, so the frame is drawn directly. Past this test
    // the stretched middle is at least one pixel each way.
    if (frame.width() < size || frame.height() < size) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(border, width));
        p.setBrush(wash ? QBrush(*wash) : QBrush(Qt::NoBrush));
        // A pen is centred on its path, so moving the path in by half its width keeps the whole
        // stroke inside the frame.
        const double half = width / 2;
        p.drawRoundedRect(QRectF(frame).adjusted(half, half, -half, -half), kPaneCornerRadius, kPaneCornerRadius);
        return;
    }
    // The few looks a pane takes, drawn once each (main thread only).
    struct Look {
        QRgb wash, border;
        double width;
        qreal ratio;
        QPixmap mini;
    };
    static std::vector<Look> looks;
    const QRgb washKey = wash ? wash->rgba() : 0;
    auto found = std::ranges::find_if(looks, [&](const Look& l) {
        // Everything that changes the small picture has to be compared here; a new input left out
        // would bring back a picture drawn for another look.
        return l.wash == washKey && l.border == border.rgba() && l.width == width && l.ratio == ratio;
    });
    if (found == looks.end()) {
        // At 16 entries the oldest goes, so moving between screens or themes cannot make the list
        // grow without end.
        if (looks.size() >= 16) looks.erase(looks.begin());
        looks.push_back({washKey, border.rgba(), width, ratio, QPixmap()});
        // push_back may move the entries, so the iterator has to be taken again.
        found = std::prev(looks.end());
    }
    QPixmap& mini = found->mini;
    if (mini.isNull()) {
        mini = QPixmap(QSize(size, size) * ratio);
        mini.setDevicePixelRatio(ratio);
        mini.fill(Qt::transparent);
        QPainter m(&mini);
        m.setRenderHint(QPainter::Antialiasing);
        const QRectF all(0, 0, size, size);
        // The wash goes down before the border, so the border's stroke stays on top of it.
        if (wash) {
            m.setPen(Qt::NoPen);
            m.setBrush(*wash);
            m.drawRoundedRect(all, kPaneCornerRadius, kPaneCornerRadius);
        }
        m.setBrush(Qt::NoBrush);
        m.setPen(QPen(border, width));
        const double half = width / 2;
        m.drawRoundedRect(all.adjusted(half, half, -half, -half), kPaneCornerRadius, kPaneCornerRadius);
    }
    constexpr int kBand = 64;
    const int innerW = frame.width() - 2 * corner, innerH = frame.height() - 2 * corner;
    // {target start, source start, target length, source length}
    const int cols[3][4] = {{frame.left(), 0, corner, corner},
                            {frame.left() + corner, corner, innerW, 1},
                            {frame.left() + corner + innerW, corner + 1, corner, corner}};
    // With corners of 11, a frame 400 high splits into rows of 11, 378 and 11 starting at 0, 11
    // and 389, taken from rows 0, 11 and 12 of the picture. The columns work the same way.
    const int rows[3][4] = {{frame.top(), 0, corner, corner},
                            {frame.top() + corner, corner, innerH, 1},
                            {frame.top() + corner + innerH, corner + 1, corner, corner}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (r == 1 && c == 1 && !wash) continue;  // the middle is clear
            const QRect target(cols[c][0], rows[r][0], cols[c][2], rows[r][2]);
            // The source rectangle of drawPixmap counts the pixmap's own pixels, hence the ratio;
            // the target stays in logical units.
            const QRectF source(cols[c][1] * ratio, rows[r][1] * ratio, cols[c][3] * ratio, rows[r][3] * ratio);
            // A stretched piece is the same in every band; a corner is too short to band.
            const bool wide = cols[c][3] == 1, tall = rows[r][3] == 1;
            for (const QRect& part : region.intersected(target)) {
                for (int y = part.top(); y <= part.bottom(); y += kBand) {
                    // QRect's bottom() is the last row inside it, so the rows left are bottom() +
                    // 1 - y. A part 150 rows high is drawn as 64, 64 and 22.
                    const QRect band(part.left(), y, part.width(), std::min(kBand, part.bottom() + 1 - y));
                    // A stretched direction uses its whole source strip whatever the band. A
                    // corner has to skip what the region cut off: a part starting 3 units into it
                    // reads from 6 pixels in at a ratio of 2.
                    const QRectF from(wide ? source.x() : source.x() + (band.left() - target.left()) * ratio,
                                      tall ? source.y() : source.y() + (band.top() - target.top()) * ratio,
                                      wide ? source.width() : band.width() * ratio,
                                      tall ? source.height() : band.height() * ratio);
                    p.drawPixmap(QRectF(band), mini, from);
                }
            }
        }
    }
}

}  // namespace

// A drag over the pane takes precedence over the session's status, and the status over plain
// focus. The choice must agree with what refresh() compares, or a changed look would not be
// repainted.
void PaneView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRegion& region = event->region();
    const int inset = static_cast<int>(kPaneInset);
    const QRect frame = rect().adjusted(inset, inset, -inset, -inset);
    const qreal ratio = devicePixelRatioF();
    SessionController* s = session();
    if (dropZone_) {
        paintFrame(p, region, frame, std::nullopt, withAlpha(Theme::gold, 0.45), 1, ratio);
    } else if (s) {
        const StatusChrome chrome = statusChrome(s->status(), isFocused());
        paintFrame(p, region, frame, chrome.wash ? std::optional(withAlpha(*chrome.wash, 1)) : std::nullopt,
                   withAlpha(chrome.border, 1), chrome.borderWidth, ratio);
    } else if (isFocused()) {
        paintFrame(p, region, frame, std::nullopt, withAlpha(Theme::gold, 0.8), 1, ratio);
    } else {
        paintFrame(p, region, frame, std::nullopt, qColor(Theme::hairline), 1, ratio);
    }
    // Set here because paintFrame may return without having turned it on.
    p.setRenderHint(QPainter::Antialiasing);
    if (dropZone_) {
        const PaneRect r = dropHighlightRect(*dropZone_, width(), height());
        // The 2 pixel pen reaches 1 pixel outside its path, so the area shrinks by 1 to keep the
        // outline whole inside the pane.
        const QRectF area = QRectF(r.x, r.y, r.width, r.height).adjusted(1, 1, -1, -1);
        p.setPen(QPen(qColor(Theme::gold), 2));
        p.setBrush(withAlpha(Theme::gold, 0.14));
        p.drawRoundedRect(area, kPaneCornerRadius, kPaneCornerRadius);
    }
}

bool PaneView::acceptsDrag(const QDropEvent& event) const {
    // Only our own drags: another program's drop has no source here.
    const QObject* source = store_.dragSource ? store_.dragSource(event) : event.source();
    const QMimeData* mime = event.mimeData();
    // Both formats are needed: the session type marks the drag as ours, and dropEvent reads the id
    // from the text.
    return source && mime && mime->hasText() && mime->hasFormat(QString::fromLatin1(kSessionMimeType));
}

void PaneView::setDropZone(std::optional<PaneDropZone> zone) {
    // Moves arrive far more often than the zone changes, so the pane repaints only when it crosses
    // into another one.
    if (zone == dropZone_) return;
    dropZone_ = zone;
    update();
}

void PaneView::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptsDrag(*event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPointF at = event->position();
    setDropZone(hitTestDropZone(at.x(), at.y(), width(), height()));
}

void PaneView::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptsDrag(*event)) {
        event->ignore();
        return;
    }
    // The drag is started with a move action, so the answer names the same one.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const QPointF at = event->position();
    setDropZone(hitTestDropZone(at.x(), at.y(), width(), height()));
}

void PaneView::dragLeaveEvent(QDragLeaveEvent*) { setDropZone(std::nullopt); }

void PaneView::dropEvent(QDropEvent* event) {
    const QPointF at = event->position();
    const PaneDropZone zone = hitTestDropZone(at.x(), at.y(), width(), height());
    // Cleared before the drop is judged, so the highlight also goes when the drop is refused.
    setDropZone(std::nullopt);
    if (!acceptsDrag(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const auto id = Uuid::fromString(event->mimeData()->text().toStdString());
    // Text that is no valid id moves nothing. The zone tells the store which part of this leaf the
    // session was dropped on.
    if (id && store_.dropSessionOnPane) store_.dropSessionOnPane(*id, leaf_.id, zone, projectID_);
}

void PaneView::mousePressEvent(QMouseEvent* event) {
    // A left click anywhere on an empty pane focuses it and then opens the launcher for this leaf.
    // With a session the press goes on to the base class, and eventFilter gives the focus for the
    // header and footer.
    if (event->button() == Qt::LeftButton && !session()) {
        if (store_.focusPane) store_.focusPane(leaf_.id, projectID_);
        if (store_.openLauncherFor) store_.openLauncherFor(projectID_, leaf_.id);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PaneView::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    // hovering_ is kept up to date for both forms, but it changes the look of the placeholder
    // alone.
    if (!session()) updateEmpty();
    QWidget::enterEvent(event);
}

void PaneView::leaveEvent(QEvent* event) {
    hovering_ = false;
    if (!session()) updateEmpty();
    QWidget::leaveEvent(event);
}

// The caller takes ownership; QDrag does so in setMimeData. Without a session the data stays
// empty, and acceptsDrag refuses it for having no text.
QMimeData* PaneView::makeDragData() {
    if (store_.clearDraggingProject) store_.clearDraggingProject();
    auto* mime = new QMimeData;
    SessionController* s = session();
    if (!s) return mime;
    const QString id = QString::fromStdString(s->id().text()).toUpper();
    mime->setText(id);
    mime->setData(QString::fromLatin1(kSessionMimeType), id.toUtf8());
    return mime;
}

// Watches content_ for resizes, and the header and footer for presses. Apart from the event that
// starts a drag, everything is passed on, so the widgets still do their own work.
bool PaneView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) {
        // The content sits kPaneInset inside the frame, so its corners take the frame's radius
        // less that distance and run parallel to it. A radius of 10 with an inset of 2 would give
        // 8.
        const double radius = kPaneCornerRadius - kPaneInset;
        QPainterPath path;
        path.addRoundedRect(QRectF(content_->rect()), radius, radius);
        content_->setMask(QRegion(path.toFillPolygon().toPolygon()));
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool header = widget && widget->objectName() == QLatin1String("paneHeader");
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (store_.focusPane) store_.focusPane(leaf_.id, projectID_);
            // A press on the footer sets this to false, so only a press that began on the header
            // can turn into a drag.
            headerPressed_ = header;
            pressAt_ = mouse->position().toPoint();
        }
    } else if (event->type() == QEvent::MouseMove && header && headerPressed_) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Horizontal and vertical travel are added up: with a threshold of 10, moving 6 across and
        // 4 down starts the drag, and anything less stays a click.
        if ((mouse->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before exec(), which runs until the drop; the release that ends the drag
            // goes to the drag and would not reset the flag here.
            headerPressed_ = false;
            auto* drag = new QDrag(widget);
            drag->setMimeData(makeDragData());
            drag->exec(Qt::MoveAction);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        headerPressed_ = false;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orvane
