/*
 * Builds the dialog in which a user types a task, picks an agent and watches the worktree plan
 * change with each keystroke. The constructor creates the widgets, then asks the service for the
 * repository's facts, which arrive later through a callback and make planning possible. Input,
 * service steps and results change a few fields, and redraw derives the visible state from them.
 * Creating hands the current plan to the service, whose callback starts a session in the new
 * folder even if the dialog has gone by then.
 */
#include "app/git/worktree_sheet.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "app/git/worktree_style.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/symbols.hpp"
#include "core/git/task_agents.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {

namespace {

// The kinds a task may run, in the order of their chips.
constexpr std::array kTaskKinds{SessionKind::claude, SessionKind::codex, SessionKind::gemini, SessionKind::shell};

// A display name is either a localization key, looked up here on each call, or literal text that
// is copied as it is.
std::string kindName(SessionKind kind) {
    const DisplayText name = displayName(kind);
    return name.isKey ? L10n::t(name.text) : std::string(name.text);
}

using namespace worktree_style;

// The key is both the row's translated caption and the name by which planRow finds the row again.
struct PlanRow {
    const char* symbol;
    const char* key;
};
// The order is shared with the values array in redraw, which fills rows by index. The first two
// rows stay visible whatever they hold, so a new optional row belongs after them, with its value
// at the same position there.
constexpr PlanRow planRows[] = {{"arrow.triangle.branch", "worktree.plan.branch"},
                                {"folder", "worktree.plan.location"},
                                {"doc.on.doc", "worktree.plan.files"},
                                {"network", "worktree.plan.ports"},
                                {"shippingbox", "worktree.plan.setup"}};

// An empty list gives an empty string, which redraw takes as the sign to hide a row. The separator
// goes in only once something has been written: "a" and "b" with ", " give "a, b".
std::string joinedList(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

// A one-pixel rule between the sheet's parts.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(rgba(Theme::hairline)));
    return line;
}

}  // namespace

// Shortens a path inside the home folder for display only; the plan keeps the full path. Trailing
// slashes of home are dropped first, so "/home/u/" and "/home/u" both turn "/home/u/x" into "~/x".
std::string abbreviatedHome(const std::string& path, const std::string& home) {
    std::string root = home;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // With an empty root the prefix test below would match any absolute path and put "~" before
    // it, and with "/" the root folder itself would read as "~".
    if (root.empty() || root == "/") return path;
    if (path == root) return "~";
    // The character after the prefix must be a slash, or a sibling would match: with root
    // "/home/u", the path "/home/u2/x" has '2' at index 7 and stays whole.
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
        return "~" + path.substr(root.size());
    return path;
}

// takenPorts may be empty, which counts as no ports in use, and isn't kept after the call. The
// store and the service are held by reference and must outlive the sheet.
WorktreeSheet::WorktreeSheet(AppStore& store, Project project, WorktreeService& service, std::string home,
                             std::function<std::unordered_set<int>()> takenPorts, AgentCheck isInstalled,
                             QWidget* parent)
    : QDialog(parent), store_(store), project_(std::move(project)), service_(service), home_(std::move(home)),
      isInstalled_(std::move(isInstalled)) {
    setFixedSize(540, 520);
    setObjectName(QStringLiteral("worktreeSheet"));
    setStyleSheet(QStringLiteral("#worktreeSheet { background: %1; }").arg(rgba(Theme::panelBackground, 1)));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The three builders set the task field, chips, card, status and button pointers that redraw
    // uses without null checks, so they must run before anything that can trigger a redraw.
    root->addWidget(buildHeader());
    root->addWidget(divider(this));
    root->addWidget(buildBody(), 1);
    root->addWidget(divider(this));
    root->addWidget(buildFooter());

    connect(task_, &QLineEdit::textChanged, this, &WorktreeSheet::redraw);
    // The sheet opens to be typed into.
    task_->setFocus(Qt::OtherFocusReason);
    // The signal is emitted for whichever project changed, so steps of other projects are filtered
    // out here.
    connect(&service_, &WorktreeService::stepChanged, this, [this](const Uuid& id) {
        if (id == project_.id) redraw();
    });

    // The ports in use are read once, as the sheet opens.
    service_.planContext(project_, takenPorts ? takenPorts() : std::unordered_set<int>{}, this,
                         [this](WorktreeService::PlanContext context) {
                             Worktree::PlanInput input;
                             input.repositoryPath = std::move(context.repositoryPath);
                             input.baseBranch = std::move(context.baseBranch);
                             input.topLevelEntries = std::move(context.entries);
                             input.entrySizes = std::move(context.sizes);
                             input.existingBranches = std::move(context.branches);
                             input.basePorts = {Worktree::defaultBasePort};
                             input.takenPorts = std::move(context.takenPorts);
                             input.maxCopyBytes = Worktree::defaultMaxCopyBytes;
                             // Setting input_ is what lets plan() return something, and the redraw
                             // after it brings up the card. The task is left unset here because
                             // plan() writes it on each call.
                             input_ = std::move(input);
                             redraw();
                         });
    // Also does the first redraw, so the sheet has its proper state before the repository facts
    // arrive.
    refreshAgents();
}

