/*
 * Asks before a session is ended or closed and before the program quits, and reports the answer by
 * signal or return value. The caller fills a view with setCard or setSessions, shows it and
 * listens for endRequested or decided; confirmQuitWithBox instead blocks and returns a bool.
 * KillSessionPopover is a popup with two PopoverActionRow widgets, while CloseSessionSheet and
 * QuitSheet are dialogs set up by styleSheetDialog. Both sheets can end through a button or
 * through QDialog's own reject, so each keeps a flag that lets one answer out.
 */
#include "app/ui/confirmations.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/brand_icon.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/shell/quit_summary.hpp"
#include "core/shell/tray_menu.hpp"

namespace orvane {

namespace {


// Besides its uses by name, the quit button's background spells this colour out as
// rgba(255,59,48,0.22), so the two have to be changed together.
const QColor kRed(255, 59, 48);

// Outside text is never read as markup.
QLabel* plainLabel(const QString& text, int pixelSize, const Color& color, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // The sheet is set on the label as bare declarations, and a later setStyleSheet replaces it
    // whole; code that only wants to add a property has to append to styleSheet(), as the shortcut
    // hint does.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; %3")
                             .arg(rgba(color))
                             .arg(pixelSize)
                             .arg(bold ? QStringLiteral("font-weight: 600;") : QString()));
    return label;
}

// A round dot 8 logical pixels wide. At a ratio of 1.5 the pixmap has 12 device pixels a side, and
// since the ratio is set before the painter starts, the drawing still uses the 0 to 8 coordinates.
QPixmap statusDot(SessionStatus status, qreal dpr) {
    QPixmap dot(qRound(8 * dpr), qRound(8 * dpr));
    dot.setDevicePixelRatio(dpr);
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(qColor(color(status)));
    p.drawEllipse(QRectF(0, 0, 8, 8));
    return dot;
}

QString statusText(SessionStatus status) {
    return QString::fromStdString(statusLabelText(status, L10n::language()));
}

// The sheets lie on an opaque dark base: no translucency to show through.
void styleSheetDialog(QDialog& dialog, int width) {
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setModal(true);
    dialog.setFixedWidth(width);
    dialog.setAutoFillBackground(true);
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, qColor(Color{0.045, 0.047, 0.055, 1}));
    dialog.setPalette(palette);
}

QPushButton* capsule(const QString& text, const QString& style, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // In a dialog a push button is auto-default unless told otherwise, and would answer Return
    // whenever it has the focus. With this off, Return goes to the button made default explicitly,
    // if there is one.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 15px; padding: 7px 15px; "
                                         "font-size: 13px; %1 }")
                              .arg(style));
    return button;
}

}  // namespace

QString sessionWarning(SessionStatus status) {
    return localized(status == SessionStatus::working ? "kill.warningWorking" : "kill.warningIdle");
}

// --- Action row ------------------------------------------------------------------

PopoverActionRow::PopoverActionRow(const QString& symbol, const QColor& tint, const QString& title,
                                   const QString& subtitle, const QString& shortcutHint, QWidget* parent)
    : QFrame(parent) {
    // The name lets the rules below match this frame alone; a rule for every widget would reach
    // the labels inside as well.
    setObjectName(QStringLiteral("PopoverActionRow"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The second rule depends on the dynamic property `hovered`, which enterEvent and leaveEvent
    // set; until the first of them the property is unset and the row stays transparent.
    setStyleSheet(QStringLiteral("#PopoverActionRow { border-radius: 6px; background: transparent; }"
                                 "#PopoverActionRow[hovered=\"true\"] { background: rgba(255,255,255,0.07); }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(9);
    auto* icon = new QLabel(this);
    icon->setFixedWidth(18);
    icon->setPixmap(symbolPixmap(symbol.toStdString(), 14, tint, devicePixelRatioF()));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 500;").arg(tint.name()));
    texts->addWidget(titleLabel);
    texts->addWidget(plainLabel(subtitle, 11, Theme::textSecondary, this));
    row->addLayout(texts);
    row->addStretch(1);
    if (!shortcutHint.isEmpty()) {
        Color faded = Theme::textSecondary;
        faded.opacity = 0.6;
        hint_ = plainLabel(shortcutHint, 11, faded, this);
        // Added to the existing text, since setting the font family alone would drop the colour
        // and size plainLabel chose.
        hint_->setStyleSheet(hint_->styleSheet() + QStringLiteral(" font-family: monospace;"));
        row->addWidget(hint_);
    }
}

QString PopoverActionRow::hint() const { return hint_ != nullptr ? hint_->text() : QString(); }

void PopoverActionRow::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint())) emit clicked();
}

void PopoverActionRow::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    setProperty("hovered", true);
    // Qt does not match property selectors again when a dynamic property changes; polishing the
    // widget makes the style sheet see the new value.
    style()->polish(this);
}

