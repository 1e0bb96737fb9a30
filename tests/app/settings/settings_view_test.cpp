// The settings screen over a temporary HOME and settings file, the real
// tools manager over fake claude, codex and npm on a test PATH, and a
// notification server written in the test on a private bus.
#include "app/settings/settings_view.hpp"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QGraphicsOpacityEffect>
#include <QTest>

#include "app/agents/tools_manager.hpp"
#include "app/platform/application_identity.hpp"
#include "app/platform/notification_client.hpp"
#include "app/platform/settings_store.hpp"
#include "app/sessions/notifier.hpp"
#include "app/settings/tool_status_row.hpp"
#include "app/settings/update_controls.hpp"
#include "app/store/app_store.hpp"
#include "core/l10n/l10n.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/fake_notification_server.hpp"
#include "tests/app/private_bus.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using namespace orvane;
using orvane::testing::FakeNotificationServer;
using orvane::testing::writeFile;

namespace {

// Stands in for the update service. The tests set canCheck directly, which sends no signal, so a
// test that changes it must emit changed() itself before the view can follow.
class FakeUpdates : public UpdateControls {
public:
    bool canCheck = false;
    bool automatic = true;
    int checks = 0;
    std::vector<bool> written;
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override {
        written.push_back(on);
        // The new value is in place before the signal, so a listener that reads the state back
        // gets it.
        automatic = on;
        emit changed();
    }
};

// Builds a shell script that prints the version for --version and otherwise prints nothing and
// exits with 0. The single quotes keep the brackets in "2.0.14 (Claude Code)" from being read as
// shell syntax; the version itself must not contain a single quote.
QByteArray versionTool(const QByteArray& version) {
    return "#!/bin/sh\nif [ \"$1\" = --version ]; then echo '" + version + "'; fi\n";
}

// Shown, so that visibility answers as a user sees it.
bool shown(const QWidget* w) { return w != nullptr && w->isVisibleTo(w->window()); }

}  // namespace

// init() builds a new home, settings file, store and tools manager for each test, while the
// private bus serves the whole run. A test that needs notifications calls startServer() and
// makeNotifier() before makeView(); without makeNotifier() the view gets a null notifier. The view
// is a local of the test, so it is gone before cleanup() takes apart what it uses.
class SettingsViewTest : public QObject {
    Q_OBJECT
private:
    std::optional<orvane::testing::TemporaryHome> home_;
    orvane::testing::PrivateBus bus_;
    QString address_;
    // Counts over the whole run and is not reset between tests, since cleanupTestCase() rebuilds
    // the connection names from it.
    int connections_ = 0;
    QString bin_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<AppStore> store_;
    std::unique_ptr<ToolsManager> tools_;
    std::optional<QDBusConnection> serverConnection_;
    std::unique_ptr<FakeNotificationServer> server_;
    std::unique_ptr<NotificationClient> client_;
    std::unique_ptr<Notifier> notifier_;
    QStringList fonts_;
    // Addresses the view asked to open; they are recorded here and no browser starts.
    std::vector<QUrl> opened_;
    std::vector<std::vector<std::string>> started_;

    // Qt hands back the existing connection when a name is used twice. The counter gives the
    // server and the client connections of their own, so they meet over the bus as two programs
    // would.
    QDBusConnection connect() {
        return QDBusConnection::connectToBus(address_, QStringLiteral("settings-test-%1").arg(++connections_));
    }

    // Can run before or after makeNotifier(); the order decides whether the view first finds a
    // server or has to notice one arriving.
    void startServer() {
        serverConnection_ = connect();
        server_ = std::make_unique<FakeNotificationServer>(*serverConnection_, QStringList{QStringLiteral("body")});
        QVERIFY(server_->start());
    }

    // The notifier is built from references to the settings and the client, so the client is made
    // first and cleanup() releases it second.
    void makeNotifier() {
        client_ = std::make_unique<NotificationClient>(connect());
        notifier_ = std::make_unique<Notifier>(*settings_, *client_);
        notifier_->setAttentionHandler([] {});
    }

