/*
 * Draws the configuration panel: a pill for each agent and, below, chips for the quick settings,
 * the instruction files, Claude's skills and the settings file. Control runs in a circle: a chip
 * click calls a setter of AgentConfigService, its changed() signal calls refresh, and refresh
 * drops the sections and builds them anew from the service's getters. Chips, rows and footer
 * therefore live only until the next refresh, while the skills section is built once and then
 * shown or hidden. Showing the panel makes the service reload, as does closing the editor after it
 * wrote Claude's settings.
 */
#include "app/agents/config_view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/agents/agent_config_service.hpp"
#include "app/agents/config_widgets.hpp"
#include "app/agents/flow_box.hpp"
#include "app/platform/folder_reveal.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/panel_frame.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/app_language.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {


// In these four lists a string is both the chip's caption and the value handed to the setter. A
// changed spelling would change what is stored and no longer match settings already in the files.
const std::vector<std::string> kClaudeEfforts = {"low", "medium", "high", "xhigh", "max"};
const std::vector<std::string> kCodexEfforts = {"low", "medium", "high", "xhigh", "max", "ultra"};
const std::vector<std::string> kClaudePermissions = {"default", "acceptEdits", "plan", "bypassPermissions"};
const std::vector<std::string> kCodexApprovals = {"untrusted", "on-failure", "on-request", "never"};

// Hidden at once because deleteLater acts only when control is back in the event loop; until then
// the old widget would still show beside the new sections.
void retire(QWidget* widget) {
    // A chip or row may be the sender of the click that led here.
    widget->hide();
    widget->deleteLater();
}

}  // namespace

ConfigView::ConfigView(AppStore& store, AgentConfigService* config, ConfigViewOptions options, QWidget* parent)
    : QWidget(parent), store_(store), config_(config), options_(std::move(options)) {
    // Filled in before SkillsPanel receives it below, since calling an empty std::function throws.
    if (!options_.reveal) options_.reveal = [](const QString& folder) { (void)FolderReveal::reveal(folder); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panel_ = new ScrollingPanel(kMaxWidth - 2 * ScrollingPanel::kPadding, this);
    panel_->scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(panel_);
    QVBoxLayout* column = panel_->column();
    column->setSpacing(26);

    column->addWidget(new PanelHeader(store_, localized("config.title"), localized("config.subtitle")));

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(8);
    for (SessionKind kind : {SessionKind::claude, SessionKind::codex}) {
        auto* pill = new AgentPill(kind);
        pill->setSelected(kind == tab_);
        connect(pill, &AgentPill::clicked, this, [this, kind] { setTab(kind); });
        pills_[kind] = pill;
        tabs->addWidget(pill);
    }
    tabs->addStretch();
    column->addLayout(tabs);

    auto* contentWidget = new QWidget;
    content_ = new QVBoxLayout(contentWidget);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(26);
    column->addWidget(contentWidget);
    column->addStretch();

    // Without a service the header and pills are still made, but there is no skills section and
    // refresh leaves the content empty.
    if (config_) {
        skills_ = new SkillsPanel(options_.reveal, std::string(rawValue(L10n::language())));
        skillsTitle_ = sectionTitle({});
        // section() recognises the skills body by comparing it with skills_ and then uses
        // skillsTitle_ instead of a new label, so both must be set before this call.
        skillsSection_ = section({}, skills_);
        // Gives the section an owner while it is in no layout. Taking it out of the layout later
        // does not change its parent.
        skillsSection_->setParent(contentWidget);
        skillsSection_->hide();
        connect(config_, &AgentConfigService::changed, this, &ConfigView::refresh);
    }
    // Draws what the service holds already; Claude's settings and the skills are read again when
    // the panel is shown.
    refresh();
}

// Deletes an open sheet while this class's members still exist. As a child widget it would
// otherwise go in the base destructor, after them. With no sheet the pointer is null and delete
// does nothing.
ConfigView::~ConfigView() { delete sheet_.data(); }

void ConfigView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing reads again, so changes made to the files while the panel was hidden appear.
    reload();
}

