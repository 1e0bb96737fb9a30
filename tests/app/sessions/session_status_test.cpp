/*
 * Starts sessions on small shell scripts that stand in for the agents, inside a temporary home,
 * and checks that status, approval requests, model, titles and resume ids follow the transcripts
 * and settings found there. Time is a settable clock that the sessions read, so silence is made by
 * moving it forward, and most readings are forced by hand rather than left to the timers. A script
 * has to be installed before its session starts, and a session has to be started before its
 * transcript is polled. Each test terminates its sessions and waits for their exit, because the
 * agents' folders are removed between tests.
 */
#include "app/sessions/session_controller.hpp"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "app/sessions/session_telemetry.hpp"
#include "core/activity/transcripts/gemini_transcript.hpp"
#include "core/sessions/transcript_binding.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/test_files.hpp"

using orvane::testing::writeFile;
using orvane::testing::plus;

using orvane::Date;
using orvane::SessionController;
using orvane::SessionInputs;
using orvane::SessionKind;
using orvane::SessionStatus;
using orvane::SessionTelemetry;

namespace {

// Placed at the end of a rollout's file name in resumeIDs, which expects exactly this text back.
// The id contains hyphens, as does the date ahead of it, so the last hyphen does not mark where it
// begins.
constexpr const char* kSessionID = "0190abcd-1234-7def-8123-456789abcdef";

// A Claude agent that writes its transcript where the real one does: it
// answers once, and after the user's first line asks to write a file.
// Like the agent, it takes the conversation id it is given, else makes one.
const QByteArray kTranscriptAgent = R"SH(#!/bin/sh
stty -echo
id=$(cat /proc/sys/kernel/random/uuid)
[ "$1" = --session-id ] && id=$2
folder="$HOME/.claude/projects/$(pwd -P | sed 's/[^A-Za-z0-9]/-/g')"
mkdir -p "$folder"
file="$folder/$id.jsonl"
printf '%s\n' '{"type":"assistant","message":{"model":"claude-opus-4","content":[{"type":"text","text":"Hello"}],"usage":{"input_tokens":1200}}}' >> "$file"
printf 'ready\r\n'
read line
printf '%s\n' '{"type":"assistant","message":{"model":"claude-opus-4","content":[{"type":"tool_use","name":"Write","input":{"file_path":"a.txt"}}]}}' >> "$file"
read line
)SH";

// A Claude agent whose transcript begins with the user's first prompt, as
// the agent's does: it asks to edit "<prompt>.c", and records the prompt
// of the edit it was allowed in ~/allowed.
const QByteArray kTaskAgent = R"SH(#!/bin/sh
stty -echo
id=$(cat /proc/sys/kernel/random/uuid)
[ "$1" = --session-id ] && id=$2
folder="$HOME/.claude/projects/$(pwd -P | sed 's/[^A-Za-z0-9]/-/g')"
file="$folder/$id.jsonl"
printf 'ready\r\n'
read task
mkdir -p "$folder"
printf '{"type":"user","message":{"role":"user","content":"%s"}}\n' "$task" >> "$file"
printf '{"type":"assistant","message":{"model":"claude-opus-4","content":[{"type":"tool_use","id":"t1","name":"Edit","input":{"file_path":"%s.c"}}]}}\n' "$task" >> "$file"
read answer
printf '%s\n' "$task" >> "$HOME/allowed"
read line
)SH";

// Says nothing and lives until its terminal goes.
const QByteArray kQuietAgent = "#!/bin/sh\nread line\n";

}  // namespace

// QTest runs initTestCase once, and init and cleanup around every test. The folders, the context
// window table and the claims therefore last for the whole run, and a test that changes the table
// has to put it back.
class SessionStatusTest : public QObject {
    Q_OBJECT
    QTemporaryDir root_;
    // Absolute paths without symbolic links, set in initTestCase and empty before it.
    QString home_, bin_, project_;
    // Stands still unless a test moves it. Sessions read it through a callback that captures this
    // object, so moving it moves time at once for every session already running.
    Date clock_;
    // The application's one table, which every session reads.
    std::shared_ptr<orvane::KnownContextWindows> contextWindows_ = std::make_shared<orvane::KnownContextWindows>();
    // What a store's sessions share.
    std::shared_ptr<orvane::TranscriptClaims> claims_ = std::make_shared<orvane::TranscriptClaims>();

