/*
 * Runs the assembled shell, with its window, store, menus, sheets, panels and services, against
 * real bash processes, local HTTP servers and real files in a temporary home. makeRig builds the
 * settings, then the shell, then the store, which is attached to the shell, and last runs the
 * first-show work. Its options turn quitting, the question box and opened links into entries in
 * members of the test. Those members and the home are shared by the cases, so init resets them; a
 * case lays its own settings through prepareSettings_.
 */
#include <QDir>
#include <QMessageBox>
#include <QFile>
#include <QMenu>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <QTimeZone>

#include <csignal>
#include <unistd.h>

#include "app/agents/config_view.hpp"
#include "app/platform/settings_store.hpp"
#include "app/radar/discover_view.hpp"
#include "app/radar/repo_card.hpp"
#include "app/report/shipped_service.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/shell/app_menus.hpp"
#include "app/shell/app_shell.hpp"
#include "app/shell/file_notices.hpp"
#include "app/shell/main_window.hpp"
#include "app/shell/whats_new_sheet.hpp"
#include "app/platform/application_identity.hpp"
#include "app/shell/quit_controller.hpp"
#include "app/ui/confirmations.hpp"
#include "app/usage/cost_service.hpp"
#include "app/usage/cost_view.hpp"
#include "app/usage/history_service.hpp"
#include "app/usage/history_view.hpp"
#include "app/platform/terminal/terminal_view.hpp"
#include "app/settings/pairing_section.hpp"
#include "app/settings/settings_view.hpp"
#include "app/workspace/terminal_host.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "tests/app/net/loopback_http_server.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;

// The shell over a real store whose sessions are real bash processes, in a
// home and data folder of the test's own.
class AppShellTest : public QObject {
    Q_OBJECT

    std::optional<orvane::testing::TemporaryHome> home_;
    // How often the shell asked the application to quit. It is only counted, so the test process
    // goes on.
    int quits_ = 0;
    // One entry for each time the question box was asked for, holding the session count passed to
    // it.
    QList<std::size_t> boxes_;
    // The answer the box gives: false keeps the program running, true lets it quit.
    bool boxSays_ = false;
    // Settings of the case, laid before the shell is made.
    std::function<void(SettingsStore&)> prepareSettings_;
    // Links the update service asked to open, caught here so that no browser starts.
    std::vector<QUrl> opened_;

    QString path(const char* name) const { return home_->path(name); }
    // Creates the folder as well, so that the path can go straight to addProject.
    std::string folder(const char* name) const {
        QDir().mkpath(path(name));
        return path(name).toStdString();
    }

    struct Rig {
        MainWindow window;
        std::unique_ptr<AppStore> store;
        std::unique_ptr<AppShell> shell;
        // The shell works on both the window and the store, so it has to go first. Reverse order
        // of declaration would do the same today; the explicit reset keeps it so if the members
        // are rearranged.
        ~Rig() { shell.reset(); }
    };

    // Returns null when a window that should show is not exposed in time. windowShown() is called
    // even with showWindow false, so the first-show work also runs for a hidden window. The cost
    // and history services stay off unless a case asks for them.
    std::unique_ptr<Rig> makeRig(bool showWindow = true, bool startCost = false, bool startHistory = false) {
        auto rig = std::make_unique<Rig>();
        AppShellOptions options;
        options.environment = home_->environment();
        AppStoreServices s;
        s.sessionInputs = [this] { return orvane::testing::testSessionInputs(path("home")); };
        s.applicationActive = [] { return true; };
        // The login environment and real activation changes would make the result depend on the
        // machine and on what else has the focus.
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        options.quitApplication = [this] { ++quits_; };
        options.confirmWithBox = [this](std::size_t n) {
            boxes_.append(n);
            return boxSays_;
        };
        options.useTray = false;
        options.startAgentConfig = false;
        options.startQuota = false;
        options.startServers = false;
        options.startHistory = startHistory;
        options.startCost = startCost;
        // Every rig of a case opens this same file, which lets a test check what a second start
        // finds.
        options.settings = std::make_shared<SettingsStore>(path("config/Orvane/settings.json").toStdString());
        // Whatever the machine's languages.
        options.settings->setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
        // Runs after the language is set, so a case can override it, and before the shell is made,
        // so the shell starts with these values.
        if (prepareSettings_) prepareSettings_(*options.settings);
        options.updateOptions.openUrl = [this](const QUrl& url) { opened_.push_back(url); };
        options.terminalFont = std::make_shared<TerminalFontChoice>(std::string(orvane::testing::kPinnedTerminalFont));
        rig->shell = std::make_unique<AppShell>(rig->window, std::move(options));
        // Has to come before the store is made, because the next line moves the services into it.
        // attach() then gives the shell the finished store.
        rig->shell->addStoreServices(s);
        rig->store = std::make_unique<AppStore>(std::move(s));
        rig->shell->attach(*rig->store);
        if (showWindow) {
            rig->window.show();
            if (!QTest::qWaitForWindowExposed(&rig->window)) return nullptr;
        }
        // The first show's wiring.
        rig->shell->windowShown();
        return rig;
    }