void ConfigView::reload() {
    const Project* project = store_.selectedProject();
    // The selected project wins, then the first in the store; with neither, the service scans no
    // project's skills. The path is kept so that closing the editor can repeat the same reload.
    if (project == nullptr && !store_.projects().empty()) project = &store_.projects().front();
    reloadPath_ = project != nullptr ? std::optional(project->path) : std::nullopt;
    if (config_) config_->reload(reloadPath_);
}

void ConfigView::setTab(SessionKind kind) {
    if (tab_ == kind) return;
    tab_ = kind;
    for (auto& [k, pill] : pills_) pill->setSelected(k == kind);
    // A redraw is enough: the service holds Claude's settings whichever tab is shown, and Codex
    // values are read from the file as the rows are built.
    refresh();
}

AgentPill* ConfigView::pill(SessionKind kind) const {
    const auto it = pills_.find(kind);
    return it == pills_.end() ? nullptr : it->second;
}

// The key is a row's label key, such as "config.model"; a row the current tab does not draw gives
// an empty list. The pointers hold only until the next refresh.
std::vector<OptionChip*> ConfigView::chips(const std::string& labelKey) const {
    const auto it = chips_.find(labelKey);
    return it == chips_.end() ? std::vector<OptionChip*>{} : it->second;
}

std::vector<QLabel*> ConfigView::sectionTitles() const {
    std::vector<QLabel*> out;
    // Walking the layout gives the titles in screen order and leaves out the skills section while
    // it is hidden, since clearSections takes it out of the layout.
    for (int i = 0; i < content_->count(); ++i) {
        QWidget* w = content_->itemAt(i)->widget();
        if (w == nullptr) continue;
        if (auto* title = w->findChild<QLabel*>(QStringLiteral("sectionTitle"), Qt::FindDirectChildrenOnly))
            out.push_back(title);
    }
    return out;
}

std::vector<FileRow*> ConfigView::memoryRows() const { return memoryRows_; }

SkillsPanel* ConfigView::skillsPanel() const {
    // Null on the Codex tab even though the panel still exists, so callers see only what is shown.
    return skillsSection_ != nullptr && tab_ == SessionKind::claude ? skills_ : nullptr;
}

void ConfigView::clearSections() {
    for (QWidget* w : sections_) {
        content_->removeWidget(w);
        retire(w);
    }
    sections_.clear();
    // Taken out but not retired, because the same section is put back the next time Claude's tab
    // is drawn.
    if (skillsSection_ != nullptr) {
        content_->removeWidget(skillsSection_);
        skillsSection_->hide();
    }
    // These point into the sections just retired and would dangle once the event loop deletes
    // them.
    chips_.clear();
    memoryRows_.clear();
    settingsRow_ = nullptr;
    footer_ = nullptr;
}

void ConfigView::refresh() {
    clearSections();
    if (!config_ || (tab_ != SessionKind::claude && tab_ != SessionKind::codex)) return;
    auto add = [this](QWidget* w) {
        sections_.push_back(w);
        content_->addWidget(w);
    };
    add(quickSettings());
    add(memorySection());
    if (tab_ == SessionKind::claude) {
        // changed() also fires for edits that have nothing to do with skills, so an equal list is
        // not set again.
        if (skills_->skills() != config_->skills()) skills_->setSkills(config_->skills());
        skillsTitle_->setText(qs(formatText(L10n::t("config.skillsInstalled"), {config_->skills().size()})));
        // Added directly rather than through add, which would put it in sections_ and have the
        // next clearSections delete it.
        content_->addWidget(skillsSection_);
        skillsSection_->show();
    }
    add(filesSection());
}

