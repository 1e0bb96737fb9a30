/*
 * Ties the main window to the store and to the services that live as long as the shell. The
 * constructor makes the services and registers a factory for each panel while no store exists yet;
 * addStoreServices() gives the store its callbacks into the shell, and attach() connects the
 * store's signals to the menus, tray and sheets. Start-up work waits for the window: eventFilter()
 * sees its first paint and show, and queues the restoring of sessions and windowShown(). Callbacks
 * look at store_ when they run, because it is null before attach() and after detach().
 */
#include "app/shell/app_shell.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QSessionManager>
#include <QVBoxLayout>

#include "app/agents/agent_config_service.hpp"
#include "app/agents/config_view.hpp"
#include "app/agents/tools_manager.hpp"
#include "app/git/diff_service.hpp"
#include "app/git/diff_view.hpp"
#include "app/git/worktree_service.hpp"
#include "app/net/update_service.hpp"
#include "app/platform/settings_store.hpp"
#include "app/remote/remote_server.hpp"
#include "app/radar/discover_view.hpp"
#include "app/report/shipped_panel.hpp"
#include "app/report/shipped_service.hpp"
#include "app/servers/servers_view.hpp"
#include "app/sessions/login_env.hpp"
#include "app/sessions/notifier.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/shell/app_menus.hpp"
#include "app/shell/application.hpp"
#include "app/shell/file_notices.hpp"
#include "app/shell/main_view.hpp"
#include "app/shell/main_window.hpp"
#include "app/shell/quit_controller.hpp"
#include "app/shell/self_test.hpp"
#include "app/shell/tray.hpp"
#include "app/shell/usage_ping.hpp"
#include "app/store/usage_recorders.hpp"
#include "app/store/usage_counters.hpp"
#include "app/shell/whats_new_sheet.hpp"
#include "app/shell/window_chrome.hpp"
#include "app/ui/confirmations.hpp"
#include "app/ui/text.hpp"
#include "app/usage/cost_service.hpp"
#include "app/usage/cost_view.hpp"
#include "app/usage/history_service.hpp"
#include "app/usage/history_view.hpp"
#include "app/usage/quota_view.hpp"
#include "app/platform/application_identity.hpp"
#include "app/settings/pairing_section.hpp"
#include "app/settings/settings_view.hpp"
#include "app/settings/update_controls.hpp"
#include "app/platform/terminal/terminal_view.hpp"
#include "app/workspace/terminal_host.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/settings/stored_settings.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/pane_node.hpp"

