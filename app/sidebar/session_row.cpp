/*
 * Draws a session as a row and turns pointer input on it into calls on the store. The row holds a
 * session id rather than the session: refresh() looks the session up, copies what is drawn into
 * look_, and paintEvent paints from that copy and the row's own hover and drop state. Clicks, the
 * menu and drops look things up afresh and then ask the store to select, close, show or move a
 * session. Such a call may delete the row, so ids and the store reference are copied to locals
 * where they are needed across it.
 */
#include "app/sidebar/session_row.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>

#include "app/sessions/session_controller.hpp"
#include "app/sidebar/status_dot.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/confirmations.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/hover_fade.hpp"
#include "app/ui/session_drag.hpp"
#include "app/ui/session_style.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/sidebar/drag_text.hpp"
#include "core/sidebar/session_drop.hpp"
#include "core/sidebar/session_row_rules.hpp"

namespace orvane {

namespace {

constexpr int kPadX = 8;
constexpr int kPadY = 5;
constexpr int kGap = 8;
constexpr int kBrand = 12;
constexpr int kAttention = 6;
constexpr int kSymbol = 11;
constexpr double kTitleSize = 13.5;


// A menu item in red: a plain action cannot take a colour of its own.
class DestructiveItem : public QLabel {
public:
    // The action is borrowed, not owned, and must outlive the label; a click on the label triggers
    // it. Plain text format keeps Qt from reading the text as markup, and WA_Hover makes the
    // style's :hover rule repaint.
    DestructiveItem(const QString& text, QAction* action, QWidget* parent) : QLabel(parent), action_(action) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setAttribute(Qt::WA_Hover);
        setStyleSheet(QStringLiteral("QLabel{color:%1;padding:4px 20px;}QLabel:hover{background:rgba(255,255,255,0.08);}")
                          .arg(qColor(Theme::red).name()));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // Walks up the whole parent chain and closes each menu found, so nested menus go too. A
        // menu set to delete itself on close is deleted later by the event loop, so the action it
        // owns can still be triggered below.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* menu = qobject_cast<QMenu*>(w)) menu->close();
        }
        action_->trigger();
    }

private:
    QAction* action_;
};

}  // namespace

SessionRow::SessionRow(AppStore& store, const Uuid& sessionID, bool background, QWidget* parent)
    : QWidget(parent), store_(store), sessionID_(sessionID), background_(background) {
    setAcceptDrops(true);
    setMouseTracking(false);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Must exist before refresh(), which hands the session's status to it.
    dot_ = new StatusDot(SessionStatus::ready, this);
    setToolTip(background_ ? localized("sidebar.backgroundHelp") : QString());
    refresh();
}

SessionRow::~SessionRow() = default;

// The pointer state is cleared because the row is about to stand elsewhere: a press begun in the
// old list must not end as a click or a drag in the new one.
void SessionRow::setBackground(bool background) {
    if (background == background_) return;
    background_ = background;
    hovering_ = false;
    dropTargeted_ = false;
    pressed_ = false;
    setToolTip(background_ ? localized("sidebar.backgroundHelp") : QString());
    delete fade_;  // afresh: no fade out of the old look
    // paintEvent reads null as no hover, and setHovering makes a new fade when it finds null.
    fade_ = nullptr;
    update();
}

// When the session is gone, look_ stays as it was, so the row can still paint its last state until
// it is removed.
bool SessionRow::refresh() {
    SessionController* s = store_.sessionWithID(sessionID_);
    if (!s) return false;
    Look look;
    look.status = s->status();
    look.kind = s->kind();
    look.title = QString::fromStdString(s->displayTitle());
    look.attention = s->needsAttention();
    look.port = QString::fromStdString(portLabel(s->detectedPort()));
    // While an overlay is shown no row counts as selected, even the one whose session the store
    // has selected.
    look.selected = store_.selectedSessionID() == sessionID_ && !store_.isOverlayShown();
    // The first look always goes through: a ready shell session without a title could equal the
    // default Look, and the first geometry update would then be skipped.
    if (look == look_ && !firstLook_) return true;
    const bool resized = firstLook_ || look.selected != look_.selected;
    firstLook_ = false;
    look_ = std::move(look);
    dot_->setStatus(look_.status);
    if (resized) updateGeometry();
    update();
    return true;
}

