/*
 * Lists a project's sessions in two groups, those shown in panes and those in the background, and
 * keeps the rows in step with the store. A change of the store starts a short timer; when it
 * fires, the split is worked out again and compared with the last one. Only a different split
 * rearranges widgets, while the rows refresh either way. Rows belong to the area's map by session
 * id and move between the groups rather than being made anew. Captions, cards and the empty note
 * are painted directly, in room kept free by the layouts' top margins.
 */
#include "app/sidebar/session_area.hpp"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <tuple>

#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/session_drag.hpp"
#include "app/ui/session_style.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/sidebar/drag_text.hpp"
#include "core/sidebar/session_drop.hpp"

namespace orvane {

namespace {


// Made on first use and not at load time, since fonts need the running application.
const QFont& captionFont() {
    static const QFont font = [] {
        QFont f = pixelFont(9, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        return f;
    }();
    return font;
}

// Both groups size their top margin and place their caption with this height, so the two agree.
int captionLine() {
    static const int height = QFontMetrics(captionFont()).height();
    return height;
}

const QFont& noteFont() {
    static const QFont font = pixelFont(12);
    return font;
}

// The stored tree without copying it; a project without one has a single
// empty pane.
SessionSplit currentSplit(const AppStore& store, const Uuid& projectID) {
    // Collected in the store's order, for this project only.
    std::vector<Uuid> ids;
    for (SessionController* s : store.sessions()) {
        if (s->projectID() == projectID) ids.push_back(s->id());
    }
    auto it = store.layouts().find(projectID);
    if (it != store.layouts().end()) return splitSessions(ids, it->second);
    // One static leaf serves every call, so a project without a layout costs no new tree at each
    // update.
    static const PaneNode single(PaneNode::Leaf{Uuid(), std::nullopt});
    return splitSessions(ids, single);
}

}  // namespace

// Returns a plain widget, so the section can hold the area without knowing its type; the parent
// owns it.
QWidget* makeSessionArea(AppStore& store, const Uuid& projectID, QWidget* parent) {
    return new SessionArea(store, projectID, parent);
}

// --- On-screen group ---------------------------------------------------------

namespace {

constexpr int kHeaderTop = 6;
constexpr int kHeaderBottom = 3;

}  // namespace

ScreenGroup::ScreenGroup(AppStore& store, const Uuid& projectID, QWidget* parent)
    : QWidget(parent), store_(store), projectID_(projectID), caption_(localized("sidebar.onScreen")) {
    setObjectName(QStringLiteral("screenGroup"));
    setAcceptDrops(true);
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, kHeaderTop + captionLine() + kHeaderBottom, 0, 4);
    rows_->setSpacing(1);
}

// Two of three panes filled reads as 2/3. An unchanged text asks for no repaint.
void ScreenGroup::setCount(std::size_t onScreen, std::size_t panes) {
    QString count = QStringLiteral("%1/%2").arg(onScreen).arg(panes);
    if (count == count_) return;
    count_ = std::move(count);
    update();
}

namespace {

// The card, drawn once per size and look: antialiased rounded paths are
// slow to fill, and the groups of a sidebar mostly share one size.
const QPixmap& groupCard(QSize size, bool targeted, qreal dpr) {
    static std::map<std::tuple<int, int, bool, qreal>, QPixmap> cache;
    auto key = std::make_tuple(size.width(), size.height(), targeted, dpr);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Dragging the sidebar's edge yields a new size at each step, so the cache is emptied once it
    // has passed 64 cards. A returned reference is valid only until a later call does this, so it
    // must be drawn at once and not kept.
    if (cache.size() > 64) cache.clear();
    QPixmap card(size * dpr);
    card.setDevicePixelRatio(dpr);
    card.fill(Qt::transparent);
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the pen's width, 1.5 or 1, so the outline lies wholly inside the pixmap.
    const double inset = targeted ? 0.75 : 0.5;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(inset, inset, -inset, -inset), 8, 8);
    p.fillPath(shape, targeted ? session_style::withAlpha(Theme::gold, 0.08) : session_style::withAlpha({1, 1, 1, 1}, 0.025));
    p.strokePath(shape, targeted ? QPen(qColor(Theme::gold), 1.5) : QPen(qColor(Theme::hairline), 1));
    p.end();
    return cache.emplace(key, std::move(card)).first->second;
}

}  // namespace

void ScreenGroup::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Only the dirty part of the card is blended.
    const qreal dpr = devicePixelRatioF();
    const QRect dirty = event->rect();
    // The source is measured in the card's real pixels: at a ratio of 2, a dirty 6 by 6 area at
    // (10, 20) is taken from (20, 40) with a size of 12 by 12.
    p.drawPixmap(dirty, groupCard(size(), dropTargeted_, dpr),
                 QRectF(dirty.x() * dpr, dirty.y() * dpr, dirty.width() * dpr, dirty.height() * dpr).toRect());

    // Symbol, caption, and the count at the trailing end, on one line. The
    // rows' breathing dots repaint the card beneath them many times a
    // second; the caption is laid out only when its line is dirty.
    const QRect line(8, kHeaderTop, width() - 16, captionLine());
    if (!dirty.intersects(line)) return;
    const QColor muted = session_style::withAlpha(Theme::textSecondary, 0.75);
    const QPixmap& icon = session_style::symbol("rectangle.split.2x1", 9, muted, dpr);
    p.drawPixmap(line.left(), line.center().y() - 4, icon);
    p.setPen(muted);
    p.setFont(captionFont());
    // Leaves 9 for the symbol and 5 for the gap, so the caption starts at x = 22.
    p.drawText(line.adjusted(9 + 5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption_);
    p.setFont(pixelFont(9, QFont::Normal, FontFace::monospaced));
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, count_);
}

