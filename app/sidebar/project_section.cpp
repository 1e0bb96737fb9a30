/*
 * Turns mouse, key and drag events on a project's header into calls on the store, and redraws the
 * header from what the store then holds. The header looks its project up by id each time it needs
 * it and does nothing when it is gone, so no pointer to a project is kept between events. A rename
 * runs from beginRename() to either finishRename() or cancelRename(), and shares one click monitor
 * with the whole process. A drag leaves its project's id in the store, and the headers it enters
 * read it there to reorder the list. The section around the header starts empty and hidden, and
 * creates header and session area together on first need.
 */
#include "app/sidebar/project_section.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <vector>

#include "app/sessions/session_controller.hpp"
#include "app/sidebar/rename_click_monitor.hpp"
#include "app/sidebar/session_area.hpp"
#include "app/sidebar/sidebar_style.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/hover_fade.hpp"
#include "app/ui/project_edit_popover.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/model/project.hpp"
#include "core/model/theme.hpp"
#include "core/sidebar/drag_text.hpp"
#include "core/sidebar/project_header.hpp"

namespace orvane {

using sidebar::localized;
using sidebar::withOpacity;

namespace {


// Makes a flat button without border or padding, so the icon fills the frame it is given. With no
// focus policy, clicking it leaves the keyboard focus where it was.
QToolButton* iconButton(const char* symbol, QSize frame, int symbolSize, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol, qColor(Theme::textSecondary)));
    button->setIconSize(QSize(symbolSize, symbolSize));
    button->setFixedSize(frame);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    return button;
}

// The chevron points right when folded and down when open.
QIcon chevronIcon(bool expanded) {
    QPixmap base = symbolPixmap("chevron.right", 9, qColor(Theme::textSecondary), 2.0);
    // The symbol already points right, so the folded state needs no turn.
    if (!expanded) return QIcon(base);
    QTransform turn;
    turn.rotate(90);
    QPixmap turned = base.transformed(turn, Qt::SmoothTransformation);
    // Set to the ratio asked for above, so that the turned chevron is laid out at the same scale
    // as the unturned one.
    turned.setDevicePixelRatio(2.0);
    return QIcon(turned);
}

// The colour square, with a soft glow of its colour while the project is
// the active one.
QIcon squareIcon(const QColor& color, bool glow) {
    constexpr int side = 17;
    constexpr qreal dpr = 2.0;
    // The pixmap has 34 by 34 real pixels for 17 by 17 logical ones; with the ratio set, all
    // drawing below is in logical units.
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (glow) {
        // Drawn from the widest ring inwards, each more opaque than the last: ring 3 covers the
        // full 17 by 17 at alpha 0.125, ring 2 has about 0.167 and ring 1 0.25. Since they
        // overlap, the glow grows denser towards the square.
        for (int ring = 3; ring >= 1; --ring) {
            QColor halo = color;
            halo.setAlphaF(0.5f / static_cast<float>(ring + 1));
            p.setBrush(halo);
            p.drawRoundedRect(QRectF(3 - ring, 3 - ring, 11 + 2 * ring, 11 + 2 * ring), 3.5 + ring, 3.5 + ring);
        }
    }
    // Painted last, over the rings, so the square itself keeps its full colour.
    p.setBrush(color);
    p.drawRoundedRect(QRectF(3, 3, 11, 11), 3.5, 3.5);
    return QIcon(pm);
}

// A menu entry in red, for the action that cannot be undone.
class DestructiveEntry : public QLabel {
public:
    DestructiveEntry(const QString& title, QAction* action, QWidget* parent) : QLabel(title, parent), action_(action) {
        // Keeps a title that looks like markup from being rendered as rich text.
        setTextFormat(Qt::PlainText);
        setMouseTracking(true);
        setStyleSheet(QStringLiteral("QLabel { color: %1; padding: 4px 20px; } QLabel:hover { background: %2; }")
                          .arg(rgba(qColor(Theme::red)), rgba(QColor(255, 255, 255, 30))));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        // The label sits inside the menu as a widget, so it closes the menu itself. A menu set to
        // delete itself on close is deleted only once control is back in the event loop, so
        // action_, which the menu owns, can still be triggered on the next line.
        if (auto* menu = qobject_cast<QMenu*>(parentWidget())) menu->close();
        action_->trigger();
    }

private:
    QAction* action_;
};

}  // namespace