    SessionInputs inputs() {
        SessionInputs in;
        in.terminalFont = orvane::testing::pinnedTerminalFont();
        in.contextWindows = contextWindows_;
        in.transcriptClaims = claims_;
        in.now = [this] { return clock_; };
        // The scripts write under $HOME while the session looks under homeFolder, so both must
        // name the same folder. The fake agents' folder leads PATH so that it wins over an agent
        // installed on the machine.
        in.loginEnvironment = std::vector<std::string>{"PATH=" + bin_.toStdString() + ":/usr/bin:/bin",
                                                       "HOME=" + home_.toStdString()};
        in.loginShell = "/bin/sh";
        in.homeFolder = home_.toStdString();
        in.locale = "C.UTF-8";
        return in;
    }
    // With no command given, the session runs the one belonging to its kind, which PATH resolves
    // to the script of that name. Call installAgent before start().
    std::unique_ptr<SessionController> session(SessionKind kind) {
        return std::make_unique<SessionController>(orvane::Uuid::random(), project_.toStdString(), kind, std::nullopt,
                                                   "", inputs());
    }
    // The name has to be the command that the kind runs. Installing the same name again puts a new
    // script in place for sessions started later.
    void installAgent(const char* name, const QByteArray& script) {
        writeFile(QDir(bin_).filePath(QString::fromUtf8(name)), script, true);
    }
    // Rebuilds the path that the scripts work out with pwd and sed, where each character other
    // than a letter or digit becomes a hyphen: /tmp/x/my project gives -tmp-x-my-project. A
    // session without a conversation id gives none.jsonl, which no script is asked to write.
    QString transcript(const SessionController& s) const {
        const std::string folder = orvane::TranscriptBinding::claudeFolderName(QDir(project_).canonicalPath().toStdString());
        return home_ + "/.claude/projects/" + QString::fromStdString(folder) + "/" +
               QString::fromStdString(s.conversationID().value_or("none")) + ".jsonl";
    }
    // The prompts of the edits the task agents were allowed, in order.
    QString allowed() const {
        // A missing file reads as an empty string, so a caller that keeps retrying simply finds no
        // match yet. Trimming drops the final newline; otherwise the last item after a split would
        // be empty instead of the latest prompt.
        QFile file(home_ + "/allowed");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }
    // One telemetry tick and its answer.
    static void pollNow(SessionController& s) {
        s.transcript().telemetryTick();
        // The file is read on the global pool. Without this wait, events could be processed before
        // the result was queued, and the caller would check the old values.
        QThreadPool::globalInstance()->waitForDone();
        // The answer's hand-over to this thread.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        // The scripts use pwd -P, which resolves links. Resolving the root here keeps paths
        // comparable as text where the temporary folder is itself reached through a link.
        const QString root = QDir(root_.path()).canonicalPath();
        home_ = root + "/home";
        bin_ = root + "/bin";
        project_ = root + "/my project";
        QVERIFY(QDir().mkpath(home_) && QDir().mkpath(bin_) && QDir().mkpath(project_));
    }
    // Takes back the minutes an earlier test added to the clock.
    void init() { clock_ = orvane::now(); }
    // Keeps one test's transcripts and settings from being found by the next one's sessions. The
    // scripts stay, and so does ~/allowed, which the test that reads it removes itself.
    void cleanup() {
        QDir(home_ + "/.claude").removeRecursively();
        QDir(home_ + "/.codex").removeRecursively();
        QDir(project_ + "/.claude").removeRecursively();
    }

