/*
 * Checks how RemoteProviders turns an AppStore into snapshots and feeds, and how it carries out
 * remote commands on the store's sessions. Tests about terminals run real processes, fake agents
 * and small shell commands under a temporary home, and read what was typed back from .keys files;
 * the others use FakeSession. The store's revision is the main measure of whether a command was
 * taken up. One home serves the whole run, while the data folder and the values behind the service
 * hooks are reset before each test.
 */
#include "app/shell/remote_providers.hpp"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

#include <fcntl.h>

#include <memory>

#include "app/remote/remote_server.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "core/remote/remote_snapshot_rules.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/fake_session.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

using orvane::AppStore;
using orvane::Project;
using orvane::QuotaWindow;
using orvane::RemoteCommand;
using orvane::RemoteFeedEntry;
using orvane::RemoteProviders;
using orvane::RemoteSession;
using orvane::RemoteSnapshot;
using orvane::SessionController;
using orvane::SessionKind;
using orvane::SessionStatus;
using orvane::Uuid;
using orvane::testing::writeFile;
namespace Rules = orvane::RemoteSnapshotRules;

namespace {

// An upper bound for waiting on real processes. The QTRY macros go on as soon as their condition
// holds, so a passing run does not spend this time.
constexpr int kAgentTimeoutMs = 20000;

// Records every byte it is sent, raw, in $HOME/<name>.keys.
const QByteArray kKeyRecorder = "#!/bin/sh\nstty raw -echo\nexec cat > \"$HOME/$1.keys\"\n";

// A file that cannot be opened reads as empty, so a test can poll for content before the process
// has created the file. An empty result therefore does not prove that the file exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class RemoteProvidersTest : public QObject {
    Q_OBJECT
private:
    // Optional so that the home begins in initTestCase and ends in cleanupTestCase, independent of
    // the lifetime of the test object.
    std::optional<orvane::testing::TemporaryHome> home_;
    // While this is empty the store's clock is the real one; a test that needs exact dates sets it
    // before it makes the store.
    std::optional<orvane::Date> now_;
    // Read through a hook at each call, so a test may fill it after the store exists, as
    // snapshotMapsTheStore does.
    std::vector<QuotaWindow> quotas_;
    std::map<SessionKind, std::vector<std::string>> models_;
    // Counts the calls of remoteSnapshotChanged, to be compared with how far the revision moved.
    int snapshotChanges_ = 0;

    QString path(const char* name) const { return home_->path(name); }
    QString home() const { return path("home"); }
    // Creates the folder as well as naming it. Its last component matters: the snapshot is
    // expected to give "parser" as the project's name for folder("parser").
    std::string folder(const char* name) const {
        const QString f = home() + QLatin1Char('/') + QString::fromUtf8(name);
        QDir().mkpath(f);
        return f.toStdString();
    }

    // The hooks capture this and read the members at call time, so a store built from them must
    // not outlive the test object.
    AppStore::Services services(bool realSessions) {
        AppStore::Services s;
        s.dataFolder = home_->dataFolder();
        s.sessionInputs = [this] {
            // Order matters in this search path: the test's own bin comes first, then the fake
            // agents, then the system folders, so a fake wins over an installed program of the
            // same name.
            return orvane::testing::testSessionInputs(
                home(), path("bin").toStdString() + ":" ORVANE_FAKE_AGENTS ":/usr/bin:/bin");
        };
        // Left unset, makeSession keeps the store's default, which starts real processes.
        if (!realSessions) s.makeSession = orvane::testing::FakeSession::make;
        s.now = [this] { return now_ ? *now_ : orvane::now(); };
        s.applicationActive = [] { return false; };
        s.quotaWindows = [this] { return quotas_; };
        s.agentModels = [this](SessionKind kind) { return models_[kind]; };
        s.remoteSnapshotChanged = [this] { ++snapshotChanges_; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        return s;
    }

    std::unique_ptr<AppStore> makeStore(bool realSessions) {
        return std::make_unique<AppStore>(services(realSessions));
    }

    // A fake Claude asked to fix the parser, on its Edit prompt.
    SessionController* waitingClaude(AppStore& store, const Project& project) {
        SessionController* claude = store.startSession(SessionKind::claude, project, std::nullopt, "");
        // On failure the QTRY macros execute a plain return, which would not compile in a function
        // that returns a pointer. The lambda gives them a void function to leave; a failed wait
        // ends the lambda, not this helper.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(screenShows(*claude, "Welcome to Claude Code"), kAgentTimeoutMs); }();
        claude->engine().sendText("fix the parser\r");
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(claude->status() == SessionStatus::waiting && claude->pendingRequest(),
                                     kAgentTimeoutMs);
            // Both values can arrive later than the prompt on screen. Callers dereference them
            // without a check, in claudeKeys and for the transcript's path, so the helper waits
            // for them here.
            QTRY_VERIFY_WITH_TIMEOUT(claude->resumeID().has_value() && claude->transcriptPath(), kAgentTimeoutMs);
        }();
        return claude;
    }