void ModifierButton::mouseReleaseEvent(QMouseEvent* event) {
    // Stored before the base class handles the release, because that is what emits clicked(), and
    // the slot reads clickModifiers() during that signal.
    modifiers_ = event->modifiers();
    QToolButton::mouseReleaseEvent(event);
}

void ModifierButton::keyPressEvent(QKeyEvent* event) {
    // A key can click the button too; storing its modifiers keeps those of an earlier mouse click
    // from being taken for this one.
    modifiers_ = event->modifiers();
    QToolButton::keyPressEvent(event);
}

// --- Header --------------------------------------------------------------------

ProjectHeader::ProjectHeader(AppStore& store, const Uuid& projectID, DragSourceOf dragSource, QWidget* parent)
    : QWidget(parent), store_(store), projectID_(projectID), dragSource_(std::move(dragSource)) {
    // Each header is a drop target as well as a drag source, which is how dragging one over
    // another reorders the list.
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    fade_ = new HoverFade(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 8, 6, 8);
    row->setSpacing(6);

    chevron_ = new ModifierButton(this);
    chevron_->setObjectName(QStringLiteral("chevron"));
    chevron_->setFixedSize(13, 16);
    chevron_->setIconSize(QSize(9, 9));
    chevron_->setFocusPolicy(Qt::NoFocus);
    chevron_->setToolTip(localized("sidebar.collapseAll"));
    chevron_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    connect(chevron_, &QToolButton::clicked, this, &ProjectHeader::foldClicked);
    row->addWidget(chevron_);

    colorSquare_ = iconButton("square", QSize(17, 17), 17, localized("project.editHelp"), this);
    colorSquare_->setObjectName(QStringLiteral("colorSquare"));
    connect(colorSquare_, &QToolButton::clicked, this, &ProjectHeader::openEditor);
    row->addWidget(colorSquare_);

    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("nameLabel"));
    name_->setTextFormat(Qt::PlainText);
    // Ignoring the width hint lets the label shrink below its text, so a long name cannot push the
    // buttons out or widen the sidebar.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name_, 1);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("renameField"));
    field_->setPlaceholderText(localized("project.namePlaceholder"));
    field_->setFont(pixelFont(13, QFont::DemiBold));
    field_->setFrame(false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: rgba(255, 255, 255, 0.08); "
                                         "border-radius: 4px; padding: 1px 4px; }")
                              .arg(rgba(qColor(Theme::textPrimary))));
    // The filter is where Escape cancels and a lost focus commits; see eventFilter().
    field_->installEventFilter(this);
    field_->hide();
    // Return ends it here, the focus leaving in the event filter: Qt's
    // editingFinished skips a focus loss when the text did not change.
    connect(field_, &QLineEdit::returnPressed, this, [this] { finishRename(true); });
    // Name and field have the same stretch and are not shown together, so the field takes over the
    // place of the name.
    row->addWidget(field_, 1);

    row->addSpacing(4);

    editButton_ = iconButton("pencil", QSize(16, 16), 10, localized("project.editHelp"), this);
    editButton_->setObjectName(QStringLiteral("editButton"));
    connect(editButton_, &QToolButton::clicked, this, &ProjectHeader::openEditor);
    row->addWidget(editButton_);
    plusButton_ = iconButton("plus", QSize(16, 16), 10, localized("sidebar.newClaudeSession"), this);
    plusButton_->setObjectName(QStringLiteral("newSessionButton"));
    connect(plusButton_, &QToolButton::clicked, this, [this] {
        // Looked up at the click, not captured when the button is made, so the session starts with
        // the project's present data, or not at all if the project is gone.
        if (const Project* p = store_.projectWithID(projectID_)) {
            store_.startSession(SessionKind::claude, *p, std::nullopt, std::string(), std::nullopt, false);
        }
    });
    row->addWidget(plusButton_);

    dot_ = new QWidget(this);
    dot_->setObjectName(QStringLiteral("attentionDot"));
    dot_->setFixedSize(6, 6);
    row->addWidget(dot_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("countPill"));
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(pixelFont(10.5, QFont::DemiBold, FontFace::monospaced));
    count_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(255, 255, 255, 0.07); "
                                         "border-radius: 8px; padding: 1px 5px; }")
                              .arg(rgba(qColor(Theme::textSecondary))));
    row->addWidget(count_);

    // Comes last because it touches every widget made above.
    refresh();
}

ProjectHeader::~ProjectHeader() {
    // The field goes with the header: a rename still open is dropped, and
    // its focus leaving on the way out commits nothing.
    field_->disconnect(this);
    // Both links to the field are cut before cancelRename(), whose refresh hides the field and can
    // make it lose the focus.
    field_->removeEventFilter(this);
    // Also stops the shared click monitor, whose handler holds a pointer to this header.
    cancelRename();
}