void PopoverActionRow::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    setProperty("hovered", false);
    style()->polish(this);
}

// --- Kill popover ----------------------------------------------------------------

KillSessionPopover::KillSessionPopover(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("KillSessionPopover"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedWidth(250);
    setStyleSheet(QStringLiteral("#KillSessionPopover { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(rgba(Color{0.06, 0.062, 0.072, 1}), rgba(Theme::hairline)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(6, 4, 6, 8);
    header->setSpacing(4);
    header->addWidget(plainLabel(localized("kill.title"), 13, Theme::textPrimary, this, true));
    auto* line = new QHBoxLayout;
    line->setSpacing(5);
    dot_ = new QLabel(this);
    icon_ = new QLabel(this);
    title_ = plainLabel({}, 11, Theme::textSecondary, this);
    line->addWidget(dot_);
    line->addWidget(icon_);
    line->addWidget(title_, 1);
    header->addLayout(line);
    warning_ = plainLabel({}, 11, Theme::textSecondary, this);
    warning_->setWordWrap(true);
    header->addWidget(warning_);
    column->addLayout(header);

    keep_ = new PopoverActionRow(QStringLiteral("arrow.uturn.backward"), qColor(Theme::textPrimary), localized("kill.cancel"),
                                 localized("kill.cancelSubtitle"), QStringLiteral("esc"), this);
    end_ = new PopoverActionRow(QStringLiteral("power"), kRed, localized("kill.confirm"), localized("kill.confirmSubtitle"), {},
                                this);
    column->addWidget(keep_);
    column->addWidget(end_);
    connect(keep_, &PopoverActionRow::clicked, this, &QWidget::close);
    connect(end_, &PopoverActionRow::clicked, this, [this] {
        // Closed first, so the popup no longer holds the mouse and keyboard while the receivers of
        // endRequested run.
        close();
        emit endRequested();
    });
}

// To be called before popup(): the warning wraps, and its number of lines changes the height that
// popup() fits to the screen.
void KillSessionPopover::setCard(const SessionCard& card) {
    dot_->setPixmap(statusDot(card.status, devicePixelRatioF()));
    icon_->setPixmap(BrandIcon::pixmap(card.kind, 10, devicePixelRatioF()));
    title_->setText(card.title);
    warning_->setText(sessionWarning(card.status));
}

// Shows the popover with its top left corner at `globalPos`, moved as far as needed to stay within
// the free area of that screen. With an area from x 0 to 1919 and the fixed width of 250, a point
// at 1800 is moved to 1669. A point on no screen is used as it is.
void KillSessionPopover::popup(const QPoint& globalPos) {
    adjustSize();
    QPoint at = globalPos;
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // std::clamp needs a lower bound no greater than the upper one. The inner max grants that
        // when the popover is wider than the area, and the left edge then wins.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
}

// --- Close sheet -----------------------------------------------------------------

CloseSessionSheet::CloseSessionSheet(QWidget* window) : QDialog(window) {
    styleSheetDialog(*this, 420);
    setWindowTitle(localized("close.title"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(plainLabel(localized("close.title"), 17, Theme::textPrimary, this, true));
    warning_ = plainLabel({}, 13, Theme::textSecondary, this);
    warning_->setWordWrap(true);
    header->addWidget(warning_);
    column->addLayout(header);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("SessionCard"));
    card->setStyleSheet(QStringLiteral("#SessionCard { background: rgba(255,255,255,0.04); border: 1px solid %1; "
                                       "border-radius: 10px; }")
                            .arg(rgba(Theme::hairline)));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 12, 12, 12);
    cardRow->setSpacing(11);
    icon_ = new QLabel(card);
    icon_->setFixedSize(30, 30);
    icon_->setAlignment(Qt::AlignCenter);
    cardRow->addWidget(icon_);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    title_ = plainLabel({}, 14, Theme::textPrimary, card);
    project_ = plainLabel({}, 12, Theme::textSecondary, card);
    names->addWidget(title_);
    names->addWidget(project_);
    cardRow->addLayout(names, 1);
    cardRow->addSpacing(12);
    dot_ = new QLabel(card);
    status_ = new QLabel(card);
    status_->setTextFormat(Qt::PlainText);
    cardRow->addWidget(dot_);
    cardRow->addWidget(status_);
    column->addWidget(card);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    stopAsking_ = new QPushButton(localized("close.dontAskAgain"), this);
    stopAsking_->setAutoDefault(false);
    stopAsking_->setFlat(true);
    stopAsking_->setToolTip(localized("close.dontAskAgainHelp"));
    stopAsking_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; border-radius: 6px; "
                                              "padding: 6px 9px; font-size: 12px; }"
                                              "QPushButton:hover { color: %2; background: rgba(255,255,255,0.06); }")
                                   .arg(rgba(Theme::textSecondary), rgba(Theme::textPrimary)));
    cancel_ = capsule(localized("common.cancel"),
                      QStringLiteral("color: %1; background: rgba(255,255,255,0.07);").arg(rgba(Theme::textPrimary)),
                      this);
    close_ = capsule(localized("close.confirm"), QStringLiteral("color: white; font-weight: 600; background: %1;")
                                              .arg(rgba(Color{0.82, 0.3, 0.28, 1})),
                     this);
    // Return closes the session, Escape keeps it (QDialog's reject).
    close_->setDefault(true);
    // No button gives up room its text needs; a longer translation widens
    // the sheet instead.
    for (QPushButton* button : {stopAsking_, cancel_, close_}) button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    buttons->addWidget(stopAsking_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(close_);
    column->addLayout(buttons);
    // The buttons refuse to shrink, so the column's size hint counts their full texts. A hint of
    // 390 leaves the sheet at 420, one of 460 widens it to 460. The card's texts are still empty
    // here and have no say in it.
    setFixedWidth(std::max(width(), column->sizeHint().width()));

    connect(stopAsking_, &QPushButton::clicked, this, [this] { finish(Outcome::closeAndStopAsking); });
    connect(cancel_, &QPushButton::clicked, this, [this] { finish(Outcome::keep); });
    connect(close_, &QPushButton::clicked, this, [this] { finish(Outcome::close); });
    // Escape or closing the window ends the dialog without a click, and both arrive as rejected.
    // finish() causes that same signal itself when it keeps the session, and its flag stops the
    // second entry.
    connect(this, &QDialog::rejected, this, [this] { finish(Outcome::keep); });
}

void CloseSessionSheet::setCard(const SessionCard& card) {
    warning_->setText(sessionWarning(card.status));
    const qreal dpr = devicePixelRatioF();
    // The 30 pixel tile carries the picture of 14 pixels at (30 - 14) / 2 = 8 from each edge, over
    // a rounded square in the kind's own colour at 14 % opacity.
    QPixmap tile(qRound(30 * dpr), qRound(30 * dpr));
    tile.setDevicePixelRatio(dpr);
    tile.fill(Qt::transparent);
    {
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing);
        Color fill = color(card.kind);
        fill.opacity = 0.14;
        p.setPen(Qt::NoPen);
        p.setBrush(qColor(fill));
        p.drawRoundedRect(QRectF(0, 0, 30, 30), 8, 8);
        p.drawPixmap(QPointF(8, 8), BrandIcon::pixmap(card.kind, 14, dpr));
    }
    icon_->setPixmap(tile);
    title_->setText(card.title);
    project_->setText(card.projectName);
    project_->setVisible(!card.projectName.isEmpty());
    dot_->setPixmap(statusDot(card.status, dpr));
    status_->setText(statusText(card.status));
    status_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px; font-weight: 500;").arg(rgba(color(card.status))));
}

// Takes the first answer and drops later ones. The flag is set before done(), because
// done(Rejected) emits rejected, whose handler calls finish(keep) again and must find it set.
// After Escape the dialog is already hidden when this runs, so done() is not called a second time.
// decided goes out last, when the sheet is off the screen and outcome_ is stored.
void CloseSessionSheet::finish(Outcome outcome) {
    if (finished_) return;
    finished_ = true;
    outcome_ = outcome;
    if (isVisible()) done(outcome == Outcome::keep ? QDialog::Rejected : QDialog::Accepted);
    emit decided(outcome);
}

// --- Quit sheet ------------------------------------------------------------------

QuitSheet::QuitSheet(QWidget* window) : QDialog(window) {
    styleSheetDialog(*this, 400);
    setWindowTitle(localized("quit.title"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* badge = new QLabel(this);
    badge->setFixedSize(36, 36);
    {
        const qreal dpr = devicePixelRatioF();
        QPixmap circle(qRound(36 * dpr), qRound(36 * dpr));
        circle.setDevicePixelRatio(dpr);
        circle.fill(Qt::transparent);
        QPainter p(&circle);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = kRed;
        fill.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(0, 0, 36, 36));
        p.drawPixmap(QPointF(9, 9), symbolPixmap("power", 18, kRed, dpr));
        // The painter has to let go of the pixmap before the label takes it.
        p.end();
        badge->setPixmap(circle);
    }
    header->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plainLabel(localized("quit.title"), 16, Theme::textPrimary, this, true));
    summary_ = plainLabel({}, 13, Theme::textSecondary, this);
    summary_->setWordWrap(true);
    titles->addWidget(summary_);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("QuitList"));
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(200);
    // The second rule reaches the list widget inside the viewport and makes it transparent, so the
    // frame's own tint shows behind the rows.
    scroll->setStyleSheet(QStringLiteral("#QuitList { background: rgba(255,255,255,0.025); border: 1px solid %1; "
                                         "border-radius: 8px; } #QuitList > QWidget > QWidget { background: transparent; }")
                              .arg(rgba(Theme::hairline)));
    auto* list = new QWidget(scroll);
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(6, 6, 6, 6);
    rows_->setSpacing(2);
    scroll->setWidget(list);
    column->addWidget(scroll);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = capsule(localized("common.cancel"),
                      QStringLiteral("color: %1; background: rgba(255,255,255,0.07);").arg(rgba(Theme::textPrimary)),
                      this);
    quit_ = capsule(localized("quit.confirm"), QStringLiteral("color: %1; font-weight: 600; background: rgba(255,59,48,0.22);")
                                            .arg(kRed.name()),
                    this);
    quit_->setIcon(symbolIcon("power", kRed));
    // No key quits: the quit button is never default and takes no focus,
    // so neither Return nor Space reaches it.
    quit_->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(cancel_);
    buttons->addWidget(quit_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(quit_, &QPushButton::clicked, this, &QDialog::accept);
    // Both buttons and Escape end in finished, so one handler covers them; anything but Accepted
    // counts as staying.
    connect(this, &QDialog::finished, this, [this](int result) {
        if (answered_) return;
        answered_ = true;
        emit decided(result == QDialog::Accepted);
    });
}

void QuitSheet::showEvent(QShowEvent* event) {
    // Each showing may give one answer. Without this reset a sheet shown a second time would close
    // without sending decided.
    answered_ = false;
    QDialog::showEvent(event);
}

// Rebuilds the summary and the rows. quitListOrder returns indices into `sessions`, and both the
// total and the working count come from those indices, so a session it leaves out is neither
// listed nor counted: with indices 2 and 0 for three sessions the summary is given a total of 2.
void QuitSheet::setSessions(const std::vector<SessionCard>& sessions) {
    std::vector<SessionStatus> statuses;
    statuses.reserve(sessions.size());
    for (const auto& s : sessions) statuses.push_back(s.status);
    const auto order = quitListOrder(statuses);
    std::size_t working = 0;
    for (auto i : order) working += sessions[i].status == SessionStatus::working ? 1 : 0;
    summary_->setText(QString::fromStdString(quitSummary(order.size(), working, L10n::language())));

    // takeAt hands over ownership: deleting the item does not delete its widget, so both go.
    // Deleting a row's widget takes its labels and inner layout along. The stretch at the end has
    // no widget, and deleting null does nothing.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    listed_.clear();
    QWidget* list = rows_->parentWidget();
    const qreal dpr = devicePixelRatioF();
    for (auto i : order) {
        const SessionCard& s = sessions[i];
        auto* row = new QWidget(list);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 5, 8, 5);
        line->setSpacing(8);
        auto* dot = new QLabel(row);
        dot->setPixmap(statusDot(s.status, dpr));
        auto* icon = new QLabel(row);
        icon->setFixedWidth(12);
        icon->setPixmap(BrandIcon::pixmap(s.kind, 12, dpr));
        line->addWidget(dot);
        line->addWidget(icon);
        line->addWidget(plainLabel(s.title, 13, Theme::textPrimary, row));
        if (!s.projectName.isEmpty()) line->addWidget(plainLabel(s.projectName, 11, Theme::textSecondary, row));
        line->addStretch(1);
        auto* status = plainLabel(statusText(s.status), 11, color(s.status), row);
        line->addWidget(status);
        rows_->addWidget(row);
        listed_ << s.title;
    }
    // Takes up the spare height so that a few rows stay at the top. The loop above removed the
    // previous one, so stretches do not pile up over repeated calls.
    rows_->addStretch(1);
}

QString QuitSheet::summary() const { return summary_->text(); }
QStringList QuitSheet::listedTitles() const { return listed_; }

// Asks in a plain message box and blocks in exec(), which runs its own event loop, until the user
// answers. Return quits here, unlike in QuitSheet, and Escape counts as cancel.
bool confirmQuitWithBox(std::size_t liveSessions, QWidget* parent) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QStringLiteral("Orvane"));
    box.setText(QString::fromStdString(quitAlertTitle(liveSessions, L10n::language())));
    box.setInformativeText(localized("quit.alertInfo"));
    QPushButton* quit = box.addButton(localized("quit.confirm"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(localized("common.cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(quit);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == quit;
}

}  // namespace orvane
