/*
 * Runs real sessions whose agent is a shell script that writes a transcript into a temporary home,
 * then checks what ActivitySheet loads and shows from it. initTestCase() lays out the folders and
 * the script, session() starts a controller on them, and boundSession() goes on until that
 * controller knows its transcript file. The tests then append to the file or apply statuses, and
 * follow the loads through loadsStarted(), loadsShown() and the loaded signal. Loads finish on the
 * event loop, so results are read after a wait.
 */
#include "app/usage/activity_sheet.hpp"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

#include "app/sessions/session_controller.hpp"
#include "app/usage/trace_panel.hpp"
#include "core/sessions/transcript_binding.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/test_files.hpp"
#include "tests/app/posted_events.hpp"

using namespace orvane;

namespace {


// A Claude agent that writes its transcript where the real one does, with
// two reads, then waits.
const QByteArray kTracingAgent = R"SH(#!/bin/sh
stty -echo
folder="$HOME/.claude/projects/$(pwd -P | sed 's/[^A-Za-z0-9]/-/g')"
mkdir -p "$folder"
file="$folder/$2.jsonl"
printf '%s\n' '{"type":"assistant","timestamp":"2025-06-01T10:00:00Z","message":{"model":"claude-opus-4","content":[{"type":"tool_use","id":"t1","name":"Read","input":{"file_path":"/w/a"}},{"type":"tool_use","id":"t2","name":"Read","input":{"file_path":"/w/b"}}]}}' >> "$file"
printf 'ready\r\n'
exec sleep 120
)SH";

// A third tool call for a test to append to the two the agent wrote. The final newline ends the
// record, as the transcript holds one JSON object per line.
const QByteArray kEditLine =
    R"({"type":"assistant","timestamp":"2025-06-01T10:00:09Z","message":{"content":[{"type":"tool_use","id":"t3","name":"Edit","input":{"file_path":"/w/c"}}]}})"
    "\n";

}  // namespace

class ActivitySheetTest : public QObject {
    Q_OBJECT
    QTemporaryDir root_;
    // Set once in initTestCase() from the canonical root and shared by the tests.
    QString home_, bin_, project_;

    // The script's folder comes first in PATH, so "claude" resolves to it, and the system folders
    // follow because the script calls sed, mkdir and sleep. HOME is where the script writes, so it
    // must be the same folder transcript() looks in.
    std::unique_ptr<SessionController> session() {
        SessionInputs in;
        in.terminalFont = orvane::testing::pinnedTerminalFont();
        in.loginEnvironment = std::vector<std::string>{"PATH=" + bin_.toStdString() + ":/usr/bin:/bin",
                                                       "HOME=" + home_.toStdString()};
        in.loginShell = "/bin/sh";
        in.homeFolder = home_.toStdString();
        in.locale = "C.UTF-8";
        auto s = std::make_unique<SessionController>(Uuid::random(), project_.toStdString(), SessionKind::claude,
                                                     std::nullopt, "A session title long enough to be cut", std::move(in));
        s->start();
        return s;
    }
    // Under the conversation id the session starts the agent on.
    QString transcript(const SessionController& s) const {
        // The script names its folder after `pwd -P`, which resolves symbolic links. The canonical
        // path is needed here too, or a linked temporary folder would give another name and the
        // file would not be found.
        const std::string folder = TranscriptBinding::claudeFolderName(QDir(project_).canonicalPath().toStdString());
        return home_ + "/.claude/projects/" + QString::fromStdString(folder) + "/" +
               QString::fromStdString(s.conversationID().value_or("none")) + ".jsonl";
    }
    // A session bound to its transcript.
    std::unique_ptr<SessionController> boundSession() {
        // Returns null when the agent does not come up or the transcript is not bound, so callers
        // check the pointer before they use it.
        auto s = session();
        // The script writes the file before it prints "ready". The file shows the records are
        // there, and the row shows the terminal has taken in the agent's output.
        if (!QTest::qWaitFor([&] { return QFile::exists(transcript(*s)) && s->engine().rowText(0) == std::optional<std::string>("ready"); }, 10000))
            return nullptr;
        // The tick is called by hand so that the test does not depend on a timer. settle() then
        // lets the answer arrive before the path is read.
        s->transcript().telemetryTick();
        if (!orvane::testing::settle()) return nullptr;
        return s->transcriptPath() ? std::move(s) : nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        const QString root = QDir(root_.path()).canonicalPath();
        home_ = root + "/home";
        bin_ = root + "/bin";
        project_ = root + "/project";
        QVERIFY(QDir().mkpath(home_) && QDir().mkpath(bin_) && QDir().mkpath(project_));
        orvane::testing::writeFile(bin_ + "/claude", kTracingAgent, true);
    }
    // Runs after a test's local session and sheet are destroyed, so the next test starts with no
    // transcript folder.
    void cleanup() { QDir(home_ + "/.claude").removeRecursively(); }