// While an overlay is shown, even the selected project's header does not count as active.
bool ProjectHeader::isActive() const {
    return store_.selectedProjectID() == projectID_ && !store_.isOverlayShown();
}

// Brings every widget in line with the store and with the hover and rename flags. Those flags are
// set by the callers beforehand, so each change of state is followed by a call to this.
void ProjectHeader::refresh() {
    const Project* p = store_.projectWithID(projectID_);
    if (p == nullptr) return;
    const bool active = isActive();
    const bool collapsed = store_.collapsedProjects().contains(projectID_);
    const QColor color = sidebar::withOpacity(orvane::color(*p), 1);

    // Every change of the store lands here: redraw icons and restyle only
    // what changed.
    const Look look{active, collapsed, color.rgba()};
    // look_ is empty on the first call, so both branches run then. Later a fold redraws only the
    // chevron, and a change of selection or colour only the square and the name.
    if (!look_ || look_->collapsed != collapsed) chevron_->setIcon(chevronIcon(!collapsed));
    if (!look_ || look_->active != active || look_->color != look.color) {
        colorSquare_->setIcon(squareIcon(color, active));
        name_->setFont(pixelFont(13, active ? QFont::DemiBold : QFont::Medium));
        name_->setStyleSheet(QStringLiteral("QLabel { color: %1; }")
                                 .arg(rgba(qColor(active ? Theme::textPrimary : Theme::textSecondary))));
    }
    look_ = look;
    name_->setText(QString::fromStdString(p->name));
    name_->setVisible(!renaming_);
    field_->setVisible(renaming_);

    // The hover buttons and the folded summary take turns at the trailing edge. During a rename
    // the buttons stay away even under the pointer, so a folded project shows its summary then.
    const bool showButtons = hovering_ && !renaming_;
    editButton_->setVisible(showButtons);
    plusButton_->setVisible(showButtons);

    std::optional<SessionStatus> attention;
    std::size_t count = 0;
    // An open project skips this, as its session area lists the sessions; attention and count then
    // keep their empty values, which hide the dot and the pill below.
    if (!showButtons && collapsed) {
        std::vector<SessionGlance> glances;
        for (SessionController* s : store_.sessionsOfProject(projectID_)) {
            glances.push_back({s->status(), s->needsAttention()});
        }
        const FoldedSummary summary = foldedSummary(glances);
        attention = summary.attention;
        count = summary.sessionCount;
    }
    dot_->setVisible(attention.has_value());
    if (attention) {
        const QString sheet = QStringLiteral("background: %1; border-radius: 3px;")
                                  .arg(rgba(qColor(orvane::color(*attention))));
        // Setting a style sheet makes Qt restyle the widget even when the text is the same, so an
        // equal one is not set again.
        if (dot_->styleSheet() != sheet) dot_->setStyleSheet(sheet);
    }
    count_->setVisible(count > 0);
    count_->setText(QString::number(count));
    // The background depends on the selection and the project's colour, which paintEvent() reads
    // afresh, so a repaint is asked for each time.
    update();
}

void ProjectHeader::paintEvent(QPaintEvent*) {
    const Project* p = store_.projectWithID(projectID_);
    if (p == nullptr) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-wide outline on the outermost pixels, so it is neither
    // cut off nor blurred across two rows.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const Color c = orvane::color(*p);
    if (isActive()) {
        painter.setPen(QPen(withOpacity(c, 0.22), 1));
        painter.setBrush(withOpacity(c, 0.1));
    } else if (fade_->amount() > 0) {
        painter.setPen(Qt::NoPen);
        // The alpha follows the fade: at an amount of 0.5 it is qRound(5.1) = 5, at 1 it is
        // qRound(10.2) = 10.
        painter.setBrush(QColor(255, 255, 255, qRound(255 * 0.04 * fade_->amount())));
    } else {
        return;
    }
    painter.drawRoundedRect(box, 7, 7);
}

// The buttons appear at once through refresh(), while the background follows the fade.
void ProjectHeader::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    fade_->setHovering(true);
    refresh();
    QWidget::enterEvent(event);
}

void ProjectHeader::leaveEvent(QEvent* event) {
    hovering_ = false;
    fade_->setHovering(false);
    refresh();
    QWidget::leaveEvent(event);
}