namespace orvane {
namespace {

// The update service as the settings screen sees it.
class ServiceUpdateControls : public UpdateControls {
public:
    // Folds the service's two change signals into the one the settings screen listens to. The
    // service is held by reference and has to outlive this object.
    explicit ServiceUpdateControls(UpdateService& service) : service_(service) {
        connect(&service_, &UpdateService::canCheckForUpdatesChanged, this, &UpdateControls::changed);
        connect(&service_, &UpdateService::automaticallyChecksForUpdatesChanged, this, &UpdateControls::changed);
    }
    bool canCheckForUpdates() const override { return service_.canCheckForUpdates(); }
    void checkForUpdates() override { service_.checkForUpdates(); }
    bool automaticallyChecksForUpdates() const override { return service_.automaticallyChecksForUpdates(); }
    void setAutomaticallyChecksForUpdates(bool on) override { service_.setAutomaticallyChecksForUpdates(on); }

private:
    UpdateService& service_;
};

}  // namespace

namespace {


// Copies what a sheet shows about a session at this moment; a later change needs a new card. A
// session outside any project gets an empty project name.
SessionCard cardOf(const AppStore& store, const SessionController& session) {
    const Project* project = store.projectForSession(session);
    return {session.kind(), qs(session.displayTitle()), project != nullptr ? qs(project->name) : QString(),
            session.status()};
}

}  // namespace

// Fills in what the caller left out and keeps what was given. A second call finds both set and
// returns, so the graph can call it first and the shell again on the same options.
void fillEnvironmentAndSettings(AppShellOptions& options) {
    if (options.environment && options.settings) return;
    AppEnvironment environment = options.environment ? *options.environment : readAppEnvironment();
    // The environment comes first because its configuration folder says where the settings file
    // is.
    if (!options.settings)
        options.settings = std::make_shared<SettingsStore>(SettingsStore::fileIn(environment.configFolder));
    if (!options.environment) {
        // The font is looked up in the settings, so it can be filled in only now. An environment
        // handed in by the caller keeps its own font.
        environment.terminalFontFamily = terminalFontFamilyIn(*options.settings);
        options.environment = std::make_shared<const AppEnvironment>(std::move(environment));
    }
}

// Sets up all that can exist without a store. The order matters in places: the options are
// completed before a service reads them, and the quit controller exists before the event filter
// that asks it.
AppShell::AppShell(MainWindow& window, AppShellOptions options, QObject* parent)
    : QObject(parent), window_(window), options_(std::move(options)) {
    fillEnvironmentAndSettings(options_);
    settings_ = options_.settings;
    // These three are shared objects, not plain values: the sessions get the same ones through
    // addStoreServices(), so a change made here reaches them.
    if (!options_.terminalFont)
        options_.terminalFont = std::make_shared<TerminalFontChoice>(options_.environment->terminalFontFamily);
    if (!options_.loginEnvironment) options_.loginEnvironment = std::make_shared<LoginEnvironment>();
    if (!options_.contextWindows) options_.contextWindows = std::make_shared<KnownContextWindows>();
    notices_ = new FileNotices(window_, this);
    connect(settings_.get(), &SettingsStore::fileSetAside, this, [this] {
        // Trouble found before the window is up is not shown here; windowShown() looks at the
        // settings once by itself.
        if (started_) notices_->showSettingsTrouble(*settings_);
    });

    QuitHooks hooks;
    // The hooks for the session count, the confirmation and the asking use store_ without a check,
    // so they may be called only while storeReady answers true.
    hooks.storeReady = [this] { return started_ && store_ != nullptr; };
    hooks.liveSessionCount = [this] { return store_->liveSessions().size(); };
    hooks.confirmingQuit = [this] { return store_->confirmingQuit(); };
    hooks.windowShown = [this] { return window_.isVisible() && !window_.isMinimized(); };
    hooks.raiseWindow = [this] { activateWindow(); };
    hooks.beginAsking = [this] {
        store_->setQuitReplyPending(true);
        store_->setConfirmingQuit(true);
    };
    hooks.confirmWithBox = options_.confirmWithBox ? options_.confirmWithBox
                                                   : [this](std::size_t n) { return confirmQuitWithBox(n, &window_); };
    hooks.save = [this] {
        // Saving may also be asked for when no store is attached; there is nothing to write then.
        if (store_ == nullptr) return;
        store_->save();
        // Quitting waits for the state to be on disk.
        store_->flushSaves();
    };
    hooks.quitApplication = options_.quitApplication;
    quit_ = new QuitController(std::move(hooks), this);

    // The window's close: with a tray it only hides; without one it is the
    // way out, and asks.
    window_.installEventFilter(this);
    // The menus are filled at once, before a store is attached; menuState() answers with its
    // defaults until then.
    installMenus();

    // The review: one diff service for the process, a new view at each opening.
    diffService_ = new DiffService(Git::Runner(options_.environment->processEnvironment), this);
    WorktreeService::Options worktreeOptions;
    worktreeOptions.environment = options_.environment->processEnvironment;
    worktrees_ = new WorktreeService(std::move(worktreeOptions), this);
    window_.panels().add(AppStore::Panel::diff, [this](QWidget* owner) -> QWidget* {
        // Checked when the panel is built, not when the factory is registered: at registration
        // there is no store yet. The other panel factories below do the same.
        if (store_ == nullptr) return nullptr;
        return new DiffView(*store_, *diffService_, *settings_, owner);
    });

    // Quitting is this controller's: a window hidden to the tray is no
    // reason to end.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->setQuitOnLastWindowClosed(false);
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager& manager) { quit_->commitData(manager); });
    }

    // The history panel over the one history service; it reads nothing
    // until the panel first opens.
    if (options_.startHistory) {
        history_ = new HistoryService(HistoryService::processOptions(*options_.environment), this);
        window_.panels().add(AppStore::Panel::history, [this](QWidget* host) -> QWidget* {
            if (store_ == nullptr) return nullptr;
            HistoryViewOptions viewOptions;
            viewOptions.zone = options_.environment->zone;
            return new HistoryView(*store_, *history_, std::move(viewOptions), host);
        });
    }

    // The cost service works only when its panel asks it to.
    if (options_.startCost) {
        cost_ = new CostService::Service(CostService::Service::processOptions(*options_.environment), this);
        window_.panels().add(AppStore::Panel::cost, [this](QWidget* panelParent) -> QWidget* {
            return store_ != nullptr ? new CostView(*store_, *cost_, panelParent) : nullptr;
        });
    }

    // The weekly report: the sidebar shows its hours of this week, the
    // stored figure from launch on.
    if (options_.startShipped) {
        shipped_ = new ShippedService::Service(ShippedService::Service::processOptions(*options_.environment, settings_.get()), this);
        connect(shipped_, &ShippedService::Service::pillHoursChanged, this,
                [this] { weekHours_.set(shipped_->pillHours()); });
        // The signal reports later changes only, so the present figure is copied once by hand.
        weekHours_.set(shipped_->pillHours());
        window_.panels().add(AppStore::Panel::shipped, [this](QWidget* panelParent) -> QWidget* {
            return store_ != nullptr ? new ShippedPanel(*store_, *shipped_, {}, panelParent) : nullptr;
        });
    }

    // The agent tools: every activation of the application checks the
    // sign-ins again (a login finished in another terminal shows at once).
    if (options_.startTools) {
        std::function<ToolsInputs()> toolsInputs = options_.toolsInputs;
        if (!toolsInputs) {
            // The lambda holds shared pointers to the environment and the login environment, so
            // both stay alive as long as the tools manager can ask. The inputs are worked out anew
            // at each call.
            toolsInputs = [environment = options_.environment, login = options_.loginEnvironment] {
                return currentToolsInputs(*environment, login.get());
            };
        }
        tools_ = new ToolsManager(std::move(toolsInputs), {}, this);
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                // The activation that comes with the launch is passed over until windowShown() has
                // run, which does a full refresh itself.
                if (state == Qt::ApplicationActive && started_) tools_->refreshAuth();
            });
        }
    }
    // The Radar: its services are made, and read their caches, when it first opens.
    RadarServices::Options radarOptions = options_.radarOptions;
    // Gaps are filled in a copy of the options; a folder, home, zone or Git environment the caller
    // has set stays as it is.
    if (radarOptions.dataFolder.empty()) radarOptions.dataFolder = options_.environment->dataFolder;
    if (radarOptions.discover.home.empty()) radarOptions.discover.home = options_.environment->home;
    if (radarOptions.hub.home.empty()) radarOptions.hub.home = options_.environment->home;
    if (!radarOptions.discover.zone) radarOptions.discover.zone = options_.environment->zone;
    if (radarOptions.discover.gitEnvironment.empty())
        radarOptions.discover.gitEnvironment = options_.environment->processEnvironment;
    radar_ = new RadarServices(std::move(radarOptions), this);
    window_.panels().add(AppStore::Panel::discover, [this](QWidget* panelParent) -> QWidget* {
        if (store_ == nullptr) return nullptr;
        DiscoverViewSources sources{radar_->discover(), radar_->news(), radar_->hub(), radar_->images()};
        return new DiscoverView(*store_, std::move(sources), panelParent);
    });
    // The dev servers: their number goes to the sidebar at each change.
    if (options_.startServers) {
        // The monitor exists only when asked for. Without it the count keeps its initial value and
        // the panel has no factory.
        servers_ = new ServerMonitor(options_.serverOptions, this);
        connect(servers_, &ServerMonitor::serversChanged, this,
                [this] { serverCount_.set(static_cast<double>(servers_->servers().size())); });
        window_.panels().add(AppStore::Panel::servers, [this](QWidget* panelParent) -> QWidget* {
            return store_ != nullptr ? new ServersView(*store_, *servers_, panelParent) : nullptr;
        });
    }
    // The configuration panel: over no service until the window's first
    // show has created it, a frame with its tabs and no sections.
    window_.panels().add(AppStore::Panel::config, [this](QWidget* column) -> QWidget* {
        if (store_ == nullptr) return nullptr;
        return new ConfigView(*store_, agentConfig_, {}, column);
    });

    // The interface language as the settings hold it, now and at each change;
    // a new terminal font reaches every live session, in the store's order.
    applyLanguagePreference();
    connect(settings_.get(), &SettingsStore::changed, this, [this](const QString& key) {
        // The new language has to be set before retranslate(), which reads the texts again in
        // whatever language is current.
        if (key == QString::fromUtf8(L10n::preferenceKey.data(), qsizetype(L10n::preferenceKey.size()))) {
            applyLanguagePreference();
            retranslate();
        }
        if (key == QLatin1String(StoredSettings::terminalFont.data(), qsizetype(StoredSettings::terminalFont.size()))) {
            const auto family = settings_->stringValue(key);
            // A setting that is gone clears the family. The shared choice changes even without a
            // store, so sessions made later start with the right font; those already running are
            // told one by one below.
            options_.terminalFont->setFamily(family ? std::optional(family->toStdString()) : std::nullopt);
            if (store_ == nullptr) return;
            for (SessionController* session : store_->sessions()) {
                // A session may have no terminal host yet, and is passed over.
                if (TerminalHost* host = TerminalHost::find(*session)) host->applyFont();
            }
        }
    });

    window_.panels().add(AppStore::Panel::settings, [this](QWidget* column) -> QWidget* {
        if (store_ == nullptr) return nullptr;
        // The services are gathered anew at each opening, so the notifier, the tools and the
        // update service are the ones present then, although some are set after this factory is
        // registered. For the product site the option wins, then the stored endpoint, then the
        // built-in default.
        SettingsServices services;
        services.settings = settings_.get();
        services.tools = tools_;
        services.notifier = notifier_;
        services.installedFonts = installedMonospacedFonts;
        // The privacy page lives on the site the usage ping reports to.
        services.productSite = !options_.productSite.empty()
                                   ? QString::fromStdString(options_.productSite)
                                   : settings_->stringValue(QString::fromLatin1(UsagePing::endpointKey))
                                         .value_or(QString::fromLatin1(defaultProductSite()));
        services.notificationSettingsCommand = desktopNotificationSettingsCommand();
        // Made without a parent because the view does not exist yet. It becomes the view's child
        // two lines further down, so the two are deleted together.
        auto* controls = updates_ != nullptr ? new ServiceUpdateControls(*updates_) : nullptr;
        services.updates = controls;
        auto* view = new SettingsView(*store_, std::move(services), column);
        if (controls != nullptr) controls->setParent(view);
        view->remoteSlot()->addWidget(new PairingSection(RemoteServer::shared(), settings_.get(), view));
        return view;
    });

    // Updates: the menu's check follows whether one may start now.
    updates_ = new UpdateService(*settings_, options_.updateOptions, this);
    connect(updates_, &UpdateService::canCheckForUpdatesChanged, this, [this] {
        if (menus_ != nullptr) menus_->refresh();
    });
    connect(updates_, &UpdateService::whatsNewChanged, this, &AppShell::syncWhatsNew);
    // The usage counters and the ping read the store they are attached to.
    UsageCountersOptions countersOptions;
    countersOptions.now = [this] { return options_.environment->now(); };
    usageCounters_ = new UsageCounters(*settings_, std::move(countersOptions), this);
    // The recorders reach the counters through one process-wide pointer. The destructor takes it
    // back.
    UsageRecorders::setCounters(usageCounters_);
    UsagePingSources pingSources;
    // The ping's sources answer zero without a store, so it can be asked at any time.
    pingSources.sessionCounts = [this] { return store_ != nullptr ? store_->usageCounts() : UsageCounts{}; };
    pingSources.projectCount = [this] {
        return store_ != nullptr ? static_cast<std::int64_t>(store_->projects().size()) : std::int64_t{0};
    };
    pingSources.agentHours = [this] { return weekHours_.value(); };
    UsagePingOptions pingOptions;
    pingOptions.now = [this] { return options_.environment->now(); };
    usagePing_ = new UsagePing(*settings_, *usageCounters_, std::move(pingSources), std::move(pingOptions), this);

    // The quota service lives with the shell: its windows go to the sidebar
    // and the sessions at every change, its alerts to the notifier.
    if (options_.startQuota) {
        // Works on a copy. The home, clock and zone are taken from the environment only where the
        // caller gave none, so a test can set its own clock.
        QuotaServiceOptions quotaOptions = options_.quotaOptions;
        if (quotaOptions.home.empty()) quotaOptions.home = options_.environment->home;
        if (!quotaOptions.now) quotaOptions.now = options_.environment->now;
        // The service wants a function for the zone while the environment holds a value, so the
        // value is copied into a lambda.
        if (!quotaOptions.zone) quotaOptions.zone = [zone = options_.environment->zone] { return zone; };
        quota_ = new QuotaService(*settings_, std::move(quotaOptions), this);
        quota_->setAlertHandler([this](const QuotaWindow& quotaWindow, int threshold) {
            // The notifier arrives through setNotifier() after this constructor, so it is looked
            // up when an alert comes.
            if (notifier_) notifier_->notifyQuota(quotaWindow, threshold);
        });
        connect(quota_, &QuotaService::changed, this, [this] { quotaWindows_.set(quota_->allWindows()); });
        // As with the week's hours, the present windows are copied once, since the signal tells
        // only of later changes.
        quotaWindows_.set(quota_->allWindows());
        window_.panels().add(AppStore::Panel::quota, [this](QWidget* panelParent) -> QWidget* {
            if (store_ == nullptr) return nullptr;
            QuotaViewSources sources;
            sources.tools = tools_;
            return new QuotaView(*store_, *quota_, sources, panelParent);
        });
    }
}

