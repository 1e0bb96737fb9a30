// The application around its window: it wires the store to the menu bar,
// the tray, the quit controller and the confirmations. The
// quit sheet and the close sheet follow the store's flags; the kill popover
// is opened by the views that offer ending a session. After the window's
// first show it runs the start-up steps in their order.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "app/agents/tools_manager.hpp"
#include "app/net/update_service.hpp"
#include "app/platform/app_environment.hpp"
#include "app/platform/terminal_font_choice.hpp"
#include "app/radar/radar_services.hpp"
#include "app/servers/server_monitor.hpp"
#include "app/store/app_store.hpp"
#include "app/store/live_value.hpp"
#include "app/ui/confirmations.hpp"
#include "app/usage/quota_service.hpp"
#include "core/shell/menu_commands.hpp"

class QWidget;

namespace orvane {

class AgentConfigService;
namespace CostService {
class Service;
}
namespace ShippedService {
class Service;
}
class AppMenus;
class DiffService;
class HistoryService;
class MainWindow;
class Notifier;
class QuitController;
class FileNotices;
class SettingsStore;
class Tray;
class UsageCounters;
class UsagePing;
class WhatsNewSheet;
class WorktreeService;

struct AppShellOptions {
    // The program's surroundings (home, folders, clock, zone); read from
    // this process at the shell's creation when empty.
    std::shared_ptr<const AppEnvironment> environment;
    // The terminals' font, set anew when "terminal.font" changes; one from
    // the environment's when empty.
    std::shared_ptr<TerminalFontChoice> terminalFont;
    // The login environment the store captures and the sessions and tools
    // read; a new one when empty.
    std::shared_ptr<LoginEnvironment> loginEnvironment;
    // The context windows the agent configuration publishes and the sessions
    // read; a new table when empty.
    std::shared_ptr<KnownContextWindows> contextWindows;
    // QCoreApplication::quit() when empty.
    std::function<void()> quitApplication;
    // The modal box for a hidden window; confirmQuitWithBox when empty.
    std::function<bool(std::size_t)> confirmWithBox;
    // Off in tests: no tray even where the desktop has one.
    bool useTray = true;
    // Off in tests: no agent configuration service (it fetches the model
    // catalogue).
    bool startAgentConfig = true;
    // Off in tests: no quota service (it reads the home folder and asks the
    // vendor's usage endpoint), so no quota panel either.
    bool startQuota = true;
    QuotaServiceOptions quotaOptions;
    // Off in tests: no history service (it reads the agents' transcripts
    // under HOME), and so no history panel.
    bool startHistory = true;
    // Off in tests: no cost service (it fetches prices and scans the home
    // folder's agent logs), so the cost panel is not registered.
    bool startCost = true;
    // Off in tests that must not read the home folder's transcripts when the
    // weekly report is shown.
    bool startShipped = true;
    // Off in tests: no tools manager (it probes the login shell and the
    // home folder).
    bool startTools = true;
    // What the tools' probes read; currentToolsInputs when empty.
    std::function<ToolsInputs()> toolsInputs;
    // Off in tests: no dev-server monitor (it runs lsof and ps and probes
    // the machine's loopback listeners).
    bool startServers = true;
    ServerMonitorOptions serverOptions;
    // The user's settings; the process's settings.json when empty.
    std::shared_ptr<SettingsStore> settings;
    // Where the Radar fetches from and keeps its caches; the public sites
    // and the data folder when left as they are.
    RadarServices::Options radarOptions;
    // The product web site the settings' privacy link opens a page of;
    // empty: the "telemetry.endpoint" setting, else the build's.
    std::string productSite;
    // Tests name their own browser here.
    UpdateServiceOptions updateOptions;
};

// What the options leave empty of the environment and the settings: the
// environment read from this process, the settings from its config folder,
// the terminal font from those settings.
void fillEnvironmentAndSettings(AppShellOptions& options);

class AppShell : public QObject {
    Q_OBJECT
public:
    AppShell(MainWindow& window, AppShellOptions options = {}, QObject* parent = nullptr);
    ~AppShell() override;

    // What the store calls of the shell: the window raised and closed, the
    // answer to a quit that waited, and the settings when none are given.
    void addStoreServices(AppStoreServices& services);
    // The store the shell acts on, built with addStoreServices; until then,
    // and after detach(), the shell acts on nothing and a quit goes at once.
    void attach(AppStore& store);
    void detach();

