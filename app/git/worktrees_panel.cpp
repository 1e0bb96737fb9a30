/*
 * Lists a project's worktrees as rows and runs merges and removals on them through the worktree
 * service. The state of a row is kept by worktree path, apart from its widgets: rebuild() discards
 * the widgets and draws them again from the service's entries and that state, so code changes the
 * state first and rebuilds after. An action marks its path busy and asks the service; the callback
 * records the outcome and calls finish(), which lifts the mark. An unforced removal gets a verdict
 * first, which leads to the removal, an error on the row, or a confirmation that can start it
 * again with force.
 */
#include "app/git/worktrees_panel.hpp"

#include <QDBusConnection>
#include <QPointer>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "app/git/worktree_style.hpp"
#include "app/platform/folder_reveal.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/symbols.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {

namespace {

using namespace worktree_style;

QToolButton* textButton(const QString& text, const Color& ink, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 6px; "
                                    "padding: 4px 9px; font-size: 11px; font-weight: 500; }")
                         .arg(rgba(ink), rgba(Theme::cardFill)));
    return b;
}

QLabel* chip(const QString& text, const Color& ink, QWidget* parent) {
    auto* l = label(text, 9, ink, QFont::DemiBold, parent);
    // This replaces the whole stylesheet set by label(), so the text colour has to be given again.
    // The fill is the same ink at 16% opacity.
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 7px; padding: 1px 5px;")
                         .arg(rgba(ink), rgba(ink, 0.16)));
    return l;
}

}  // namespace

void revealWorktree(const QString& path, QDBusConnection bus, std::function<void(const QUrl&)> fallback) {
    FolderReveal::askFileManager(QStringLiteral("ShowItems"), QUrl::fromLocalFile(path), std::move(bus),
                                 std::move(fallback));
}

// The key ends in the concern's raw value, so a concern can be shown properly only if the string
// table has an entry under that name.
std::string concernKey(RemovalConcern concern) { return "worktrees.concern." + std::string(rawValue(concern)); }

std::string WorktreesPanel::displayName(const WorktreeEntry& entry) {
    if (!entry.branch) {
        // Trailing slashes go first, or the last component would come out empty: "/w/fix-login/"
        // is cut to "/w/fix-login" and gives "fix-login". A path with no slash is returned whole.
        std::string_view path = entry.path;
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        const auto slash = path.rfind('/');
        return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    }
    // A branch without the prefix keeps its full name, slashes included.
    if (entry.branch->starts_with(Worktree::branchPrefix)) return entry.branch->substr(Worktree::branchPrefix.size());
    return *entry.branch;
}

WorktreesPanel::WorktreesPanel(AppStore& store, Project project, WorktreeService& service, QWidget* parent)
    : QWidget(parent), store_(store), project_(std::move(project)), service_(service) {
    setFixedWidth(430);
    setObjectName(QStringLiteral("worktreesPanel"));
    // A QWidget subclass paints a stylesheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background to the panel itself; a bare rule would also reach its
    // child widgets.
    setStyleSheet(QStringLiteral("#worktreesPanel { background: %1; }").arg(rgba(Theme::panelBackground, 1)));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    headerRow->setSpacing(10);
    headerRow->addWidget(label(localized("worktrees.title"), 13, Theme::textPrimary, QFont::DemiBold, header));
    count_ = label({}, 11, Theme::textSecondary, QFont::Normal, header);
    headerRow->addWidget(count_);
    headerRow->addStretch(1);
    new_ = new QToolButton(header);
    new_->setText(localized("worktrees.new"));
    new_->setIcon(symbolIcon("plus", qColor(Theme::accent)));
    new_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    new_->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 7px; "
                                       "padding: 5px 10px; font-size: 11px; font-weight: 600; }")
                            .arg(rgba(Theme::accent), rgba(Theme::cardFill)));
    connect(new_, &QToolButton::clicked, this, [this] { store_.setPanelShown(AppStore::Panel::worktree, true); });
    headerRow->addWidget(new_);
    root->addWidget(header);
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(rgba(Theme::hairline)));
    root->addWidget(line);

    notice_ = label({}, 11, Theme::textSecondary, QFont::Normal, this);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setWordWrap(true);
    notice_->setContentsMargins(16, 8, 16, 0);
    // Hidden until a removal reports a kept branch. The notice sits outside the list, so rebuild()
    // leaves it alone.
    notice_->hide();
    root->addWidget(notice_);

    auto* listBox = new QWidget(this);
    list_ = new QVBoxLayout(listBox);
    list_->setContentsMargins(8, 8, 8, 8);
    list_->setSpacing(1);
    root->addWidget(listBox);

    // The service tells of other projects too, so the id is compared before redrawing.
    connect(&service_, &WorktreeService::entriesChanged, this, [this](const Uuid& id) {
        if (id == project_.id) rebuild();
    });
    // The connection is made before the refresh, so a change reported during that call is not
    // missed. The rebuild after it shows what the service holds at that moment, and later entries
    // arrive through the signal.
    service_.refresh(project_);
    rebuild();
}