    static std::vector<pid_t> pids(AppStore& store) {
        std::vector<pid_t> out;
        for (SessionController* s : store.sessions()) {
            // A session whose engine has no process is left out, so the list can be shorter than
            // sessions().
            if (auto pid = s->engine().processId()) out.push_back(*pid);
        }
        return out;
    }

private slots:
    // The first show sends one usage report to the product site; off, or
    // with no site, none. The menu's update check reads the feed, and is
    // off while it does.
    void firstShowPingsAndTheMenuChecksForUpdates() {
        orvane::testing::LoopbackHttpServer site;
        site.route(QStringLiteral("/updates/appcast.xml"), 200, R"({"version": "99.0"})");
        // Counts the pings since the server was made. Three rigs are started in this case and the
        // count is never reset, so it has to stay at 1 until the end.
        const auto pings = [&] { return site.paths.count(QStringLiteral("/api/ping")); };
        // Keeps references to locals of this case; init clears it before another case can build a
        // rig with it.
        prepareSettings_ = [&](SettingsStore& settings) {
            settings.setValue(QStringLiteral("telemetry.endpoint"), site.base().toString());
            settings.setValue(QStringLiteral("updates.feed"), site.base().toString() + QStringLiteral("/updates/appcast.xml"));
            // With automatic checks off, the check further down comes from the menu command alone.
            settings.setValue(QStringLiteral("updates.automaticChecks"), false);
        };
        {
            auto rig = makeRig();
            QVERIFY(rig);
            QTRY_COMPARE(pings(), 1);
            // The server's lists run in parallel: the position of /api/ping in paths also picks
            // its method and its body.
            QCOMPARE(site.methods.value(site.paths.indexOf(QStringLiteral("/api/ping"))), QByteArray("POST"));
            const QJsonObject body =
                QJsonDocument::fromJson(site.bodies.value(site.paths.indexOf(QStringLiteral("/api/ping")))).object();
            QCOMPARE(body.value(QStringLiteral("launches")).toInt(), 1);
            QVERIFY(body.contains(QStringLiteral("fp")) && body.contains(QStringLiteral("peaks")));
            rig->shell->windowShown();  // once per process
            // That nothing is sent cannot be awaited, so a second ping gets 100 ms to arrive
            // before the count is read again.
            QTest::qWait(100);
            QCOMPARE(pings(), 1);

            QTRY_VERIFY(rig->shell->menuState().canCheckForUpdates);
            rig->shell->runMenuCommand(MenuCommand::checkForUpdates);
            // Read before the event loop runs again, so the reply cannot have been handled yet and
            // the command must still be off.
            QVERIFY(!rig->shell->menuState().canCheckForUpdates);
            QTRY_COMPARE(opened_.size(), std::size_t{1});
            // The address follows from the feed's folder and the version it names:
            // /updates/appcast.xml with 99.0 leads to /updates/releases/99.0/index.html.
            QCOMPARE(opened_[0].path(), QStringLiteral("/updates/releases/99.0/index.html"));
            QVERIFY(rig->shell->menuState().canCheckForUpdates);

            // The store's counted uses reach the counters under their names.
            rig->store->setPanelShown(AppStore::Panel::welcome, true);
            rig->store->setPanelShown(AppStore::Panel::discover, true);
            rig->store->setPanelShown(AppStore::Panel::worktree, true);
            using Counts = std::map<std::string, std::int64_t>;
            // Discover is counted as radar and welcome as tour, while worktree leaves no entry.
            // The map is compared as a whole, so an additional counter would fail the test.
            QCOMPARE(rig->shell->settings()->integerObject(QStringLiteral("usage.features")),
                     std::optional<Counts>(Counts{{"radar", 1}, {"tour", 1}}));
        }
        for (const bool withSite : {true, false}) {
            // The endpoint stored by the rig before would otherwise be read back, and the run
            // without a site would have one after all.
            QFile::remove(path("config/Orvane/settings.json"));
            prepareSettings_ = [&, withSite](SettingsStore& settings) {
                if (withSite) settings.setValue(QStringLiteral("telemetry.endpoint"), site.base().toString());
                // The two runs are opposites: first a site with reporting switched off, then
                // reporting switched on without a site. Neither may send.
                settings.setValue(QStringLiteral("telemetry.enabled"), !withSite);
            };
            auto rig = makeRig();
            QVERIFY(rig);
            QTest::qWait(200);
            QCOMPARE(pings(), 1);
        }
    }

