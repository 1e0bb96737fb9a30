/*
 * Draws a search row and drives the engine's search from it. Editing the text or toggling case
 * runs refresh, the arrows and Return run step, and both search first, then read the match numbers
 * with takeSummary and display them with showCounts. The engine's searchChanged signal updates the
 * numbers without searching again. Closing, resetting or destroying the bar clears the engine's
 * search, and with no engine the bar still shows but finds nothing.
 */
#include "app/workspace/terminal_search_bar.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <string>

#include "app/platform/terminal/terminal_engine.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/text.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {

// The workspace's theme colours.
const QColor kPrimaryText = QColor::fromRgbF(0.94f, 0.945f, 0.96f);
const QColor kSecondaryText = QColor::fromRgbF(0.58f, 0.6f, 0.65f);
const QColor kAccent = QColor::fromRgbF(0.82f, 0.996f, 0.09f);
const QColor kHairline = QColor::fromRgbF(1, 1, 1, 0.07f);
// Partly transparent, so what lies behind the bar shows through.
const QColor kBackground = QColor::fromRgbF(0, 0, 0, 0.35f);


// Labels draw with WindowText, buttons with ButtonText and line edits with Text, so setting all
// three lets one helper serve each kind of widget. The colour goes to every colour group, disabled
// included.
void setTextColor(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::Text, color);
    w->setPalette(p);
}

QToolButton* plainButton(QWidget* parent, const QString& text, const QFont& font) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setFont(font);
    b->setAutoRaise(true);
    // Without a focus policy, a click on a button leaves the keyboard in the search field, so
    // typing can go on.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    setTextColor(b, kSecondaryText);
    return b;
}

}  // namespace

TerminalSearchBar::TerminalSearchBar(TerminalEngine* engine, std::function<void()> onClose, QWidget* parent,
                                     const std::optional<std::string>& fontFamily)
    : QWidget(parent), engine_(engine), onClose_(std::move(onClose)) {
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->setContentsMargins(10, 6, 10, 6);

    auto* icon = new QLabel(this);
    const QIcon find = QIcon::fromTheme(QStringLiteral("edit-find"));
    // An icon theme may lack this icon, or there may be no theme at all; a text glyph then stands
    // in.
    if (find.isNull()) {
        icon->setText(QStringLiteral("⌕"));
        icon->setTextFormat(Qt::PlainText);
    } else {
        icon->setPixmap(find.pixmap(14, 14));
    }
    icon->setFont(pointFont(10.5));
    setTextColor(icon, kSecondaryText);
    row->addWidget(icon);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setPlaceholderText(localized("search.placeholder"));
    field_->setFrame(false);
    field_->setFont(pointFont(12));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldPalette = field_->palette();
    fieldPalette.setColor(QPalette::Text, kPrimaryText);
    // A transparent base lets the background from paintEvent show through the field.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(fieldPalette);
    // Return and Escape are caught before the line edit handles them; see eventFilter.
    field_->installEventFilter(this);
    // The stretch of 1 gives the field all spare width; the other items keep their own size.
    row->addWidget(field_, 1);

    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("searchCounter"));
    counter_->setTextFormat(Qt::PlainText);
    QFont digits = terminalFont(fontFamily, 10.5);
    digits.setWeight(QFont::Medium);
    counter_->setFont(digits);
    counter_->hide();
    row->addWidget(counter_);

    const QFont buttonFont = pointFont(10.5, QFont::DemiBold);
    caseButton_ = plainButton(this, QStringLiteral("Aa"), buttonFont);
    caseButton_->setObjectName(QStringLiteral("searchCase"));
    caseButton_->setToolTip(localized("search.caseSensitive"));
    connect(caseButton_, &QToolButton::clicked, this, &TerminalSearchBar::toggleCase);
    row->addWidget(caseButton_);

    previous_ = plainButton(this, QString(), pointFont(10, QFont::DemiBold));
    previous_->setObjectName(QStringLiteral("searchPrevious"));
    previous_->setArrowType(Qt::UpArrow);
    connect(previous_, &QToolButton::clicked, this, &TerminalSearchBar::stepBackward);
    row->addWidget(previous_);

    next_ = plainButton(this, QString(), pointFont(10, QFont::DemiBold));
    next_->setObjectName(QStringLiteral("searchNext"));
    next_->setArrowType(Qt::DownArrow);
    connect(next_, &QToolButton::clicked, this, &TerminalSearchBar::stepForward);
    row->addWidget(next_);

    closeButton_ = plainButton(this, QStringLiteral("✕"), pointFont(9.5, QFont::DemiBold));
    closeButton_->setObjectName(QStringLiteral("searchClose"));
    connect(closeButton_, &QToolButton::clicked, this, &TerminalSearchBar::close);
    row->addWidget(closeButton_);

    // The two shortcuts work with the focus on any widget inside the bar, while eventFilter covers
    // the field itself.
    auto* backward = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), this);
    backward->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backward, &QShortcut::activated, this, &TerminalSearchBar::stepBackward);
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancel, &QShortcut::activated, this, &TerminalSearchBar::close);

    // Each edit searches at once, without waiting for Return.
    connect(field_, &QLineEdit::textChanged, this, &TerminalSearchBar::refresh);
    // The count grows as the engine searches older output, and follows new
    // output.
    if (engine_) {
        // Only the summary is read again here. Calling findNext would move the current match each
        // time new output arrives.
        connect(engine_, &TerminalEngine::searchChanged, this, [this] {
            if (!engine_ || query().isEmpty()) return;
            takeSummary(query().toStdString());
            showCounts();
        });
    }
    showCounts();
}