void ProjectHeader::foldClicked() {
    // Alt-click folds or unfolds them all; Ctrl-click too, since window
    // managers often take Alt with the mouse for themselves.
    const Qt::KeyboardModifiers mods = chevron_->clickModifiers();
    if (mods & (Qt::AltModifier | Qt::ControlModifier)) {
        // If at least one project is open, all of them fold; only when all are folded do they
        // unfold.
        store_.setAllProjectsCollapsed(!store_.allProjectsCollapsed());
    } else {
        store_.toggleProjectCollapsed(projectID_);
    }
}

void ProjectHeader::openEditor() {
    if (const Project* p = store_.projectWithID(projectID_)) openProjectEditPopover(store_, *p, this);
}

// A left press only arms the header. Whether it becomes a drag or a selection is decided by what
// comes first, enough movement or the release.
void ProjectHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressAt_ = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ProjectHeader::mouseMoveEvent(QMouseEvent* event) {
    // The distance is the sum of both axes: with Qt's default of 10, a move of 6 across and 4 down
    // starts the drag. During a rename the header cannot be dragged.
    if (pressed_ && !renaming_ &&
        (event->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag, which runs its own event loop, so that a release arriving later
        // is not taken for a click and does not select the project.
        pressed_ = false;
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void ProjectHeader::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts as a click only if its press was here and did not turn into a drag.
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        // The first click of a double click selects too.
        store_.selectProject(projectID_);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Qt sends this in place of the second press, so pressed_ stays false and the second release does
// not select again.
void ProjectHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        beginRename();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void ProjectHeader::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildContextMenu(this);
    // popup() returns at once, so nobody is left to delete the menu; it has to delete itself when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* ProjectHeader::buildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* edit = menu->addAction(localized("project.edit"));
    connect(edit, &QAction::triggered, this, &ProjectHeader::openEditor);
    auto* remove = new QWidgetAction(menu);
    remove->setText(localized("sidebar.removeProject"));
    // The visible entry is the label, which is handed the action to trigger; the text set on the
    // action above is not what is drawn.
    remove->setDefaultWidget(new DestructiveEntry(localized("sidebar.removeProject"), remove, menu));
    // Queued: the menu and this header may go with the project.
    connect(remove, &QAction::triggered, &store_, [store = &store_, id = projectID_] {
        // Holds the store and a copy of the id, not the header, and runs with the store as its
        // context. The removal therefore goes through even if the header is deleted before the
        // next turn.
        QTimer::singleShot(0, store, [store, id] { store->removeProject(id); });
    });
    menu->addAction(remove);
    return menu;
}

// --- Rename --------------------------------------------------------------------

void ProjectHeader::beginRename() {
    const Project* p = store_.projectWithID(projectID_);
    if (p == nullptr) return;
    // Filled anew each time, so a draft left by a cancelled rename does not come back.
    field_->setText(QString::fromStdString(p->name));
    renaming_ = true;
    refresh();
    // Waits a turn so that the click which began the rename is fully handled before the field
    // takes the focus and the monitor starts to watch for presses.
    QTimer::singleShot(0, this, [this] {
        // The rename may have ended before this turn came; starting the monitor then would leave
        // it watching for nothing.
        if (!renaming_) return;
        field_->setFocus(Qt::OtherFocusReason);
        field_->selectAll();
        // Presses inside a text field are passed over by the monitor, so the user can place the
        // cursor in the draft; a left or right press on another widget commits it.
        RenameClickMonitor::shared().start([this] { finishRename(true); });
    });
}

void ProjectHeader::finishRename(bool commit) {
    // This may run from within the monitor's own handler. The monitor calls a copy of it, so
    // clearing the handler here does not destroy the function being run.
    RenameClickMonitor::shared().stop();
    // Return, a lost focus and a click elsewhere can all arrive for the same rename; the first one
    // ends it and the others stop here.
    if (!renaming_) return;
    // Cleared before refresh(), which hides the field: the focus leaving it then calls this method
    // again, and that call must not commit a second time.
    renaming_ = false;
    const std::string draft = field_->text().toStdString();
    refresh();
    // Last: the store's change may rebuild the list around this header.
    if (commit) store_.renameProject(projectID_, draft);
}

// Ends the rename like finishRename() but leaves the store alone, so the label shows the old name
// again.
void ProjectHeader::cancelRename() {
    RenameClickMonitor::shared().stop();
    if (!renaming_) return;
    renaming_ = false;
    refresh();
}

bool ProjectHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancelRename();
        // Consumed, so that neither the field nor a widget around it acts on Escape as well.
        return true;
    }
    // A menu opening over the field takes no focus from the rename.
    if (watched == field_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        finishRename(true);
    }
    // A lost focus still goes on to the field, which has to handle it to stop its cursor.
    return QWidget::eventFilter(watched, event);
}