double SessionRow::rowOpacity() const { return background_ && !hovering_ ? 0.55 : 1.0; }

std::string_view SessionRow::trailingSymbol() const {
    if (!background_) return {};
    return hovering_ ? "eye" : "moon.zzz";
}

// Goes from session to project to the project's layout to the leaf, and gives nullopt as soon as
// one step finds nothing. The drag handlers use the result to decide whether this row can take a
// drop.
std::optional<Uuid> SessionRow::paneLeafID() const {
    if (background_) return std::nullopt;
    SessionController* s = store_.sessionWithID(sessionID_);
    if (!s) return std::nullopt;
    const Project* project = store_.projectForSession(*s);
    if (!project) return std::nullopt;
    auto it = store_.layouts().find(project->id);
    if (it == store_.layouts().end()) return std::nullopt;
    return it->second.leafIDOfSession(sessionID_);
}

// Measured in the demi-bold face whether or not the row is selected, so the height stays put when
// selection changes the title's weight. The brand mark's 12 pixels are the floor for the line.
QSize SessionRow::sizeHint() const {
    const int line = std::max(QFontMetrics(pixelFont(kTitleSize, QFont::DemiBold)).height(), kBrand);
    return {200, kPadY + line + kPadY};
}

// 44 pixels wide: 16 of padding, 8, a gap of 8 and 12 for the brand mark. Title, port and symbols
// are not counted; in a narrow row paintEvent clamps the title's room to zero.
QSize SessionRow::minimumSizeHint() const { return {kPadX * 2 + 8 + kGap + kBrand, sizeHint().height()}; }

// The dot is centred by the row's height, so it has to be placed again at each resize.
void SessionRow::placeDot() { dot_->setTopLeft(QPoint(kPadX, (height() - StatusDot::diameter) / 2)); }

void SessionRow::resizeEvent(QResizeEvent* event) {
    placeDot();
    QWidget::resizeEvent(event);
}

void SessionRow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The hover look comes and goes with a short fade.
    const double hover = fade_ ? fade_->amount() : 0.0;
    // Most rows have no card of their own; they build no shape.
    if (look_.selected || hover > 0 || dropTargeted_) {
        QPainterPath shape;
        // The inset of 0.75 is half of the 1.5 pen used for the drop outline, which keeps the
        // whole stroke inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
        // Selection wins over hover, so a selected row does not brighten under the pointer. The
        // drop outline is drawn over either.
        if (look_.selected) {
            p.fillPath(shape, session_style::withAlpha({1, 1, 1, 1}, 0.055));
        } else if (hover > 0) {
            p.fillPath(shape, session_style::withAlpha({1, 1, 1, 1}, 0.03 * hover));
        }
        if (dropTargeted_) p.strokePath(shape, QPen(qColor(Theme::gold), 1.5));
    }
    // Follows the fade, where rowOpacity() gives only the end values: at a hover amount of 0.5 a
    // background row is painted at 0.55 + 0.225 = 0.775.
    const double opacity = background_ ? 0.55 + 0.45 * hover : 1.0;
    dot_->paint(p, opacity);
    // The pulse repaints the dot's square alone, many times a second; nothing
    // else of the row stands there.
    if (dot_->rect().contains(event->rect())) return;

    p.setOpacity(opacity);
    const qreal dpr = devicePixelRatioF();
    const int midY = height() / 2;
    int x = kPadX + StatusDot::diameter + kGap;
    p.drawPixmap(x, midY - kBrand / 2, session_style::brandPixmap(look_.kind, kBrand, dpr));
    x += kBrand + kGap;

    // The indicators are laid out from the right edge inwards, each taking its width and a gap,
    // and the title gets what is left between x and right. In a background row 200 wide with no
    // port or attention mark, right goes 192, 181, 173.
    int right = width() - kPadX;
    if (background_) {
        const QColor tint = hovering_ ? qColor(Theme::gold) : session_style::withAlpha(Theme::textSecondary, 0.6);
        right -= kSymbol;
        p.drawPixmap(right, midY - kSymbol / 2, session_style::symbol(trailingSymbol(), kSymbol, tint, dpr));
        right -= kGap;
    }
    if (!look_.port.isEmpty()) {
        const QFont mono = pixelFont(11, QFont::Normal, FontFace::monospaced);
        const QFontMetrics fm(mono);
        const int w = fm.horizontalAdvance(look_.port);
        right -= w;
        p.setFont(mono);
        p.setPen(qColor(Theme::green));
        p.drawText(QRect(right, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft, look_.port);
        right -= kGap;
    }
    if (look_.attention) {
        right -= kAttention;
        p.setPen(Qt::NoPen);
        p.setBrush(qColor(color(look_.status)));
        p.drawEllipse(QRectF(right, midY - kAttention / 2.0, kAttention, kAttention));
        right -= kGap;
    }
    const QFont titleFont = pixelFont(kTitleSize, look_.selected ? QFont::DemiBold : QFont::Normal);
    const QFontMetrics fm(titleFont);
    const int room = std::max(0, right - x);
    p.setFont(titleFont);
    p.setPen(qColor(Theme::textPrimary));
    p.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(look_.title, Qt::ElideRight, room));
}

