// The notifier and its D-Bus client against a notification server written
// here, on a private bus this test starts: what is sent (every argument of
// Notify), what the server's signals do, and that another connection's
// forged signals do nothing.
#include "app/sessions/notifier.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <vector>

#include "app/platform/notification_client.hpp"
#include "app/platform/settings_store.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/private_bus.hpp"
#include "tests/app/fake_notification_server.hpp"

namespace {

using orvane::ApprovalPolicy::Decision;
using orvane::ApprovalPolicy::Request;
using orvane::Notifier;
using orvane::NotificationClient;
using orvane::QuotaWindow;
using orvane::SessionStatus;
using orvane::SettingsStore;
using orvane::Uuid;

using orvane::testing::FakeNotificationServer;
using orvane::testing::NotifyCall;
using orvane::testing::kNotificationsPath;
using orvane::testing::kNotificationsService;
// The same string serves as the bus name the client looks up and, in the forged signals below, as
// the interface name, since the notification standard uses one name for both.
const QString& kService = kNotificationsService;
const QString& kPath = kNotificationsPath;

// One call of onDecision, with its four arguments as they came. The tests compare how many there
// are as well as what they hold, so a button that answered twice would show up as a second entry.
struct Decided {
    Uuid session;
    Decision decision;
    std::uint64_t waitID;
    Request request;
};

const Uuid kSession = *Uuid::fromString("0F8FAD5B-D9CB-469F-A165-70867728950E");
const Request kWrite{"Write", "src/a.cpp"};

// A waiting status for kSession. Passing nullopt stands for a wait whose request is not known yet,
// and the wait number tells one wait of the same session from the next.
Notifier::StatusPost waitingPost(std::optional<Request> request, std::uint64_t waitID = 7) {
    return {kSession, SessionStatus::waiting, "Claude", "app", std::move(request), waitID};
}

}  // namespace

