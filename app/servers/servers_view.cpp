/*
 * Builds the servers panel as three nested levels: ServersView sorts the monitor's servers into
 * groups, a ServerGroupCard shows one group, and a ServerRow one server. Each refresh passes fresh
 * copies down and reuses cards by key and rows by server id, so hover and an open popover survive
 * a change of the list. Actions go the other way, straight from a row to the monitor, and the
 * widgets follow once it signals. Stopping takes a detour here: the row opens a StopServerPopover
 * and calls the monitor only after stopRequested.
 */
#include "app/servers/servers_view.hpp"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "app/servers/server_bits.hpp"
#include "app/servers/server_monitor.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/confirmations.hpp"
#include "app/ui/hover_fade.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/text.hpp"
#include "core/model/project.hpp"
#include "core/model/theme.hpp"
#include "core/servers/server_groups.hpp"

namespace orvane {

namespace {

// The platform's standard red.
constexpr Color kRed{1.0, 0.23, 0.19, 1};

QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

// Plain text is forced because names and command lines come from outside, and a label left to
// guess could read something like <b> as markup. The colour goes through the palette, so no style
// sheet is needed per label.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A small filled circle or rounded square as a fixed-size widget.
class Swatch : public QWidget {
public:
    // A radius of half the side makes a circle (7 and 3.5), a smaller one a rounded square (10 and
    // 3).
    Swatch(int side, double radius, QColor color, QWidget* parent)
        : QWidget(parent), radius_(radius), color_(std::move(color)) {
        setFixedSize(side, side);
    }
    void setColor(const QColor& color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    double radius_;
    QColor color_;
};

}  // namespace

// --- Stop popover ------------------------------------------------------------------

StopServerPopover::StopServerPopover(const LocalServer& server, QWidget* parent) : QFrame(parent, Qt::Popup) {
    // The style sheet below selects by this name, which keeps the border and background off the
    // child widgets.
    setObjectName(QStringLiteral("StopServerPopover"));
    // Closing is what frees the popover, whether by a row in it, Escape or a click outside, which
    // a Qt::Popup window closes on by itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(250);
    setStyleSheet(QStringLiteral("#StopServerPopover { background: rgb(15, 16, 18); border: 1px solid "
                                 "rgba(255, 255, 255, 0.07); border-radius: 8px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(6, 4, 6, 8);
    heading->setSpacing(4);
    heading->addWidget(
        textLabel(localized("servers.stopTitle"), pointFont(13.5, QFont::DemiBold), qColor(Theme::textPrimary), this));
    auto* line = new QHBoxLayout;
    line->setSpacing(5);
    line->addWidget(new Swatch(6, 3, qColor(Theme::green), this));
    line->addWidget(textLabel(serverAddress(server), pointFont(11.5, QFont::Normal, FontFace::monospaced), qColor(Theme::textSecondary), this));
    line->addWidget(textLabel(serverFramework(server), pointFont(11.5), qColor(Theme::textSecondary), this));
    line->addStretch(1);
    heading->addLayout(line);
    column->addLayout(heading);
    keep_ = new PopoverActionRow(QStringLiteral("arrow.uturn.backward"), qColor(Theme::textPrimary),
                                 localized("servers.stopKeep"), localized("servers.stopKeepSub"), QStringLiteral("esc"),
                                 this);
    stop_ = new PopoverActionRow(QStringLiteral("power"), qColor(kRed), localized("servers.stop"), localized("servers.stopSub"),
                                 {}, this);
    column->addWidget(keep_);
    column->addWidget(stop_);
    connect(keep_, &PopoverActionRow::clicked, this, &QWidget::close);
    connect(stop_, &PopoverActionRow::clicked, this, [this] {
        // Closed first, so the popup is off the screen before the stop changes the list behind it.
        // The object is still alive for the emit, because deletion on close goes through
        // deleteLater().
        close();
        emit stopRequested();
    });
}

void StopServerPopover::popup(QWidget* anchor) {
    // The position below needs the final width and height, so the size is settled before anything
    // is computed.
    adjustSize();
    const QPoint anchorTopLeft = anchor->mapToGlobal(QPoint(0, 0));
    // Left of the anchor with a gap of 4, centred on its height: an anchor at (900, 400), 28 high,
    // and a popover of 250 x 150 give (646, 339).
    QPoint at(anchorTopLeft.x() - width() - 4, anchorTopLeft.y() + anchor->height() / 2 - height() / 2);
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // Pushes the popover back onto the usable part of the screen. The inner max keeps the
        // upper bound from falling below the lower one when the area is smaller than the popover,
        // which std::clamp does not allow; the left and top edges win then.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
}

// --- Row ---------------------------------------------------------------------------

ServerRow::ServerRow(ServerMonitor& monitor, const LocalServer& server, QWidget* parent)
    : QWidget(parent), monitor_(monitor), fade_(new HoverFade(this)) {
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(12);
    row->addWidget(new Swatch(7, 3.5, qColor(Theme::green), this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* names = new QHBoxLayout;
    names->setSpacing(8);
    // The three labels start empty; setServer() at the end of the constructor fills them, so it
    // must come after they are made.
    address_ = textLabel({}, pointFont(13.5, QFont::DemiBold, FontFace::monospaced), qColor(Theme::textPrimary), this);
    framework_ = textLabel({}, pointFont(12.5), qColor(Theme::textSecondary), this);
    names->addWidget(address_);
    names->addWidget(framework_);
    names->addStretch(1);
    texts->addLayout(names);
    command_ = textLabel({}, pointFont(11, QFont::Normal, FontFace::monospaced), withOpacity(Theme::textSecondary, 0.65), this);
    command_->setMinimumWidth(40);
    // The text's own width is ignored, so a long command line cannot widen the row; the label
    // takes what the layout gives it and the text is shortened to fit.
    command_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(command_);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    open_ = new RoundSymbolButton("arrow.up.right", 11.5, this);
    open_->setToolTip(localized("servers.open"));
    copy_ = new RoundSymbolButton("doc.on.doc", 11.5, this);
    copy_->setToolTip(localized("servers.copyUrl"));
    stop_ = new RoundSymbolButton("power", 12, this);
    stop_->setToolTip(localized("servers.stop"));
    for (RoundSymbolButton* b : {open_, copy_, stop_}) row->addWidget(b, 0, Qt::AlignVCenter);
    // This and the copy button read server_ when clicked, so they follow later updates of the row.
    connect(open_, &QAbstractButton::clicked, this, [this] { monitor_.open(server_); });
    connect(copy_, &QAbstractButton::clicked, this, [this] { copyServerUrl(server_); });
    connect(stop_, &QAbstractButton::clicked, this, &ServerRow::confirmStop);
    setServer(server);
    // Sets the resting look directly, because setHovering() returns early when the state does not
    // change.
    syncHover();
}

void ServerRow::setServer(const LocalServer& server) {
    server_ = server;
    address_->setText(serverAddress(server));
    framework_->setText(serverFramework(server));
    // A server without a known command line has no second line and no tool tip.
    command_->setVisible(server.command.has_value());
    // The tool tip carries the full command, since the label may show a shortened one.
    command_->setToolTip(server.command ? QString::fromStdString(*server.command) : QString());
    elideCommand();
}

// Starts from the full command in server_, not from the label's text, so a row that grows wider
// gets back what was cut.
void ServerRow::elideCommand() {
    if (!server_.command) return;
    const QString full = QString::fromStdString(*server_.command);
    // Cutting in the middle keeps both the program and the last arguments readable. The floor of
    // 40 matches the label's minimum width and covers a label that has not been laid out yet.
    command_->setText(QFontMetrics(command_->font()).elidedText(full, Qt::ElideMiddle, std::max(40, command_->width())));
}

void ServerRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout has already placed the label for the new size when this runs, so its width is the
    // current one.
    elideCommand();
}

void ServerRow::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    // Stored before syncHover(), which reads it to choose colours and visibility.
    hovering_ = hovering;
    fade_->setHovering(hovering);
    syncHover();
}

// Open and copy appear only under the pointer, at once, while the background fades. Stop stays
// visible and only turns red, with its fill going from 5 % to 12 %; the popover can therefore use
// it as anchor at any time.
void ServerRow::syncHover() {
    open_->setVisible(hovering_);
    copy_->setVisible(hovering_);
    for (RoundSymbolButton* b : {open_, copy_}) b->setColors(qColor(Theme::textSecondary), white(0.06));
    stop_->setColors(qColor(hovering_ ? kRed : Theme::textSecondary), withOpacity(kRed, hovering_ ? 0.12 : 0.05));
    update();
}

void ServerRow::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void ServerRow::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void ServerRow::paintEvent(QPaintEvent*) {
    const double hover = fade_->amount();
    if (hover <= 0) return;
    QPainter p(this);
    // The strongest tint is 3 % white, reached at full hover; at 0 the paint returns before
    // creating a painter.
    p.fillRect(rect(), white(0.03 * hover));
}

// Reached from the stop button and from the context menu. A second request while the popover is
// open is ignored.
void ServerRow::confirmStop() {
    if (popover_) return;
    // As a child of the row it is destroyed with it, so a server that vanishes takes its question
    // along.
    popover_ = new StopServerPopover(server_, this);
    // The server as it is now: the row may be updated before the answer.
    ServerMonitor* monitor = &monitor_;
    connect(popover_, &StopServerPopover::stopRequested, this, [monitor, server = server_] { monitor->stop(server); });
    popover_->popup(stop_);
}

QMenu* ServerRow::makeMenu() {
    ServerMonitor* monitor = &monitor_;
    const LocalServer server = server_;
    // Stopping needs the row itself, as parent and anchor of the popover, but the row may be
    // deleted while the menu is open; the action then does nothing. Opening and copying work from
    // the copied server and need no row.
    QPointer<ServerRow> self(this);
    return serverMenu(
        this, [monitor, server] { monitor->open(server); }, [server] { copyServerUrl(server); },
        [self] {
            if (self) self->confirmStop();
        });
}

void ServerRow::contextMenuEvent(QContextMenuEvent* event) { makeMenu()->popup(event->globalPos()); }

// --- Card --------------------------------------------------------------------------

ServerGroupCard::ServerGroupCard(ServerMonitor& monitor, QWidget* parent) : QWidget(parent), monitor_(monitor) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 8);
    header->setSpacing(8);
    // Must stay the first item of the header, and the header the first of the column: setGroup()
    // finds the swatch by that position. The colour is set there too.
    header->addWidget(new Swatch(10, 3, QColor(), this));
    title_ = textLabel({}, pointFont(14, QFont::DemiBold), qColor(Theme::textPrimary), this);
    header->addWidget(title_);
    count_ = textLabel({}, pointFont(11, QFont::DemiBold, FontFace::monospaced), qColor(Theme::textSecondary), this);
    count_->setContentsMargins(5, 1, 5, 1);
    count_->setAutoFillBackground(false);
    count_->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 0.07); border-radius: 8px;"));
    header->addWidget(count_);
    header->addStretch(1);
    column->addLayout(header);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(0);
    column->addLayout(rowsLayout_);
    note_ = textLabel({}, pointFont(11.5), withOpacity(Theme::textSecondary, 0.8), this);
    note_->setWordWrap(true);
    note_->setContentsMargins(14, 10, 14, 10);
    column->addWidget(note_);
    // Bottom room for a card without a note; the note brings its own margins, so only one of the
    // two is shown.
    end_ = new QWidget(this);
    end_->setFixedHeight(6);
    column->addWidget(end_);
}

void ServerGroupCard::setGroup(const QString& title, const QColor& tint, const std::vector<LocalServer>& servers,
                               const QString& note) {
    title_->setText(title);
    // The cast is not checked at run time, so another widget in this place would be treated as a
    // Swatch.
    if (auto* swatch = static_cast<Swatch*>(layout()->itemAt(0)->layout()->itemAt(0)->widget())) swatch->setColor(tint);
    count_->setText(QString::number(servers.size()));
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    end_->setVisible(note.isEmpty());

    // Rows are matched by server id: a known one is kept and updated only if its data differs, a
    // new one is made, and what stays in old belongs to servers no longer in this group.
    std::map<std::string, ServerRow*> old(rows_.begin(), rows_.end());
    std::vector<std::pair<std::string, ServerRow*>> next;
    for (const LocalServer& server : servers) {
        std::string id = server.id();
        ServerRow* row = nullptr;
        if (const auto it = old.find(id); it != old.end()) {
            row = it->second;
            old.erase(it);
            if (!(row->server() == server)) row->setServer(server);
        } else {
            row = new ServerRow(monitor_, server, this);
        }
        next.emplace_back(std::move(id), row);
    }
    for (const auto& [id, row] : old) {
        row->hide();
        row->deleteLater();  // its open popover goes with it
    }
    // The dividers between rows, indented 14 on the leading side.
    while (dividers_.size() + 1 < next.size()) {
        // One divider per gap: 3 rows need 2. Comparing size() + 1 with the row count avoids
        // subtracting from an unsigned 0 when there are no rows. Dividers are kept for reuse when
        // the group shrinks.
        auto* divider = new QWidget(this);
        divider->setFixedHeight(1);
        divider->setAttribute(Qt::WA_StyledBackground);
        divider->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 0.07); margin-left: 14px;"));
        dividers_.push_back(divider);
    }
    while (rowsLayout_->count() > 0) delete rowsLayout_->takeAt(0);
    // Deleting the layout items above leaves the widgets alive as children of the card, so the
    // layout can be refilled from nothing in the new order: row, divider, row.
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (i > 0) {
            auto* holder = dividers_[i - 1];
            rowsLayout_->addWidget(holder);
            holder->show();
        }
        rowsLayout_->addWidget(next[i].second);
        next[i].second->show();
    }
    // Hides the dividers beyond the last gap: after going from 3 rows to 1, it starts at 0 and
    // hides both. The empty case is separate because size() - 1 would wrap around.
    for (std::size_t i = next.empty() ? 0 : next.size() - 1; i < dividers_.size(); ++i) dividers_[i]->hide();
    rows_ = std::move(next);
}

