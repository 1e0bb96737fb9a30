/*
 * Builds the palette's widgets once, then redraws the list from two inputs, the store's sessions
 * and the query text. A change in either runs refresh, which filters the sessions, replaces the
 * rows and calls place to size and position the card. shown_ and buttons_ are filled together in
 * that pass, so the same index in both means the same session. Choosing hands a session id to the
 * store, and closing clears the store's panel flag instead of closing the widget here.
 */
#include "app/workspace/command_palette.hpp"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/shell/tray_menu.hpp"
#include "core/workspace/palette_filter.hpp"

namespace orvane {
namespace {


// The name is either a localization key or literal text; only a key goes through L10n. The filter
// receives the result as the kind's name.
std::string kindName(SessionKind kind) {
    const DisplayText name = displayName(kind);
    return name.isKey ? L10n::t(name.text) : std::string(name.text);
}

// One session: its status dot, title, project and status text; the whole
// rectangle is the click target.
class PaletteRow : public QAbstractButton {
public:
    // Text and colour are copied out of the session here, so painting never goes back to the
    // controller. A later change shows only when refresh makes a new row.
    PaletteRow(const SessionController& session, QString project, QWidget* parent)
        : QAbstractButton(parent),
          title_(qs(session.displayTitle())),
          project_(std::move(project)),
          statusText_(qs(statusLabelText(session.status(), L10n::language()))),
          statusColor_(qColor(color(session.status()))) {
        setCursor(Qt::PointingHandCursor);
        // A click on a row must not take the keyboard focus from the query field.
        setFocusPolicy(Qt::NoFocus);
        // Makes Qt repaint the row when the pointer enters or leaves, which paintEvent's
        // underMouse test relies on.
        setAttribute(Qt::WA_Hover);
        setToolTip(title_);
        setText(title_);
    }
    // 12 is the list's side margins, 6 each, so a row is 508 wide; 16 is the 8 pixels that
    // paintEvent leaves above and below the text.
    [[nodiscard]] QSize sizeHint() const override {
        return {CommandPalette::kWidth - 12, QFontMetrics(resizedFont(this->font(), 14)).height() + 16};
    }

protected:
    // The status is measured first and keeps its full width; the title comes next and the project
    // gets what is left. In a row 508 wide inner.right() is 495, so a status of 60 puts right at
    // 425. The title starts at 12 + 7 + 10 = 29 with room for 396; if it takes 150, the project
    // starts at 189 with room for 236.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 18));
            p.drawRoundedRect(rect(), 7, 7);
        }
        const QRect inner = rect().adjusted(12, 8, -12, -8);
        int x = inner.left();
        p.setPen(Qt::NoPen);
        p.setBrush(statusColor_);
        p.drawEllipse(QRectF(x, inner.center().y() - 3.5, 7, 7));
        x += 7 + 10;

        const QFont statusFont = resizedFont(this->font(), 12);
        const int statusWidth = QFontMetrics(statusFont).horizontalAdvance(statusText_);
        const int right = inner.right() - statusWidth - 10;

        const QFont titleFont = resizedFont(this->font(), 14, QFont::Medium);
        const QFontMetrics tm(titleFont);
        const int room = std::max(0, right - x);
        const QString title = textToFit(tm, title_, room);
        p.setFont(titleFont);
        p.setPen(qColor(Theme::textPrimary));
        p.drawText(QRect(x, inner.top(), room, inner.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        x += tm.horizontalAdvance(title) + 10;

        const QFont projectFont = resizedFont(this->font(), 13);
        p.setFont(projectFont);
        p.setPen(qColor(Theme::textSecondary));
        // A title that fills its room leaves x past right, so the remainder is held at 0 rather
        // than going negative.
        const QString project = textToFit(QFontMetrics(projectFont), project_, std::max(0, right - x));
        p.drawText(QRect(x, inner.top(), std::max(0, right - x), inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   project);

        p.setFont(statusFont);
        p.setPen(statusColor_);
        p.drawText(QRect(inner.right() - statusWidth, inner.top(), statusWidth, inner.height()),
                   Qt::AlignVCenter | Qt::AlignRight, statusText_);
    }

private:
    QString title_;
    QString project_;
    QString statusText_;
    QColor statusColor_;
};

// The card: the panel colour in rounded corners.
class PaletteCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        // Opaque: the dimmed window must not show through the list.
        p.fillPath(path, qColor(blended(Theme::windowBackground, Theme::panelBackground, 0.92)));
        p.setPen(QPen(QColor(255, 255, 255, 20), 1));
        p.drawPath(path);
    }
};

}  // namespace