void AppShell::setNotifier(Notifier* notifier) { notifier_ = notifier; }

// Completes the services in place, before the store is built from them. The login environment,
// data folder, session inputs and the two setting functions are supplied only where missing. The
// callbacks into the window, the quit controller, the quota and the catalogue are always replaced
// by the shell's own. They hold a guarded pointer to the shell, so a call made after it is gone
// does nothing or returns an empty list.
void AppShell::addStoreServices(AppStoreServices& services) {
    QPointer<AppShell> self(this);
    // Filled before the session inputs below, whose lambda captures it.
    if (!services.loginEnvironment) services.loginEnvironment = options_.loginEnvironment;
    if (services.dataFolder.empty()) services.dataFolder = options_.environment->dataFolder;
    std::function<SessionInputs()> inputs = std::move(services.sessionInputs);
    if (!inputs) {
        inputs = [environment = options_.environment, login = services.loginEnvironment] {
            return currentSessionInputs(*environment, login.get());
        };
    }
    // Every session's terminal follows the application's font, and its
    // context gauge the catalogue's table.
    services.sessionInputs = [inputs = std::move(inputs), font = options_.terminalFont,
                              windows = options_.contextWindows] {
        // The caller's inputs are wrapped, not replaced: the result keeps its other fields, but
        // the font and the context windows are the shell's even if the caller had set them.
        SessionInputs in = inputs();
        in.terminalFont = font;
        in.contextWindows = windows;
        return in;
    };
    if (!services.boolSetting) {
        // Holds the settings by shared pointer, so it works without the shell.
        services.boolSetting = [settings = settings_](const QString& key) { return settings->boolValue(key); };
    }
    if (!services.setBoolSetting) {
        services.setBoolSetting = [settings = settings_](const QString& key, bool value) {
            settings->setValue(key, value);
            // Written out at once, not at some later save.
            settings->sync();
        };
    }
    services.activateWindow = [self] {
        if (self) self->activateWindow();
    };
    services.closeWindow = [self] {
        if (self) self->window_.close();
    };
    services.replyToQuit = [self](bool quit) {
        if (self) self->quit_->reply(quit);
    };
    services.quotaWindows = [self] {
        // The list last copied from the quota service; no reading is started for it.
        return self ? self->quotaWindows_.windows() : std::vector<QuotaWindow>();
    };
    services.refreshQuota = [self] {
        if (self && self->quota_ != nullptr) self->quota_->refreshIfDue(QuotaService::Urgency::background);
    };
    // The catalogue exists from the window's first show on.
    services.agentModels = [self](SessionKind kind) {
        return self && self->agentConfig_ != nullptr ? self->agentConfig_->models(kind) : std::vector<std::string>();
    };
    services.remoteSnapshotChanged = [] { RemoteServer::shared().snapshotDidChange(); };
}