QString ServerGroupCard::title() const { return title_->text(); }
QString ServerGroupCard::countText() const { return count_->text(); }
// isVisibleTo() asks whether the note would show if the card did, so the answer holds even while
// the panel is closed.
QString ServerGroupCard::note() const { return note_->isVisibleTo(this) ? note_->text() : QString(); }

// In the shown order. The card owns the rows, and a later setGroup() may retire some of them.
std::vector<ServerRow*> ServerGroupCard::rows() const {
    std::vector<ServerRow*> out;
    for (const auto& [id, row] : rows_) out.push_back(row);
    return out;
}

void ServerGroupCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px outline within the card's bounds.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(qColor(Theme::cardFill));
    p.setPen(QPen(qColor(Theme::hairline), 1));
    p.drawRoundedRect(r, 12, 12);
}

// --- Panel -------------------------------------------------------------------------

ServersView::ServersView(AppStore& store, ServerMonitor& monitor, QWidget* parent)
    : ScrollingPanel(700, parent), store_(store), monitor_(monitor) {
    // The header and the empty state take places 0 and 1 of the column and the stretch comes last;
    // refresh() counts on this when it inserts cards from place 2.
    header_ = new PanelHeader(store_, localized("servers.title"), localized("servers.subtitle"), this);
    column()->addWidget(header_);

    empty_ = new QWidget(this);
    auto* empty = new QVBoxLayout(empty_);
    empty->setContentsMargins(0, 70, 0, 70);
    empty->setSpacing(12);
    auto* symbol = new QLabel(empty_);
    symbol->setPixmap(symbolPixmap("server.rack", 34, qColor(Theme::textSecondary), devicePixelRatioF()));
    empty->addWidget(symbol, 0, Qt::AlignHCenter);
    empty->addWidget(textLabel(localized("servers.empty.title"), pointFont(15, QFont::Medium), qColor(Theme::textPrimary),
                               empty_),
                     0, Qt::AlignHCenter);
    auto* body = textLabel(localized("servers.empty.body"), pointFont(13), qColor(Theme::textSecondary), empty_);
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    empty->addWidget(body);
    column()->addWidget(empty_);
    column()->addStretch(1);

    connect(&monitor_, &ServerMonitor::serversChanged, this, &ServersView::refresh);
    // The selection is not listened to, since the groups cover the servers of all projects alike.
    connect(&store_, &AppStore::projectsChanged, this, &ServersView::refresh);
    refresh();
}