QWidget* WorktreeSheet::buildHeader() {
    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(18, 14, 18, 14);
    headerColumn->setSpacing(3);
    headerColumn->addWidget(label(localized("worktree.new.title"), 15, Theme::textPrimary, QFont::DemiBold, header));
    headerColumn->addWidget(label(qs(formatText(L10n::t("worktree.new.subtitle"), {std::string_view(project_.name)})),
                                  11.5, Theme::textSecondary, QFont::Normal, header));
    return header;
}

// The task, the agent and the plan, scrolling together.
QWidget* WorktreeSheet::buildBody() {
    auto* scroll = new QScrollArea(this);
    // The body follows the width of the viewport, so long values wrap inside the card instead of
    // widening it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                         "QScrollBar:vertical { background: transparent; width: 8px; }"
                                         "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }"
                                         "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
                              .arg(rgba(Theme::hairline, 0.2)));
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(16);

    column->addLayout(buildTask(body));
    column->addLayout(buildAgents(body));
    column->addWidget(buildPlanCard(body));
    column->addStretch(1);
    scroll->setWidget(body);
    return scroll;
}

// The layout is returned without a parent; addLayout in buildBody takes ownership of it, while the
// widgets belong to the parent passed in.
QLayout* WorktreeSheet::buildTask(QWidget* parent) {
    auto* taskBlock = new QVBoxLayout;
    taskBlock->setSpacing(6);
    taskBlock->addWidget(label(localized("worktree.new.task"), 12, Theme::textSecondary, QFont::Medium, parent));
    task_ = new QLineEdit(parent);
    task_->setPlaceholderText(localized("worktree.new.taskPlaceholder"));
    task_->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: rgba(0, 0, 0, 0.2); border: 1px solid %2; "
                                        "border-radius: 8px; padding: 8px 10px; font-size: 13px; }")
                             .arg(rgba(Theme::textPrimary), rgba(Theme::hairline)));
    taskBlock->addWidget(task_);
    return taskBlock;
}

// A chip for each kind of task agent, and the note of the missing ones.
QLayout* WorktreeSheet::buildAgents(QWidget* parent) {
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    // A chip is made for each kind, installed or not, so that chips_[i] stands for kTaskKinds[i].
    // refreshAgents and redraw rely on that match, and missing agents are hidden rather than left
    // out.
    for (SessionKind kind : kTaskKinds) {
        auto* chip = new QToolButton(parent);
        chip->setText(qs(kindName(kind)));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QToolButton::clicked, this, [this, kind] {
            kind_ = kind;
            redraw();
        });
        chips->addWidget(chip);
        chips_.push_back(chip);
    }
    chips->addStretch(1);
    auto* agents = new QVBoxLayout;
    agents->setSpacing(6);
    agents->addLayout(chips);
    missing_ = label({}, 11, Theme::textSecondary, QFont::Normal, parent);
    missing_->setWordWrap(true);
    agents->addWidget(missing_);
    return agents;
}