QWidget* ConfigView::section(const QString& title, QWidget* body) {
    auto* block = new QWidget;
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    QLabel* label = body == skills_ ? skillsTitle_ : sectionTitle(title);
    label->setParent(block);
    // The name sectionTitles() searches for.
    label->setObjectName(QStringLiteral("sectionTitle"));
    stack->addWidget(label);
    body->setParent(block);
    stack->addWidget(body);
    return block;
}

QWidget* ConfigView::quickSettings() {
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    AgentConfigService& c = *config_;
    // 92 wide, or wider where a language's label needs it; the same for
    // every row, so the chips line up.
    QFont labelFont = body->font();
    labelFont.setPointSizeF(13);
    const QFontMetrics labelMetrics(labelFont);
    labelWidth_ = 92;
    // Must be done before the rows are built, as optionRow reads labelWidth_. A widest label of
    // 110 pixels gives 114 for every row; one of 80 leaves 92.
    for (const char* key : {"config.model", "config.effort", "config.permissions", "config.approvals"})
        labelWidth_ = std::max(labelWidth_, labelMetrics.horizontalAdvance(localized(key)) + 4);
    if (tab_ == SessionKind::claude) {
        rows->addWidget(optionRow("config.model", c.models(SessionKind::claude), c.claudeModel(),
                                  [this](const auto& v) { config_->setClaudeSetting("model", v); }, body));
        rows->addWidget(optionRow("config.effort", kClaudeEfforts, c.claudeEffort(),
                                  [this](const auto& v) { config_->setClaudeEffort(v); }, body));
        rows->addWidget(optionRow("config.permissions", kClaudePermissions, c.claudePermissionMode(),
                                  [this](const auto& v) { config_->setClaudePermissionMode(v); }, body));
    } else {
        rows->addWidget(optionRow("config.model", c.models(SessionKind::codex), c.codexValue("model"),
                                  [this](const auto& v) { config_->setCodexValue("model", v); }, body));
        rows->addWidget(optionRow("config.effort", kCodexEfforts, c.codexValue("model_reasoning_effort"),
                                  [this](const auto& v) { config_->setCodexValue("model_reasoning_effort", v); }, body));
        rows->addWidget(optionRow("config.approvals", kCodexApprovals, c.codexValue("approval_policy"),
                                  [this](const auto& v) { config_->setCodexValue("approval_policy", v); }, body));
    }
    const char* file = tab_ == SessionKind::claude ? "~/.claude/settings.json" : "~/.codex/config.toml";
    QColor faint = qColor(Theme::textSecondary);
    faint.setAlphaF(0.7f);
    // A refused edit says why in place of where edits go.
    const auto problem = c.editProblem(tab_);
    footer_ = plainLabel(qs(problem ? *problem : formatText(L10n::t("config.writtenTo"), {file})), 11,
                         problem ? qColor(failedStatusColor) : faint, false, body);
    footer_->setObjectName(problem ? QStringLiteral("editProblem") : QString());
    QFont font = footer_->font();
    font.setPointSizeF(11.5);
    footer_->setFont(font);
    footer_->setWordWrap(true);
    rows->addWidget(footer_);
    return section(localized("config.quickSettings"), body);
}