    // Looks at one row at a time, so a text that wraps onto a second row is not found. Search for
    // short strings.
    static bool screenShows(const SessionController& s, const char* text) {
        for (const std::string& row : s.visibleRows(s.engine().visibleRowCount()))
            if (row.find(text) != std::string::npos) return true;
        return false;
    }

    // The file is named after the resume id, which must already be known: call this only after
    // waitingClaude has returned.
    QByteArray claudeKeys(const SessionController& claude) const {
        return readAll(home() + QStringLiteral("/.e2e/claude-") + QString::fromStdString(*claude.resumeID()) +
                       QStringLiteral(".keys"));
    }

private slots:
    void initTestCase() {
        home_.emplace();
        QVERIFY(home_->isValid());
        // Raw mode is what makes the recording exact: a terminal in its usual mode would turn the
        // carriage return of Enter into a newline and hold input back until a line is complete.
        writeFile(path("bin/keyrec"), kKeyRecorder, true);
        // Claude's permission mode is known from the start.
        writeFile(home() + QStringLiteral("/.claude/settings.json"), R"({"permissions":{"defaultMode":"default"}})");
    }

    void cleanupTestCase() { home_.reset(); }

    // Runs before each test function. Only the data folder is removed; project folders and .keys
    // files stay in the home from one test to the next, so a new test should pick names of its
    // own.
    void init() {
        // Each test starts with an empty store: nothing to restore.
        QDir(path("data")).removeRecursively();
        now_.reset();
        quotas_.clear();
        models_.clear();
        snapshotChanges_ = 0;
    }