    // The status follows the transcript once the agent falls silent after
    // the user typed; an untouched session stays ready.
    void statusFollowsTheTranscriptAfterSilence() {
        installAgent("claude", kTranscriptAgent);
        auto s = session(SessionKind::claude);
        QSignalSpy attention(s.get(), &SessionController::attentionNeeded);
        s->start();
        // These timers go on running beside the ticks made by hand, but they see the same unmoving
        // clock, so they cannot bring on a silence early.
        QVERIFY(s->hasStatusTimer() && s->transcript().hasTelemetryTimer());
        // The script writes its first transcript line before it prints, so once "ready" shows, the
        // line is in the file and a single poll is enough.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(transcript(*s)) && s->engine().rowText(0) == std::optional<std::string>("ready"), 10000);

        pollNow(*s);
        QCOMPARE(s->transcriptPath(), std::optional(transcript(*s).toStdString()));
        QCOMPARE(s->modelName(), std::optional<std::string>("claude-opus-4"));
        QCOMPARE(s->contextUsed(), std::optional<std::int64_t>(1200));
        QCOMPARE(s->resumeID(), s->conversationID());
        QCOMPARE(s->agentPhase(), std::optional(orvane::AgentPhase::turnEnded));

        // Far more than the silence needed further down, so only the lack of typing keeps the
        // session ready.
        clock_ = plus(clock_, 60);
        s->statusTick();
        QCOMPARE(s->status(), SessionStatus::ready);  // nobody typed yet
        QCOMPARE(attention.size(), 0);

        s->engine().sendText("go\r");
        QTRY_COMPARE(s->status(), SessionStatus::working);
        // Output sets lastOutputAt to the current clock, which fixes where the silence starts: at
        // 6.0 s the session is still working, at 6.1 s it is not.
        s->engine().feed("working...");
        QTRY_COMPARE(s->lastOutputAt(), clock_);
        clock_ = plus(clock_, 6.0);
        s->statusTick();
        QCOMPARE(s->status(), SessionStatus::working);  // not more than 6 s yet
        clock_ = plus(clock_, 0.1);
        s->statusTick();
        QCOMPARE(s->status(), SessionStatus::idle);
        QCOMPARE(attention.size(), 1);
        // The session is already idle, so finding the same again must not call for the user a
        // second time.
        s->statusTick();
        QCOMPARE(attention.size(), 1);

        // The agent asks to write a file: the agent being silent, the
        // reading itself waits for the user, and the next tick changes nothing.
        const auto waitBefore = s->waitID();
        // The first line takes about 130 bytes and the request about as many, so a size above 200
        // means the request has been written. Only then does the condition go on to poll.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(transcript(*s)).size() > 200 && (pollNow(*s), s->pendingRequest()), 10000);
        QCOMPARE(s->pendingRequest(), std::optional(orvane::ApprovalPolicy::Request{"Write", "a.txt"}));
        QCOMPARE(s->status(), SessionStatus::waiting);
        QCOMPARE(s->waitID(), waitBefore + 1);
        s->statusTick();
        QCOMPARE(s->status(), SessionStatus::waiting);
        QCOMPARE(s->waitID(), waitBefore + 1);
        QCOMPARE(s->approvalAskedAt(), std::optional(clock_));
        QCOMPARE(s->pendingRequest(), std::optional(orvane::ApprovalPolicy::Request{"Write", "a.txt"}));

        // The wait number rises on entering the waiting status, not on ticks that find it
        // unchanged. Leaving and coming back is therefore a new wait, which gives the second step
        // up.
        s->applyStatus(SessionStatus::working);
        s->applyStatus(SessionStatus::waiting);
        QCOMPARE(s->waitID(), waitBefore + 2);

        // The timers and the claim on the transcript go as soon as terminate() returns, before the
        // process has ended, so they are checked ahead of the wait for its exit.
        s->terminate();
        QVERIFY(!s->hasStatusTimer() && !s->transcript().hasTelemetryTimer());
        QVERIFY(!claims_->claimedPaths().contains(transcript(*s).toStdString()));
        QTRY_VERIFY_WITH_TIMEOUT(s->hasExited(), 10000);
    }