TerminalSearchBar::~TerminalSearchBar() {
    // The search belongs to the engine, which can outlive the bar, so it has to be ended
    // explicitly.
    if (engine_) engine_->clearSearch();
}

QString TerminalSearchBar::query() const { return field_->text(); }

// Starts the search afresh for the current text and case setting. An empty query clears the engine
// and zeroes the numbers, so no count from the previous text remains.
void TerminalSearchBar::refresh() {
    if (!engine_) return;
    auto& engine = *engine_;
    if (query().isEmpty()) {
        engine.clearSearch();
        matchIndex_ = 0;
        matchTotal_ = 0;
    } else {
        const std::string needle = query().toStdString();
        engine.findNext(needle, {caseSensitive_}, true);
        // Taken after findNext, so the index describes the match just reached.
        takeSummary(needle);
    }
    showCounts();
}

// Moves one match forward or backward for the unchanged query; without an engine or a query it
// does nothing.
void TerminalSearchBar::step(bool forward) {
    if (!engine_ || query().isEmpty()) return;
    auto& engine = *engine_;
    const std::string needle = query().toStdString();
    if (forward) {
        engine.findNext(needle, {caseSensitive_}, true);
    } else {
        engine.findPrevious(needle, {caseSensitive_}, true);
    }
    takeSummary(needle);
    showCounts();
}

// Callers must have checked engine_ first. The needle and case setting have to be those of the
// search just made, or the counter would describe different matches.
void TerminalSearchBar::takeSummary(std::string_view needle) {
    auto summary = engine_->matchSummary(needle, {caseSensitive_}, kMatchLimit);
    matchIndex_ = summary.index;
    matchTotal_ = summary.total;
}

void TerminalSearchBar::showCounts() {
    const bool hasQuery = !query().isEmpty();
    counter_->setVisible(hasQuery);
    // With an empty query this branch still sets the text, but the counter is hidden then.
    if (matchTotal_ == 0) {
        counter_->setText(localized("search.none"));
        setTextColor(counter_, qColor(failedStatusColor));
    } else {
        // Index 3 of 17 matches reads "3/17".
        counter_->setText(QStringLiteral("%1/%2").arg(matchIndex_).arg(matchTotal_));
        setTextColor(counter_, kSecondaryText);
    }
    previous_->setEnabled(matchTotal_ > 0);
    next_->setEnabled(matchTotal_ > 0);
    // The accent colour is the only sign that case matters, as the button itself is not checkable.
    setTextColor(caseButton_, caseSensitive_ ? kAccent : kSecondaryText);
}

void TerminalSearchBar::toggleCase() {
    caseSensitive_ = !caseSensitive_;
    // The matches depend on case, so the same text is searched again and the button recoloured.
    refresh();
}

// Runs a copy of the callback, because destroying the bar would destroy onClose_ in the middle of
// its own call.
void TerminalSearchBar::close() {
    // The close action usually removes the bar: nothing of it is used after.
    std::function<void()> onClose = onClose_;
    if (engine_) engine_->clearSearch();
    if (onClose) onClose();
}

void TerminalSearchBar::reset() {
    field_->clear();
    // Clearing a field that holds text already reaches refresh through textChanged. An empty field
    // emits nothing, so the engine and the numbers are also reset directly.
    if (engine_) engine_->clearSearch();
    matchIndex_ = 0;
    matchTotal_ = 0;
    showCounts();
}

void TerminalSearchBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The focus waits for the next turn, after the show event has been handled. With field_ as the
    // timer's context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
}

// Handles keys typed in the field: Return and the keypad's Enter step forward, or backward with
// Shift, and Escape closes. Returning true keeps them from the line edit; other keys pass through
// and reach refresh as text changes.
bool TerminalSearchBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            step(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TerminalSearchBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    // The line covers the bottom pixel row: at a height of 30 it is drawn at y = 29, over the
    // background.
    p.fillRect(QRect(0, height() - 1, width(), 1), kHairline);
}

}  // namespace orvane