    // A spinner until the first load; a settling status reloads in place,
    // ready → working does not.
    void loadsThenFollowsTheSessionAsItSettles() {
        auto s = boundSession();
        QVERIFY(s);
        ActivitySheet sheet(*s);
        sheet.show();
        QCOMPARE(sheet.size(), QSize(620, 520));
        QVERIFY(sheet.loading());
        QVERIFY(!sheet.panel());
        // Attaching the spy this late misses nothing: loading() was still true just above, and the
        // result needs the event loop to arrive.
        QSignalSpy loaded(&sheet, &ActivitySheet::loaded);
        QVERIFY(loaded.wait(10000));
        QVERIFY(!sheet.loading());
        QCOMPARE(sheet.events().size(), std::size_t{2});
        QCOMPARE(sheet.panel()->timeline()->rowCount(), 2);
        QCOMPARE(sheet.findChild<QLabel*>("traceCalls")->text(), QString("2 calls"));
        // The sheet's title, said once.
        const auto labels = sheet.findChildren<QLabel*>();
        QCOMPARE(std::count_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Activity"; }), 1);

        QFile file(transcript(*s));
        QVERIFY(file.open(QIODevice::Append));
        file.write(kEditLine);
        // Closing flushes the buffered line to disk. Without it the reload below could still read
        // two calls.
        file.close();
        s->applyStatus(SessionStatus::working);
        // The new line is on disk by now, yet going to work does not load it.
        QCOMPARE(sheet.loadsStarted(), std::uint64_t{1});
        s->applyStatus(SessionStatus::waiting);
        // The count rises inside applyStatus(), before any event is processed. The old panel stays
        // up meanwhile, so loading() remains false during a reload.
        QCOMPARE(sheet.loadsStarted(), std::uint64_t{2});
        QVERIFY(!sheet.loading());
        QVERIFY(sheet.panel());
        QVERIFY(loaded.wait(10000));
        QCOMPARE(sheet.events().size(), std::size_t{3});
        QCOMPARE(sheet.panel()->timeline()->rowCount(), 3);
        // The same status again changes nothing.
        s->applyStatus(SessionStatus::waiting);
        QCOMPARE(sheet.loadsStarted(), std::uint64_t{2});
        // The file has not changed since the last load; the new status alone is enough for a third
        // one.
        s->applyStatus(SessionStatus::done);
        QCOMPARE(sheet.loadsStarted(), std::uint64_t{3});
        QVERIFY(loaded.wait(10000));
    }

    // Not yet bound: the empty trace once the load ends.
    void withoutATranscriptTheEmptyTrace() {
        auto s = session();
        // Checked before the sheet is built, so its first load starts from a session without a
        // transcript. The sheet is never shown here, which means loading does not wait for show().
        QVERIFY(!s->transcriptPath());
        ActivitySheet sheet(*s);
        QSignalSpy loaded(&sheet, &ActivitySheet::loaded);
        QVERIFY(loaded.wait(10000));
        QVERIFY(sheet.events().empty());
        QVERIFY(sheet.findChild<QLabel*>("traceEmpty"));
        QCOMPARE(sheet.findChild<QLabel*>("traceEmpty")->text(), QString("No tool call yet"));
        // The panel exists even with no events, but its timeline is null, so code that uses
        // timeline() has to check it.
        QVERIFY(!sheet.panel()->timeline());
    }

    // Loads are numbered: one that ends after a later one was shown is
    // dropped; closing during a load leaves nothing behind.
    void lateAndOrphanLoadsChangeNothing() {
        auto s = boundSession();
        QVERIFY(s);
        // Both are shared pointers copied into the hook, because a worker can still be inside it
        // after the sheet is gone.
        auto gate = std::make_shared<QSemaphore>(0);
        auto calls = std::make_shared<std::atomic<int>>(0);
        ActivitySheetOptions options;
        // Only the first load waits.
        options.workerStarted = [gate, calls] {
            // The increment returns the old value, so just one load sees 0 and blocks. This has to
            // run off the main thread, or acquire() would stop the test that later releases it.
            if ((*calls)++ == 0) gate->acquire();
        };
        {
            ActivitySheet sheet(*s, options);
            QSignalSpy loaded(&sheet, &ActivitySheet::loaded);
            // Load 1 must be held at the gate before load 2 starts. Otherwise load 2 could be the
            // one to see 0 and block.
            QVERIFY(QTest::qWaitFor([&] { return calls->load() == 1; }, 5000));
            s->applyStatus(SessionStatus::idle);
            QVERIFY(loaded.wait(10000));
            // This is the number of the load on screen, not a count: load 2 was shown while load 1
            // was still waiting, and loaded fired once.
            QCOMPARE(sheet.loadsShown(), std::uint64_t{2});
            gate->release();
            // The first load's answer has come back, and was dropped.
            QVERIFY(orvane::testing::settle());
            QCOMPARE(loaded.size(), 1);
            QCOMPARE(sheet.loadsShown(), std::uint64_t{2});
            QCOMPARE(sheet.events().size(), std::size_t{2});
        }

        // The single permit was used up by the first load, so with the counter back at 0 the next
        // load blocks again.
        calls->store(0);
        QPointer<ActivitySheet> sheet = new ActivitySheet(*s, options);
        sheet->show();
        QVERIFY(QTest::qWaitFor([&] { return calls->load() == 1; }, 5000));
        sheet->close();
        // The sheet deletes itself after close(), through the event loop, while its worker is
        // still held at the gate.
        QTRY_VERIFY(!sheet);
        // Lets the held worker finish with no sheet left to receive its answer; unreleased, it
        // would stay blocked for good.
        gate->release();
        QVERIFY(orvane::testing::settle());
        // The session lives on untouched.
        QVERIFY(s->transcriptPath());
    }
};

ORVANE_APP_TEST(ActivitySheetTest);
#include "activity_sheet_test.moc"