    // A line written to the bound transcript is read when it is written, not
    // at the next transcript tick, and its phase shows at once when the
    // agent is silent.
    void writtenLineIsReadAtOnce() {
        installAgent("claude", kTranscriptAgent);
        auto s = session(SessionKind::claude);
        s->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(transcript(*s)) && s->engine().rowText(0) == std::optional<std::string>("ready"), 10000);
        // Binds the session to its transcript, without which there is no file to watch.
        pollNow(*s);
        QCOMPARE(s->transcriptPath(), std::optional(transcript(*s).toStdString()));
        // Only the write can bring the next reading now.
        for (QTimer* timer : s->findChildren<QTimer*>()) {
            // The telemetry timer is recognised by its interval. The search also covers timers
            // owned by the session's child objects.
            if (timer->interval() == orvane::TranscriptFollower::telemetryTickMs) timer->stop();
        }
        // Moved before typing, so the last output is already 60 s old when the request is read and
        // the agent counts as silent. The script turns echo off; an echoed line would be fresh
        // output and end that silence.
        clock_ = plus(clock_, 60);
        s->engine().sendText("go\r");
        QTRY_COMPARE_WITH_TIMEOUT(s->status(), SessionStatus::waiting, 10000);
        QCOMPARE(s->pendingRequest(), std::optional(orvane::ApprovalPolicy::Request{"Write", "a.txt"}));