    // After a version change the window shows the new version's notes;
    // closing them marks the version seen.
    void aNewVersionOffersItsNotes() {
        orvane::testing::LoopbackHttpServer site;
        site.body = "<h1>New</h1>";
        prepareSettings_ = [&](SettingsStore& settings) {
            // An older version in the settings makes this start look like the first one after an
            // update.
            settings.setValue(QStringLiteral("lastSeenVersion"), QStringLiteral("0.0.1"));
            settings.setValue(QStringLiteral("updates.feed"), site.base().toString() + QStringLiteral("/updates/appcast.xml"));
            settings.setValue(QStringLiteral("updates.automaticChecks"), false);
        };
        auto rig = makeRig();
        QVERIFY(rig);
        QTRY_VERIFY(rig->shell->whatsNewSheet() != nullptr);
        WhatsNewSheet* sheet = rig->shell->whatsNewSheet();
        QTRY_COMPARE(sheet->state(), WhatsNewSheet::LoadState::ready);
        // Loading the notes does not count as having seen them: the old version stays stored until
        // the sheet is closed.
        QCOMPARE(rig->shell->settings()->stringValue(QStringLiteral("lastSeenVersion")),
                 std::optional<QString>(QStringLiteral("0.0.1")));
        sheet->goButton()->click();
        QCOMPARE(rig->shell->settings()->stringValue(QStringLiteral("lastSeenVersion")),
                 std::optional<QString>(QString::fromLatin1(applicationVersion())));
        QVERIFY(!rig->shell->updates().whatsNew());
        // The setting and whatsNew() change with the click, but the sheet itself may go a little
        // later, so this is polled.
        QTRY_VERIFY(rig->shell->whatsNewSheet() == nullptr);
    }

    // Qt Test calls this once before the cases, wherever it is declared. The optional lets the
    // home be made here and removed in cleanupTestCase, not with the test object.
    void initTestCase() {
        home_.emplace();
        QVERIFY(home_->isValid());
    }
    void cleanupTestCase() {
        home_.reset();
    }
    // Runs before each case. A state.json left behind would carry one case's saved state into the
    // next store. Only these two files are removed; caches and indexes written under data stay.
    void init() {
        QFile::remove(path("data/Orvane/state.json"));
        QFile::remove(path("config/Orvane/settings.json"));
        quits_ = 0;
        prepareSettings_ = nullptr;
        opened_.clear();
        boxes_.clear();
        boxSays_ = false;
    }