std::vector<ServerGroupCard*> ServersView::cards() const {
    std::vector<ServerGroupCard*> out;
    for (const auto& [key, card] : cards_) out.push_back(card);
    return out;
}

// Regroups everything and fits the cards to the result. The empty state depends on the monitor's
// whole list, not on the groups.
void ServersView::refresh() {
    const std::vector<Project>& projects = store_.projects();
    std::vector<std::string> paths;
    // Same order as projects, so that a group's projectIndex can be used on that list below.
    for (const Project& project : projects) paths.push_back(project.path);
    const auto groups = ServerScan::groupServers(monitor_.servers(), paths);
    empty_->setVisible(monitor_.servers().empty());

    std::map<std::string, ServerGroupCard*> old(cards_.begin(), cards_.end());
    std::vector<std::pair<std::string, ServerGroupCard*>> next;
    for (const ServerScan::ServerGroup& group : groups) {
        std::string key;
        QString title, note;
        // Kept by the two groups that belong to no project; a project's group replaces it with the
        // project's colour.
        QColor tint = qColor(Theme::textSecondary);
        switch (group.kind) {
            case ServerScan::ServerGroup::Kind::project: {
                const Project& project = projects[group.projectIndex];
                // The prefix keeps project keys apart from "other" and "tools". With the index in
                // the key, projects sharing an id still get separate cards, and a project that
                // moves from place 0 to 1 gets a new card instead of its old one.
                key = "p:" + project.id.text() + ":" + std::to_string(group.projectIndex);
                title = QString::fromStdString(project.name);
                tint = qColor(color(project));
                break;
            }
            case ServerScan::ServerGroup::Kind::other:
                key = "other";
                title = localized("servers.group.other");
                break;
            case ServerScan::ServerGroup::Kind::tools:
                key = "tools";
                title = localized("servers.group.tools");
                note = localized("servers.tools.note");
                break;
        }
        ServerGroupCard* card = nullptr;
        if (const auto it = old.find(key); it != old.end()) {
            card = it->second;
            old.erase(it);
        } else {
            card = new ServerGroupCard(monitor_, this);
        }
        // Called for kept cards too, since a project's name, colour or servers may change under
        // the same key.
        card->setGroup(title, tint, group.servers, note);
        next.emplace_back(std::move(key), card);
    }
    for (const auto& [key, card] : old) {
        // The card's rows go with it when it is deleted; until the event loop gets there, it is
        // only hidden.
        card->hide();
        card->deleteLater();
    }
    // After the header and the empty state, before the stretch.
    for (std::size_t i = 0; i < next.size(); ++i) {
        column()->removeWidget(next[i].second);
        // Card 0 goes to place 2, card 1 to place 3. Inserting in ascending order leaves retired
        // cards behind the current ones until they are deleted.
        column()->insertWidget(static_cast<int>(2 + i), next[i].second);
        next[i].second->show();
    }
    cards_ = std::move(next);
}

}  // namespace orvane