void WorktreesPanel::revealFolder(const std::string& path) {
    // A reveal function that was set replaces the file manager and the fallback below entirely,
    // and reports no failure.
    if (reveal_) {
        reveal_(qs(path));
        return;
    }
    // The file manager's answer may come after the panel is gone. The fallback can then still open
    // the folder through the desktop's handler, but it has no row left to write an error on.
    QPointer<WorktreesPanel> self(this);
    revealWorktree(qs(path), bus_ ? *bus_ : QDBusConnection::sessionBus(), [self, path](const QUrl& folder) {
        const bool shown = self && self->openFolder_ ? self->openFolder_(folder) : QDesktopServices::openUrl(folder);
        if (shown || !self) return;
        self->errors_[path] = L10n::t("worktrees.revealFailed");
        self->rebuild();
    });
}

std::optional<std::string> WorktreesPanel::error(const std::string& path) const {
    auto it = errors_.find(path);
    if (it == errors_.end()) return std::nullopt;
    return it->second;
}

// Also none when a confirmation is open but its verdict carries no concern; confirmingVerdict()
// tells the two cases apart.
std::optional<RemovalConcern> WorktreesPanel::confirming(const std::string& path) const {
    if (confirming_ && confirming_->path == path) return confirming_->verdict.concern;
    return std::nullopt;
}

std::optional<RemovalVerdict> WorktreesPanel::confirmingVerdict(const std::string& path) const {
    if (confirming_ && confirming_->path == path) return confirming_->verdict;
    return std::nullopt;
}

// The pointer is good only until the next rebuild(), which replaces every row.
QWidget* WorktreesPanel::row(const std::string& path) const {
    auto it = rows_.find(path);
    return it == rows_.end() ? nullptr : it->second;
}

// Asks the service and not the drawn rows, so the names follow its present entries.
std::vector<std::string> WorktreesPanel::rowNames() const {
    std::vector<std::string> names;
    for (const WorktreeEntry& entry : service_.appWorktrees(project_)) names.push_back(displayName(entry));
    return names;
}

void WorktreesPanel::rebuild() {
    // takeAt() hands over the layout item, and deleting that does not delete its widget, so both
    // are released. The widget goes with deleteLater() because a rebuild often starts inside the
    // click handler of a button in one of these rows.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // The old pointers are dropped along with the widgets, or row() could return one that is about
    // to be deleted.
    rows_.clear();
    const std::vector<WorktreeEntry> entries = service_.appWorktrees(project_);
    count_->setVisible(!entries.empty());
    count_->setText(qs(L10n::plural("worktrees.count", static_cast<std::int64_t>(entries.size()))));
    if (entries.empty()) {
        auto* empty = new QWidget(this);
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(20, 24, 20, 24);
        column->setSpacing(8);
        // Each item is centred on its own: a column aligned as a whole
        // would give the wrapped body its one-line width and cut it.
        auto* icon = new QLabel(empty);
        QColor ink = qColor(Theme::textSecondary);
        ink.setAlphaF(0.6f);
        icon->setPixmap(symbolPixmap("arrow.triangle.branch", 24, ink));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        column->addWidget(label(localized("worktrees.empty"), 12, Theme::textPrimary, QFont::Medium, empty), 0, Qt::AlignHCenter);
        auto* body = label(localized("worktrees.empty.body"), 11, Theme::textSecondary, QFont::Normal, empty);
        body->setWordWrap(true);
        body->setAlignment(Qt::AlignHCenter);
        column->addWidget(body);
        column->addSpacing(4);
        auto* start = textButton(localized("worktree.new.menu"), Theme::accent, empty);
        connect(start, &QToolButton::clicked, this, [this] { store_.setPanelShown(AppStore::Panel::worktree, true); });
        column->addWidget(start, 0, Qt::AlignHCenter);
        list_->addWidget(empty);
    }
    for (const WorktreeEntry& entry : entries) {
        QWidget* r = makeRow(entry);
        rows_[entry.path] = r;
        list_->addWidget(r);
    }
    // The panel takes its new size before the signal, so a window that fits itself to the panel
    // reads the size of the new rows.
    adjustSize();
    emit contentChanged();
}