// What the worktree will be, a row for each part of the plan.
QWidget* WorktreeSheet::buildPlanCard(QWidget* parent) {
    card_ = new QFrame(parent);
    card_->setObjectName(QStringLiteral("planCard"));
    card_->setStyleSheet(QStringLiteral("#planCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(rgba(Theme::cardFill), rgba(Theme::hairline)));
    cardRows_ = new QVBoxLayout(card_);
    cardRows_->setContentsMargins(13, 13, 13, 13);
    cardRows_->setSpacing(10);
    // rows_ and rowValues_ grow together in the order of planRows, so one index reaches the row,
    // its text label and its value in redraw.
    for (const PlanRow& entry : planRows) {
        auto* row = new QWidget(card_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(9);
        auto* icon = new QLabel(row);
        icon->setPixmap(symbolPixmap(entry.symbol, 11, qColor(Theme::textSecondary)));
        icon->setFixedWidth(16);
        icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(label(localized(entry.key), 10.5, Theme::textSecondary, QFont::Normal, row));
        auto* value = label({}, 11.5, Theme::textPrimary, QFont::Normal, row);
        QFont mono = value->font();
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        value->setFont(mono);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(value);
        line->addLayout(texts, 1);
        cardRows_->addWidget(row);
        rows_.emplace_back(entry.key, row);
        rowValues_.emplace_back(entry.key, value);
    }
    return card_;
}

// The progress of a creation, and the buttons.
QWidget* WorktreeSheet::buildFooter() {
    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(18, 12, 18, 12);
    footerRow->setSpacing(10);
    statusBox_ = new QWidget(footer);
    auto* statusRow = new QHBoxLayout(statusBox_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    auto* spinner = new QProgressBar(statusBox_);
    // An equal minimum and maximum of 0 makes Qt show a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setFixedSize(40, 6);
    spinner->setTextVisible(false);
    statusRow->addWidget(spinner);
    status_ = label({}, 11.5, Theme::textSecondary, QFont::Normal, statusBox_);
    statusRow->addWidget(status_, 1);
    footerRow->addWidget(statusBox_, 1);
    footerRow->addStretch(0);
    cancel_ = new QPushButton(localized("common.cancel"), footer);
    cancel_->setFlat(true);
    // Otherwise Cancel would become the default button when focused and take the Enter key from
    // Create.
    cancel_->setAutoDefault(false);
    cancel_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 12px; }").arg(rgba(Theme::textSecondary)));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    footerRow->addWidget(cancel_);
    create_ = new QPushButton(localized("worktree.new.create"), footer);
    create_->setFlat(true);
    create_->setDefault(true);
    connect(create_, &QPushButton::clicked, this, &WorktreeSheet::createAndLaunch);
    footerRow->addWidget(create_);
    return footer;
}

// Matches the chips to the agents available now and lets TaskAgents::chosen settle the selection,
// so kind_ may change here. Runs as the sheet opens and again when the chosen agent turns out not
// to start.
void WorktreeSheet::refreshAgents() {
    const TaskAgents::Offer offer = TaskAgents::offer(isInstalled_);
    kind_ = TaskAgents::chosen(offer, kind_);
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        chips_[i]->setVisible(std::find(offer.kinds.begin(), offer.kinds.end(), kTaskKinds[i]) != offer.kinds.end());
    }
    std::vector<std::string> names;
    for (SessionKind kind : offer.missing) names.push_back(kindName(kind));
    missing_->setText(qs(formatText(L10n::t("worktree.new.missing"), {joinedList(names, ", ")})));
    missing_->setVisible(!names.empty());
    redraw();
}

// Returns none until the repository facts have arrived. The card and the creation both go through
// here, so what is created comes from the same input as what is shown.
std::optional<WorktreePlan> WorktreeSheet::plan() const {
    if (!input_) return std::nullopt;
    // Only the task changes between keystrokes; the rest was built once.
    const std::string task = task_->text().toStdString();
    // An empty field still gets a plan, built from the fallback name, so the card has something to
    // preview; creation itself is refused while the field is empty.
    input_->task = task.empty() ? std::string(Worktree::fallbackBranchLeaf) : task;
    return Worktree::plan(*input_);
}

// Gives the text as the user sees it: empty for an unknown key, a hidden row or a hidden card.
// isVisible also needs the ancestors shown, so the result is empty until the sheet itself is on
// screen.
QString WorktreeSheet::planRow(std::string_view labelKey) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].first == labelKey) return card_->isVisible() && !rows_[i].second->isHidden() ? rowValues_[i].second->text() : QString();
    return {};
}

