#include "app/sidebar/session_area.hpp"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "app/sessions/session_controller.hpp"
#include "app/shell/app_store.hpp"
#include "app/sidebar/session_style.hpp"
#include "app/workspace/pane_view.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/sidebar/session_drop.hpp"

namespace orvane {

namespace {

QString localized(std::string_view key) { return QString::fromStdString(L10n::t(key)); }

QLabel* caption(const QString& text, double size, QFont::Weight weight, double spacing, const QColor& color,
                QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont f = session_style::font(size, weight);
    if (spacing > 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    label->setFont(f);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The stored tree without copying it; a project without one has a single
// empty pane.
SessionSplit currentSplit(const AppStore& store, const Uuid& projectID) {
    std::vector<Uuid> ids;
    for (SessionController* s : store.sessions()) {
        if (s->projectID() == projectID) ids.push_back(s->id());
    }
    auto it = store.layouts().find(projectID);
    if (it != store.layouts().end()) return splitSessions(ids, it->second);
    static const PaneNode single(PaneNode::Leaf{Uuid(), std::nullopt});
    return splitSessions(ids, single);
}

}  // namespace

QWidget* makeSessionArea(AppStore& store, const Uuid& projectID, QWidget* parent) {
    return new SessionArea(store, projectID, parent);
}

// --- On-screen group ---------------------------------------------------------

ScreenGroup::ScreenGroup(AppStore& store, const Uuid& projectID, QWidget* parent)
    : QWidget(parent), store_(store), projectID_(projectID) {
    setObjectName(QStringLiteral("screenGroup"));
    setAcceptDrops(true);
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 4);
    rows_->setSpacing(1);

    const QColor muted = session_style::withAlpha(Theme::textSecondary, 0.75);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 6, 8, 3);
    header->setSpacing(5);
    auto* icon = new QLabel(this);
    icon->setPixmap(session_style::symbol("rectangle.split.2x1", 9, muted, devicePixelRatioF()));
    header->addWidget(icon);
    header->addWidget(caption(localized("sidebar.onScreen"), 9, QFont::DemiBold, 0.6, muted, this));
    header->addStretch(1);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("screenCount"));
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(session_style::font(9, QFont::Normal, true));
    QPalette palette = count_->palette();
    palette.setColor(QPalette::WindowText, muted);
    count_->setPalette(palette);
    header->addWidget(count_);
    rows_->addLayout(header);
}

void ScreenGroup::setCount(std::size_t onScreen, std::size_t panes) {
    count_->setText(QStringLiteral("%1/%2").arg(onScreen).arg(panes));
}

QString ScreenGroup::countText() const { return count_->text(); }

void ScreenGroup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = dropTargeted_ ? 0.75 : 0.5;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
    p.fillPath(shape, dropTargeted_ ? session_style::withAlpha(Theme::gold, 0.08)
                                    : session_style::withAlpha({1, 1, 1, 1}, 0.025));
    p.strokePath(shape, dropTargeted_ ? QPen(qColor(Theme::gold), 1.5) : QPen(qColor(Theme::hairline), 1));
}

bool ScreenGroup::isOwnDrag(const QDropEvent& event) const {
    const QObject* source = dragSourceOf_ ? dragSourceOf_(event) : event.source();
    const QMimeData* mime = event.mimeData();
    return mime && isOwnSessionDrag(source != nullptr, mime->hasFormat(QString::fromLatin1(kSessionMimeType)),
                                    mime->hasText());
}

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
    setDropTargeted(false);
    if (!isOwnDrag(*event)) {
        event->ignore();
        return;
    }
    // Accepted whatever it holds; only a session of this project moves.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const auto id = droppedSessionID(event->mimeData()->text().toStdString());
    std::optional<DroppedSession> dragged;
    if (id) {
        if (SessionController* s = store_.sessionWithID(*id)) dragged = DroppedSession{s->projectID(), false};
    }
    if (groupDropAction(dragged, projectID_) == SessionDropAction::reveal) store_.revealSession(*id);
}

// --- Area ----------------------------------------------------------------------