// The right side of a row shows one of three things, tested in this order: a spinner while busy,
// the merged mark with Clean up, or the open, merge and delete buttons. An error and the
// confirmation come below it when the path has them. The click handlers copy the entry or its
// path, because the entry passed in belongs to a list that is local to rebuild().
QWidget* WorktreesPanel::makeRow(const WorktreeEntry& entry) {
    auto* row = new QFrame(this);
    row->setObjectName(QStringLiteral("worktreeRow"));
    row->setStyleSheet(QStringLiteral("#worktreeRow { background: %1; border-radius: 7px; }")
                           .arg(rgba(Theme::cardFill, Theme::cardFill.opacity * 0.55)));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(8, 7, 8, 7);
    column->setSpacing(4);
    auto* main = new QHBoxLayout;
    main->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    auto* name = label(qs(displayName(entry)), 12, Theme::textPrimary, QFont::Medium, row);
    QFont mono = name->font();
    mono.setFamily(QStringLiteral("monospace"));
    // With the hint, Qt looks for another fixed-width font when the named family is not there.
    mono.setStyleHint(QFont::Monospace);
    name->setFont(mono);
    name->setObjectName(QStringLiteral("name"));
    name->setToolTip(qs(entry.branch.value_or(entry.path)));
    nameLine->addWidget(name);
    if (entry.isLocked) nameLine->addWidget(chip(localized("worktrees.chip.locked"), Theme::amber, row));
    if (entry.isPrunable) nameLine->addWidget(chip(localized("worktrees.chip.prunable"), Theme::textSecondary, row));
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    auto* folder = label(QFileInfo(qs(entry.path)).fileName(), 10, Theme::textSecondary, QFont::Normal, row);
    folder->setToolTip(qs(entry.path));
    texts->addWidget(folder);
    main->addLayout(texts, 1);
    main->addSpacing(8);

    const std::string path = entry.path;
    // Busy is tested first, so while an operation runs the row has no button that could start a
    // second one.
    if (busy_.contains(path)) {
        auto* spinner = new QProgressBar(row);
        // An empty range from 0 to 0 turns the bar into a moving busy indicator without a
        // percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(30, 6);
        main->addWidget(spinner);
    } else if (merged_.contains(path)) {
        auto* mark = new QHBoxLayout;
        mark->setSpacing(4);
        auto* check = new QLabel(row);
        check->setPixmap(symbolPixmap("checkmark.circle.fill", 11, qColor(Theme::green)));
        mark->addWidget(check);
        mark->addWidget(label(localized("worktrees.merged"), 11, Theme::green, QFont::Medium, row));
        main->addLayout(mark);
        auto* cleanup = textButton(localized("worktrees.action.cleanup"), Theme::textPrimary, row);
        cleanup->setObjectName(QStringLiteral("cleanup"));
        // Clean up is an ordinary unforced removal, so a merged worktree goes through the verdict
        // as well.
        connect(cleanup, &QToolButton::clicked, this, [this, entry] { startRemoval(entry, false); });
        main->addWidget(cleanup);
    } else {
        auto* open = new QToolButton(row);
        open->setObjectName(QStringLiteral("open"));
        open->setIcon(symbolIcon("folder", qColor(Theme::textSecondary)));
        open->setFixedSize(24, 22);
        open->setToolTip(localized("worktrees.action.open"));
        open->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }")
                                .arg(rgba(Theme::cardFill)));
        connect(open, &QToolButton::clicked, this, [this, path] { revealFolder(path); });
        main->addWidget(open);
        auto* mergeButton = textButton(localized("worktrees.action.merge"), Theme::textPrimary, row);
        mergeButton->setObjectName(QStringLiteral("merge"));
        connect(mergeButton, &QToolButton::clicked, this, [this, entry] { startMerge(entry); });
        main->addWidget(mergeButton);
        auto* del = textButton(localized("worktrees.action.delete"), Theme::red, row);
        del->setObjectName(QStringLiteral("delete"));
        connect(del, &QToolButton::clicked, this, [this, entry] { startRemoval(entry, false); });
        main->addWidget(del);
    }
    column->addLayout(main);

    // An error stays through rebuilds until the next merge or removal of the same path erases it.
    if (auto it = errors_.find(path); it != errors_.end()) {
        auto* message = label(qs(it->second), 10.5, Theme::red, QFont::Normal, row);
        message->setObjectName(QStringLiteral("error"));
        message->setWordWrap(true);
        column->addWidget(message);
    }
    // There is one pending confirmation for the whole panel, so opening one on another row closes
    // this one at the next rebuild.
    if (confirming_ && confirming_->path == path) {
        auto* box = new QFrame(row);
        box->setObjectName(QStringLiteral("confirmation"));
        box->setStyleSheet(QStringLiteral("#confirmation { background: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(rgba(Theme::panelBackground, 1), rgba(Theme::hairline)));
        auto* confirmColumn = new QVBoxLayout(box);
        confirmColumn->setContentsMargins(14, 14, 14, 14);
        confirmColumn->setSpacing(10);
        confirmColumn->addWidget(label(localized("worktrees.confirm.title"), 12, Theme::textPrimary, QFont::DemiBold, box));
        const RemovalVerdict& verdict = confirming_->verdict;
        // A verdict without a concern is worded as uncommitted changes, so the box always gives
        // some reason.
        auto* concern = label(localized(concernKey(verdict.concern.value_or(RemovalConcern::uncommittedChanges))), 11,
                              Theme::textSecondary, QFont::Normal, box);
        concern->setObjectName(QStringLiteral("concern"));
        concern->setWordWrap(true);
        confirmColumn->addWidget(concern);
        // What "Delete anyway" takes with it, named.
        if (verdict.commitsLost > 0 && entry.branch) {
            // The singular text is for exactly one commit. Both texts are filled with the count
            // and then the branch name.
            const std::string key = verdict.commitsLost == 1 ? "worktrees.confirm.commitsLost.one"
                                                             : "worktrees.confirm.commitsLost.other";
            auto* commits = label(qs(formatText(L10n::t(key), {verdict.commitsLost, *entry.branch})), 11, Theme::red,
                                  QFont::Normal, box);
            commits->setObjectName(QStringLiteral("commitsLost"));
            commits->setWordWrap(true);
            confirmColumn->addWidget(commits);
        }
        if (!verdict.ignoredFiles.empty()) {
            // Long lists are cut to keep the box small. With 11 ignored files, 8 are named and the
            // last line gets 11 - 8 = 3; with exactly 8 there is no such line. The size is
            // compared first, so the unsigned subtraction cannot wrap.
            constexpr std::size_t kListed = 8;
            // The heading is the first line of the same label, and the file names follow it,
            // indented by two spaces.
            QStringList lines{localized("worktrees.confirm.ignoredFiles")};
            for (std::size_t i = 0; i < verdict.ignoredFiles.size() && i < kListed; ++i)
                lines << QStringLiteral("  ") + qs(verdict.ignoredFiles[i]);
            if (verdict.ignoredFiles.size() > kListed)
                lines << qs(formatText(L10n::t("worktrees.confirm.more"), {verdict.ignoredFiles.size() - kListed}));
            auto* files = label(lines.join(QLatin1Char('\n')), 11, Theme::textSecondary, QFont::Normal, box);
            files->setObjectName(QStringLiteral("ignoredFiles"));
            files->setWordWrap(true);
            confirmColumn->addWidget(files);
        }
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton(localized("common.cancel"), box);
        connect(cancel, &QPushButton::clicked, this, &WorktreesPanel::cancelRemoval);
        buttons->addWidget(cancel);
        auto* anyway = new QPushButton(localized("worktrees.action.deleteAnyway"), box);
        anyway->setObjectName(QStringLiteral("deleteAnyway"));
        anyway->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(Theme::red)));
        connect(anyway, &QPushButton::clicked, this, &WorktreesPanel::confirmRemoval);
        buttons->addWidget(anyway);
        confirmColumn->addLayout(buttons);
        column->addWidget(box);
    }
    return row;
}