QWidget* ConfigView::optionRow(const std::string& labelKey, const std::vector<std::string>& options,
                               const std::optional<std::string>& current,
                               std::function<void(const std::optional<std::string>&)> choose, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* label = plainLabel(localized(labelKey), 13, qColor(Theme::textSecondary), false, row);
    label->setFixedWidth(labelWidth_);
    line->addWidget(label, 0, Qt::AlignTop);
    auto* flow = new QWidget(row);
    auto* box = new FlowBox(6, flow);
    // The list starts empty because refresh clears chips_ before drawing. The entry is made even
    // when there are no options, as with an empty model list.
    std::vector<OptionChip*>& made = chips_[labelKey];
    // A current value that is not among the options gets no chip and selects none; it stays in the
    // file until a chip is clicked.
    for (const std::string& option : options) {
        // Exact: "High" in the file selects no "high".
        const bool selected = current && *current == option;
        auto* chip = new OptionChip(qs(option), selected, flow);
        // The captures are copies because options may be a temporary, such as the result of
        // models(), that is gone long before a click. The setter's changed() rebuilds the panel
        // while this click is still being handled.
        connect(chip, &OptionChip::clicked, this, [choose, option, selected] {
            // The selected chip takes its setting away again.
            choose(selected ? std::nullopt : std::optional(option));
        });
        box->addWidget(chip);
        made.push_back(chip);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The chips wrap, so the row's height depends on its width; this flag tells the surrounding
    // layout so.
    policy.setHeightForWidth(true);
    flow->setSizePolicy(policy);
    line->addWidget(flow, 1);
    // The label's first line sits level with the first row of chips.
    label->setContentsMargins(0, (OptionChip(QStringLiteral("x"), false).sizeHint().height() - label->sizeHint().height()) / 2,
                              0, 0);
    return row;
}

FileRow* ConfigView::fileRow(const QString& title, const std::string& path, QWidget* parent) {
    auto* row = new FileRow(title, qs(path), config_->home(), parent);
    const QString file = qs(path);
    connect(row, &FileRow::clicked, this, [this, file, title] { openEditor(file, title); });
    return row;
}

QWidget* ConfigView::memorySection() {
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(5);
    memoryRows_.push_back(fileRow(localized("config.globalMemory"), config_->globalInstructionsPath(tab_), body));
    // Follows the store whenever the panel redraws.
    const Project* project = store_.selectedProject();
    // The same fallback as in reload(), so this row and the scanned skills follow the same choice
    // of project.
    if (project == nullptr && !store_.projects().empty()) project = &store_.projects().front();
    if (project != nullptr) {
        // The name is an argument, never part of the format.
        const QString title = qs(formatText(L10n::t("config.projectMemory"), {project->name}));
        memoryRows_.push_back(fileRow(title, config_->projectInstructionsPath(tab_, *project), body));
    }
    // clearSections emptied the list before this drawing, so it holds the global row and at most
    // one project row.
    for (FileRow* row : memoryRows_) rows->addWidget(row);
    const char* name = tab_ == SessionKind::claude ? "CLAUDE.md" : "AGENTS.md";
    return section(qs(formatText(L10n::t("config.memory"), {name})), body);
}

QWidget* ConfigView::filesSection() {
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    // Shown as they stand in every language.
    settingsRow_ = tab_ == SessionKind::claude
                       ? fileRow(QStringLiteral("settings.json"), config_->claudeSettingsPath(), body)
                       : fileRow(QStringLiteral("config.toml"), config_->codexConfigPath(), body);
    rows->addWidget(settingsRow_);
    return section(localized("config.files"), body);
}

void ConfigView::openEditor(const QString& path, const QString& title) {
    // One editor at a time: a click on a row while a sheet is open is ignored.
    if (sheet_) return;
    // A copy, since it is moved into the sheet and the next editor needs the original again.
    FileEditorSheet::Options options = options_.editor;
    if (config_) options.home = config_->home();
    sheet_ = new FileEditorSheet({path, path, title}, std::move(options), this);
    connect(sheet_, &QDialog::finished, this, [this] {
        FileEditorSheet* sheet = sheet_;
        // Cleared first, so that a new editor can be opened from here on; the local pointer still
        // serves the questions below.
        sheet_.clear();
        if (sheet == nullptr) return;
        const bool wroteClaudeSettings =
            sheet->wroteFile() && config_ && sheet->file().path == qs(config_->claudeSettingsPath());
        // Deferred because the sheet is the sender of the signal being handled.
        sheet->deleteLater();
        // The service's copy of Claude's settings would be stale; the rows
        // ask again whether their files exist.
        if (wroteClaudeSettings) config_->reload(reloadPath_);
        else refresh();
    });
    // Returns at once, so the outcome is handled in the finished handler above, which must be
    // connected before this.
    sheet_->open();
}

}  // namespace orvane