// Makes the given store the one the shell follows. An earlier store is let go first, so its
// signals cannot reach the menus or sheets any more. The store stays the caller's: the shell keeps
// a plain pointer and drops it when the store reports its destruction.
void AppShell::attach(AppStore& store) {
    detach();
    store_ = &store;
    // The menus follow the selection, the projects and the sidebar; the tray
    // the sessions and their projects' names; the sheets and the report the
    // overlays.
    connect(store_, &AppStore::overlayChanged, this, &AppShell::overlaysChanged);
    connect(store_, &AppStore::selectionChanged, this, [this] {
        if (menus_ != nullptr) menus_->refresh();
    });
    connect(store_, &AppStore::sessionChanged, this, [this] {
        if (tray_ != nullptr) tray_->refresh();
        // A session that left the store has no close to confirm.
        syncCloseSheet();
    });
    connect(store_, &AppStore::projectsChanged, this, [this] {
        // The selected project may be the one removed.
        if (menus_ != nullptr) menus_->refresh();
        if (tray_ != nullptr) tray_->refresh();
    });
    // A save that wrote nothing is told once, with why: the run's changes
    // would be lost at quit.
    connect(store_, &AppStore::stateWritten, this, [this] {
        if (store_ != nullptr && store_->lastSaveFailure())
            notices_->showStateNotSaved(store_->stateFilePath().string(), *store_->lastSaveFailure());
    });
    connect(store_, &QObject::destroyed, this, &AppShell::detach);
    // The tray is made at the first attach and stays through a detach, which is why its hooks look
    // at store_ at each call.
    if (options_.useTray && tray_ == nullptr) {
        TrayHooks trayHooks;
        trayHooks.sessions = [this] {
            std::vector<TraySession> rows;
            if (store_ == nullptr) return rows;
            for (SessionController* s : store_->sessions()) {
                const Project* p = store_->projectForSession(*s);
                // A row is a copy of the session's state, with no project name when the session
                // belongs to none.
                rows.push_back({s->id(), s->displayTitle(), p != nullptr ? std::optional(p->name) : std::nullopt,
                                s->status(), s->needsAttention()});
            }
            return rows;
        };
        trayHooks.attentionCount = [this] { return store_ != nullptr ? store_->attentionCount() : 0; };
        trayHooks.selectSession = [this](const Uuid& id) {
            // The window comes up even if the session cannot be selected for want of a store.
            activateWindow();
            if (store_ != nullptr) store_->selectSession(id);
        };
        trayHooks.newSession = [this] {
            activateWindow();
            if (store_ != nullptr) store_->setPanelShown(AppStore::Panel::launcher, true);
        };
        trayHooks.quit = [this] { quit_->requestQuit(); };
        trayHooks.raiseWindow = [this] { activateWindow(); };
        tray_ = new Tray(std::move(trayHooks), this);
    }
    // The signals tell only of changes from here on, so the menus, sheets and tray are brought in
    // line with the store's present state once.
    storeChanged();
}

