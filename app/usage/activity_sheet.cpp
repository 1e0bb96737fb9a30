/*
 * Shows a session's recent tool calls in a dialog and reads them again when the session settles.
 * load takes what it needs from the session on the main thread, reads and parses the transcript on
 * a pool thread, and queues the result back to present, which swaps in a new panel. The counters
 * started_ and shown_ order overlapping loads, and both are touched on the main thread only. The
 * worker itself never uses the sheet; it just carries a guarded pointer that is tested after the
 * return.
 */
#include "app/usage/activity_sheet.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrent>

#include "app/sessions/session_controller.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/elided_label.hpp"
#include "app/ui/panel_frame.hpp"
#include "app/ui/small_spinner.hpp"
#include "app/ui/text.hpp"
#include "app/usage/history_files.hpp"
#include "app/usage/trace_panel.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {


// Kinds other than codex and gemini are all read as claude transcripts.
ToolTrace::Provider providerOf(SessionKind kind) {
    switch (kind) {
    case SessionKind::codex: return ToolTrace::Provider::codex;
    case SessionKind::gemini: return ToolTrace::Provider::gemini;
    default: return ToolTrace::Provider::claude;
    }
}

// These are the states that trigger a new read; a change to another status is only remembered.
bool settles(const SessionStatus& status) {
    const auto which = status.which();
    return which == SessionStatus::Case::waiting || which == SessionStatus::Case::idle ||
           which == SessionStatus::Case::done;
}

}  // namespace