    // A bash session and the fake Claude waiting on its Edit: the snapshot
    // lists both in store order, the Claude with its question and the id of
    // that question. An approve naming another question types nothing; one
    // naming it types Enter, once; the same one again types nothing more.
    void approveAnswersOnlyTheQuestionShown() {
        models_[SessionKind::claude] = {"claude-opus-4-1", "claude-sonnet-4-5"};
        auto store = makeStore(true);
        RemoteProviders providers(*store);
        const Project p = *store->addProject(folder("parser"));
        SessionController* bash = store->startSession(SessionKind::shell, p, std::nullopt, "bash");
        SessionController* claude = waitingClaude(*store, p);

        const RemoteSnapshot snapshot = providers.snapshot();
        qInfo("%s", orvane::RemoteWire::encode(snapshot).value_or("(not writable)").c_str());
        QCOMPARE(snapshot.revision, store->remoteRevision());
        QCOMPARE(snapshot.sessions.size(), 2u);
        const RemoteSession& shell = snapshot.sessions[0];
        QCOMPARE(shell.id, bash->id().text());
        QCOMPARE(shell.kind, RemoteSession::Kind::shell);
        QCOMPARE(shell.project, std::string("parser"));
        // A plain shell offers nothing to choose, so its lists are empty and its optional fields
        // unset.
        QVERIFY(shell.models.empty() && shell.efforts.empty() && shell.permissionModes.empty());
        QVERIFY(!shell.permissionMode && !shell.question && !shell.questionID && !shell.contextPercent);

        const RemoteSession& agent = snapshot.sessions[1];
        QCOMPARE(agent.id, claude->id().text());
        QCOMPARE(agent.kind, RemoteSession::Kind::claude);
        QCOMPARE(agent.status, RemoteSession::Status::waiting);
        QCOMPARE(agent.question, std::optional<std::string>("Edit: " + p.path + "/src/parser.c"));
        // The id is recomputed from the current wait and its request, the same two inputs that the
        // older id is built from further down.
        QCOMPARE(agent.questionID, Rules::questionID(claude->waitID(), claude->pendingRequest()));
        QCOMPARE(agent.models, models_[SessionKind::claude]);
        QCOMPARE(agent.permissionModes, (std::vector<std::string>{"default", "acceptEdits", "plan"}));
        QCOMPARE(agent.permissionMode, std::optional<std::string>("default"));
        // The comparison of the two doubles is exact, so the order of operations counts: divide
        // first, then multiply by 100. For example, 50000 used of 200000 gives 25.
        QCOMPARE(agent.contextPercent,
                 std::optional(double(*claude->contextUsed()) / double(claude->effectiveContextWindow()) * 100));

        const QByteArray before = claudeKeys(*claude);
        QCOMPARE(before, QByteArray("fix the parser\r"));
        // Same request, previous wait number: the id has to differ by the wait alone, so that an
        // answer meant for an earlier question cannot approve an identical later one.
        const std::string older = *Rules::questionID(claude->waitID() - 1, claude->pendingRequest());
        std::int64_t revision = store->remoteRevision();
        providers.handle(RemoteCommand::approve(agent.id, older));
        QCOMPARE(store->remoteRevision(), revision + 1);  // nothing typed, the phone asks again
        // That nothing is typed cannot be polled for, since the comparison would hold at once. The
        // fixed pause gives a stray key time to reach the file.
        QTest::qWait(400);
        QCOMPARE(claudeKeys(*claude), before);
        QCOMPARE(claude->status(), SessionStatus::waiting);

        providers.handle(RemoteCommand::approve(agent.id, agent.questionID));
        QTRY_COMPARE_WITH_TIMEOUT(claudeKeys(*claude), before + "\r", 10000);
        QTRY_VERIFY_WITH_TIMEOUT(screenShows(*claude, "Fixed the parser."), kAgentTimeoutMs);
        revision = store->remoteRevision();
        // Both commands name the question that has just been answered. Neither types anything, but
        // each raises the revision by one, hence the 2 expected below.
        providers.handle(RemoteCommand::approve(agent.id, agent.questionID));
        providers.handle(RemoteCommand::deny(agent.id, agent.questionID));
        QCOMPARE(store->remoteRevision(), revision + 2);
        QTest::qWait(400);
        QCOMPARE(claudeKeys(*claude), before + "\r");
    }