// Fixture for the notifier, its client and a fake server, all talking over one private bus. The
// bus lives for the whole run, while settings, server, client and notifier are made anew for each
// test. A test picks the server's capabilities, or starts none, then calls makeNotifier, posts
// through notifier_, and reads the outcome from the server's records and from the vectors the
// callbacks fill.
class NotifierTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    orvane::testing::PrivateBus bus_;
    QString address_;
    // Counts up over the whole run and is not reset between tests. Qt hands back the existing
    // connection when a name is used again, so a reused number would make two parties share one
    // bus address.
    int connections_ = 0;

    std::filesystem::path settingsFile() const {
        return QFile::encodeName(dir_.filePath(QStringLiteral("config/Orvane/settings.json"))).toStdString();
    }

    // Members are destroyed in reverse order, so the notifier goes before the client and settings
    // it was built from, and the client before its connection.
    std::unique_ptr<FakeNotificationServer> server_;
    std::optional<QDBusConnection> serverConnection_;
    std::optional<QDBusConnection> clientConnection_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<NotificationClient> client_;
    std::unique_ptr<Notifier> notifier_;
    std::vector<Decided> decisions_;
    std::vector<Uuid> reveals_;
    // The activation token as it stood in the environment inside onReveal, one entry for each
    // entry of reveals_. It has to be read there, because it is gone again once the callback has
    // returned.
    std::vector<QByteArray> tokensSeen_;
    int attention_ = 0;

    QDBusConnection connect() {
        return QDBusConnection::connectToBus(address_, QStringLiteral("notifier-test-%1").arg(++connections_));
    }

    void startServer(const QStringList& capabilities) {
        // A running server stops first so that the name is free for the next one. The new server
        // gets a connection of its own and so another unique address, which makes a second call in
        // one test look like a real change of owner.
        if (server_) server_->stop();
        serverConnection_ = connect();
        server_ = std::make_unique<FakeNotificationServer>(*serverConnection_, capabilities);
        QVERIFY(server_->start());
    }

    // The client and the notifier as the application makes them.
    void makeNotifier() {
        clientConnection_ = connect();
        client_ = std::make_unique<NotificationClient>(*clientConnection_);
        notifier_ = std::make_unique<Notifier>(*settings_, *client_);
        notifier_->setAttentionHandler([this] { ++attention_; });
        // A fixed time makes texts such as "Resets in 3h 5m" exact, however long the test takes.
        notifier_->setClock([] { return orvane::dateFromSeconds(1'000'000); });
        notifier_->onDecision = [this](const Uuid& s, Decision d, std::uint64_t w, const Request& r) {
            decisions_.push_back({s, d, w, r});
        };
        notifier_->onReveal = [this](const Uuid& s) {
            reveals_.push_back(s);
            tokensSeen_.push_back(qgetenv("XDG_ACTIVATION_TOKEN"));
        };
    }

    // Every message `connection` sent before has been passed on once the bus
    // answers this call.
    static void roundTrip(QDBusConnection connection) {
        (void)connection.interface()->isServiceRegistered(kService);
    }

    // Runs `post` and waits until the server has answered it; the id it gave.
    template <class F>
    uint posted(F post) {
        // Counting from before the post lets the wait work for a replacing post too, which adds a
        // call to notifies but no new entry to visible. If nothing arrives before the wait runs
        // out, the result is 0, which the tests treat as no id.
        const std::size_t before = server_->notifies.size();
        post();
        if (!QTest::qWaitFor([&] { return server_->notifies.size() > before; })) return 0;
        const NotifyCall& call = server_->notifies.back();
        // A replacing post keeps the id it names, provided that one is still shown. Otherwise the
        // id is the last one in visible: for a first post replacesId is 0 and visible is {1}, so
        // the result is 1.
        return call.replacesId != 0 && server_->visible.contains(call.replacesId) ? call.replacesId
                                                                                   : *server_->visible.rbegin();
    }

    // A click on another session's notification: once it is revealed, every
    // signal the server sent before it has been handled.
    void clickMarker() {
        // The marker leaves traces that later counts must include: one more entry in notifies, one
        // more in reveals_, and a notification of kOther on show. It works as a barrier because
        // D-Bus keeps the order of messages from one sender to one receiver.
        const std::size_t before = reveals_.size();
        const uint id = posted([&] {
            notifier_->notifyStatus({kOther, SessionStatus::idle, "Codex", "", std::nullopt, 0});
        });
        QVERIFY(id != 0);
        server_->emitAction(id, QStringLiteral("default"));
        QTRY_COMPARE(reveals_.size(), before + 1);
        QCOMPARE(reveals_.back(), kOther);
    }

    static inline const Uuid kOther = *Uuid::fromString("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    // With "actions" the notifier adds buttons, and with "body-markup" it escapes the body. Tests
    // that click something need the first.
    static inline const QStringList kFull{QStringLiteral("actions"), QStringLiteral("body-markup"),
                                          QStringLiteral("body")};

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        address_ = bus_.start();
        QVERIFY2(!address_.isEmpty(), "dbus-daemon did not start (script/bootstrap installs dbus)");
    }

    void cleanupTestCase() {
        // Rebuilds the names that connect() gave out, 1 up to the last number used, so the format
        // here has to match the one there.
        for (int i = 1; i <= connections_; ++i) {
            QDBusConnection::disconnectFromBus(QStringLiteral("notifier-test-%1").arg(i));
        }
        bus_.stop();
    }

    void init() {
        // No server and no notifier are made here: some tests must store settings first, write a
        // service file first, or run with no server at all.
        settings_ = std::make_unique<SettingsStore>(settingsFile());
        decisions_.clear();
        reveals_.clear();
        tokensSeen_.clear();
        attention_ = 0;
    }

    void cleanup() {
        // The notifier goes before the client and the settings it refers to. Stopping the server
        // gives up the name on the shared bus, and removing the settings folder and the service
        // file keeps stored switches and an activatable name from leaking into the next test.
        notifier_.reset();
        client_.reset();
        if (server_) server_->stop();
        server_.reset();
        settings_.reset();
        std::filesystem::remove_all(settingsFile().parent_path());
        QFile::remove(bus_.folder() + QStringLiteral("/services/notifications.service"));
    }

    void waitingPostCarriesEveryArgumentAndLaterPostsReplaceIt() {
        startServer(kFull);
        makeNotifier();
        QVERIFY(client_->available());
        const uint id = posted([&] { notifier_->notifyStatus(waitingPost(kWrite)); });
        QCOMPARE(id, 1u);
        const NotifyCall first = server_->notifies.back();
        QCOMPARE(first.app, QStringLiteral("Orvane"));
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.icon, QString());
        QCOMPARE(first.summary, QStringLiteral("Claude is waiting for your reply"));
        QCOMPARE(first.body, QStringLiteral("Write: src/a.cpp"));
        // The list is flat, a key followed by its label, so three actions make six entries. The
        // key "default" stands for a click on the notification itself and needs no label.
        QCOMPARE(first.actions, (QStringList{"orvane.action.approve", "Approve", "orvane.action.deny", "Deny",
                                             "default", ""}));
        QCOMPARE(first.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.orvane.Orvane"));
        // In the notification standard -1 leaves the time on screen to the server.
        QCOMPARE(first.timeout, -1);

        // The same session's next status replaces it and carries no buttons.
        QCOMPARE(posted([&] {
                     notifier_->notifyStatus({kSession, SessionStatus::failed(-1), "Claude", "app", std::nullopt, 0});
                 }),
                 id);
        QCOMPARE(server_->notifies.back().replacesId, id);
        QCOMPARE(server_->notifies.back().summary, QStringLiteral("Claude crashed (code -1)"));
        QCOMPARE(server_->notifies.back().actions, (QStringList{"default", ""}));

        // Posts made while one is on its way wait for its id; only the newest is sent.
        clickMarker();  // the answer above has arrived
        notifier_->notifyStatus({kSession, SessionStatus::idle, "Claude", "app", std::nullopt, 0});
        notifier_->notifyStatus({kSession, SessionStatus::done, "Claude", "app", std::nullopt, 0});
        notifier_->notifyStatus({kSession, SessionStatus::failed(2), "Claude", "app", std::nullopt, 0});
        // Three calls came before: the waiting post, its replacement and the marker. Of the three
        // new posts the first goes out at once as index 3, the second is overtaken while waiting,
        // and the third follows as index 4, which makes five.
        QTRY_COMPARE(server_->notifies.size(), std::size_t{5});
        QCOMPARE(server_->notifies[3].summary, QStringLiteral("Claude finished its task"));
        QCOMPARE(server_->notifies[3].replacesId, id);
        QCOMPARE(server_->notifies[4].summary, QStringLiteral("Claude crashed (code 2)"));
        QCOMPARE(server_->notifies[4].replacesId, id);
        QCOMPARE(server_->visible.size(), std::size_t{2});  // this session's and the marker's

        // A quota alert is one notification per window and level.
        const QuotaWindow weekly{QuotaWindow::Provider::claude, QuotaWindow::Kind::weekly, 90.2,
                                 orvane::dateFromSeconds(1'000'000 + 3 * 3600 + 5 * 60), std::nullopt};
        const uint quota = posted([&] { notifier_->notifyQuota(weekly, 90); });
        QCOMPARE(server_->notifies.back().summary, QStringLiteral("Claude Code · Week, all models: quota almost exhausted"));
        // The 90.2 is shown as 90%, and the reset lies 3 * 3600 + 5 * 60 = 11100 seconds after the
        // fixed clock, hence 3h 5m.
        QCOMPARE(server_->notifies.back().body, QStringLiteral("90% used · Resets in 3h 5m"));
        QCOMPARE(posted([&] { notifier_->notifyQuota(weekly, 90); }), quota);
        QCOMPARE(server_->notifies.back().replacesId, quota);
        // The session's, the marker's and the quota alert's. The second alert for the same window
        // and level took the place of the first.
        QCOMPARE(server_->visible.size(), std::size_t{3});
    }

    void actionsReachTheirCallbacksOnce() {
        startServer(kFull);
        makeNotifier();
        const uint id = posted([&] { notifier_->notifyStatus(waitingPost(kWrite, 7)); });
        QVERIFY(id != 0);

        // A click reveals the session, raising it with the token lent for it.
        server_->emitToken(id, QStringLiteral("token-1"));
        server_->emitAction(id, QStringLiteral("default"));
        QTRY_COMPARE(reveals_.size(), std::size_t{1});
        QCOMPARE(reveals_[0], kSession);
        QCOMPARE(tokensSeen_[0], QByteArray("token-1"));
        // The token is lent for the length of the callback. Left in the environment, it could be
        // picked up by a later window or child process it was not meant for.
        QVERIFY(qgetenv("XDG_ACTIVATION_TOKEN").isEmpty());

        // One decision per notification, carrying the wait and request it showed.
        server_->emitAction(id, QStringLiteral("orvane.action.approve"));
        server_->emitAction(id, QStringLiteral("orvane.action.deny"));
        server_->emitAction(id, QStringLiteral("something.else"));
        // That something did not happen cannot be waited for, so the marker's click is sent behind
        // the three actions. When it arrives, deny and the unknown key have been handled as well,
        // and the count of one is final.
        clickMarker();
        QCOMPARE(decisions_.size(), std::size_t{1});
        QCOMPARE(decisions_[0].session, kSession);
        QCOMPARE(decisions_[0].decision, Decision::approve);
        QCOMPARE(decisions_[0].waitID, std::uint64_t{7});
        QVERIFY(decisions_[0].request == kWrite);

        // A new wait's notification answers again; once dismissed, nothing of it counts.
        QCOMPARE(posted([&] { notifier_->notifyStatus(waitingPost(kWrite, 8)); }), id);
        // Reason 2 is the standard's code for a notification dismissed by the user.
        server_->emitClosed(id, 2);
        server_->emitAction(id, QStringLiteral("orvane.action.deny"));
        server_->emitAction(id, QStringLiteral("default"));
        clickMarker();
        QCOMPARE(decisions_.size(), std::size_t{1});
        // One from the real click and two from the markers. The click sent after the close added
        // none.
        QCOMPARE(reveals_.size(), std::size_t{3});
    }

    void buttonsOnlyOnceTheRequestIsKnown() {
        startServer(kFull);
        makeNotifier();
        const uint id = posted([&] { notifier_->notifyStatus(waitingPost(std::nullopt, 7)); });
        // With no request to show, the body falls back to the project name, and the default click
        // is the one action left.
        QCOMPARE(server_->notifies.back().body, QStringLiteral("app"));
        QCOMPARE(server_->notifies.back().actions, (QStringList{"default", ""}));
        server_->emitAction(id, QStringLiteral("orvane.action.approve"));  // no request was shown

        // Another wait's request does not touch it; its own wait's does.
        notifier_->requestArrived(waitingPost(kWrite, 6));
        QCOMPARE(posted([&] { notifier_->requestArrived(waitingPost(kWrite, 7)); }), id);
        // Two calls in all: the first post and the one for wait 7. A post for wait 6 would have
        // made it three.
        QCOMPARE(server_->notifies.size(), std::size_t{2});
        QCOMPARE(server_->notifies.back().replacesId, id);
        QCOMPARE(server_->notifies.back().body, QStringLiteral("Write: src/a.cpp"));
        QCOMPARE(server_->notifies.back().actions.size(), 6);
        notifier_->requestArrived(waitingPost(kWrite, 7));  // already has them: no new post

        server_->emitAction(id, QStringLiteral("orvane.action.deny"));
        // The early approve, sent before a request was shown, must not have used up the answer:
        // the one decision recorded is the later deny.
        QTRY_COMPARE(decisions_.size(), std::size_t{1});
        QCOMPARE(decisions_[0].decision, Decision::deny);
        QCOMPARE(decisions_[0].waitID, std::uint64_t{7});
        clickMarker();
        QCOMPARE(server_->notifies.size(), std::size_t{3});  // the marker's only
    }

    void capabilitiesShapeTheText_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("actions");
        // The escape byte is dropped in both rows while the printable "[2J" behind it stays. The
        // rows differ in the markup characters: escaped where the server reads markup, plain where
        // it does not, since there the user would see the entities.
        QTest::newRow("markup and actions") << kFull << QStringLiteral("Bash: echo &lt;b&gt;[2J &amp;&amp; ls")
                                            << QStringList{"orvane.action.approve", "Approve", "orvane.action.deny",
                                                           "Deny", "default", ""};
        QTest::newRow("neither") << QStringList{QStringLiteral("body")} << QStringLiteral("Bash: echo <b>[2J && ls")
                                 << QStringList{};
    }
    void capabilitiesShapeTheText() {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        QFETCH(QStringList, actions);
        startServer(capabilities);
        makeNotifier();
        posted([&] {
            // The literal is split after \x07 because a hex escape takes in every hex digit that
            // follows, and the "a" of "aude" would become part of it. Without its two control
            // bytes the title reads "Cl]0;xaude".
            notifier_->notifyStatus({kSession, SessionStatus::waiting, "Cl\x1b]0;x\x07" "aude", "app",
                                     Request{"Bash", "echo <b>\x1b[2J && ls"}, 1});
        });
        QCOMPARE(server_->notifies.back().summary, QStringLiteral("Cl]0;xaude is waiting for your reply"));
        QCOMPARE(server_->notifies.back().body, body);
        QCOMPARE(server_->notifies.back().actions, actions);
    }

    // Only the owner of the service name speaks for the server.
    void forgedSignalsChangeNothing() {
        startServer(kFull);
        makeNotifier();
        const uint id = posted([&] { notifier_->notifyStatus(waitingPost(kWrite, 7)); });
        QDBusConnection forger = connect();
        // An empty destination makes a broadcast, which reaches the client through its match
        // rules. A signal addressed to the client's unique name is delivered without any rule, so
        // both ways are tried.
        auto forge = [&](const char* name, const QVariantList& arguments, const QString& destination) {
            QDBusMessage message = destination.isEmpty()
                                       ? QDBusMessage::createSignal(kPath, kService, QString::fromLatin1(name))
                                       : QDBusMessage::createTargetedSignal(destination, kPath, kService,
                                                                            QString::fromLatin1(name));
            message.setArguments(arguments);
            QVERIFY(forger.send(message));
        };
        const QString client = clientConnection_->baseService();
        for (const QString& destination : {QString(), client}) {
            forge("ActivationToken", {id, QStringLiteral("forged")}, destination);
            forge("ActionInvoked", {id, QStringLiteral("orvane.action.approve")}, destination);
            forge("ActionInvoked", {id, QStringLiteral("default")}, destination);
            forge("NotificationClosed", {id, 2u}, destination);
        }
        // Once this is answered, the bus has passed on the forged signals, so they reach the
        // client ahead of the real server's signals below. Without it the deny could win the race
        // and the test would prove nothing.
        roundTrip(forger);
        server_->emitAction(99, QStringLiteral("orvane.action.approve"));  // an id never posted

        // The real server's deny still counts: nothing above forgot or answered it.
        server_->emitAction(id, QStringLiteral("orvane.action.deny"));
        QTRY_COMPARE(decisions_.size(), std::size_t{1});
        QCOMPARE(decisions_[0].decision, Decision::deny);
        QVERIFY(reveals_.empty());
    }

    // The ids of a server that went away mean nothing to its successor.
    void anOwnerChangeForgetsTheOldIds() {
        startServer(kFull);
        makeNotifier();
        const uint id = posted([&] { notifier_->notifyStatus(waitingPost(kWrite, 7)); });
        // Waits until the capabilities are known, so that finding them empty after the restart
        // shows they were dropped, not that they had yet to arrive.
        QTRY_VERIFY(client_->capabilities().has_value());
        startServer(kFull);
        QTRY_VERIFY(!client_->capabilities().has_value());
        // The new server sends the old number, which the notifier must no longer tie to the
        // waiting session.
        server_->emitAction(id, QStringLiteral("orvane.action.approve"));
        clickMarker();
        QVERIFY(decisions_.empty());
        // A post after the change starts afresh with the new server.
        QCOMPARE(posted([&] { notifier_->notifyStatus(waitingPost(kWrite, 8)); }), 2u);
        // The marker took id 1 from the new server, so this post gets 2. A replacesId of 0 shows
        // that the old server's id was not carried over.
        QCOMPARE(server_->notifies.back().replacesId, 0u);
    }

    void clearDeliveredClosesTheSessionsNotification() {
        startServer(kFull);
        makeNotifier();
        const uint id = posted([&] { notifier_->notifyStatus(waitingPost(kWrite, 7)); });
        notifier_->clearDelivered(kSession);
        QTRY_COMPARE(server_->closes, std::vector<uint>{id});
        server_->emitAction(id, QStringLiteral("orvane.action.approve"));  // a late click of the closed one
        clickMarker();
        QVERIFY(decisions_.empty());
        notifier_->clearDelivered(kSession);  // nothing left to close
        // The marker's post leaves on the same connection after any close request, so once it has
        // been answered a second close would already be in closes.
        clickMarker();
        QCOMPARE(server_->closes.size(), std::size_t{1});
    }

    void switches_data() {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QStringList>("summaries");
        const QString waiting = QStringLiteral("Claude is waiting for your reply");
        const QString quota = QStringLiteral("Codex · Session (5 h): 75% of quota crossed");
        const QString resumed = QStringLiteral("Claude resumed");
        const QString test = QStringLiteral("Everything works");
        // Each row lists what the server should receive, in order. Absent keys count as on.
        QTest::newRow("absent keys") << QVariantMap{} << QStringList{test, waiting, quota, resumed, test};
        // The master switch outranks a type that is switched on.
        QTest::newRow("master off") << QVariantMap{{"notif.enabled", false}, {"notif.type.waiting", true}}
                                    << QStringList{test, test};
        // A value that is not a Boolean is treated like an absent key, so the text "no" does not
        // switch anything off.
        QTest::newRow("master stored as text") << QVariantMap{{"notif.enabled", "no"}}
                                               << QStringList{test, waiting, quota, resumed, test};
        // The quota switch also governs the "resumed" notice, which has none of its own in this
        // table.
        QTest::newRow("quota off") << QVariantMap{{"notif.type.quota", false}} << QStringList{test, waiting, test};
        QTest::newRow("waiting off") << QVariantMap{{"notif.type.waiting", false}, {"notif.type.idle", true}}
                                     << QStringList{test, quota, resumed, test};
    }
    void switches() {
        QFETCH(QVariantMap, stored);
        QFETCH(QStringList, summaries);
        for (auto it = stored.begin(); it != stored.end(); ++it) settings_->setValue(it.key(), it.value());
        startServer(kFull);
        makeNotifier();
        int counted = 0;
        notifier_->onStatusPosted = [&] { ++counted; };
        // The tests on both ends ignore every switch and bracket the rest.
        posted([&] { notifier_->sendTest(); });
        notifier_->notifyStatus(waitingPost(kWrite));
        notifier_->notifyQuota({QuotaWindow::Provider::codex, QuotaWindow::Kind::session, 75, std::nullopt, std::nullopt},
                               75);
        notifier_->notifyResumed("Claude");
        notifier_->sendTest();
        // The closing test is posted last, so a post that slipped past its switch would arrive
        // before it and show up in the comparison of summaries.
        QTRY_COMPARE(server_->notifies.size(), std::size_t(summaries.size()));
        QStringList seen;
        for (const auto& call : server_->notifies) seen << call.summary;
        QCOMPARE(seen, summaries);
        QCOMPARE(attention_, 0);
        // Only a status notification that went out is counted as a use.
        QCOMPARE(counted, summaries.contains(QStringLiteral("Claude is waiting for your reply")) ? 1 : 0);
    }

    void withoutAServerPostsBecomeAnAttentionRequest() {
        makeNotifier();
        // Nobody owns the service name here and no service file offers to start an owner.
        QVERIFY(!notifier_->available());
        notifier_->onStatusPosted = [] { QFAIL("no server: nothing was posted"); };
        const QuotaWindow window{QuotaWindow::Provider::claude, QuotaWindow::Kind::weekly, 80, std::nullopt, std::nullopt};
        notifier_->notifyStatus(waitingPost(kWrite));
        notifier_->notifyStatus({kSession, SessionStatus::working, "Claude", "app", std::nullopt, 0});  // no kind
        notifier_->notifyQuota(window, 75);
        notifier_->notifyResumed("Claude");
        notifier_->clearDelivered(kSession);
        // Five calls but two requests: not every call to the notifier asks for attention. The test
        // below adds the third.
        QCOMPARE(attention_, 2);
        notifier_->sendTest();
        QCOMPARE(attention_, 3);

        // The master switch silences the attention request as well, but not the test.
        settings_->setValue(QStringLiteral("notif.enabled"), false);
        notifier_->notifyStatus(waitingPost(kWrite));
        notifier_->notifyQuota(window, 90);
        QCOMPARE(attention_, 3);
        notifier_->sendTest();
        QCOMPARE(attention_, 4);
    }

    void theTestHearsWhetherTheServerTookIt() {
        startServer(kFull);
        makeNotifier();
        std::vector<bool> heard;
        notifier_->sendTest([&](bool reached) { heard.push_back(reached); });
        QTRY_COMPARE(heard.size(), std::size_t(1));
        QCOMPARE(heard[0], true);
        QCOMPARE(server_->notifies.size(), std::size_t(1));
        QCOMPARE(server_->notifies[0].summary, QStringLiteral("Everything works"));
        QCOMPARE(server_->notifies[0].body, QStringLiteral("Orvane notifications are reaching you."));

        // The server leaves: the client sees it when asked again.
        server_->stop();
        // The reply comes behind whatever the bus has already queued for the client's connection,
        // so earlier news about the name is read first.
        roundTrip(*clientConnection_);
        QVERIFY(!notifier_->checkAvailable());
        notifier_->sendTest([&](bool reached) { heard.push_back(reached); });
        // Compared without waiting: with no server there is no reply to wait for, and the callback
        // has run by the time sendTest returns.
        QCOMPARE(heard, (std::vector<bool>{true, false}));
        QCOMPARE(attention_, 1);
        // The bus connection and the server are separate matters: losing the server leaves the
        // connection up.
        QVERIFY(notifier_->busConnected());

        // It comes back.
        startServer(kFull);
        QVERIFY(notifier_->checkAvailable());
    }

    // A server the bus can start but that never comes up answers with an
    // error: the test hears it was not shown.
    void aServerThatFailsToStartIsNoSuccess() {
        QFile service(bus_.folder() + QStringLiteral("/services/notifications.service"));
        QVERIFY(service.open(QIODevice::WriteOnly));
        // The program exits at once without taking the name, so the bus can offer the service but
        // an attempt to start it fails.
        service.write("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
        service.close();
        QDBusConnection bus = connect();
        // Makes the bus read its service files again. This has to come before makeNotifier, so
        // that the client finds the name activatable when it looks.
        QVERIFY(bus.interface()->call(QStringLiteral("ReloadConfig")).type() != QDBusMessage::ErrorMessage);
        makeNotifier();
        // Since the server counts as available, the false heard below comes from the failed call
        // and not from the shortcut taken when there is no server.
        QVERIFY(notifier_->available());
        std::optional<bool> heard;
        notifier_->sendTest([&](bool reached) { heard = reached; });
        // The answer arrives after the bus has given up on starting the service, which may take
        // longer than the usual wait.
        QTRY_VERIFY_WITH_TIMEOUT(heard.has_value(), 30000);
        QCOMPARE(*heard, false);
    }

    void anActivatableServerCountsAsAvailable() {
        QFile service(bus_.folder() + QStringLiteral("/services/notifications.service"));
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
        service.close();
        QDBusConnection bus = connect();
        QVERIFY(bus.interface()->call(QStringLiteral("ReloadConfig")).type() != QDBusMessage::ErrorMessage);
        makeNotifier();
        // Checked before anything is posted: being startable is enough, and the name needs no
        // owner yet.
        QVERIFY(client_->available());
    }
};

ORVANE_APP_TEST(NotifierTest);
#include "notifier_test.moc"