// Derives the changing widgets from input_, kind_, working_, failure_, the task text and the
// service's step. Code that changes one of these must call it afterwards; calling it more often
// does no harm.
void WorktreeSheet::redraw() {
    const std::optional<WorktreePlan> current = plan();
    card_->setVisible(current.has_value());
    if (current) {
        std::vector<std::string> ports;
        for (const auto& [key, value] : current->envOverrides) ports.push_back(key + "=" + value);
        const std::string values[] = {current->branch,
                                      abbreviatedHome(current->path, home_),
                                      joinedList(current->filesToCopy, ", "), joinedList(ports, ", "),
                                      joinedList(current->setupCommands, " · ")};
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            rowValues_[i].second->setText(qs(values[i]));
            // Branch and location always show; the others only with content. A plan without port
            // variables leaves values[3] empty, and the ports row disappears.
            rows_[i].second->setVisible(i < 2 || !values[i].empty());
        }
    }
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const SessionKind kind = kTaskKinds[i];
        const bool chosen = kind == kind_;
        chips_[i]->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 7px; "
                           "padding: 6px 11px; font-size: 11.5px; font-weight: 500; }")
                .arg(rgba(chosen ? Theme::textPrimary : Theme::textSecondary),
                     chosen ? rgba(color(kind), 0.18) : rgba(Theme::cardFill)));
    }
    const bool enabled = !task_->text().isEmpty() && !working_;
    create_->setEnabled(enabled);
    create_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 12px; font-weight: 600; }")
                               .arg(rgba(enabled ? Theme::accent : Theme::textSecondary)));
    const std::optional<WorktreeService::Step> step = service_.step(project_.id);
    // The service keeps the step of the project's latest creation, so without the working_ test a
    // step left by an earlier run would appear in a freshly opened sheet.
    if (working_ && step) {
        status_->setText(qs(step->label()));
        statusBox_->setVisible(true);
        // A failure hides the progress bar, so a second attempt has to show it again.
        statusBox_->findChild<QProgressBar*>()->setVisible(true);
    } else if (failure_) {
        status_->setText(qs(*failure_));
        status_->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(Theme::red)));
        statusBox_->setVisible(true);
        statusBox_->findChild<QProgressBar*>()->setVisible(false);
    } else {
        statusBox_->setVisible(false);
    }
    // The label keeps its style sheet between redraws, so the red of an earlier failure must be
    // replaced once a new attempt runs.
    if (!failure_ || working_) status_->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(Theme::textSecondary)));
}

void WorktreeSheet::createAndLaunch() {
    if (working_ || task_->text().isEmpty()) return;
    const std::optional<WorktreePlan> current = plan();
    // The button depends on the task text alone, so it can be pressed before the repository facts
    // are in; there is no plan then and the press does nothing.
    if (!current) return;
    // An agent that cannot start gets no worktree either.
    if (isInstalled_ && isInstalled_(kind_) != std::optional(true)) {
        // Reached when the check says no and also when it gives no answer. The message is built
        // before refreshAgents, which may move kind_ to another agent and would then name the
        // wrong one; its redraw shows the message.
        failure_ = formatText(L10n::t("worktree.new.cannotStart"), {kindName(kind_)});
        refreshAgents();
        return;
    }
    // Set before the service is called, so that steps reported from then on show as progress and a
    // second press returns at the top.
    working_ = true;
    failure_.reset();
    redraw();
    // The run outlives the sheet: Cancel closes it, and the session still
    // starts when the worktree is made.
    QPointer<WorktreeSheet> self(this);
    // The callback can run after the sheet is destroyed, so it carries its own copies and pointers
    // and reaches the sheet only through the guarded pointer. The store and the service must still
    // exist when it runs.
    AppStore* store = &store_;
    WorktreeService* service = &service_;
    const Project project = project_;
    SessionKind kind = kind_;
    std::string task = task_->text().toStdString();
    service_.create(*current, project, [self, store, service, project, kind, task](std::optional<std::string> path) {
        SessionKind chosen = kind;
        std::string title = task;
        // The field and chips stay usable during the run, so an open sheet supplies its latest
        // agent and title, while the branch and folder keep the plan from the press. If the sheet
        // is gone, the values captured at the start are used.
        if (self) {
            self->working_ = false;
            chosen = self->kind_;
            title = self->task_->text().toStdString();
        }
        if (!path) {
            if (self) {
                // The step's text explains the failure only when its kind is failed; otherwise a
                // general message is shown. With the sheet gone, the failure isn't shown from
                // here.
                const auto step = service->step(project.id);
                self->failure_ = step && step->kind == WorktreeService::Step::Kind::failed
                                     ? step->text
                                     : L10n::t("worktree.error.createFailed");
                self->redraw();
            }
            return;
        }
        SessionController* session = store->startSession(chosen, project, std::nullopt, title, *path, false);
        // A failed setup command is finished by hand in the new session.
        const auto step = service->step(project.id);
        if (session && step && step->kind == WorktreeService::Step::Kind::failed) session->typing().showNotice(step->text);
        if (self) self->accept();
    });
}

}  // namespace orvane