    // The conversation's entries come from the transcript, which is read
    // again only when its date or size changed: a rewrite that keeps both is
    // not seen, an appended line is.
    void transcriptFeedIsReadWhenItChanges() {
        auto store = makeStore(true);
        RemoteProviders providers(*store);
        const Project p = *store->addProject(folder("feed"));
        SessionController* claude = waitingClaude(*store, p);
        const std::string id = claude->id().text();

        // The second argument selects the feed: false gives the conversation from the transcript,
        // true the raw terminal screen.
        const auto first = providers.feed(id, false);
        QVERIFY(first);
        QCOMPARE(first->session, id);
        QCOMPARE(first->revision, store->remoteRevision());
        QVERIFY(first->screen.empty());
        QCOMPARE(first->entries.size(), 2u);
        QCOMPARE(first->entries[0].role, RemoteFeedEntry::Role::user);
        QCOMPARE(first->entries[0].text, std::string("fix the parser"));
        QCOMPARE(first->entries[1].role, RemoteFeedEntry::Role::tool);
        QCOMPARE(first->entries[1].tool, std::optional<std::string>("Edit"));
        // The id as the phone sent it names the same session.
        const auto lower = providers.feed(QString::fromStdString(id).toLower().toStdString(), false);
        QVERIFY(lower && lower->entries == first->entries);

        const QString transcript = QString::fromStdString(*claude->transcriptPath());
        QByteArray bytes = readAll(transcript);
        const qsizetype at = bytes.indexOf("fix the parser");
        QVERIFY(at > 0);
        // The times are taken before the rewrite, because writing the file sets a new modification
        // time.
        struct stat before {};
        QCOMPARE(::stat(transcript.toLocal8Bit().constData(), &before), 0);
        // Both phrases are 14 characters long, so the file's size stays the same and only its date
        // could give the rewrite away.
        bytes.replace(at, 14, "mend the lexer");
        writeFile(transcript, bytes);
        // Puts back the access and modification times to the nanosecond. With the size unchanged
        // too, the file now looks untouched and the old entries must still be served.
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, transcript.toLocal8Bit().constData(), times, 0), 0);
        QCOMPARE(providers.feed(id, false)->entries, first->entries);

        // The added line changes the size, which triggers a new reading. The whole file is read,
        // not just its tail: the first entry now shows the earlier rewrite, "mend the lexer", as
        // well.
        QFile append(transcript);
        QVERIFY(append.open(QIODevice::Append));
        append.write(R"({"type":"user","message":{"role":"user","content":"and the tests"},"uuid":"u-9",)"
                     R"("timestamp":"2025-01-01T00:00:00.000Z","sessionId":"x"})"
                     "\n");
        append.close();
        const auto again = providers.feed(id, false);
        QVERIFY(again);
        QCOMPARE(again->entries.front().text, std::string("mend the lexer"));
        QCOMPARE(again->entries.back().text, std::string("and the tests"));

        // An unknown session and an id that is no UUID both give no feed at all, unlike a known
        // session with nothing to show, which gives an empty one.
        QVERIFY(!providers.feed(Uuid::random().text(), false));
        QVERIFY(!providers.feed("not-a-uuid", false));
    }

    // The raw feed: the last rows of an agent's or a service's terminal,
    // ending at its last row with text; a plain shell's screen is not served.
    void rawFeedShowsAgentAndServiceScreens() {
        auto store = makeStore(true);
        RemoteProviders providers(*store);
        const Project p = *store->addProject(folder("raw"));
        // Prints "a" with trailing spaces, an empty row, "b" and a row of spaces. The sleep keeps
        // the process running, so the session does not end while the test looks at it.
        SessionController* service =
            store->startSession(SessionKind::service, p, "printf 'a  \\n\\nb\\n   \\n'; exec sleep 60", "svc");
        // The final 60 has no newline after it, so it stays on the last row in use. With 60 rows
        // of output the screen is full as long as the terminal shows no more than 60 rows.
        SessionController* tall =
            store->startSession(SessionKind::service, p, "seq 1 59; printf 60; exec sleep 60", "tall");
        SessionController* shell = store->startSession(SessionKind::shell, p, std::nullopt, "sh");
        QTRY_VERIFY_WITH_TIMEOUT(screenShows(*service, "b") && screenShows(*tall, "60"), kAgentTimeoutMs);
        shell->engine().sendText("echo secret\r");
        // Waits until the text is on the shell's screen, so that the empty feed checked later
        // means withheld and not merely blank.
        QTRY_VERIFY_WITH_TIMEOUT(screenShows(*shell, "secret"), kAgentTimeoutMs);

        // Trailing spaces are cut and blank rows at the end dropped, but the blank row between "a"
        // and "b" is kept, so the layout survives.
        QCOMPARE(providers.feed(service->id().text(), true)->screen, (std::vector<std::string>{"a", "", "b"}));
        const auto rows = providers.feed(tall->id().text(), true)->screen;
        QCOMPARE(int(rows.size()), tall->engine().visibleRowCount());
        QCOMPARE(rows.back(), std::string("60"));
        const auto hidden = providers.feed(shell->id().text(), true);
        QVERIFY(hidden && hidden->screen.empty() && hidden->entries.empty());
        // A service has no conversation.
        QVERIFY(providers.feed(service->id().text(), false)->entries.empty());
    }

    // Commands act only on a session that exists and for a value it offers;
    // a dropped one leaves the revision alone, an applied one raises it.
    // Interrupt types Escape alone; a prompt arrives cleaned, with Enter.
    void commandsActOnlyWhereOffered() {
        models_[SessionKind::claude] = {"claude-opus-4-1"};
        auto store = makeStore(true);
        RemoteProviders providers(*store);
        const Project p = *store->addProject(folder("commands"));
        // The session is of the Claude kind but runs the key recorder, so it accepts agent
        // commands while each byte typed into it lands in agent.keys.
        auto* agent = store->startSession(SessionKind::claude, p, "keyrec agent", "agent");
        auto* shell = store->startSession(SessionKind::shell, p, std::nullopt, "shell");
        // The script sets raw mode before its redirection creates the file, so once the file
        // exists, typed bytes are recorded unchanged.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home() + QStringLiteral("/agent.keys")), kAgentTimeoutMs);
        const std::string id = agent->id().text();

        // In each case, applied says whether the revision must rise, and typed holds the bytes
        // that this command alone adds to the recording.
        struct Case {
            const char* name;
            RemoteCommand command;
            bool applied;
            QByteArray typed;
        };
        // The cases share one session and run in order. An approve with nothing waiting counts as
        // applied yet types nothing. In the prompt, the tab and the newline become spaces and the
        // escape character is dropped, leaving a harmless "[Z" as text, with Enter added at the
        // end. Reaching plan takes two Shift+Tab sequences, because the cycle goes from default
        // through acceptEdits to plan.
        const Case cases[] = {
            {"no UUID", RemoteCommand::interrupt("agent"), false, ""},
            {"no such session", RemoteCommand::interrupt(Uuid::random().text()), false, ""},
            {"turbo is no offered effort", RemoteCommand::setEffort(id, "turbo"), false, ""},
            {"a model the configuration lacks", RemoteCommand::setModel(id, "gpt-5"), false, ""},
            {"a mode outside the cycle", RemoteCommand::setPermissionMode(id, "bypassPermissions"), false, ""},
            {"a prompt to a shell", RemoteCommand::prompt(shell->id().text(), "rm -rf ~"), false, ""},
            {"approve with nothing waiting", RemoteCommand::approve(id, std::nullopt), true, ""},
            {"interrupt", RemoteCommand::interrupt(id), true, "\x1B"},
            {"prompt", RemoteCommand::prompt(id, "run\tthe tests\x1B[Z\nnow"), true, "run the tests[Z now\r"},
            {"mode in the cycle", RemoteCommand::setPermissionMode(id, "plan"), true, "\x1B[Z\x1B[Z"},
        };
        QByteArray typed;
        for (const Case& c : cases) {
            const std::int64_t before = store->remoteRevision();
            const int changesBefore = snapshotChanges_;
            providers.handle(c.command);
            // What the session does next raises it again, as every change does.
            QVERIFY2(c.applied ? store->remoteRevision() > before : store->remoteRevision() == before, c.name);
            // Each step of the revision must come with exactly one notification, and a dropped
            // command with none.
            QVERIFY2(snapshotChanges_ - changesBefore == store->remoteRevision() - before, c.name);
            // The expectation accumulates, so a byte that arrives late from an earlier command
            // still breaks a later comparison.
            typed += c.typed;
            // When no new bytes are expected the comparison would pass immediately; the pause
            // gives unwanted input a chance to show up first.
            if (c.typed.isEmpty()) QTest::qWait(100);
            QTRY_COMPARE(readAll(home() + QStringLiteral("/agent.keys")), typed);
        }
    }

    // The store's own fields: store order, failed for any exit code, no
    // project fields without a project, the quota windows that have not
    // reset, highest first; an empty store gives empty lists.
    void snapshotMapsTheStore() {
        now_ = orvane::dateFromSeconds(1'800'000'000);
        auto store = makeStore(false);
        RemoteProviders providers(*store);
        RemoteSnapshot empty = providers.snapshot();
        QVERIFY(empty.sessions.empty() && empty.quotas.empty());
        QCOMPARE(empty.generatedAt, *now_);
        QCOMPARE(empty.revision, store->remoteRevision());

        // Against the fixed clock the first window resets 600 seconds ahead and is kept, the
        // second reset 1000 seconds ago and is dropped, and the third has no reset date and is
        // kept. Its 120 is capped at 100, which puts it ahead of the 40.
        quotas_ = {
            {QuotaWindow::Provider::claude, QuotaWindow::Kind::session, 40, orvane::dateFromSeconds(1'800'000'600)},
            {QuotaWindow::Provider::claude, QuotaWindow::Kind::weekly, 95, orvane::dateFromSeconds(1'799'999'000)},
            {QuotaWindow::Provider::codex, QuotaWindow::Kind::weekly, 120, std::nullopt},
        };
        Project p = *store->addProject(folder("mapped"));
        // The local p was copied before this change, so the tint of 6 in the snapshot must come
        // from the store and not from the project passed to startSession.
        store->setProjectColorIndex(p.id, 6);
        auto* a = store->startSession(SessionKind::codex, p, std::nullopt, "a");
        // This project is never added to the store, so session b refers to one the store does not
        // know and its project fields come out empty or zero.
        const Project gone{Uuid::random(), "gone", folder("gone"), 3, std::nullopt};
        auto* b = store->startSession(SessionKind::gemini, gone, std::nullopt, "b");
        // The cast holds only because makeStore(false) installs FakeSession::make. Exit code 3
        // stands for any nonzero end and must appear as failed.
        static_cast<orvane::testing::FakeSession*>(a)->end(3);

        const RemoteSnapshot snapshot = providers.snapshot();
        QCOMPARE(snapshot.sessions.size(), 2u);
        QCOMPARE(snapshot.sessions[0].id, a->id().text());
        QCOMPARE(snapshot.sessions[0].status, RemoteSession::Status::failed);
        QCOMPARE(snapshot.sessions[0].projectTint, 6);
        QCOMPARE(snapshot.sessions[0].projectID, p.id.text());
        QCOMPARE(snapshot.sessions[1].id, b->id().text());
        QCOMPARE(snapshot.sessions[1].project, std::string());
        QCOMPARE(snapshot.sessions[1].projectID, std::string());
        QCOMPARE(snapshot.sessions[1].projectTint, 0);
        QCOMPARE(snapshot.quotas.size(), 2u);
        QCOMPARE(snapshot.quotas[0].id, std::string("codex.weekly"));
        QCOMPARE(snapshot.quotas[0].percent, 100.0);
        QCOMPARE(snapshot.quotas[1].id, std::string("claude.session"));
        QVERIFY(orvane::RemoteWire::encode(snapshot).has_value());
    }

    // Starting and closing a session raise the revision too, each time
    // telling the remote control.
    void sessionsComingAndGoingRaiseTheRevision() {
        auto store = makeStore(false);
        const Project p = *store->addProject(folder("churn"));
        std::int64_t before = store->remoteRevision();
        auto* s = store->startSession(SessionKind::shell, p, std::nullopt, "s");
        // Starting a session is only required to raise the revision, by any amount; closing one
        // must raise it by exactly one, with a single notification.
        QVERIFY(store->remoteRevision() > before);
        before = store->remoteRevision();
        const int changes = snapshotChanges_;
        store->closeSession(s->id());
        QCOMPARE(store->remoteRevision(), before + 1);
        QCOMPARE(snapshotChanges_, changes + 1);
    }

    // Installed on a server, the providers answer for the store while it
    // lives; after it, an empty snapshot at revision 0, no feed, and
    // commands that do nothing.
    void installedProvidersHoldTheStoreWeakly() {
        QTemporaryDir dir;
        orvane::RemoteServer::Options options;
        options.tokenFile = dir.filePath(QStringLiteral("remote-token")).toStdString();
        orvane::RemoteServer server(options);
        auto store = makeStore(false);
        // No RemoteProviders object is kept here: install leaves the server with three callbacks,
        // which the test then calls directly.
        RemoteProviders::install(*store, server);
        const Project p = *store->addProject(folder("weak"));
        auto* s = store->startSession(SessionKind::service, p, std::nullopt, "svc");
        const std::string id = s->id().text();
        QCOMPARE(server.snapshotProvider().sessions.size(), 1u);
        QCOMPARE(server.snapshotProvider().revision, store->remoteRevision());
        QVERIFY(server.feedProvider(id, true).has_value());
        const std::int64_t revision = store->remoteRevision();
        server.commandHandler(RemoteCommand::interrupt(id));
        QCOMPARE(store->remoteRevision(), revision + 1);

        // The server outlives the store on purpose; from here on its callbacks have to notice that
        // the store is gone.
        store.reset();
        const RemoteSnapshot after = server.snapshotProvider();
        QCOMPARE(after.revision, 0);
        QVERIFY(after.sessions.empty() && after.quotas.empty());
        QVERIFY(!server.feedProvider(id, true));
        // There is no result to compare: the call passes by returning without touching the
        // destroyed store.
        server.commandHandler(RemoteCommand::interrupt(id));
    }
};

ORVANE_APP_TEST(RemoteProvidersTest);
#include "remote_providers_test.moc"