// Does nothing without a store, so it may be called from attach(), the destructor, the graph and
// the store's own destruction in any order.
void AppShell::detach() {
    if (store_ == nullptr) return;
    disconnect(store_, nullptr, this, nullptr);
    // Cleared before the sheets are deleted, so a handler that still runs finds no store. The
    // sheets are deleted at once, not later, because the window or store they speak of may go
    // next.
    store_ = nullptr;
    delete quitSheet_.data();
    delete closeSheet_.data();
    delete killPopover_.data();
}

void AppShell::applyLanguagePreference() {
    const auto preference =
        settings_->stringValue(QString::fromUtf8(L10n::preferenceKey.data(), qsizetype(L10n::preferenceKey.size())));
    // No stored choice counts as following the system, and is resolved against the environment's
    // languages.
    const std::string chosen = preference ? preference->toStdString() : std::string(L10n::systemPreference);
    L10n::setLanguage(L10n::resolve(chosen, options_.environment->uiLanguages));
}

AppShell::~AppShell() {
    // Only if the pointer is still this shell's: another shell may have put in its counters since,
    // and those must stay.
    if (UsageRecorders::counters() == usageCounters_) UsageRecorders::setCounters(nullptr);
    window_.removeEventFilter(this);
    detach();
}

void AppShell::installMenus() {
    MenuHooks hooks;
    hooks.state = [this] { return menuState(); };
    hooks.run = [this](MenuCommand command) { runMenuCommand(command); };
    hooks.withUpdates = true;
    menus_ = new AppMenus(*window_.menuBar(), std::move(hooks), this);
}