    [[nodiscard]] AppStore& store() { return *store_; }
    [[nodiscard]] QuitController& quitController() { return *quit_; }
    [[nodiscard]] AppMenus& menus() { return *menus_; }
    [[nodiscard]] Tray* tray() const { return tray_; }
    // The boxes that tell of a file that could not be read or written.
    [[nodiscard]] FileNotices& fileNotices() { return *notices_; }
    [[nodiscard]] SettingsStore* settings() const { return settings_.get(); }
    [[nodiscard]] const std::shared_ptr<TerminalFontChoice>& terminalFont() const { return options_.terminalFont; }
    // From the window's first show on (none in tests that turn it off).
    [[nodiscard]] AgentConfigService* agentConfig() const { return agentConfig_; }
    // The review's changes; its last result outlives the view.
    [[nodiscard]] DiffService& diffService() { return *diffService_; }
    [[nodiscard]] WorktreeService& worktrees() { return *worktrees_; }
    [[nodiscard]] const AppEnvironment& environment() const { return *options_.environment; }
    // The past conversations behind the history panel (none in tests that
    // turn it off).
    [[nodiscard]] HistoryService* history() const { return history_; }
    // None in tests that turn it off.
    [[nodiscard]] CostService::Service* cost() const { return cost_; }
    // The weekly report, which publishes this week's hours to weekHours()
    // (none in tests that turn it off). It reads the transcripts each time
    // the report is shown.
    [[nodiscard]] ShippedService::Service* shipped() const { return shipped_; }
    // The agent tools, from construction on (none in tests that turn it
    // off); rescanned at the window's first show, its sign-ins at each
    // activation of the application.
    [[nodiscard]] ToolsManager* tools() const { return tools_; }
    // Published by the services that own them, read by the sidebar.
    [[nodiscard]] LiveQuotaWindows& quotaWindows() { return quotaWindows_; }
    [[nodiscard]] LiveNumber& weekHours() { return weekHours_; }
    [[nodiscard]] LiveNumber& serverCount() { return serverCount_; }
    // Null when the options turned it off.
    [[nodiscard]] QuotaService* quota() const { return quota_; }
    [[nodiscard]] RadarServices* radar() const { return radar_; }
    // The dev servers, which publish their number to serverCount(); none in
    // tests that turn it off.
    [[nodiscard]] ServerMonitor* servers() const { return servers_; }
    // The feed check and the release notes; the usage counters and their
    // daily ping, which start at the window's first show.
    [[nodiscard]] UpdateService& updates() { return *updates_; }
    [[nodiscard]] UsageCounters& usageCounters() { return *usageCounters_; }
    [[nodiscard]] UsagePing& usagePing() { return *usagePing_; }
    // The release notes of a newly installed version, while shown.
    [[nodiscard]] WhatsNewSheet* whatsNewSheet() const;
    // Where the quota alerts go; none until set.
    void setNotifier(Notifier* notifier);
    // While shown.
    [[nodiscard]] QuitSheet* quitSheet() const { return quitSheet_; }
    [[nodiscard]] CloseSessionSheet* closeSheet() const { return closeSheet_; }

    // The window back: unminimised, raised, given the keyboard and filled to
    // the screen when it covers less than 90 % of it.
    void activateWindow();
    void runMenuCommand(MenuCommand command);
    // "End this session?" beside a session row or a pane header.
    KillSessionPopover* showKillPopover(const Uuid& sessionID, const QPoint& globalPos);
    // The start-up steps after the window's first show; once.
    void windowShown();

    [[nodiscard]] MenuState menuState() const;
    // A language change: menus, tray and open confirmations take the new texts.
    void retranslate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Everything the shell shows of the store, at once.
    void storeChanged();
    void overlaysChanged();
    void syncQuitSheet();
    void syncCloseSheet();
    void installMenus();
    void applyLanguagePreference();
    void syncWhatsNew();

    MainWindow& window_;
    AppShellOptions options_;
    std::shared_ptr<SettingsStore> settings_;
    AppStore* store_ = nullptr;
    QuitController* quit_ = nullptr;
    AppMenus* menus_ = nullptr;
    Tray* tray_ = nullptr;
    FileNotices* notices_ = nullptr;
    AgentConfigService* agentConfig_ = nullptr;
    DiffService* diffService_ = nullptr;
    WorktreeService* worktrees_ = nullptr;
    HistoryService* history_ = nullptr;
    CostService::Service* cost_ = nullptr;
    ShippedService::Service* shipped_ = nullptr;
    // The report was shown at the last change of the store.
    bool shippedShown_ = false;
    ToolsManager* tools_ = nullptr;
    LiveQuotaWindows quotaWindows_;
    QuotaService* quota_ = nullptr;
    RadarServices* radar_ = nullptr;
    ServerMonitor* servers_ = nullptr;
    UpdateService* updates_ = nullptr;
    UsageCounters* usageCounters_ = nullptr;
    UsagePing* usagePing_ = nullptr;
    QPointer<WhatsNewSheet> whatsNewSheet_;
    QPointer<Notifier> notifier_;
    LiveNumber weekHours_;
    LiveNumber serverCount_;
    QPointer<QuitSheet> quitSheet_;
    QPointer<CloseSessionSheet> closeSheet_;
    std::optional<Uuid> closeSheetSession_;
    QPointer<KillSessionPopover> killPopover_;
    // True from the first show on: until then a quit goes at once.
    bool started_ = false;
    // The window's first paint asked the store for its sessions.
    bool restoreAsked_ = false;
};

}  // namespace orvane