    // Both environments have a PATH of just the test's bin folder, so tools installed on the
    // machine are not found and npm is missing until a test writes it. The API key is what makes
    // Claude count as signed in.
    ToolsInputs toolsInputs() const {
        ToolsInputs in;
        in.loginShell = "/bin/sh";
        in.homeFolder = home_->path("home").toStdString();
        in.loginEnvironment = std::vector<std::string>{"PATH=" + bin_.toStdString()};
        in.processEnvironment = {"HOME=" + in.homeFolder, "PATH=" + bin_.toStdString(), "ANTHROPIC_API_KEY=k"};
        return in;
    }

    // Needs the objects that init() makes. The lambdas capture the fixture, so what the view asks
    // for is read from the members at the time of the call, and its requests to open or start
    // something end up in opened_ and started_.
    std::unique_ptr<SettingsView> makeView(UpdateControls* updates = nullptr) {
        SettingsServices s;
        s.settings = settings_.get();
        s.tools = tools_.get();
        s.notifier = notifier_.get();
        s.updates = updates;
        // Asked again at each call, which lets a test add a font while the view is open.
        s.installedFonts = [this] { return fonts_; };
        s.productSite = QStringLiteral("orvane.test");
        s.notificationSettingsCommand = {"gnome-control-center", "notifications"};
        s.openUrl = [this](const QUrl& url) { opened_.push_back(url); };
        s.startProgram = [this](const std::vector<std::string>& argv) { started_.push_back(argv); };
        auto view = std::make_unique<SettingsView>(*store_, std::move(s));
        // The size is set before showing, so the layout is made for it from the start.
        view->resize(900, 1400);
        view->show();
        return view;
    }

    // Runs one full probe and returns when both the versions and the sign-in states are in. The
    // tests read the rows directly afterwards, so returning after the first signal would leave the
    // sign-in part open.
    void probe() {
        // Both spies exist before refresh(), so a signal sent early is still counted.
        QSignalSpy finished(tools_.get(), &ToolsManager::probeFinished);
        QSignalSpy logins(tools_.get(), &ToolsManager::loginsApplied);
        tools_->refresh();
        QVERIFY(finished.wait(30000));
        // The logins may have been applied while the line above waited. Waiting then for a further
        // signal would run into the timeout, so it waits only if none has come.
        if (logins.isEmpty()) QVERIFY(logins.wait(30000));
    }

private slots:
    void initTestCase() {
        // An empty address means that the bus did not start. The tests that use notifications
        // depend on it, so the run stops here.
        address_ = bus_.start();
        QVERIFY2(!address_.isEmpty(), "dbus-daemon did not start (script/bootstrap installs dbus)");
    }

    void cleanupTestCase() {
        // The names run from 1 to connections_, exactly as connect() gave them out; they are
        // closed before the bus goes.
        for (int i = 1; i <= connections_; ++i) {
            QDBusConnection::disconnectFromBus(QStringLiteral("settings-test-%1").arg(i));
        }
        bus_.stop();
    }