// Without a store the defaults are returned as a whole, the update check included, even if the
// service could check.
MenuState AppShell::menuState() const {
    MenuState state;
    if (store_ == nullptr) return state;
    state.hasSelectedProject = store_->selectedProject() != nullptr;
    state.hasSelectedSession = store_->selectedSessionID().has_value();
    state.sidebarHidden = store_->sidebarHidden();
    state.canCheckForUpdates = updates_ != nullptr && updates_->canCheckForUpdates();
    return state;
}

void AppShell::activateWindow() {
    // Showing a minimised window does not restore it, so that is done first.
    if (window_.isMinimized()) window_.showNormal();
    window_.show();
    window_.raise();
    window_.activateWindow();
    fillVisibleFrame(window_, MainWindow::kFillRetries);
}

void AppShell::windowShown() {
    // A Show queues this call for as long as started_ is false, so two quick shows queue it twice;
    // the second ends here.
    if (started_) return;
    // In order: the store is the quit handshake's from here on; the usage
    // counters count this start, then the daily ping is tried; the agent
    // configuration loads its catalogue; the phone remote starts when its
    // switch was left on; last, the self-test when asked for.
    started_ = true;
    usageCounters_->startUsageTracking();
    usagePing_->startTelemetry();
    syncWhatsNew();
    notices_->showSettingsTrouble(*settings_);
    if (tools_ != nullptr) tools_->refresh();
    if (quota_ != nullptr) quota_->refreshIfDue(QuotaService::Urgency::background);
    if (options_.startAgentConfig) {
        AgentConfigService::Options configOptions = AgentConfigService::processOptions(*options_.environment);
        configOptions.contextWindows = options_.contextWindows;
        // Made only now, so a configuration panel opened earlier was built over a null service.
        agentConfig_ = new AgentConfigService(std::move(configOptions), this);
    }
    RemoteServer::shared().setSettings(settings_.get());
    // Comes after setSettings(), since the switch it looks at is in those settings.
    RemoteServer::shared().startIfEnabled();
    if (store_ != nullptr) SelfTest::runIfRequested(*store_, window_);
}

WhatsNewSheet* AppShell::whatsNewSheet() const { return whatsNewSheet_; }

// Called at the start and whenever the news changes. It leaves at once if the window is not up, a
// sheet is already open or there is nothing new, so repeated calls do not stack sheets.
void AppShell::syncWhatsNew() {
    // Over the window once it is up; closed in any way, the version is seen.
    if (!started_ || whatsNewSheet_ || !updates_->whatsNew()) return;
    WhatsNewSheetOptions sheetOptions;
    sheetOptions.openUrl = options_.updateOptions.openUrl;
    auto* sheet = new WhatsNewSheet(*updates_->whatsNew(), &window_, std::move(sheetOptions));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    whatsNewSheet_ = sheet;
    connect(sheet, &WhatsNewSheet::seen, this, [this] {
        updates_->markSeen();
        updates_->clearWhatsNew();
    });
    sheet->open();
}

