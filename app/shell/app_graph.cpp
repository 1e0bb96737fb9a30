/*
 * Builds the objects the application runs on and takes them down again. The shell adds its
 * callbacks to the store's services before the store is made from them; the finished store and
 * notifier then go back to the shell, and the root view gets its sources last. The destructor
 * starts from the other end: the shell lets go of the store, the views are deleted, then the store
 * goes.
 */
#include "app/shell/app_graph.hpp"

#include "app/platform/settings_store.hpp"
#include "app/sessions/notifier.hpp"
#include "app/shell/application.hpp"
#include "app/shell/main_view.hpp"
#include "app/shell/main_window.hpp"

namespace orvane {

AppGraph::AppGraph(AppGraphOptions options) {
    // Read once: the shell's services and every session take it from here.
    fillEnvironmentAndSettings(options.shell);
    // Taken before options.shell is moved away below; the graph and the shell share this one
    // object.
    settings_ = options.shell.settings;
    window_ = std::make_unique<MainWindow>();
    shell_ = std::make_unique<AppShell>(*window_, std::move(options.shell));
    AppStoreServices storeServices = std::move(options.store);
    // The window paints first; the shell has the sessions restored after.
    storeServices.restoreLater = true;
    shell_->addStoreServices(storeServices);
    services_ = std::make_unique<ApplicationServices>(*window_, *settings_, std::move(storeServices),
                                                      options.bus ? *options.bus : QDBusConnection::sessionBus());
    shell_->attach(services_->store());
    shell_->setNotifier(&services_->notifier());

    MainViewSources sources;
    sources.sidebar.tools = shell_->tools();
    sources.sidebar.quotaWindows = &shell_->quotaWindows();
    sources.sidebar.weekHours = &shell_->weekHours();
    sources.sidebar.serverCount = &shell_->serverCount();
    sources.sidebar.chooseFolder = std::move(options.chooseFolder);
    sources.sidebar.now = std::move(options.now);
    sources.settings = settings_.get();
    sources.tour = desktopTourSources(shell_->tools(), &services_->notifier());
    sources.servers = shell_->servers();
    sources.terminalFont = shell_->terminalFont();
    sources.worktrees = &shell_->worktrees();
    sources.home = shell_->environment().home;
    window_->showRoot(services_->store(), std::move(sources));
}

AppGraph::~AppGraph() {
    // Ends the shell's connections to the store and deletes its sheets while the window and the
    // store still exist.
    shell_->detach();
    // The views read the store: they go before it.
    delete window_->root();
    services_.reset();
}

AppStore& AppGraph::store() { return services_->store(); }
MainView& AppGraph::root() { return *window_->root(); }

}  // namespace orvane