SessionArea::SessionArea(AppStore& store, const Uuid& projectID, QWidget* parent)
    : QWidget(parent), store_(store), alive_(&store), projectID_(projectID) {
    setObjectName(QStringLiteral("sessionArea"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 0, 0);
    column->setSpacing(4);

    group_ = new ScreenGroup(store, projectID, this);
    column->addWidget(group_);

    backgroundHeading_ = caption(localized("sidebar.background"), 9, QFont::DemiBold, 0.6,
                                 session_style::withAlpha(Theme::textSecondary, 0.55), this);
    backgroundHeading_->setObjectName(QStringLiteral("backgroundHeading"));
    backgroundHeading_->setContentsMargins(8, 5, 0, 0);
    column->addWidget(backgroundHeading_);

    backgroundList_ = new QWidget(this);
    backgroundRows_ = new QVBoxLayout(backgroundList_);
    backgroundRows_->setContentsMargins(0, 0, 0, 0);
    backgroundRows_->setSpacing(4);
    column->addWidget(backgroundList_);

    noSessions_ = caption(localized("sidebar.noSessions"), 12, QFont::Normal, 0,
                          session_style::withAlpha(Theme::textSecondary, 0.5), this);
    noSessions_->setObjectName(QStringLiteral("noSessions"));
    noSessions_->setContentsMargins(19, 2, 0, 2);
    column->addWidget(noSessions_);

    pending_.setSingleShot(true);
    pending_.setInterval(coalesceMs);
    connect(&pending_, &QTimer::timeout, this, &SessionArea::flush);
    connect(&store_, &AppStore::changed, this, &SessionArea::scheduleUpdate);
    flush();
}

void SessionArea::scheduleUpdate() {
    if (!pending_.isActive()) pending_.start();
}

void SessionArea::flush() {
    pending_.stop();
    if (!alive_) return;
    SessionSplit split = currentSplit(store_, projectID_);
    if (!built_ || split != split_) {
        built_ = true;
        restructure(std::move(split));
    }
    for (auto& [id, row] : rows_) row->refresh();
}

SessionRow* SessionArea::takeRow(const Uuid& sessionID, bool background) {
    auto it = rows_.find(sessionID);
    if (it != rows_.end()) {
        it->second->setBackground(background);
        return it->second;
    }
    auto* row = new SessionRow(store_, sessionID, background, this);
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
            delete it->second;
            it = rows_.erase(it);
        }
    }
    for (std::size_t i = 0; i < split_.onScreen.size(); ++i) {
        SessionRow* row = takeRow(split_.onScreen[i], false);
        const int at = static_cast<int>(i) + 1;  // after the header
        if (group_->rows()->indexOf(row) != at) {
            group_->rows()->removeWidget(row);
            group_->rows()->insertWidget(at, row);
        }
    }
    for (std::size_t i = 0; i < split_.background.size(); ++i) {
        SessionRow* row = takeRow(split_.background[i], true);
        const int at = static_cast<int>(i);
        if (backgroundRows_->indexOf(row) != at) {
            backgroundRows_->removeWidget(row);
            backgroundRows_->insertWidget(at, row);
        }
    }
    const bool any = !split_.onScreen.empty() || !split_.background.empty();
    group_->setCount(split_.onScreen.size(), split_.paneCount);
    group_->setVisible(any);
    backgroundHeading_->setVisible(!split_.background.empty());
    backgroundList_->setVisible(!split_.background.empty());
    noSessions_->setVisible(!any);
}

SessionRow* SessionArea::rowOf(const Uuid& sessionID) const {
    auto it = rows_.find(sessionID);
    return it == rows_.end() ? nullptr : it->second;
}

std::vector<SessionRow*> SessionArea::rowsInOrder() const {
    std::vector<SessionRow*> out;
    for (const Uuid& id : split_.onScreen) out.push_back(rowOf(id));
    for (const Uuid& id : split_.background) out.push_back(rowOf(id));
    return out;
}

void SessionArea::setDragSourceOf(DragSourceOf source) {
    dragSourceOf_ = std::move(source);
    group_->setDragSourceOf(dragSourceOf_);
    for (auto& [id, row] : rows_) row->setDragSourceOf(dragSourceOf_);
}

}  // namespace orvane