// `parent` must not be null: its size is read and a filter is installed on it here. The first
// refresh has to wait until the scroll area and rows_ exist, since it puts rows into both.
CommandPalette::CommandPalette(AppStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setAttribute(Qt::WA_NoSystemBackground);
    card_ = new PaletteCard(this);
    card_->setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    field_ = new QLineEdit(card_);
    field_->setFrame(false);
    field_->setPlaceholderText(qs(L10n::t("palette.placeholder")));
    field_->setFont(resizedFont(this->font(), 17.5));
    field_->setTextMargins(14, 14, 14, 14);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                              .arg(qColor(Theme::textPrimary).name()));
    field_->installEventFilter(this);
    column->addWidget(field_);

    auto* line = new QWidget(card_);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette lp = line->palette();
    lp.setColor(QPalette::Window, QColor(255, 255, 255, 20));
    line->setPalette(lp);
    column->addWidget(line);

    scroll_ = new QScrollArea(card_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(6, 6, 6, 6);
    rows_->setSpacing(2);
    // The stretch stays the last item, so a short list keeps its rows at the top.
    rows_->addStretch();
    scroll_->setWidget(list);
    column->addWidget(scroll_);

    connect(field_, &QLineEdit::textChanged, this, &CommandPalette::refresh);
    connect(field_, &QLineEdit::returnPressed, this, &CommandPalette::chooseFirst);
    connect(&store_, &AppStore::projectsChanged, this, &CommandPalette::refresh);
    connect(&store_, &AppStore::sessionChanged, this, &CommandPalette::refresh);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    refresh();
    show();
    raise();
    field_->setFocus(Qt::OtherFocusReason);
}

// Null for an index past the end, and also for a row that has been destroyed since.
QAbstractButton* CommandPalette::rowButton(std::size_t index) const {
    return index < buttons_.size() ? buttons_[index].data() : nullptr;
}

// The filter answers with indexes, so rows and sessions must stay in step: each session adds
// exactly one row, with an empty project name when it has no project.
void CommandPalette::refresh() {
    std::vector<PaletteFilter::Row> rows;
    const auto& sessions = store_.sessions();
    rows.reserve(sessions.size());
    for (const SessionController* s : sessions) {
        const Project* p = store_.projectForSession(*s);
        rows.push_back({s->displayTitle(), p != nullptr ? p->name : std::string(), kindName(s->kind()),
                        s->needsAttention(), s->startedAt()});
    }
    const std::string query = field_->text().toStdString();
    shown_.clear();
    // Later: a row's own click may be what changed the store.
    for (QPointer<QAbstractButton>& b : buttons_) {
        if (!b) continue;
        rows_->removeWidget(b);
        b->hide();
        b->deleteLater();
    }
    buttons_.clear();
    for (std::size_t i : PaletteFilter::visibleSessions(rows, query)) {
        const SessionController& session = *sessions[i];
        // The click handler keeps this copy of the id, not the session, which may be gone by the
        // time of the click.
        const Uuid id = session.id();
        shown_.push_back(id);
        auto* row = new PaletteRow(session, qs(rows[i].projectName), scroll_->widget());
        connect(row, &QAbstractButton::clicked, this, [this, id] { choose(id); });
        // count() - 1 is the place of the stretch: with the stretch alone the first row goes in at
        // 0, the next at 1.
        rows_->insertWidget(rows_->count() - 1, row);
        buttons_.emplace_back(row);
    }
    place();
}

// The 12 is the list's top and bottom margins, and each row adds 2 for spacing. Three rows of 33
// give 12 + 3 × 35 = 117; ten give 362, which is cut to 320 and scrolls.
void CommandPalette::place() {
    // The list as tall as its rows, up to the limit.
    int listHeight = 12;
    for (const auto& b : buttons_) {
        if (b) listHeight += b->sizeHint().height() + 2;
    }
    scroll_->setFixedHeight(std::min(kListMaxHeight, listHeight));
    // The card must have its new size before the lines below centre it.
    card_->adjustSize();
    const int x = (width() - card_->width()) / 2;
    // Taking the padding off before halving lifts the card by 60: in a window 800 high a card of
    // 400 sits at 140, not 200. The floor of 0 keeps the query field in view in a low window.
    const int y = std::max(0, (height() - kBottomPadding - card_->height()) / 2);
    card_->move(x, y);
}

void CommandPalette::choose(const Uuid& sessionID) {
    // Selecting may delete this palette when the store's change reaches the
    // window: closing first keeps the order safe.
    QPointer<CommandPalette> self(this);
    store_.selectSession(sessionID);
    if (self) close();
}

// With no match Return does nothing and the palette stays open.
void CommandPalette::chooseFirst() {
    if (shown_.empty()) return;
    choose(shown_.front());
}

// Hides QWidget::close; this one only changes the store's flag for the palette.
void CommandPalette::close() { store_.setPanelShown(AppStore::Panel::palette, false); }

void CommandPalette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 77));
}

void CommandPalette::mousePressEvent(QMouseEvent* event) {
    if (!card_->geometry().contains(event->position().toPoint())) {
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Serves Escape when the focus is outside the query field; the field's own Escape is taken in
// eventFilter.
void CommandPalette::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        // The layer's own size comes first, because place centres the card in width() and
        // height().
        setGeometry(parentWidget()->rect());
        place();
    }
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        // Stops the key here, so that it does not travel on to keyPressEvent and close a second
        // time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString textToFit(const QFontMetrics& metrics, const QString& text, int room) {
    if (metrics.horizontalAdvance(text) <= room) return text;
    return metrics.elidedText(text, Qt::ElideRight, room);
}

}  // namespace orvane