        // Once the session ends, its transcript is no longer watched.
        s->terminate();
        QTRY_VERIFY_WITH_TIMEOUT(s->hasExited(), 10000);
    }

    // Two Claude sessions in one folder, the later one prompted first or
    // second: each shows the request its own agent made, and its approval
    // reaches that agent.
    void twoSessionsInOneFolderEachApproveTheirOwnRequest() {
        installAgent("claude", kTaskAgent);
        for (const bool laterFirst : {true, false}) {
            // Without this, the second round could match a prompt left by the first.
            QFile::remove(home_ + "/allowed");
            auto a = session(SessionKind::claude);
            a->start();
            // Makes b the later session by the clock that both of them read.
            clock_ = plus(clock_, 2);
            auto b = session(SessionKind::claude);
            b->start();
            QVERIFY(a->conversationID() && b->conversationID() && a->conversationID() != b->conversationID());
            for (auto* s : {a.get(), b.get()})
                QTRY_COMPARE_WITH_TIMEOUT(s->engine().rowText(0), std::optional<std::string>("ready"), 10000);

            // Pairs each session with its prompt in typing order: when laterFirst is true, b gets
            // taskB first and then a gets taskA.
            const std::pair<SessionController*, const char*> order[] = {
                laterFirst ? std::pair{b.get(), "taskB"} : std::pair{a.get(), "taskA"},
                laterFirst ? std::pair{a.get(), "taskA"} : std::pair{b.get(), "taskB"},
            };
            for (const auto& [s, task] : order) {
                s->engine().sendText(std::string(task) + "\r");
                // The prompt's own line is 60 bytes long, so a size above 100 needs the edit
                // request that follows it.
                QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(transcript(*s)).size() > 100, 10000);
                // Both sessions look each time, the other one first.
                for (auto* each : {s == a.get() ? b.get() : a.get(), s}) pollNow(*each);
            }
            // Both agents are now silent long enough for a status tick to turn an open request
            // into a wait.
            clock_ = plus(clock_, 60);
            for (const auto& [s, task] : order) {
                const orvane::ApprovalPolicy::Request own{"Edit", std::string(task) + ".c"};
                QTRY_VERIFY_WITH_TIMEOUT((pollNow(*s), s->statusTick(), s->pendingRequest() == own), 10000);
                QCOMPARE(s->transcriptPath(), std::optional(transcript(*s).toStdString()));
                QCOMPARE(s->status(), SessionStatus::waiting);
                // The answer names the wait and the request it is meant for, here the ones the
                // session holds at this moment.
                QVERIFY(s->typing().answerApproval(orvane::ApprovalPolicy::Decision::approve, clock_, s->waitID(), own));
                // A script records its prompt only after a line reaches its own terminal, so the
                // last entry tells which agent received the approval.
                QTRY_COMPARE_WITH_TIMEOUT(allowed().split('\n').last(),
                                          QString::fromUtf8(task), 10000);
            }
            a->terminate();
            b->terminate();
            QTRY_VERIFY_WITH_TIMEOUT(a->hasExited() && b->hasExited(), 10000);
        }
    }

    // One change signal per reading, however many shown values it changes;
    // the old model is not believed for two minutes after a switch.
    void applyTelemetry() {
        installAgent("claude", kQuietAgent);
        auto s = session(SessionKind::claude);
        s->start();
        QSignalSpy changed(s.get(), &SessionController::changed);
        // The readings below are built by hand and applied as answers for this telemetry. The
        // quiet agent writes no transcript that could bring in others.
        const SessionTelemetry t = *s->transcript().telemetry();
        orvane::TranscriptReading reading;
        reading.model = "claude-opus-4";
        reading.contextUsed = 5000;
        reading.contextWindow = 1'000'000;
        reading.sessionTitle = "Fix the parser";
        reading.permissionMode = "plan";
        s->transcript().applyTelemetry(t, reading);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(s->autoTitle(), std::string("Fix the parser"));
        QCOMPARE(s->permissionMode(), std::optional<std::string>("plan"));
        // The usable part is 80 percent of the window: 800,000 of 1,000,000.
        QCOMPARE(s->effectiveContextWindow(), std::int64_t(800'000));
        s->transcript().applyTelemetry(t, reading);
        QCOMPARE(changed.size(), 1);  // nothing new
        // A poll that yields no reading leaves the shown values as they are.
        s->transcript().applyTelemetry(t, std::nullopt);
        QCOMPARE(changed.size(), 1);

        s->recordModelSwitch("claude-sonnet-4");
        orvane::TranscriptReading old;
        old.model = "claude-opus-4";
        // At 119 s after the switch a transcript still naming the old model is ignored; the 2 s
        // added next make 121, and it is believed.
        clock_ = plus(clock_, 119);
        s->transcript().applyTelemetry(t, old);
        QCOMPARE(s->modelName(), std::optional<std::string>("claude-sonnet-4"));
        clock_ = plus(clock_, 2);
        s->transcript().applyTelemetry(t, old);
        QCOMPARE(s->modelName(), std::optional<std::string>("claude-opus-4"));

        // Once the agent titles its terminal, transcript titles give way.
        s->engine().feed("\033]0;\xE2\x9C\xB3 Refactor the parser\007");
        // The title fed in starts with a symbol and a space, and neither is kept.
        QTRY_COMPARE(s->autoTitle(), std::string("Refactor the parser"));
        orvane::TranscriptReading titled;
        titled.sessionTitle = "Another title";
        s->transcript().applyTelemetry(t, titled);
        QCOMPARE(s->autoTitle(), std::string("Refactor the parser"));

        orvane::TranscriptReading bypass;
        bypass.permissionMode = "bypassPermissions";
        // The earlier "plan" reading left this false; it takes a reading that reports
        // bypassPermissions to set it.
        QVERIFY(!s->bypassInCycle());
        s->transcript().applyTelemetry(t, bypass);
        QVERIFY(s->bypassInCycle());
        s->terminate();
        QTRY_VERIFY_WITH_TIMEOUT(s->hasExited(), 10000);
    }

    // Codex's id ends its rollout's name; Gemini's is in the file's first line.
    void resumeIDs() {
        installAgent("codex", kQuietAgent);
        installAgent("gemini", kQuietAgent);
        const std::string project = QDir(project_).canonicalPath().toStdString();
        auto codex = session(SessionKind::codex);
        codex->start();
        // Uses the session's own zone, since the same instant can fall on different days in
        // different zones.
        const std::string day = orvane::TranscriptBinding::codexDayFolders(clock_, clock_, codex->zone())[0];
        // The date in the file name is fixed while the folder follows the clock, so the two need
        // not agree for the rollout to be found.
        const QString rollout = home_ + "/.codex/sessions/" + QString::fromStdString(day) +
                                "/rollout-2025-06-16T10-00-00-" + kSessionID + ".jsonl";
        writeFile(rollout, QByteArray(R"({"type":"session_meta","payload":{"cwd":")") + project.c_str() + "\"}}\n");
        pollNow(*codex);
        QCOMPARE(codex->transcriptPath(), std::optional(rollout.toStdString()));
        QCOMPARE(codex->resumeID(), std::optional<std::string>(kSessionID));

        auto gemini = session(SessionKind::gemini);
        gemini->start();
        const std::string chats = orvane::GeminiTranscript::candidateTranscriptDirectories(project, home_.toStdString())[0];
        writeFile(QString::fromStdString(chats) + "/session-2025-06-16T10-00-abc.jsonl",
                  R"({"sessionId":"g-42","projectHash":"h","kind":"main"})" "\n");
        QSignalSpy changed(gemini.get(), &SessionController::changed);
        pollNow(*gemini);
        QVERIFY(gemini->transcriptPath().has_value());
        // This id has to come out of the file's content, so it is waited for, whereas the path is
        // expected straight after the poll.
        QTRY_COMPARE(gemini->resumeID(), std::optional<std::string>("g-42"));
        QVERIFY(changed.size() >= 1);
        for (auto* s : {codex.get(), gemini.get()}) {
            s->terminate();
            QTRY_VERIFY_WITH_TIMEOUT(s->hasExited(), 10000);
        }
    }

    // The agents' own settings, read once at the start.
    void agentSettingsAtStart() {
        installAgent("claude", kQuietAgent);
        installAgent("codex", kQuietAgent);
        installAgent("gemini", kQuietAgent);
        // Settings fall back key by key: the model here is a number and is passed over for "opus"
        // from the home folder, while the effort level is still taken from this file.
        writeFile(project_ + "/.claude/settings.json", R"({"model": 5, "effortLevel": "low"})");
        // The mode written as "manual" is reported as "default" below.
        writeFile(home_ + "/.claude/settings.json", R"({"model":"opus","permissions":{"defaultMode":"manual"}})");
        // The trailing remark is not part of the model's name. The effort stands under a profile's
        // table, so it does not apply, and "high" comes from the model's entry in the cache file.
        writeFile(home_ + "/.codex/config.toml", "model = \"gpt-5-codex\" # fast\n[profiles.x]\nmodel_reasoning_effort = \"low\"\n");
        writeFile(home_ + "/.codex/models_cache.json",
                  R"({"models":[{"slug":"gpt-5-codex","visibility":"list","default_reasoning_level":"high"}]})");

        auto claude = session(SessionKind::claude);
        claude->start();
        QCOMPARE(claude->modelName(), std::optional<std::string>("opus"));
        QCOMPARE(claude->effortLevel(), std::optional<std::string>("low"));
        QCOMPARE(claude->permissionMode(), std::optional<std::string>("default"));
        QVERIFY(!claude->bypassInCycle());
        QCOMPARE(claude->contextWindow(), std::int64_t(200'000));
        QCOMPARE(claude->effectiveContextWindow(), std::int64_t(160'000));
        // The table is consulted on each call, so a running session sees the new window at once:
        // 80 percent of 500,000 is 400,000.
        contextWindows_->replace({{"opus", 500'000}});
        QCOMPARE(claude->effectiveContextWindow(), std::int64_t(400'000));
        // The table outlives this test and is shared by its sessions, so the entry is taken out
        // again.
        contextWindows_->replace({});

        auto codex = session(SessionKind::codex);
        codex->start();
        QCOMPARE(codex->modelName(), std::optional<std::string>("gpt-5-codex"));
        QCOMPARE(codex->effortLevel(), std::optional<std::string>("high"));
        QCOMPARE(codex->codexCatalog().size(), std::size_t(1));
        // The shared table is empty again, so this figure does not come from the entry made for
        // "opus".
        QCOMPARE(codex->effectiveContextWindow(), std::int64_t(400'000));

        auto gemini = session(SessionKind::gemini);
        gemini->start();
        // No settings were written for this agent, so it has no model, yet its transcript is still
        // followed.
        QCOMPARE(gemini->modelName(), std::nullopt);
        QVERIFY(gemini->transcript().telemetry().has_value());

        auto shell = session(SessionKind::shell);
        shell->start();
        QVERIFY(!shell->transcript().telemetry() && !shell->hasStatusTimer());
        for (auto* s : {claude.get(), codex.get(), gemini.get(), shell.get()}) {
            s->terminate();
            QTRY_VERIFY_WITH_TIMEOUT(s->hasExited(), 10000);
        }
    }
};

// A class with Q_OBJECT declared in a source file needs its generated moc code included after the
// class, or its meta-object would be undefined when linking.
ORVANE_APP_TEST(SessionStatusTest);
#include "session_status_test.moc"
