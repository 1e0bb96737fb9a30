// The agents section: the three tool rows, the npm warning, the install log
// and "Re-scan", all from the tool manager's state.
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/agents/tools_manager.hpp"
#include "app/settings/settings_view.hpp"
#include "app/settings/tool_status_row.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/model/theme.hpp"

namespace orvane {

// Builds the widgets from top to bottom and fills them last, because both sync methods use the
// warning, the log box and the log without a null check. Without a tool manager there are no rows,
// the warning and log stay hidden and the re-scan button is disabled.
void SettingsView::buildAgents(QVBoxLayout* content) {
    QLabel* desc = texts_.label("settings.agentsDesc", 12, QFont::Normal, qColor(Theme::textSecondary), this);
    desc->setWordWrap(true);
    content->addWidget(desc);

    auto* warning = new QFrame(this);
    warning->setObjectName(QStringLiteral("npmWarning"));
    // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule would
    // also paint the background and corners onto the labels inside.
    warning->setStyleSheet(QStringLiteral("QFrame#npmWarning { background: %1; border-radius: 8px; }").arg(rgba(Theme::amber, 0.12)));
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(10, 10, 10, 10);
    warningRow->setSpacing(8);
    auto* triangle = new QLabel(warning);
    // The pixmap is made for the label's current pixel ratio, so it is sharp on scaled screens.
    triangle->setPixmap(symbolPixmap("exclamationmark.triangle.fill", 13, qColor(Theme::amber), triangle->devicePixelRatioF()));
    warningRow->addWidget(triangle, 0, Qt::AlignTop);
    QLabel* warningText = texts_.label("onboarding.npmWarning", 13, QFont::Normal, qColor(Theme::textPrimary), warning);
    warningText->setWordWrap(true);
    warningText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    warningRow->addWidget(warningText, 1);
    npmWarning_ = warning;
    content->addWidget(npmWarning_);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    if (services_.tools != nullptr) {
        for (const AgentTool& tool : AgentTool::all()) {
            auto* row = new ToolStatusRow(*services_.tools, store_, tool, true, this);
            toolRows_.push_back(row);
            rows->addWidget(row);
        }
    }
    content->addLayout(rows);

    // The last install's output, as plain text the user can select.
    logBox_ = new QFrame(this);
    logBox_->setObjectName(QStringLiteral("installLog"));
    logBox_->setStyleSheet(QStringLiteral("QFrame#installLog { background: %1; border-radius: 8px; }").arg(rgba(Theme::windowBackground, 1)));
    auto* logLayout = new QVBoxLayout(logBox_);
    logLayout->setContentsMargins(8, 8, 8, 8);
    log_ = new QPlainTextEdit(logBox_);
    log_->setReadOnly(true);
    // Has to follow setReadOnly(), which sets interaction flags of its own and would drop
    // selection by keyboard.
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    log_->setFrameShape(QFrame::NoFrame);
    log_->setFixedHeight(120);
    // A scroll bar that is always there keeps the text width the same, so lines do not wrap anew
    // when the log outgrows the fixed height.
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setFont(pointFont(12, QFont::Normal, FontFace::monospaced));
    log_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }").arg(rgba(Theme::textSecondary, 1)));
    logLayout->addWidget(log_);
    content->addWidget(logBox_);

    auto* rescanRow = new QHBoxLayout;
    rescan_ = new QPushButton(this);
    rescan_->setFlat(true);
    rescan_->setCursor(Qt::PointingHandCursor);
    rescan_->setFont(pointFont(12.5));
    rescan_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 2px 0; }")
                               .arg(rgba(Theme::textSecondary, 1)));
    texts_.bind(rescan_, "onboarding.rescan");
    rescanRow->addWidget(rescan_);
    rescanRow->addStretch(1);
    content->addLayout(rescanRow);

    if (services_.tools != nullptr) {
        // The click goes straight to the manager. Its results come back through the two signals
        // below, so nothing is updated here.
        connect(rescan_, &QPushButton::clicked, services_.tools, &ToolsManager::refresh);
        connect(services_.tools, &ToolsManager::npmAvailableChanged, this, &SettingsView::syncAgents);
        connect(services_.tools, &ToolsManager::installLogChanged, this, &SettingsView::syncInstallLog);
    } else {
        rescan_->setEnabled(false);
    }
    // The signals tell only of later changes; what the manager already knows has to be shown once
    // by hand.
    syncAgents();
    syncInstallLog();
}

void SettingsView::syncAgents() {
    // Shown only when there is a manager and its answer equals false.
    npmWarning_->setVisible(services_.tools != nullptr && services_.tools->npmAvailable() == false);
}

void SettingsView::syncInstallLog() {
    // Gives the reference below something to bind to when there is no manager, which then counts
    // as an empty log.
    const std::string empty;
    const std::string& log = services_.tools != nullptr ? services_.tools->installLog() : empty;
    logBox_->setVisible(!log.empty());
    // The old text may stay in the hidden box, since the next log that is not empty replaces it
    // before anyone sees it.
    if (log.empty()) return;
    // Each change sets the whole log anew, which puts the view back at the top. The scroll below
    // must therefore come after it, when the bar's maximum fits the new text.
    log_->setPlainText(qs(log));
    // The newest output stays in view while an install streams.
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

}  // namespace orvane
