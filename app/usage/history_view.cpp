/*
 * Shows the indexed conversations and reopens one on request, and holds no results of its own. The
 * search field writes its text into the HistoryService, and the service's changed signal runs
 * sync, which redraws the subtitle, the spinner, the empty page and the list from the service's
 * current state. The first show event asks the service for a refresh. A click on a row's resume
 * button goes through the event queue to resumeRow and then resume, which must gather what it
 * needs before it closes the overlays, since closing them destroys the view.
 */
#include "app/usage/history_view.hpp"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/panel_frame.hpp"
#include "app/ui/small_spinner.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "app/usage/history_list.hpp"
#include "app/usage/history_service.hpp"
#include "core/activity/history/resume_target.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {


// The cast gives L10n::plural the signed 64-bit count it is called with, so the plural form is
// picked from the number itself.
QString subtitleText(std::size_t count) {
    return QString::fromStdString(L10n::plural("history.subtitle", static_cast<std::int64_t>(count)));
}

// The claude case breaks out to the final return, which also catches a value outside the
// enumeration. With no default label, a compiler that checks enum switches can point here when a
// provider is added.
SessionKind kindOf(SessionHistory::Provider provider) {
    switch (provider) {
    case SessionHistory::Provider::codex: return SessionKind::codex;
    case SessionHistory::Provider::gemini: return SessionKind::gemini;
    case SessionHistory::Provider::claude: break;
    }
    return SessionKind::claude;
}

}  // namespace

HistoryView::HistoryView(AppStore& store, HistoryService& service, HistoryViewOptions options, QWidget* parent)
    : QWidget(parent), store_(store), service_(service), options_(std::move(options)) {
    // The default goes into the member, because the options parameter has already been moved from.
    // After this line sync can call options_.now without testing it.
    if (!options_.now) options_.now = [] { return orvane::now(); };
    setObjectName(QStringLiteral("historyView"));
    // The field starts empty at every opening, so the kept query must too.
    if (!service_.query().text.empty()) service_.setQueryText({});

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* headerBox = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(headerBox);
    headerLayout->setContentsMargins(28, 28, 28, 18);
    header_ = new PanelHeader(store_, localized("history.title"), subtitleText(0), headerBox);
    // The spinner follows the title on its line.
    auto* titleRow = new QWidget(header_);
    auto* titleLine = new QHBoxLayout(titleRow);
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(8);
    QLabel* title = header_->titleLabel();
    // replaceWidget hands back the layout item that held the title, and the caller owns that item,
    // so it is deleted here. The label itself survives and moves into titleRow on the next line,
    // which keeps the title's old place in the header.
    delete header_->layout()->replaceWidget(title, titleRow);
    titleLine->addWidget(title);
    spinner_ = new SmallSpinner(10, titleRow);
    titleLine->addWidget(spinner_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the spinner stays 8 pixels after the title and does
    // not drift to the right edge.
    titleLine->addStretch();
    header_->addTrailing(buildSearchBox());
    headerLayout->addWidget(header_);
    outer->addWidget(headerBox);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    const QColor hairline = qColor(Theme::hairline);
    divider->setStyleSheet(QStringLiteral("background:rgba(%1,%2,%3,%4);")
                               .arg(hairline.red()).arg(hairline.green()).arg(hairline.blue()).arg(hairline.alphaF()));
    outer->addWidget(divider);

    stack_ = new QStackedWidget(this);
    // Page order matters: the empty state is page 0 and the list page 1, and both sync and
    // showsList use those numbers. stack_ must exist first, since buildEmptyState makes its page a
    // child of it.
    stack_->addWidget(buildEmptyState());

    auto* listHolder = new QWidget(stack_);
    auto* centring = new QHBoxLayout(listHolder);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch();
    list_ = new QListView(listHolder);
    list_->setObjectName(QStringLiteral("historyList"));
    list_->setFrameShape(QFrame::NoFrame);
    // The cap is for the row content, 760 pixels, plus the delegate's padding on both sides. With
    // a padding of 10, for instance, the list could grow to 780.
    list_->setMaximumWidth(760 + 2 * HistoryRowDelegate::kPadding);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setResizeMode(QListView::Adjust);
    // The viewport paints its own background apart from the style sheet's QListView rule, so its
    // fill is turned off for the panel to show through.
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral(
        "QListView{background:transparent;}"
        "QScrollBar:vertical{background:transparent;width:8px;margin:2px;}"
        "QScrollBar::handle:vertical{background:rgba(255,255,255,0.16);border-radius:2px;min-height:24px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"));
    model_ = new HistoryListModel(list_);
    list_->setModel(model_);
    auto* delegate = new HistoryRowDelegate(list_);
    list_->setItemDelegate(delegate);
    // Queued: resuming closes the panel, which deletes this view.
    connect(delegate, &HistoryRowDelegate::resumeClicked, this, &HistoryView::resumeRow, Qt::QueuedConnection);
    // The factor of 100 against two stretches of 0 gives the list the width first. Once it reaches
    // its maximum, the two stretches share what is left and keep it centred.
    centring->addWidget(list_, 100);
    centring->addStretch();
    stack_->addWidget(listHolder);
    outer->addWidget(stack_, 1);

    // Connected last, because sync uses the header, spinner, empty-state labels, model and stack
    // without null checks. The direct call then shows what the service already holds, without
    // waiting for its next change.
    connect(&service_, &HistoryService::changed, this, &HistoryView::sync);
    sync();
}