// Ends an operation; the caller has stored its outcome by then. The busy mark goes before the
// rebuild, or the row would be drawn with its spinner again, and the signal comes last, so a
// listener that calls row() gets the new widget.
void WorktreesPanel::finish(const std::string& path) {
    busy_.erase(path);
    rebuild();
    emit rowSettled(qs(path));
}

void WorktreesPanel::startMerge(const WorktreeEntry& entry) {
    // Merging needs a branch, and a path takes one operation at a time.
    if (!entry.branch || busy_.contains(entry.path)) return;
    busy_.insert(entry.path);
    errors_.erase(entry.path);
    // The spinner is up before the service is asked. The rebuild also discards the button whose
    // click led here, but its deferred deletion keeps the entry held by the click handler alive
    // for the rest of this call.
    rebuild();
    // The message is the display name with its dashes turned into spaces: "fix-login" becomes "fix
    // login".
    std::string message = displayName(entry);
    std::replace(message.begin(), message.end(), '-', ' ');
    service_.merge(entry, project_, message, this, [this, path = entry.path](WorktreeService::MergeResult result) {
        // Success changes the row to the merged mark with Clean up. A failure leaves the usual
        // buttons, so the merge can be tried again.
        if (result.merged) merged_.insert(path);
        else errors_[path] = result.error;
        finish(path);
    });
}