bool ScreenGroup::isOwnDrag(const QDropEvent& event) const {
    const QObject* source = dragSourceOf_ ? dragSourceOf_(event) : event.source();
    const QMimeData* mime = event.mimeData();
    return mime && isOwnSessionDrag(source != nullptr, mime->hasFormat(QString::fromLatin1(kSessionMimeType)),
                                    mime->hasText());
}

// Repaints only on a real change, which also lets leave and drop both clear the highlight freely.
void ScreenGroup::setDropTargeted(bool targeted) {
    if (targeted == dropTargeted_) return;
    dropTargeted_ = targeted;
    update();
}

void ScreenGroup::dragEnterEvent(QDragEnterEvent* event) {
    if (!isOwnDrag(*event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void ScreenGroup::dragMoveEvent(QDragMoveEvent* event) {
    if (!isOwnDrag(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ScreenGroup::dragLeaveEvent(QDragLeaveEvent*) { setDropTargeted(false); }

void ScreenGroup::dropEvent(QDropEvent* event) {
    // Qt sends a drop in place of a leave event, so the highlight has to be cleared here too, and
    // before the drag is checked.
    setDropTargeted(false);
    if (!isOwnDrag(*event)) {
        event->ignore();
        return;
    }
    // Accepted whatever it holds; only a session of this project moves.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const auto id = sessionFromDragText(event->mimeData()->text().toStdString());
    std::optional<DroppedSession> dragged;
    if (id) {
        // Text that is no id, or an id the store does not know, leaves dragged empty. It is set
        // only when id is, which the use of *id below relies on.
        if (SessionController* s = store_.sessionWithID(*id)) dragged = DroppedSession{s->projectID(), false};
    }
    if (groupDropAction(dragged, projectID_) == SessionDropAction::reveal) store_.revealSession(*id);
}

// --- Area ----------------------------------------------------------------------

SessionArea::SessionArea(AppStore& store, const Uuid& projectID, QWidget* parent)
    : QWidget(parent), store_(store), alive_(&store), projectID_(projectID) {
    setObjectName(QStringLiteral("sessionArea"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);  // the project section indents it
    column_->setSpacing(4);

    // Single-shot, so one burst of changes ends in one flush and the timer then rests until the
    // next change.
    pending_.setSingleShot(true);
    pending_.setInterval(coalesceMs);
    connect(&pending_, &QTimer::timeout, this, &SessionArea::flush);
    connect(&store_, &AppStore::changed, this, &SessionArea::scheduleUpdate);
    // Filled at once, without the timer, so that the area has its rows before it is first painted.
    flush();
}

void SessionArea::scheduleUpdate() {
    // A running timer is not restarted. Ten changes in a row lead to one flush, and a steady
    // stream of them cannot put it off.
    if (!pending_.isActive()) pending_.start();
}

void SessionArea::flush() {
    // A flush made directly also covers any update still waiting.
    pending_.stop();
    if (!alive_) return;
    SessionSplit split = currentSplit(store_, projectID_);
    // built_ forces the first pass: the split of an empty project could equal the initial split_,
    // and the note would then never be set up.
    if (!built_ || split != split_) {
        built_ = true;
        restructure(std::move(split));
    }
    // Status or title can change while the split stays the same, so the rows are refreshed in any
    // case.
    for (auto& [id, row] : rows_) row->refresh();
}

SessionRow* SessionArea::takeRow(const Uuid& sessionID, bool background, QWidget* container) {
    auto it = rows_.find(sessionID);
    if (it != rows_.end()) {
        // A known row only learns its new role here. It moves to the other group when the caller
        // inserts it into that group's layout, which also gives it its new parent; container
        // serves new rows alone.
        it->second->setBackground(background);
        return it->second;
    }
    auto* row = new SessionRow(store_, sessionID, background, container);
    row->setObjectName(QStringLiteral("sessionRow"));
    if (dragSourceOf_) row->setDragSourceOf(dragSourceOf_);
    rows_.emplace(sessionID, row);
    return row;
}

void SessionArea::restructure(SessionSplit split) {
    split_ = std::move(split);
    // Rows of closed sessions go; the others are kept and only moved.
    for (auto it = rows_.begin(); it != rows_.end();) {
        const Uuid& id = it->first;
        const bool kept = std::find(split_.onScreen.begin(), split_.onScreen.end(), id) != split_.onScreen.end() ||
                          std::find(split_.background.begin(), split_.background.end(), id) != split_.background.end();
        if (kept) {
            ++it;
        } else {
            // Deleting the widget takes it out of its layout as well, so only the map entry is
            // left to remove.
            delete it->second;
            it = rows_.erase(it);
        }
    }
    const bool any = !split_.onScreen.empty() || !split_.background.empty();
    // Background sessions alone bring up the group too. Once made it is kept and only hidden when
    // the last session goes.
    if (any && !group_) {
        group_ = new ScreenGroup(store_, projectID_, this);
        if (dragSourceOf_) group_->setDragSourceOf(dragSourceOf_);
        column_->insertWidget(0, group_);
    }
    for (std::size_t i = 0; i < split_.onScreen.size(); ++i) {
        SessionRow* row = takeRow(split_.onScreen[i], false, group_);
        const int at = static_cast<int>(i);
        // After step i, places 0 to i are right. Going from A, B, C to C, A, B, only C is moved; A
        // and B are then in place and are not touched, which spares the layout needless work.
        if (group_->rows()->indexOf(row) != at) {
            group_->rows()->removeWidget(row);
            group_->rows()->insertWidget(at, row);
        }
    }
    if (!split_.background.empty() && !backgroundList_) {
        backgroundList_ = new BackgroundList(this);
        // A background session makes any true, so the group exists by now and the list goes right
        // below it.
        column_->insertWidget(group_ ? column_->indexOf(group_) + 1 : 0, backgroundList_);
    }
    for (std::size_t i = 0; i < split_.background.size(); ++i) {
        SessionRow* row = takeRow(split_.background[i], true, backgroundList_);
        const int at = static_cast<int>(i);
        if (backgroundList_->rows()->indexOf(row) != at) {
            backgroundList_->rows()->removeWidget(row);
            backgroundList_->rows()->insertWidget(at, row);
        }
    }
    if (group_) {
        group_->setCount(split_.onScreen.size(), split_.paneCount);
        group_->setVisible(any);
    }
    if (backgroundList_) backgroundList_->setVisible(!split_.background.empty());
    if (noSessions_ != !any) {
        noSessions_ = !any;
        // The note is painted and is no widget, so the margin makes the room for it: with a font
        // 15 high, 2 + 15 + 2 = 19. With sessions present it falls back to 0.
        const int note = noSessions_ ? 2 + QFontMetrics(noteFont()).height() + 2 : 0;
        column_->setContentsMargins(0, note, 0, 0);
        update();
    }
}

QString SessionArea::noSessionsText() const { return noSessions_ ? localized("sidebar.noSessions") : QString(); }

void SessionArea::paintEvent(QPaintEvent*) {
    if (!noSessions_) return;
    QPainter p(this);
    p.setFont(noteFont());
    p.setPen(session_style::withAlpha(Theme::textSecondary, 0.5));
    // Taking 4 off the height undoes the 2 above and below the note, leaving just the font's
    // height.
    p.drawText(QRect(19, 2, width() - 19, height() - 4), Qt::AlignLeft | Qt::AlignVCenter, noSessionsText());
}

// --- Background list ------------------------------------------------------------

BackgroundList::BackgroundList(QWidget* parent)
    : QWidget(parent), heading_(localized("sidebar.background")) {
    setObjectName(QStringLiteral("backgroundList"));
    rows_ = new QVBoxLayout(this);
    // The heading is painted 5 from the top and one caption line high; 4 more separate it from the
    // first row.
    rows_->setContentsMargins(0, 5 + captionLine() + 4, 0, 0);
    rows_->setSpacing(4);
}

void BackgroundList::paintEvent(QPaintEvent* event) {
    // Only when the heading is dirty, not for each breath of a row's dot.
    const QRect heading(8, 5, width() - 8, captionLine());
    if (!event->rect().intersects(heading)) return;
    QPainter p(this);
    p.setFont(captionFont());
    p.setPen(session_style::withAlpha(Theme::textSecondary, 0.55));
    p.drawText(heading, Qt::AlignLeft | Qt::AlignVCenter, heading_);
}

SessionRow* SessionArea::rowOf(const Uuid& sessionID) const {
    auto it = rows_.find(sessionID);
    return it == rows_.end() ? nullptr : it->second;
}

// On-screen rows first, then the background ones, in the order they are shown. restructure() makes
// a row for each id in split_, so the lookups find one.
std::vector<SessionRow*> SessionArea::rowsInOrder() const {
    std::vector<SessionRow*> out;
    for (const Uuid& id : split_.onScreen) out.push_back(rowOf(id));
    for (const Uuid& id : split_.background) out.push_back(rowOf(id));
    return out;
}

void SessionArea::setDragSourceOf(DragSourceOf source) {
    // Kept as well as passed on, because the group and later rows are made on demand and are given
    // it then.
    dragSourceOf_ = std::move(source);
    if (group_) group_->setDragSourceOf(dragSourceOf_);
    for (auto& [id, row] : rows_) row->setDragSourceOf(dragSourceOf_);
}

}  // namespace orvane
