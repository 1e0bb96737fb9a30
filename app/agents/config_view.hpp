// The configuration panel: for Claude Code and Codex, the few options the
// program writes into the agents' own settings files (model, effort,
// permission or approval mode), their instruction and settings files, which
// open in the file editor sheet, and, for Claude, the installed skills.
// Built anew at each opening: it starts on the Claude tab with an empty
// search and every group folded, and reloads the service for the selected
// project, else the first, else none. It works over no service at all (the
// window's first show creates it): the frame and the tabs, no sections.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/agents/file_editor_sheet.hpp"
#include "app/agents/skills_panel.hpp"
#include "core/model/session_kind.hpp"

class QLabel;
class QVBoxLayout;

namespace orvane {

class AgentConfigService;
class AgentPill;
class AppStore;
class FileRow;
class OptionChip;
class ScrollingPanel;

struct ConfigViewOptions {
    // Shows a skill's folder; FolderReveal on the session bus when empty.
    RevealFolder reveal;
    // The sheet's flash and timer; its home is the service's.
    FileEditorSheet::Options editor;
};

class ConfigView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 760;

    ConfigView(AppStore& store, AgentConfigService* config, ConfigViewOptions options = {}, QWidget* parent = nullptr);
    ~ConfigView() override;

    [[nodiscard]] SessionKind tab() const { return tab_; }
    void setTab(SessionKind kind);
    [[nodiscard]] AgentPill* pill(SessionKind kind) const;

    // The chips of the row titled by `labelKey` ("config.model",
    // "config.effort", "config.permissions", "config.approvals").
    [[nodiscard]] std::vector<OptionChip*> chips(const std::string& labelKey) const;
    [[nodiscard]] QLabel* footerNote() const { return footer_; }
    [[nodiscard]] std::vector<QLabel*> sectionTitles() const;
    [[nodiscard]] std::vector<FileRow*> memoryRows() const;
    [[nodiscard]] FileRow* settingsFileRow() const { return settingsRow_; }
    // Null on the Codex tab or without a service.
    [[nodiscard]] SkillsPanel* skillsPanel() const;
    // While the sheet is open.
    [[nodiscard]] FileEditorSheet* editorSheet() const { return sheet_; }
    [[nodiscard]] ScrollingPanel* scrollingPanel() const { return panel_; }

    // Opens the editor sheet on a file (what a file row's click does).
    void openEditor(const QString& path, const QString& title);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    void refresh();
    void clearSections();
    QWidget* quickSettings();
    QWidget* optionRow(const std::string& labelKey, const std::vector<std::string>& options,
                       const std::optional<std::string>& current,
                       std::function<void(const std::optional<std::string>&)> choose, QWidget* parent);
    QWidget* memorySection();
    QWidget* filesSection();
    QWidget* section(const QString& title, QWidget* body);
    FileRow* fileRow(const QString& title, const std::string& path, QWidget* parent);

    AppStore& store_;
    QPointer<AgentConfigService> config_;
    ConfigViewOptions options_;
    SessionKind tab_ = SessionKind::claude;
    // The project the last reload used, for a reload after the editor wrote
    // Claude's settings.
    std::optional<std::string> reloadPath_;

    ScrollingPanel* panel_;
    std::map<SessionKind, AgentPill*> pills_;
    QVBoxLayout* content_;
    std::vector<QWidget*> sections_;
    std::map<std::string, std::vector<OptionChip*>> chips_;
    std::vector<FileRow*> memoryRows_;
    FileRow* settingsRow_ = nullptr;
    QLabel* footer_ = nullptr;
    int labelWidth_ = 92;
    // Kept across tab switches and redraws, so the query and the folding
    // last as long as the panel.
    QWidget* skillsSection_ = nullptr;
    QLabel* skillsTitle_ = nullptr;
    SkillsPanel* skills_ = nullptr;
    QPointer<FileEditorSheet> sheet_;
};

}  // namespace orvane