// Sets search_ as a side effect and returns the box around it, which the constructor places at the
// header's trailing end.
QWidget* HistoryView::buildSearchBox() {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("historySearchBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#historySearchBox{background:rgba(0,0,0,0.18);border-radius:8px;}"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    auto* icon = new QLabel(box);
    icon->setPixmap(symbolPixmap("magnifyingglass", 11, qColor(Theme::textSecondary), devicePixelRatioF()));
    row->addWidget(icon);
    search_ = new QLineEdit(box);
    search_->setObjectName(QStringLiteral("historySearch"));
    search_->setPlaceholderText(localized("history.search"));
    search_->setFrame(false);
    search_->setFixedWidth(200);
    QFont font = search_->font();
    font.setPointSizeF(12);
    search_->setFont(font);
    const QColor text = qColor(Theme::textPrimary);
    search_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;color:rgb(%1,%2,%3);}")
                               .arg(text.red()).arg(text.green()).arg(text.blue()));
    // textChanged also fires when the text is set from code, so a programmatic change searches
    // just as typing does. Nothing is redrawn here: the list follows when the service emits
    // changed.
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& value) { service_.setQueryText(value.toStdString()); });
    row->addWidget(search_);
    return box;
}

// Fills emptyIcon_ and emptyTitle_ but leaves them blank, since sync picks their content. The body
// text is the same in both states, so no pointer to it is kept.
QWidget* HistoryView::buildEmptyState() {
    auto* empty = new QWidget(stack_);
    empty->setObjectName(QStringLiteral("historyEmpty"));
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(8);
    column->addStretch();
    emptyIcon_ = new QLabel(empty);
    emptyIcon_->setObjectName(QStringLiteral("historyEmptyIcon"));
    emptyIcon_->setAlignment(Qt::AlignCenter);
    column->addWidget(emptyIcon_);
    emptyTitle_ = plainLabel({}, 14, qColor(Theme::textPrimary), false, empty);
    emptyTitle_->setObjectName(QStringLiteral("historyEmptyTitle"));
    QFont font = emptyTitle_->font();
    font.setWeight(QFont::Medium);
    emptyTitle_->setFont(font);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    column->addWidget(emptyTitle_);
    auto* body = plainLabel(localized("history.empty.body"), 12, qColor(Theme::textSecondary), false, empty);
    body->setObjectName(QStringLiteral("historyEmptyBody"));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addStretch();
    return empty;
}

bool HistoryView::showsList() const { return stack_->currentIndex() == 1; }

// A widget gets a show event each time it is shown again, so refreshed_ limits the refresh to the
// first one in this view's life.
void HistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (refreshed_) return;
    refreshed_ = true;
    service_.refresh();
}

void HistoryView::sync() {
    // The subtitle counts records(), while the page below is chosen from results(). With 40
    // records and no results, the header still says 40 above the empty page.
    header_->subtitleLabel()->setText(subtitleText(service_.records().size()));
    spinner_->setVisible(service_.indexing());
    const bool indexing = service_.indexing();
    const char* symbol = indexing ? "hourglass" : "clock.arrow.circlepath";
    QColor faint = qColor(Theme::textSecondary);
    faint.setAlphaF(0.6f);
    emptyIcon_->setPixmap(symbolPixmap(symbol, 28, faint, devicePixelRatioF()));
    // A pixmap cannot tell which symbol it was drawn from, so the name is kept beside it as a
    // property.
    emptyIcon_->setProperty("symbol", QString::fromUtf8(symbol));
    emptyTitle_->setText(localized(indexing ? "history.indexing" : "history.empty"));

    const TimeZone zone = options_.zone ? *options_.zone : TimeZone::utc();
    model_->setRecords(service_.sharedResults(), Calendar(zone), options_.now(), L10n::language());
    stack_->setCurrentIndex(service_.results().empty() ? 0 : 1);
}

void HistoryView::resumeRow(int row) {
    // The record belongs to the model, which goes away with this view when the panel closes. The
    // temporary copy lives until resume returns, so its reference stays valid throughout. A null
    // record does nothing.
    if (const SessionRecord* record = model_->record(row)) resume(SessionRecord(*record));
}

void HistoryView::resume(const SessionRecord& record) {
    const auto command = SessionHistory::resumeCommand(record);
    if (!command) return;
    // The result is an index into store_.projects(), so the project is copied out through it
    // below, before anything can change that list.
    const auto chosen = SessionHistory::resumeProject(store_.projects(), record.projectPath);
    if (!chosen) return;
    // Copies: closing the panels deletes this view.
    AppStore& store = store_;
    const Project project = store.projects()[*chosen];
    std::optional<std::string> folder = SessionHistory::resumeSubfolder(project, record.projectPath);
    // The recorded folder may have been deleted or replaced by a file since the conversation. The
    // session then starts without a subfolder.
    if (folder && !QFileInfo(QString::fromStdString(*folder)).isDir()) folder.reset();
    const SessionKind kind = kindOf(record.provider);
    const std::string title = record.title;
    // From here on only locals are used. The local store refers to the AppStore itself, whereas
    // reading store_ would go through the deleted view.
    store.closeOverlays();
    store.startSession(kind, project, *command, title, folder);
}

}  // namespace orvane