void AppShell::runMenuCommand(MenuCommand command) {
    // Quit comes before the store check, so the menu can end the application even when no store is
    // attached.
    if (command == MenuCommand::quit) {
        quit_->requestQuit();
        return;
    }
    if (store_ == nullptr) return;
    AppStore& s = *store_;
    // A layout belongs to a project; with none selected the choice does nothing.
    auto applyPreset = [&](PaneNode tree) {
        if (const Project* project = s.selectedProject()) s.applyLayout(tree, project->id);
    };
    switch (command) {
        case MenuCommand::settings: s.setPanelShown(AppStore::Panel::settings, true); break;
        case MenuCommand::checkForUpdates: updates_->checkForUpdates(); break;
        case MenuCommand::tour: s.setPanelShown(AppStore::Panel::welcome, true); break;
        case MenuCommand::quit: quit_->requestQuit(); break;
        case MenuCommand::newSession: s.setPanelShown(AppStore::Panel::launcher, true); break;
        case MenuCommand::newIsolatedTask:
            if (s.selectedProject() != nullptr) s.setPanelShown(AppStore::Panel::worktree, true);
            break;
        case MenuCommand::goToSession:
            // The palette's command opens and closes it, unlike those of the other panels here,
            // which only open theirs.
            s.setPanelShown(AppStore::Panel::palette, !s.isPanelShown(AppStore::Panel::palette));
            break;
        case MenuCommand::findInTerminal:
            if (s.selectedSessionID()) s.toggleSearch();
            break;
        case MenuCommand::closeSession: s.closeSelectedSession(); break;
        case MenuCommand::toggleSidebar: s.setSidebarHidden(!s.sidebarHidden()); break;
        case MenuCommand::zoomIn:
            if (SessionController* session = s.selectedSession()) session->adjustFontSize(1.0);
            break;
        case MenuCommand::zoomOut:
            if (SessionController* session = s.selectedSession()) session->adjustFontSize(-1.0);
            break;
        case MenuCommand::zoomReset:
            if (SessionController* session = s.selectedSession()) session->setFontSize(SessionController::defaultFontSize);
            break;
        // A single pane has no preset function, so it is built here as one leaf with a fresh id
        // and no session in it.
        case MenuCommand::layoutSingle: applyPreset(PaneNode(PaneNode::Leaf{Uuid::random(), std::nullopt})); break;
        case MenuCommand::layoutTwoColumns: applyPreset(PaneNode::twoColumns()); break;
        case MenuCommand::layoutTwoRows: applyPreset(PaneNode::twoRows()); break;
        case MenuCommand::layoutOnePlusTwo: applyPreset(PaneNode::onePlusTwo()); break;
        case MenuCommand::layoutGrid: applyPreset(PaneNode::grid()); break;
    }
}

void AppShell::overlaysChanged() {
    if (store_ == nullptr) return;
    // Each showing of the report refreshes it over the store's projects.
    const bool shippedShown = store_->isPanelShown(AppStore::Panel::shipped);
    // The signal comes for any overlay, so the last state is compared with the present one: closed
    // to open refreshes, while open to open, as when another panel appears over the report, does
    // not.
    if (shipped_ != nullptr && shippedShown && !shippedShown_) {
        std::vector<std::string> paths;
        for (const Project& project : store_->projects()) paths.push_back(project.path);
        shipped_->refresh(std::move(paths));
    }
    shippedShown_ = shippedShown;
    if (menus_ != nullptr) menus_->refresh();
    syncQuitSheet();
    syncCloseSheet();
}

void AppShell::storeChanged() {
    if (store_ == nullptr) return;
    overlaysChanged();
    if (tray_ != nullptr) tray_->refresh();
}

// Called after the language has changed; the menus, the root view, the tray and an open quit sheet
// read their texts again.
void AppShell::retranslate() {
    if (menus_ != nullptr) menus_->refresh();
    if (MainView* root = window_.root()) root->retranslate();
    if (tray_ != nullptr) tray_->refresh();
    // An open sheet is rebuilt with the new texts.
    if (quitSheet_) {
        // Hidden and not rejected, so the question is still open in the store. With the pointer
        // cleared, syncQuitSheet() finds no sheet and builds a new one.
        quitSheet_->hide();
        quitSheet_->deleteLater();
        quitSheet_.clear();
        syncQuitSheet();
    }
}

// Brings the sheet in line with the store's confirmingQuit(): not asking, an open sheet is taken
// down; asking without a sheet, one is made; asking with a sheet, its list of live sessions is
// brought up to date.
void AppShell::syncQuitSheet() {
    if (store_ == nullptr) return;
    if (!store_->confirmingQuit()) {
        if (quitSheet_) {
            QuitSheet* sheet = quitSheet_;
            quitSheet_.clear();
            // The store has already settled the question, so the rejection must not go out as a
            // fresh answer through decided().
            sheet->blockSignals(true);
            sheet->reject();
            sheet->deleteLater();
        }
        return;
    }
    std::vector<SessionCard> cards;
    for (SessionController* s : store_->liveSessions()) cards.push_back(cardOf(*store_, *s));
    if (!quitSheet_) {
        quitSheet_ = new QuitSheet(&window_);
        // Escape, a button or the window manager's close: one answer, which
        // the store passes on.
        connect(quitSheet_, &QuitSheet::decided, this, [this](bool quit) {
            if (QuitSheet* sheet = quitSheet_) {
                // Cleared before the store is told, so if resolveQuit() leads back into
                // syncQuitSheet(), there is no sheet left to take down. The sheet is the sender of
                // this signal, hence the deferred deletion.
                quitSheet_.clear();
                sheet->deleteLater();
            }
            if (store_ != nullptr) store_->resolveQuit(quit);
        });
        quitSheet_->setSessions(cards);
        quitSheet_->open();
        return;
    }
    quitSheet_->setSessions(cards);
}