// Without force the service is asked for a verdict first, and only a safe one goes straight on to
// the removal. With force the verdict step is skipped and the removal is given the verdict that
// the confirmation showed.
void WorktreesPanel::startRemoval(const WorktreeEntry& entry, bool force) {
    if (busy_.contains(entry.path)) return;
    const std::string path = entry.path;
    // Copied before the reset below clears it, since a forced removal passes it on. It is none
    // when the open confirmation belongs to another path.
    const std::optional<RemovalVerdict> accepted = confirming_ && confirming_->path == path
                                                       ? std::optional(confirming_->verdict)
                                                       : std::nullopt;
    busy_.insert(path);
    errors_.erase(path);
    // The box closes as the work starts; a confirmation open on another row stays.
    if (confirming_ && confirming_->path == path) confirming_.reset();
    rebuild();
    // Takes the result of both the forced and the unforced removal. A request to ask again opens
    // the confirmation with the new verdict, even after the user has accepted an earlier one.
    // Otherwise the worktree is gone, or the row shows the service's error, with a general text in
    // place of an empty one.
    const auto removed = [this, path](WorktreeService::RemoveResult result) {
        if (result.askAgain) {
            confirming_ = Pending{path, *result.askAgain};
        } else if (result.removed) {
            // The path is forgotten as merged, so a later worktree in the same folder does not
            // start out with the merged mark.
            merged_.erase(path);
            if (result.keptBranch) {
                notice_->setText(qs(formatText(L10n::t("worktrees.branchKept"), {*result.keptBranch})));
                notice_->show();
            }
        } else {
            errors_[path] = result.error.empty() ? L10n::t("worktrees.error.removeFailed") : result.error;
        }
        finish(path);
    };
    if (force) {
        service_.remove(entry, project_, true, accepted, this, removed);
        return;
    }
    // The answer may come after this call has returned, so the callback holds copies of the entry,
    // the path and the result handler.
    service_.removalVerdict(entry, project_, this, [this, entry, path, removed](RemovalVerdict verdict) {
        switch (verdict.kind) {
            case RemovalVerdict::Kind::needsConfirmation:
                // finish() lifts the busy mark while the box waits. Without that, "Delete anyway"
                // would be turned away by the busy check at the top.
                confirming_ = Pending{path, verdict};
                finish(path);
                return;
            case RemovalVerdict::Kind::blocked:
                // A blocked removal offers no confirmation, only the concern as an error on the
                // row. Without a concern it is worded as locked.
                errors_[path] = L10n::t(concernKey(verdict.concern.value_or(RemovalConcern::locked)));
                finish(path);
                return;
            // No finish() here: the row stays busy through the removal itself, and the result
            // handler ends it.
            case RemovalVerdict::Kind::safe:
                service_.remove(entry, project_, false, std::nullopt, this, removed);
                return;
        }
    });
}

// The pending state holds only a path and a verdict, so the entry is looked up again in the
// service's present list. If the worktree has left that list meanwhile, the confirmation is
// dropped and nothing is removed.
void WorktreesPanel::confirmRemoval() {
    if (!confirming_) return;
    for (const WorktreeEntry& entry : service_.appWorktrees(project_))
        if (entry.path == confirming_->path) {
            // The loop must end here, because startRemoval() clears the pending confirmation that
            // the comparison above reads.
            startRemoval(entry, true);
            return;
        }
    confirming_.reset();
    rebuild();
}

// Nothing has to be undone in the service: while the box is open no removal is running for its
// path.
void WorktreesPanel::cancelRemoval() {
    confirming_.reset();
    rebuild();
}

}  // namespace orvane