    // The quit sheet over the shown window: a second request meanwhile is
    // refused, Escape keeps everything running, the button quits; then the
    // live sessions are in state.json and no process is left.
    void quittingWithTheWindowShown() {
        auto rig = makeRig();
        QVERIFY(rig);
        AppStore& store = rig->shell->store();
        // A copy, so p does not depend on what the store later does with its own entry.
        const Project p = *store.addProject(folder("api"));
        store.startSession(SessionKind::shell, p, std::nullopt, "one");
        store.startSession(SessionKind::shell, p, std::nullopt, "two");
        QCOMPARE(store.liveSessions().size(), 2u);

        rig->shell->menus().action(MenuCommand::quit)->trigger();
        QVERIFY(rig->shell->quitSheet() != nullptr);
        QuitSheet* sheet = rig->shell->quitSheet();
        // The sheet exists as soon as the command returns but may be shown later, and keys and
        // clicks should wait for that.
        QTRY_VERIFY(sheet->isVisible());
        // A new session counts as working until it settles.
        QCOMPARE(sheet->summary(), QStringLiteral("2 active sessions will be stopped. 2 are still working."));
        QVERIFY(store.confirmingQuit());
        QCOMPARE(rig->shell->quitController().requestQuit(), QuitController::Answer::refused);
        // The refused request must leave the open sheet in place and not build a second one.
        QCOMPARE(rig->shell->quitSheet(), sheet);

        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(rig->shell->quitSheet() == nullptr);
        QVERIFY(!store.confirmingQuit());
        QCOMPARE(quits_, 0);
        QCOMPARE(store.liveSessions().size(), 2u);

        // Closing the window without a tray is a quit request too.
        rig->window.close();
        // The close was turned down, so the window stays up beneath the sheet.
        QVERIFY(rig->window.isVisible());
        QVERIFY(rig->shell->quitSheet() != nullptr);
        QTRY_VERIFY(rig->shell->quitSheet()->isVisible());
        QTest::mouseClick(rig->shell->quitSheet()->quitButton(), Qt::LeftButton);
        // The button only calls the quit hook. Both processes still run at this point; stopping
        // them is the work of prepareForTermination.
        QCOMPARE(quits_, 1);

        // What aboutToQuit does.
        const auto running = pids(store);
        // The ids are read before the sessions are stopped, because they are needed afterwards to
        // look for the processes.
        QCOMPARE(running.size(), 2u);
        store.prepareForTermination();
        QFile f(path("data/Orvane/state.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray state = f.readAll();
        QVERIFY2(state.contains("\"one\"") && state.contains("\"two\""), state.constData());
        // Signal 0 sends nothing and only tests whether the process exists. One that has ended but
        // was not yet collected by its parent still counts as existing, so the wait covers that
        // step too.
        for (pid_t pid : running) QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 10000);
    }

    // With the window hidden the box asks; without live sessions nothing
    // asks; before the first show nothing asks.
    void quittingWithoutTheSheet() {
        {
            // The window stays hidden, so the question goes to confirmWithBox and not to a sheet.
            auto rig = makeRig(false);
            AppStore& store = rig->shell->store();
            const Project p = *store.addProject(folder("hidden"));
            store.startSession(SessionKind::shell, p, std::nullopt, "one");
            QCOMPARE(rig->shell->quitController().requestQuit(), QuitController::Answer::refused);
            // The box was told of one live session and boxSays_ was false, hence the refusal
            // above. With true, the same request quits.
            QCOMPARE(boxes_, QList<std::size_t>{1});
            QVERIFY(rig->shell->quitSheet() == nullptr);
            boxSays_ = true;
            QCOMPARE(rig->shell->quitController().requestQuit(), QuitController::Answer::quitting);
            QCOMPARE(quits_, 1);
        }
        {
            // Still the same case, so init has not run in between: the boxes and the saved state
            // are cleared by hand, while quits_ goes on from 1 to 2.
            boxes_.clear();
            QFile::remove(path("data/Orvane/state.json"));
            auto rig = makeRig();
            AppStore& store = rig->shell->store();
            const Project p = *store.addProject(folder("finished"));
            // A command that ends by itself gives a session that is known to the store but no
            // longer live, which is a different case from having no session.
            SessionController* done = store.startSession(SessionKind::service, p, std::string("exit 0"), "done");
            QTRY_VERIFY_WITH_TIMEOUT(done->hasExited(), 10000);
            QCOMPARE(rig->shell->quitController().requestQuit(), QuitController::Answer::quitting);
            QCOMPARE(quits_, 2);
            QVERIFY(boxes_.isEmpty());
        }
    }

    // Return closes, Escape keeps, "don't ask again" stores false and the
    // next close goes at once; a session that leaves the store another way
    // takes its sheet with it.
    void theCloseSheet() {
        auto rig = makeRig();
        AppStore& store = rig->shell->store();
        const Project p = *store.addProject(folder("close"));
        SessionController* a = store.startSession(SessionKind::shell, p, std::nullopt, "a");
        // The id is kept for the checks, since the controller pointer must not be used once its
        // session is closed.
        const Uuid aID = a->id();

        // The command names no session. Each step of this case ends its session before the next
        // one starts, so there is a single candidate each time.
        rig->shell->runMenuCommand(MenuCommand::closeSession);
        QVERIFY(rig->shell->closeSheet() != nullptr);
        QTRY_VERIFY(rig->shell->closeSheet()->isVisible());
        QTest::keyClick(rig->shell->closeSheet(), Qt::Key_Escape);
        QTRY_VERIFY(rig->shell->closeSheet() == nullptr);
        QVERIFY(store.sessionWithID(aID) != nullptr);
        QVERIFY(!store.sessionPendingClose());

        rig->shell->runMenuCommand(MenuCommand::closeSession);
        // closeSheet() is null while no sheet is up and the condition is evaluated repeatedly, so
        // the null test has to come first.
        QTRY_VERIFY(rig->shell->closeSheet() && rig->shell->closeSheet()->isVisible());
        QTest::keyClick(rig->shell->closeSheet(), Qt::Key_Return);
        QTRY_VERIFY(store.sessionWithID(aID) == nullptr);
        QVERIFY(rig->shell->closeSheet() == nullptr);

        SessionController* b = store.startSession(SessionKind::shell, p, std::nullopt, "b");
        const Uuid bID = b->id();
        rig->shell->runMenuCommand(MenuCommand::closeSession);
        QTRY_VERIFY(rig->shell->closeSheet() && rig->shell->closeSheet()->isVisible());
        // Closes the session past the sheet: nobody answers the question, yet both the sheet and
        // the pending close must go.
        store.closeSession(bID);
        QTRY_VERIFY(rig->shell->closeSheet() == nullptr);
        QVERIFY(!store.sessionPendingClose());

        SessionController* c = store.startSession(SessionKind::shell, p, std::nullopt, "c");
        const Uuid cID = c->id();
        rig->shell->runMenuCommand(MenuCommand::closeSession);
        QTRY_VERIFY(rig->shell->closeSheet() && rig->shell->closeSheet()->isVisible());
        QTest::mouseClick(rig->shell->closeSheet()->stopAskingButton(), Qt::LeftButton);
        QTRY_VERIFY(store.sessionWithID(cID) == nullptr);
        // The check opens the same file through a second SettingsStore, so the value has to be on
        // disk first.
        rig->shell->settings()->flush();
        SettingsStore settings(path("config/Orvane/settings.json").toStdString());
        QCOMPARE(settings.boolValue(QStringLiteral("confirmSessionClose")), std::optional<bool>(false));

        SessionController* d = store.startSession(SessionKind::shell, p, std::nullopt, "d");
        const Uuid dID = d->id();
        rig->shell->runMenuCommand(MenuCommand::closeSession);
        // Nothing is awaited here: with the question switched off, the session is gone when the
        // command returns.
        QVERIFY(rig->shell->closeSheet() == nullptr);
        QVERIFY(store.sessionWithID(dID) == nullptr);
    }

    // What a second start's Activate does: the window comes back.
    void activationBringsTheWindowBack() {
        auto rig = makeRig();
        rig->window.showMinimized();
        // The windowing system takes part in changing the window's state, so both changes are
        // polled.
        QTRY_VERIFY(rig->window.isMinimized());
        rig->shell->activateWindow();
        QTRY_VERIFY(!rig->window.isMinimized());
        QVERIFY(rig->window.isVisible());
    }

    // A settings file that does not parse is named to the user once, in a box
    // that leaves the window working, and stays as it was under its new name.
    void unreadableSettingsAreToldOnce() {
        // The comma before the closing brace makes this invalid JSON. It has to be written before
        // makeRig, which opens the settings.
        orvane::testing::writeFile(path("config/Orvane/settings.json"), "{\"appLanguage\": \"de\",}");
        auto rig = makeRig();
        QVERIFY(rig);
        const auto aside = rig->shell->settings()->setAsideFile();
        QVERIFY(aside.has_value());
        QCOMPARE(rig->shell->fileNotices().shown().size(), 1);
        QVERIFY(rig->shell->fileNotices().shown().front().contains(QString::fromStdString(aside->string())));
        QVERIFY(rig->shell->fileNotices().openBox() != nullptr);
        // Reporting the same trouble a second time must add no notice.
        rig->shell->fileNotices().showSettingsTrouble(*rig->shell->settings());
        QCOMPARE(rig->shell->fileNotices().shown().size(), 1);
        QFile kept(QString::fromStdString(aside->string()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Compared byte for byte: the language that makeRig stores must not have ended up in this
        // file.
        QCOMPARE(kept.readAll(), QByteArray("{\"appLanguage\": \"de\",}"));
        rig->shell->fileNotices().openBox()->close();
        // init removes only settings.json, so the renamed file is deleted here.
        QFile::remove(kept.fileName());
    }

    // A state save that writes nothing is told once, with its reason: on a
    // full file system where the test can mount one, else in a read-only
    // folder.
    void aFailedSaveIsToldOnceWithItsReason() {
        const QString data = path("data/Orvane");
        QDir().mkpath(data);
        QString reason;
        // execute() returns the exit code, or a negative number if the program cannot be started.
        // A missing mount command and a missing right to mount therefore both give false and lead
        // to the other branches.
        const bool mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                                          QStringLiteral("-o"), QStringLiteral("size=64k"),
                                                                          QStringLiteral("tmpfs"), data}) == 0;
        if (mounted) {
            QFile filler(data + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // Fills the 64 KiB in blocks of 4096 bytes, so at most 16 fit. QFile buffers, so
            // write() alone may report success; flush() hands the bytes to the system and is where
            // a full disk shows.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
        } else if (::geteuid() != 0) {
            // The folder above: the data folder itself would be made private
            // again, and writable with it.
            QVERIFY(QDir(data).removeRecursively());
            // The folder can be read and entered but not written, so creating Orvane inside it
            // fails with EACCES. The superuser is not bound by these bits, which is why this
            // branch is for other users.
            QVERIFY(QFile::setPermissions(path("data"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            reason = QString::fromLocal8Bit(std::strerror(EACCES));
        } else {
            QSKIP("neither a small file system nor a folder that binds this user");
        }
        // Runs on an early return from a failed check as well. It is declared before the rig and
        // so destroyed after it, which means the folder is restored once the shell and store are
        // gone. The -l option detaches the file system even if something in it is still open.
        const auto restore = qScopeGuard([&] {
            if (mounted) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), data});
            else QFile::setPermissions(path("data"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        auto rig = makeRig();
        QVERIFY(rig);
        AppStore& store = rig->shell->store();
        store.addProject(folder("api"));
        store.save();
        // Brings the save to its end, so that the failure can be read on the next line without
        // waiting.
        store.flushSaves();
        QVERIFY(store.lastSaveFailure().has_value());
        const QStringList shown = rig->shell->fileNotices().shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.front().startsWith(QStringLiteral("Orvane cannot save its state\nWriting ") + data), qPrintable(shown.front()));
        QVERIFY2(shown.front().contains(reason), qPrintable(shown.front()));
        // The same failure once more: it must not add to the one notice already shown.
        store.save();
        store.flushSaves();
        QCOMPARE(rig->shell->fileNotices().shown().size(), 1);
        if (auto* box = rig->shell->fileNotices().openBox()) box->close();
    }

    // A language chosen in the settings re-titles the menus at once.
    void aLanguageChangeRetitles() {
        auto rig = makeRig();
        SettingsStore& settings = *rig->shell->settings();
        // The titles are compared without running the event loop, so the change has to reach the
        // menus within setValue.
        settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("fr"));
        QCOMPARE(rig->shell->menus().menu(MenuPlace::file)->title(), QStringLiteral("Fichier"));
        settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
        QCOMPARE(rig->shell->menus().menu(MenuPlace::file)->title(), QStringLiteral("File"));
    }

    // The cost service comes with the shell and removes the index file of the
    // earlier format; the window builds the cost panel over it. Built, not
    // shown: shown, it would fetch prices.
    void theCostPanelIsRegistered() {
        // Laid before the shell is made, because the shell's start is what removes it.
        orvane::testing::writeFile(path("data/Orvane/cost-index.json"), "{}");
        auto rig = makeRig(false, true);
        QVERIFY(rig);
        QVERIFY(rig->shell->cost() != nullptr);
        QVERIFY(!QFile::exists(path("data/Orvane/cost-index.json")));
        // Created without a parent, the panel needs an owner, hence the unique_ptr. It is declared
        // after the rig and so destroyed before the service it shows.
        std::unique_ptr<QWidget> panel(rig->window.panels().create(AppStore::Panel::cost, nullptr));
        QVERIFY(qobject_cast<CostView*>(panel.get()) != nullptr);
        QVERIFY(!rig->shell->cost()->isRefreshing());
    }

    // The Radar's services are made at its first opening and show what their caches hold.
    void theRadarPanelIsRegistered() {
        // The key stands for one choice of filters and must be the one the view opens with. Its
        // entry holds one repository, which gives the one card expected below.
        orvane::testing::writeFile(path("data/Orvane/discover-cache.json"),
                                   R"({"trending|week|stars|all":{"repos":[{"id":1,"full_name":"octo/tool",)"
                                   R"("stargazers_count":5,"forks_count":0,"html_url":"https://github.com/octo/tool",)"
                                   R"("topics":[],"created_at":"2025-06-01T00:00:00Z"}],"refreshedAt":"2025-06-08T12:00:00Z"}})");
        auto rig = makeRig(false);
        QVERIFY(rig);
        QVERIFY(!rig->shell->radar()->started());
        std::unique_ptr<QWidget> panel(rig->window.panels().create(AppStore::Panel::discover, nullptr));
        auto* view = qobject_cast<DiscoverView*>(panel.get());
        QVERIFY(view != nullptr);
        QVERIFY(rig->shell->radar()->started());
        // The card is there right after creation, with no wait for a request, so it comes from the
        // cache file.
        QCOMPARE(view->repoResults()->cards().size(), std::size_t{1});
    }

    // Each showing of the weekly report refreshes it; this week's hours reach
    // the sidebar's number and the settings, which the next start shows at once.
    void showingTheReportPublishesThisWeeksHours() {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QByteArray lines;
        // Two entries 60 seconds apart make up the whole activity, so the report must arrive at 60
        // / 3600, about 0.0167 hours.
        for (qint64 t : {now - 60, now}) {
            lines += "{\"type\":\"user\",\"cwd\":\"/w/shop\",\"timestamp\":\"" +
                     QDateTime::fromSecsSinceEpoch(t, QTimeZone::utc()).toString(Qt::ISODate).toUtf8() + "\"}\n";
        }
        orvane::testing::writeFile(path("home/.claude/projects/-w-shop/a.jsonl"), lines);
        auto rig = makeRig(false);
        QVERIFY(rig);
        QVERIFY(rig->shell->shipped() != nullptr);
        // nullopt means the hours are not known yet, which is different from 0 hours.
        QCOMPARE(rig->shell->weekHours().value(), std::nullopt);
        rig->store->setPanelShown(AppStore::Panel::shipped, true);
        QVERIFY(QTest::qWaitFor([&] { return rig->shell->weekHours().value().has_value(); }, 20000));
        QCOMPARE(*rig->shell->weekHours().value(), 60.0 / 3600);
        QVERIFY(QFile::exists(path("data/Orvane/shipped-index.json")));
        // Counting commits may go on after the hours are published; it should be over before the
        // rig is destroyed.
        QVERIFY(QTest::qWaitFor([&] { return !rig->shell->shipped()->isCountingCommits(); }, 20000));
        // The next shell takes the hours from the settings file, so they have to be written out
        // before this one goes.
        rig->shell->settings()->sync();
        // The first shell is gone before the second is made, so the two never work in the same
        // folder at once.
        rig.reset();
        auto next = makeRig(false);
        QVERIFY(next);
        // Read without opening the report and without waiting, so the value can only be the stored
        // one.
        QCOMPARE(next->shell->weekHours().value(), std::optional<double>(60.0 / 3600));
    }

    // The window builds the history panel over the shell's one service;
    // shown, it indexes the (temporary) home folder.
    void theHistoryPanelIsRegistered() {
        auto rig = makeRig(false, false, true);
        QVERIFY(rig);
        QVERIFY(rig->shell->history() != nullptr);
        std::unique_ptr<QWidget> panel(rig->window.panels().create(AppStore::Panel::history, nullptr));
        QVERIFY(qobject_cast<HistoryView*>(panel.get()) != nullptr);
        panel->show();
        QTRY_VERIFY(rig->shell->history()->loaded());  // the cache is read off the main thread
        // loaded() is awaited before this, because indexing() alone could be false simply because
        // the work had not begun.
        QTRY_VERIFY_WITH_TIMEOUT(!rig->shell->history()->indexing(), 10000);
        QVERIFY(QFile::exists(path("data/Orvane/history.json")));
    }

    void theKillPopoverEndsItsSession() {
        auto rig = makeRig();
        AppStore& store = rig->shell->store();
        const Project p = *store.addProject(folder("kill"));
        // Only the id is kept, because the click below ends the session and its controller.
        const Uuid id = store.startSession(SessionKind::shell, p, std::nullopt, "k")->id();
        KillSessionPopover* popover = rig->shell->showKillPopover(id, rig->window.mapToGlobal(QPoint(40, 40)));
        QVERIFY(popover != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        QTest::mouseClick(popover->endRow(), Qt::LeftButton);
        // Checked straight after the click: the popover ends the session without a close sheet in
        // between.
        QVERIFY(store.sessionWithID(id) == nullptr);
    }

    // The configuration panel is the shell's to build; without the service
    // (not created here) it has its frame and no sections.
    void theConfigurationPanelIsRegistered() {
        auto rig = makeRig();
        QVERIFY(rig->window.panels().has(AppStore::Panel::config));
        std::unique_ptr<QWidget> made(rig->window.panels().create(AppStore::Panel::config, nullptr));
        auto* view = qobject_cast<ConfigView*>(made.get());
        QVERIFY(view != nullptr);
        QVERIFY(view->sectionTitles().empty());
    }

    // Ctrl+, shows the settings screen, which the shell builds; a font
    // chosen there reaches every live terminal at its own size.
    void theSettingsScreenOpensAndRefontsTheSessions() {
        auto rig = makeRig();
        QVERIFY(rig);
        AppStore& store = *rig->store;
        const Project p = *store.addProject(folder("fonts"));
        SessionController* one = store.startSession(SessionKind::shell, p, std::nullopt, "one");
        SessionController* two = store.startSession(SessionKind::shell, p, std::nullopt, "two");
        // Gives the second session a size of its own, so the loop below can tell a new font that
        // keeps each size from one that sets a common size.
        two->setFontSize(15);
        QTest::keyClick(&rig->window, Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(store.isPanelShown(AppStore::Panel::settings));
        // The test builds a settings view of its own and owns it, so it can look inside without
        // searching the window for the one shown there.
        std::unique_ptr<QWidget> made(rig->window.panels().create(AppStore::Panel::settings, nullptr));
        auto* view = qobject_cast<SettingsView*>(made.get());
        QVERIFY(view != nullptr);
        // The remote-access section sits in its slot, over the shared server.
        QVERIFY(view->findChild<PairingSection*>() != nullptr);
        // "Check now" is the update service's (no feed here: it cannot check).
        QVERIFY(!rig->shell->updates().canCheckForUpdates());
        QVERIFY(!view->checkNowButton()->isEnabled());

        // Which fonts are installed depends on the machine; with none there is no family to switch
        // to.
        const QStringList installed = installedMonospacedFonts();
        if (installed.isEmpty()) QSKIP("no candidate font installed");
        rig->shell->settings()->setValue(QStringLiteral("terminal.font"), installed.back());
        for (SessionController* s : {one, two}) {
            const QFont font = TerminalHost::of(*s).terminalView()->terminalFont();
            QCOMPARE(font.family(), installed.back());
            // The family is shared but the size is not: the second session keeps its 15.
            QCOMPARE(font.pointSizeF(), s->fontSize());
        }
        rig->shell->settings()->remove(QStringLiteral("terminal.font"));
    }
};

ORVANE_APP_TEST(AppShellTest);
#include "app_shell_test.moc"