// Keeps at most one close sheet, for the session the store names as pending. closeSheetSession_
// remembers whom the open sheet is about, which is how a change of session is noticed.
void AppShell::syncCloseSheet() {
    if (store_ == nullptr) return;
    const std::optional<Uuid> pending = store_->sessionPendingClose();
    SessionController* session = pending ? store_->sessionWithID(*pending) : nullptr;
    // The session left the store another way: nothing is left to confirm.
    if (pending && session == nullptr) {
        store_->setSessionPendingClose(std::nullopt);
        return;
    }
    // Nothing is pending, or another session is. If the question passes from session A to session
    // B, A's sheet goes without giving an answer and the code below opens one for B.
    if (closeSheet_ && (!pending || *pending != closeSheetSession_)) {
        CloseSessionSheet* sheet = closeSheet_;
        closeSheet_.clear();
        closeSheetSession_.reset();
        sheet->blockSignals(true);
        sheet->reject();
        sheet->deleteLater();
    }
    if (session == nullptr) return;
    if (!closeSheet_) {
        closeSheet_ = new CloseSessionSheet(&window_);
        closeSheetSession_ = pending;
        // The handler keeps its own copy of the id, so the answer concerns the session that was
        // asked about, even after closeSheetSession_ is reset.
        const Uuid id = *pending;
        connect(closeSheet_, &CloseSessionSheet::decided, this, [this, id](CloseSessionSheet::Outcome outcome) {
            if (CloseSessionSheet* sheet = closeSheet_) {
                closeSheet_.clear();
                closeSheetSession_.reset();
                sheet->deleteLater();
            }
            if (outcome == CloseSessionSheet::Outcome::closeAndStopAsking) {
                settings_->setValue(QStringLiteral("confirmSessionClose"), false);
                settings_->sync();
            }
            if (store_ == nullptr) return;
            // Taken back before the session closes, so the sessionChanged that may follow finds no
            // question pending. Both answers other than keep close the session.
            store_->setSessionPendingClose(std::nullopt);
            if (outcome != CloseSessionSheet::Outcome::keep) store_->closeSession(id);
        });
        closeSheet_->setCard(cardOf(*store_, *session));
        closeSheet_->open();
        return;
    }
    // Same session, sheet still open: its title, project or status may have changed.
    closeSheet_->setCard(cardOf(*store_, *session));
}

// Returns null when no store is attached or the session is unknown. A popover still open is
// replaced, so there is one at a time. It deletes itself on closing, so callers must not hold on
// to the result.
KillSessionPopover* AppShell::showKillPopover(const Uuid& sessionID, const QPoint& globalPos) {
    SessionController* session = store_ != nullptr ? store_->sessionWithID(sessionID) : nullptr;
    if (session == nullptr) return nullptr;
    delete killPopover_.data();
    killPopover_ = new KillSessionPopover(&window_);
    killPopover_->setAttribute(Qt::WA_DeleteOnClose);
    killPopover_->setCard(cardOf(*store_, *session));
    connect(killPopover_, &KillSessionPopover::endRequested, this, [this, sessionID] {
        // Closes by id and not through the pointer above, since the session may have ended while
        // the popover was open.
        if (store_ != nullptr) store_->closeSession(sessionID);
    });
    killPopover_->popup(globalPos);
    return killPopover_;
}

// Watches the window for three events. A close passes through once quitting is under way or while
// the tray is shown; otherwise it is refused and becomes a request to quit. The first Paint and
// the first Show each queue start-up work.
bool AppShell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Close && !quit_->isQuitting()) {
        if (tray_ != nullptr && tray_->isShown()) return false;  // hides; the tray brings it back
        event->ignore();
        quit_->requestQuit();
        // Stops the close here, so the window stays until the quit controller has its answer.
        return true;
    }
    if (watched == &window_ && event->type() == QEvent::Paint && !restoreAsked_) {
        // The window shows first; the saved sessions start on the next turn.
        restoreAsked_ = true;
        QMetaObject::invokeMethod(
            this, [this] { if (store_ != nullptr) store_->restoreSavedSessions(); }, Qt::QueuedConnection);
    }
    if (watched == &window_ && event->type() == QEvent::Show && !started_) {
        // After the show itself has finished.
        QMetaObject::invokeMethod(this, &AppShell::windowShown, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace orvane