ActivitySheet::ActivitySheet(SessionController& session, ActivitySheetOptions options, QWidget* parent)
    : QDialog(parent), session_(&session), options_(std::move(options)) {
    setObjectName(QStringLiteral("activitySheet"));
    setWindowTitle(localized("trace.title"));
    setWindowModality(Qt::WindowModal);
    // Closing deletes the sheet, so it must be created with new, and a load still running can
    // outlive it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_StyledBackground);
    // The translucent panel colour over nothing reads as black: an opaque fill.
    const QColor fill = qColor(Theme::panelBackground);
    setStyleSheet(QStringLiteral("#activitySheet{background:rgb(%1,%2,%3);}").arg(fill.red()).arg(fill.green()).arg(fill.blue()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = plainLabel(localized("trace.title"), 15, qColor(Theme::textPrimary), false, header);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    titles->addWidget(title);
    auto* subtitle = new ElidedLabel(QString::fromStdString(session.displayTitle()), header);
    // Ignored keeps a long session title from demanding width; the label takes what the row leaves
    // and shortens its text.
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    subtitle->setObjectName(QStringLiteral("activitySubtitle"));
    QFont subtitleFont = subtitle->font();
    subtitleFont.setPointSizeF(11.5);
    subtitle->setFont(subtitleFont);
    QPalette palette = subtitle->palette();
    palette.setColor(QPalette::WindowText, qColor(Theme::textSecondary));
    subtitle->setPalette(palette);
    subtitle_ = subtitle;
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    auto* close = new QPushButton(localized("common.close"), header);
    close->setObjectName(QStringLiteral("activityClose"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    QFont closeFont = close->font();
    closeFont.setPointSizeF(12);
    closeFont.setWeight(QFont::Medium);
    close->setFont(closeFont);
    const QColor secondary = qColor(Theme::textSecondary);
    close->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:transparent;border:none;}").arg(rgba(secondary)));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    column->addWidget(header);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(rgba(qColor(Theme::hairline))));
    column->addWidget(divider);

    // Page 0 is the spinner and page 1 the scroll area. present switches to page 1 and nothing
    // switches back, so later loads leave the old panel visible until the new one is ready.
    stack_ = new QStackedWidget(this);
    auto* waiting = new QWidget(stack_);
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->setContentsMargins(40, 40, 40, 40);
    auto* spinner = new SmallSpinner(16, waiting);
    spinner->setObjectName(QStringLiteral("activitySpinner"));
    waitingLayout->addWidget(spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    waitingLayout->addStretch();
    stack_->addWidget(waiting);
    scroll_ = new QScrollArea(stack_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setStyleSheet(QStringLiteral(
        "QScrollArea{background:transparent;}"
        "QScrollBar:vertical{background:transparent;width:8px;margin:2px;}"
        "QScrollBar::handle:vertical{background:rgba(255,255,255,0.16);border-radius:2px;min-height:24px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"));
    scroll_->viewport()->setAutoFillBackground(false);
    stack_->addWidget(scroll_);
    column->addWidget(stack_, 1);

    // Recorded before connecting, so that only a status differing from the one at opening counts
    // as a change. The first load below runs whatever the status is.
    lastStatus_ = session.status();
    connect(&session, &SessionController::changed, this, &ActivitySheet::sessionChanged);
    load();
}

void ActivitySheet::sessionChanged() {
    if (!session_) return;
    // The cast relies on the constructor storing an ElidedLabel in subtitle_. The title is updated
    // before the status check, as the session's signal may come with the status unchanged.
    static_cast<ElidedLabel*>(subtitle_)->setFullText(QString::fromStdString(session_->displayTitle()));
    const SessionStatus status = session_->status();
    if (lastStatus_ == status) return;
    lastStatus_ = status;
    if (settles(status)) load();
}

void ActivitySheet::load() {
    if (!session_) return;
    // Numbers start at 1 while shown_ starts at 0, so the first result is always accepted by
    // present.
    const std::uint64_t number = ++started_;
    const std::optional<std::string> path = session_->transcriptPath();
    const ToolTrace::Provider provider = providerOf(session_->kind());
    const auto started = options_.workerStarted;
    // Everything the worker needs is copied into the lambda, because the session and the sheet
    // belong to the main thread and may be gone before the read ends.
    QPointer<ActivitySheet> self(this);
    (void)QtConcurrent::run([self, number, path, provider, started] {
        if (started) started();
        std::vector<ToolEvent> events;
        // Without a transcript path the events stay empty but are still delivered, so the spinner
        // gives way to an empty trace.
        if (path) events = ToolTrace::events(HistoryFiles::readTailLines(*path, kTailBytes), provider);
        // Back on the main thread, where a closed sheet is seen to be gone.
        // An application already gone (its pool is waited for at its end) takes nothing.
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return;
        // The application is the context object, not the sheet, because the worker could not use a
        // sheet that the main thread may be deleting. The queued call runs on the main thread,
        // where testing self and then using it cannot be interrupted by a deletion. The lambda is
        // mutable so that the events can be moved out of it.
        QMetaObject::invokeMethod(
            app,
            [self, number, events = std::move(events)]() mutable {
                if (self) self->present(number, std::move(events));
            },
            Qt::QueuedConnection);
    });
}

void ActivitySheet::present(std::uint64_t number, std::vector<ToolEvent> events) {
    // A later load is on screen already.
    if (number <= shown_) return;
    shown_ = number;
    events_ = std::move(events);
    loading_ = false;
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* padded = new QVBoxLayout(content);
    padded->setContentsMargins(18, 18, 18, 18);
    // Each load builds a new panel, and the old one dies with its content widget below. A pointer
    // obtained from panel() is therefore good only until the next load is shown.
    panel_ = new TracePanel(TracePanelModel::make(events_, std::nullopt), content);
    padded->addWidget(panel_);
    // Read before the old content goes and put back after the new one is in, so a refresh does not
    // throw the reader to the top. The scroll bar limits the value to its range if the new content
    // is shorter.
    const int offset = scroll_->verticalScrollBar()->value();
    // takeWidget hands over ownership, so the old content must be deleted here. On the first load
    // it returns null, and the delete does nothing.
    delete scroll_->takeWidget();
    scroll_->setWidget(content);
    // setWidget fills the content with the palette's window colour.
    content->setAutoFillBackground(false);
    scroll_->verticalScrollBar()->setValue(offset);
    stack_->setCurrentIndex(1);
    // Emitted last, so listeners find the events, the panel and the counters already up to date.
    emit loaded();
}

}  // namespace orvane