// hovering_ flips at once, so the trailing symbol and its tint change immediately, while the card
// and the opacity follow the fade.
void SessionRow::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    // Made at the first hover: most rows never see the pointer.
    if (!fade_) fade_ = new HoverFade(this);
    fade_->setHovering(hovering);
    update();
}

void SessionRow::setDropTargeted(bool targeted) {
    if (targeted == dropTargeted_) return;
    dropTargeted_ = targeted;
    update();
}

void SessionRow::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void SessionRow::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void SessionRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Remembered until release, a drag or a change of list; a release without it selects nothing.
    pressed_ = true;
    pressAt_ = event->position().toPoint();
    event->accept();
}

void SessionRow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    // Small movements still count as a click. From (10, 10) to (16, 15) the distance is 6 + 5 =
    // 11, which starts a drag at a start distance of 10.
    if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before exec(), which runs its own event loop until the drag ends, so that a later
    // release does not also select the session.
    pressed_ = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(makeDragData());
    // The row itself follows the pointer.
    drag->setPixmap(grab());
    // Keeps the pointer at the spot of the picture where the row was pressed.
    drag->setHotSpot(pressAt_);
    drag->exec(Qt::MoveAction);
}

void SessionRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    // Letting go outside the row cancels the click.
    if (!rect().contains(event->position().toPoint())) return;
    // The store's change may delete this row before the call returns.
    const Uuid id = sessionID_;
    AppStore& store = store_;
    store.selectSession(id);
}

// The id travels twice: the custom format marks the drag as a session for isOwnDrag, and dropEvent
// parses the id from the plain text. Both must be present.
QMimeData* SessionRow::makeDragData() {
    store_.setDraggingProjectID(std::nullopt);
    auto* mime = new QMimeData;
    const QString id = QString::fromStdString(sessionID_.text()).toUpper();
    mime->setText(id);
    mime->setData(QString::fromLatin1(kSessionMimeType), id.toUtf8());
    return mime;
}

QMenu* SessionRow::buildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const Uuid id = sessionID_;
    AppStore* store = &store_;
    if (background_) {
        QAction* show = menu->addAction(localized("sidebar.showInPane"));
        show->setObjectName(QStringLiteral("showInPane"));
        // Captures the store and the id rather than the row's members; with the row as context,
        // the connection ends if the row is deleted first.
        connect(show, &QAction::triggered, this, [store, id] { store->selectSession(id); });
    }
    auto* close = new QWidgetAction(menu);
    close->setObjectName(QStringLiteral("closeSession"));
    close->setText(localized("sidebar.closeSession"));
    // The label triggers this same action, so a click on it reaches requestClose through the
    // connection below.
    close->setDefaultWidget(new DestructiveItem(close->text(), close, menu));
    connect(close, &QAction::triggered, this, &SessionRow::requestClose);
    menu->addAction(close);
    return menu;
}

void SessionRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildContextMenu(this);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void SessionRow::requestClose() {
    SessionController* s = store_.sessionWithID(sessionID_);
    if (!s) return;
    if (!closeNeedsConfirmation(s->status())) {
        store_.closeSession(sessionID_);
        return;
    }
    // A second request replaces an open popover. The pointer is null if the last one has already
    // deleted itself, and deleting null does nothing.
    delete killPopover_.data();
    killPopover_ = new KillSessionPopover(this);
    killPopover_->setAttribute(Qt::WA_DeleteOnClose);
    const Project* project = store_.projectForSession(*s);
    killPopover_->setCard({s->kind(), QString::fromStdString(s->displayTitle()),
                           project ? QString::fromStdString(project->name) : QString(), s->status()});
    const Uuid id = sessionID_;
    AppStore* store = &store_;
    connect(killPopover_, &KillSessionPopover::endRequested, this, [store, id] { store->closeSession(id); });
    // Beside the row, at its trailing edge.
    killPopover_->popup(mapToGlobal(QPoint(width() + 4, 0)));
}

bool SessionRow::isOwnDrag(const QDropEvent& event) const {
    // Qt gives a null source for a drag that began in another application.
    const QObject* source = dragSourceOf_ ? dragSourceOf_(event) : event.source();
    const QMimeData* mime = event.mimeData();
    return mime && isOwnSessionDrag(source != nullptr, mime->hasFormat(QString::fromLatin1(kSessionMimeType)),
                                    mime->hasText());
}

void SessionRow::dragEnterEvent(QDragEnterEvent* event) {
    if (!isOwnDrag(*event)) {
        event->ignore();
        return;
    }
    // Every row lights up; only one showing its session in a pane takes it.
    event->acceptProposedAction();
    setDropTargeted(true);
}

// Asked again at each move, since the pane may have changed since the drag entered. Background
// rows have no leaf and so refuse here, though they stay outlined until the drag leaves or drops.
void SessionRow::dragMoveEvent(QDragMoveEvent* event) {
    if (!isOwnDrag(*event) || !paneLeafID()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void SessionRow::dragLeaveEvent(QDragLeaveEvent*) { setDropTargeted(false); }

void SessionRow::dropEvent(QDropEvent* event) {
    setDropTargeted(false);
    const std::optional<Uuid> leaf = paneLeafID();
    SessionController* self = store_.sessionWithID(sessionID_);
    const Project* project = self ? store_.projectForSession(*self) : nullptr;
    // Past this check the code dereferences both project and leaf, so rowAcceptsDrop must refuse
    // when either is missing.
    if (!isOwnDrag(*event) || !rowAcceptsDrop(leaf.has_value(), project != nullptr)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const Uuid projectID = project->id;
    const auto draggedID = sessionFromDragText(event->mimeData()->text().toStdString());
    // Stays empty when the text is not an id or its session is gone. Otherwise it holds the
    // dragged session's project and whether a pane there already shows it, from which
    // rowDropAction chooses.
    std::optional<DroppedSession> dragged;
    if (draggedID) {
        if (SessionController* d = store_.sessionWithID(*draggedID)) {
            dragged = DroppedSession{d->projectID(), store_.layoutForProject(d->projectID()).leafIDOfSession(*draggedID).has_value()};
        }
    }
    AppStore& store = store_;
    // showInPane and moveToPane dereference draggedID, so rowDropAction may give them only for a
    // dragged session that was found. The other two leave the store unchanged, though the drop has
    // been accepted.
    switch (rowDropAction(dragged, projectID)) {
    case SessionDropAction::showInPane:
        store.showSessionInPane(*draggedID, *leaf);
        break;
    case SessionDropAction::moveToPane:
        store.moveSessionToPane(*draggedID, *leaf, projectID);
        break;
    case SessionDropAction::reveal:
    case SessionDropAction::nothing:
        break;
    }
}

}  // namespace orvane