// --- Drag and drop -------------------------------------------------------------

QMimeData* ProjectHeader::makeDragData() {
    // The headers under the pointer take the dragged project from the store, not from the mime
    // data, so this has to be set before the drag starts.
    store_.setDraggingProjectID(projectID_);
    auto* mime = new QMimeData;
    const QByteArray textForm = QByteArray::fromStdString(projectDragText(projectID_));
    mime->setText(QString::fromLatin1(textForm));
    // The same bytes go out as plain text and under the project type. acceptsDrag() asks for both,
    // so ordinary dragged text is not mistaken for a project.
    mime->setData(qs(kProjectDragMimeType), textForm);
    return mime;
}

void ProjectHeader::startDrag() {
    auto* drag = new QDrag(this);
    drag->setMimeData(makeDragData());
    drag->setPixmap(grab());
    // The picture is the whole header, so the press point within it keeps the picture where the
    // pointer took hold.
    drag->setHotSpot(pressAt_);
    // Blocks until the drag ends, while the enter, move and drop events of the headers are handled
    // inside this call.
    drag->exec(Qt::MoveAction);
    // However the drag ended (on a header, elsewhere, cancelled), it is over.
    store_.setDraggingProjectID(std::nullopt);
}

bool ProjectHeader::acceptsDrag(const QDropEvent& event) const {
    // Only our own project drags: another program's drop has no source here.
    const QObject* source = dragSource_ ? dragSource_(event) : event.source();
    const QMimeData* mime = event.mimeData();
    if (!source || !mime || !mime->hasText() || !mime->hasFormat(qs(kProjectDragMimeType))) return false;
    // The text must also parse as a project's id; the id itself is not used here.
    return projectFromDragText(mime->text().toStdString()).has_value();
}

void ProjectHeader::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptsDrag(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The list follows the pointer: the move happens on entering.
    const std::optional<Uuid> dragged = store_.draggingProjectID();
    // Dragging A over B and then over C calls moveProject(A, B) and then moveProject(A, C). A
    // header entered by its own project is skipped, as there is nothing to move.
    if (dragged && *dragged != projectID_) store_.moveProject(*dragged, projectID_);
}

// Only confirms that a drop is possible here; moving within a header does not reorder the list
// again.
void ProjectHeader::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptsDrag(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ProjectHeader::dropEvent(QDropEvent* event) {
    if (!acceptsDrag(*event) || !store_.draggingProjectID()) {
        event->ignore();
        return;
    }
    // The order was already changed on entering, so the drop has nothing left to move and only
    // ends the drag.
    store_.setDraggingProjectID(std::nullopt);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// --- Section -------------------------------------------------------------------

ProjectSection::ProjectSection(AppStore& store, const Uuid& projectID, DragSourceOf dragSource, QWidget* parent)
    : QWidget(parent), store_(store), projectID_(projectID), dragSource_(std::move(dragSource)) {
    // Stays hidden, without children, until build() shows it.
    hide();
}

ProjectHeader* ProjectSection::header() {
    build();
    return header_;
}

QWidget* ProjectSection::sessionArea() {
    build();
    return area_;
}

void ProjectSection::build() {
    // header_ doubles as the mark that the section is built. It is set before built() goes out, so
    // a listener asking for header() gets it without building a second time.
    if (header_ != nullptr) return;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    header_ = new ProjectHeader(store_, projectID_, dragSource_, this);
    column->addWidget(header_);
    area_ = new QWidget(this);
    auto* indent = new QVBoxLayout(area_);
    indent->setContentsMargins(8, 0, 0, 0);
    indent->setSpacing(0);
    indent->addWidget(makeSessionArea(store_, projectID_, area_));
    column->addWidget(area_);
    // Made while this section may already be on screen: shown now, not on
    // a later turn of the loop, so the next paint has them.
    header_->show();
    // Runs before the section is shown, so the session area of a folded project does not flash up.
    refresh();
    // The list takes it in first.
    emit built();
    show();
}

void ProjectSection::refresh() {
    // An unbuilt section has nothing to update; build() calls this once the parts exist, and so
    // catches up with the changes in between.
    if (header_ == nullptr) return;
    header_->refresh();
    area_->setVisible(!store_.collapsedProjects().contains(projectID_));
}

}  // namespace orvane