    void init() {
        home_.emplace();
        QVERIFY(home_->isValid());
        bin_ = home_->path("bin");
        QVERIFY(QDir().mkpath(bin_));
        // The test PATH holds this folder alone, so standard programs that are looked up by name
        // have to be linked into it.
        QVERIFY(QFile::link(QStringLiteral("/bin/sh"), bin_ + "/sh"));
        QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("head")), bin_ + "/head"));
        writeFile(bin_ + "/claude", versionTool("2.0.14 (Claude Code)"), true);
        writeFile(bin_ + "/codex", versionTool("codex-cli 0.46.0"), true);
        // The login shell's start-up files put the fakes first.
        writeFile(home_->path("home") + "/.profile", "PATH='" + QFile::encodeName(bin_) + "'; export PATH\n");
        settings_ = std::make_unique<SettingsStore>(home_->settingsFile());
        AppStore::Services s;
        s.dataFolder = home_->dataFolder();
        // The home path is worked out when the store asks for it and not here.
        s.sessionInputs = [this] { return orvane::testing::testSessionInputs(home_->path("home")); };
        s.applicationActive = [] { return false; };
        // Together with the next line this keeps the store independent of the login shell and of
        // whether the test window has the focus.
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        store_ = std::make_unique<AppStore>(s);
        tools_ = std::make_unique<ToolsManager>([this] { return toolsInputs(); });
        // Two fonts; with the system entry the picker shows three.
        fonts_ = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Hack")};
        // The fixture object lives through the whole run, so records of an earlier test would
        // otherwise be compared in a later one.
        opened_.clear();
        started_.clear();
    }

    // Releases users before what they use: the notifier before its client, the stores before the
    // home folder with their files. The notification parts may be null, as not every test makes
    // them.
    void cleanup() {
        notifier_.reset();
        client_.reset();
        if (server_) server_->stop();
        server_.reset();
        tools_.reset();
        store_.reset();
        settings_.reset();
        home_.reset();
        // The language is shared by the whole process. The language test leaves it on another one,
        // and the other tests compare English text.
        L10n::setLanguage(AppLanguage::en);
    }

    void anEmptySettingsFileShowsEverySwitchOnAndWritesAtOnce() {
        // A stored value of the wrong type has to count as absent, so this switch shows its
        // default, on, like the others.
        settings_->setValue(QStringLiteral("notif.type.idle"), QStringLiteral("no"));  // not a Boolean
        auto view = makeView();
        for (const char* key : {"notif.enabled", "notif.type.waiting", "notif.type.idle", "notif.type.done",
                                "notif.type.failed", "notif.type.quota", "confirmSessionClose", "telemetry.enabled",
                                "resume.auto", "restore.enabled"}) {
            SettingsSwitch* toggle = view->switchFor(key);
            // Passing the key as the message tells which switch of the loop failed.
            QVERIFY2(toggle != nullptr, key);
            QVERIFY2(toggle->isChecked(), key);
        }
        QCOMPARE(view->languagePicker()->currentText(), QStringLiteral("System (automatic)"));
        QCOMPARE(view->fontPicker()->currentText(), QStringLiteral("System monospace (default)"));
        // Showing a default must not write it: the key is absent until the user clicks.
        QVERIFY(!settings_->contains(QStringLiteral("confirmSessionClose")));

        QTest::mouseClick(view->switchFor("confirmSessionClose"), Qt::LeftButton);
        QCOMPARE(settings_->boolValue(QStringLiteral("confirmSessionClose")), std::optional(false));
        // Another writer: the switch follows.
        settings_->setValue(QStringLiteral("confirmSessionClose"), true);
        QVERIFY(view->switchFor("confirmSessionClose")->isChecked());
    }

    void theMasterSwitchHidesTheRestKeepingTheirValues() {
        // The server is up before the view is built, so its first status read already finds it.
        startServer();
        makeNotifier();
        auto view = makeView();
        QCOMPARE(view->notifStatus(), std::optional(NotificationStatus::authorized));
        QVERIFY(shown(view->notificationDetails()));
        QVERIFY(!shown(view->notificationHint()));
        // Turned off before the block is hidden. The default is on, so finding it off afterwards
        // proves that the value was kept and not set anew.
        QTest::mouseClick(view->switchFor("notif.type.done"), Qt::LeftButton);
        QTest::mouseClick(view->switchFor("notif.enabled"), Qt::LeftButton);
        QCOMPARE(settings_->boolValue(QStringLiteral("notif.enabled")), std::optional(false));
        QVERIFY(!shown(view->notificationDetails()));
        QTest::mouseClick(view->switchFor("notif.enabled"), Qt::LeftButton);
        QVERIFY(shown(view->notificationDetails()));
        QVERIFY(!view->switchFor("notif.type.done")->isChecked());
        QCOMPARE(settings_->boolValue(QStringLiteral("notif.type.done")), std::optional(false));
    }

    // No notification server on the session bus: denied, the kinds and the
    // test dimmed and inert; the master still works. The server comes: the
    // status is read again and the hint goes.
    void withoutAServerTheKindsAreDimmedUntilOneComes() {
        makeNotifier();
        auto view = makeView();
        QCOMPARE(view->notifStatus(), std::optional(NotificationStatus::denied));
        QVERIFY(shown(view->notificationHint()));
        QVERIFY(shown(view->openSystemSettingsButton()));
        QVERIFY(!view->notificationTypes()->isEnabled());
        QVERIFY(!view->testButton()->isEnabled());
        // The dimming is an opacity effect on the group of kinds, separate from its being
        // disabled, so both are checked.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->notificationTypes()->graphicsEffect());
        QVERIFY(effect != nullptr);
        QCOMPARE(effect->opacity(), 0.45);
        // The switch sits in a disabled group and must ignore the click. The check asks for the
        // key itself, because reading the switch would show on in either case.
        QTest::mouseClick(view->switchFor("notif.type.waiting"), Qt::LeftButton);
        QCOMPARE(settings_->contains(QStringLiteral("notif.type.waiting")), false);

        QTest::mouseClick(view->openSystemSettingsButton(), Qt::LeftButton);
        QCOMPARE(started_, (std::vector<std::vector<std::string>>{{"gnome-control-center", "notifications"}}));

        // The master switch must work without a server too. It is clicked twice, so the details
        // are back on before the server comes.
        QTest::mouseClick(view->switchFor("notif.enabled"), Qt::LeftButton);
        QCOMPARE(settings_->boolValue(QStringLiteral("notif.enabled")), std::optional(false));
        QTest::mouseClick(view->switchFor("notif.enabled"), Qt::LeftButton);

        startServer();
        // The test asks for the new read itself and compares at once, with no wait for the bus
        // name to be noticed.
        view->refreshNotifStatus();
        QCOMPARE(view->notifStatus(), std::optional(NotificationStatus::authorized));
        QVERIFY(!shown(view->notificationHint()));
        QVERIFY(view->notificationTypes()->isEnabled());
        QVERIFY(view->testButton()->isEnabled());
    }

    void theTestNotificationReachesTheServerAndSaysSent() {
        startServer();
        makeNotifier();
        auto view = makeView();
        QTest::mouseClick(view->testButton(), Qt::LeftButton);
        // The message crosses the bus, so the test polls with the event loop running. The sizes
        // are compared as std::size_t because QCOMPARE wants the same type on both sides.
        QTRY_COMPARE(server_->notifies.size(), std::size_t(1));
        QCOMPARE(server_->notifies[0].summary, QStringLiteral("Everything works"));
        QCOMPARE(server_->notifies[0].body, QStringLiteral("Orvane notifications are reaching you."));
        QTRY_VERIFY(shown(view->testSentLabel()));
        QVERIFY(!shown(view->testUnavailableLabel()));
        // The "Sent" label goes away by itself. Waiting for that also makes sure that the check
        // after the second press does not see the first label.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(view->testSentLabel()), 4000);

        // The server goes between the status read and the press: no "Sent".
        server_->stop();
        // Gives the event loop time to handle the server's departure. The button has to stay
        // enabled meanwhile, or the click would do nothing.
        QTest::qWait(50);
        QTest::mouseClick(view->testButton(), Qt::LeftButton);
        QTRY_VERIFY(shown(view->testUnavailableLabel()));
        QVERIFY(!shown(view->testSentLabel()));
        // Still the one message from the first press, so the second did not reach the server.
        QCOMPARE(server_->notifies.size(), std::size_t(1));
    }

    void theAgentRowsFollowTheToolsManager() {
        auto view = makeView();
        QCOMPARE(view->toolRows().size(), std::size_t(3));
        // Before any probe: every row checks, no warning (npm unknown), no log.
        for (ToolStatusRow* row : view->toolRows()) {
            QVERIFY(shown(row->spinner()));
            QCOMPARE(row->detailLabel()->text(), QStringLiteral("detecting…"));
            QVERIFY(!shown(row->installButton()));
        }
        QVERIFY(!shown(view->npmWarning()));
        QVERIFY(!shown(view->installLogBox()));

        probe();
        // Claude signed in by its key; Codex installed, signed out; Gemini and npm missing.
        ToolStatusRow* claude = view->toolRows()[0];
        ToolStatusRow* codex = view->toolRows()[1];
        ToolStatusRow* gemini = view->toolRows()[2];
        QCOMPARE(claude->detailLabel()->text(), QStringLiteral("2.0.14 (Claude Code)"));
        QVERIFY(shown(claude->connectedLabel()));
        QVERIFY(!shown(claude->connectButton()));
        QCOMPARE(codex->detailLabel()->text(), QStringLiteral("codex-cli 0.46.0"));
        QVERIFY(shown(codex->connectButton()));
        QCOMPARE(codex->connectButton()->toolTip(), QStringLiteral("Opens the sign-in flow in a terminal session"));
        // For a missing tool the row shows its install command where the version would be. Index 2
        // is Gemini in the tool list as well as in the rows.
        QCOMPARE(gemini->detailLabel()->text(), QString::fromUtf8(AgentTool::all()[2].installCommand.data()));
        QVERIFY(shown(gemini->installButton()));
        // Offered but not usable, since installing needs npm and the probe found none.
        QVERIFY(!gemini->installButton()->isEnabled());
        QVERIFY(shown(view->npmWarning()));
        QVERIFY(!shown(view->installLogBox()));

        // npm arrives: the warning goes, Install works, its log appears.
        writeFile(bin_ + "/npm", "#!/bin/sh\necho \"added 1 package\"\nexit 0\n", true);
        probe();
        QVERIFY(!shown(view->npmWarning()));
        QVERIFY(gemini->installButton()->isEnabled());
        QTest::mouseClick(gemini->installButton(), Qt::LeftButton);
        // Read straight after the click, before the event loop can report that the process has
        // ended, so the installing state is still there to see.
        QVERIFY(shown(gemini->spinner()));
        QCOMPARE(gemini->detailLabel()->text(), QStringLiteral("installing…"));
        QVERIFY(shown(view->installLogBox()));
        QCOMPARE(view->installLog()->height(), 120);
        QVERIFY(view->installLog()->isReadOnly());
        QTRY_VERIFY_WITH_TIMEOUT(view->installLog()->toPlainText().contains(QStringLiteral("added 1 package")), 30000);
        // The log opens with the command itself behind a "$ ", and the program's output follows:
        // here "added 1 package" comes after that first line.
        QVERIFY(view->installLog()->toPlainText().startsWith(QStringLiteral("$ npm install -g @google/gemini-cli\n")));

        // Connect with no project: the overlay closes and the launcher opens.
        store_->setPanelShown(AppStore::Panel::settings, true);
        QTest::mouseClick(codex->connectButton(), Qt::LeftButton);
        QVERIFY(!store_->isPanelShown(AppStore::Panel::settings));
        QVERIFY(store_->isPanelShown(AppStore::Panel::launcher));
        QVERIFY(store_->sessions().empty());
    }

    void choosingALanguageRedrawsTheScreenKeepingTheNativeNames() {
        // The shell's part: the stored preference becomes the language.
        QObject::connect(settings_.get(), &SettingsStore::changed, settings_.get(), [this](const QString& key) {
            if (key != QStringLiteral("appLanguage")) return;
            const auto language = fromRawValue<AppLanguage>(settings_->stringValue(key)->toStdString());
            // A stored code that is not a known language, such as "tlh" below, gives English and
            // not an error.
            L10n::setLanguage(language.value_or(AppLanguage::en));
        });
        auto view = makeView();
        QComboBox* picker = view->languagePicker();
        QStringList before;
        for (int i = 0; i < picker->count(); ++i) before << picker->itemText(i);
        // Found by its code, so the test does not depend on the order of the languages.
        const int ja = picker->findData(QStringLiteral("ja"));
        QCOMPARE(picker->itemText(ja), QStringLiteral("日本語"));
        // Emits the signal as a user's choice would, but does not move the picker's index. That
        // the index is ja below shows that the picker follows the stored setting.
        picker->activated(ja);
        QCOMPARE(settings_->stringValue(QStringLiteral("appLanguage")), std::optional(QStringLiteral("ja")));
        QCOMPARE(view->titleLabel()->text(), QString::fromStdString(L10n::t(AppLanguage::ja, "settings.title")));
        QVERIFY(view->titleLabel()->text() != QStringLiteral("Settings"));
        QCOMPARE(picker->currentIndex(), ja);
        // The first entry, the system one, is translated. The other languages keep their own
        // names, so a reader can find theirs whatever the screen is written in.
        QVERIFY(picker->itemText(0) != before[0]);
        for (int i = 1; i < picker->count(); ++i) QCOMPARE(picker->itemText(i), before[i]);
        QCOMPARE(view->fontPicker()->itemText(0), QString::fromStdString(L10n::t(AppLanguage::ja, "settings.font.system")));

        // An unknown stored language selects nothing.
        settings_->setValue(QStringLiteral("appLanguage"), QStringLiteral("tlh"));
        // An index of -1 means that nothing is selected: the picker does not fall back to the
        // system entry.
        QCOMPARE(picker->currentIndex(), -1);
    }

    void theFontPickerListsTheInstalledCandidates() {
        auto view = makeView();
        QComboBox* picker = view->fontPicker();
        // The system entry and the two fonts from init().
        QCOMPARE(picker->count(), 3);
        QCOMPARE(picker->itemData(0).toString(), QStringLiteral("system"));
        QCOMPARE(picker->itemText(2), QStringLiteral("Hack"));
        picker->activated(2);
        QCOMPARE(settings_->stringValue(QStringLiteral("terminal.font")), std::optional(QStringLiteral("Hack")));
        settings_->setValue(QStringLiteral("terminal.font"), QStringLiteral("Menlo"));  // not installed
        QCOMPARE(picker->currentIndex(), -1);
        // Installed meanwhile: listed when the picker next opens.
        fonts_ << QStringLiteral("Menlo");
        // Opening the list asks for the fonts again: one system entry and three fonts make four.
        // The stored name now has an entry, so it becomes the selection without a further choice.
        picker->showPopup();
        QCOMPARE(picker->count(), 4);
        QCOMPARE(picker->currentText(), QStringLiteral("Menlo"));
        picker->hidePopup();
    }

    void updatesAndPrivacy() {
        // Declared before the view, which gets a plain pointer to it, and so destroyed after it.
        FakeUpdates updates;
        auto view = makeView(&updates);
        QVERIFY(!view->checkNowButton()->isEnabled());
        QCOMPARE(view->versionLabel()->text(),
                 QStringLiteral("Current version: ") + QString::fromLatin1(applicationVersion()));
        // Setting the field does not tell the view; the signal on the next line makes it ask
        // again.
        updates.canCheck = true;
        emit updates.changed();
        QVERIFY(view->checkNowButton()->isEnabled());
        QTest::mouseClick(view->checkNowButton(), Qt::LeftButton);
        QCOMPARE(updates.checks, 1);
        QTest::mouseClick(view->switchFor("telemetry.enabled"), Qt::LeftButton);
        QCOMPARE(settings_->boolValue(QStringLiteral("telemetry.enabled")), std::optional(false));
        QTest::mouseClick(view->privacyButton(), Qt::LeftButton);
        // The host comes from productSite in makeView(); the scheme and the path are added by the
        // view.
        QCOMPARE(opened_, (std::vector<QUrl>{QUrl(QStringLiteral("https://orvane.test/privacy/"))}));
    }

    // Without an update service: "Check now" stays off and the switch keeps
    // the two stored switches.
    void withoutAnUpdateServiceTheSwitchIsStored() {
        auto view = makeView();
        QVERIFY(!view->checkNowButton()->isEnabled());
        SettingsSwitch* automatic = nullptr;
        // Finds the switch by the text of the first label in its parent widget. It has to be on
        // already, which is its default with nothing stored, and the text is compared in English,
        // so the language must not have been changed.
        for (auto* toggle : view->findChildren<SettingsSwitch*>()) {
            if (toggle->isChecked() && view->switchFor("telemetry.enabled") != toggle &&
                toggle->parentWidget() != nullptr && toggle->parentWidget()->findChild<QLabel*>() != nullptr &&
                toggle->parentWidget()->findChild<QLabel*>()->text() == QStringLiteral("Automatic updates")) {
                automatic = toggle;
            }
        }
        QVERIFY(automatic != nullptr);
        QTest::mouseClick(automatic, Qt::LeftButton);
        // One click has to write both keys, so that checks and downloads do not end up with
        // different settings.
        QCOMPARE(settings_->boolValue(QStringLiteral("updates.automaticChecks")), std::optional(false));
        QCOMPARE(settings_->boolValue(QStringLiteral("updates.automaticDownloads")), std::optional(false));
    }
};

// The moc output comes last because it needs the full class declaration above.
ORVANE_APP_TEST(SettingsViewTest);
#include "settings_view_test.moc"
