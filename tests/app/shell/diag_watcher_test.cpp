/*
 * Checks the watcher that inspects the terminal containers of a window and writes a diagnostic
 * log. Most tests build a Rig, place containers in its window, show it, call tick() by hand and
 * read the log back through lines(). With a fixed clock and a fresh temporary folder for each Rig,
 * whole log lines can be compared as exact text. The start-up and link tests skip the Rig and call
 * the static functions of DiagWatcher on paths of their own.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/diag_watcher.hpp"
#include "core/shell/self_test_lines.hpp"
#include "tests/app/app_test_main.hpp"
#include "tests/app/shell/container_rig.hpp"

using orvane::DiagWatcher;
using orvane::testing::ContainerRig;

namespace {

constexpr double kNow = 1769868309;  // 2026-01-31 14:05:09 UTC

// Member order matters: the base makes the window first, then come folder, log and watcher, each
// needing what precedes it. Destruction runs backwards, so the watcher is gone before its folder
// is deleted and before the window.
struct Rig : ContainerRig {
    QTemporaryDir folder;
    std::filesystem::path log = folder.filePath(QStringLiteral("diag.log")).toStdString();
    DiagWatcher watcher{*window, {log, [] { return orvane::dateFromSeconds(kNow); }}};

    // A log that cannot be opened reads as no lines. Empty pieces are dropped, so the final line
    // feed adds no entry.
    std::vector<std::string> lines() const {
        QFile file(QString::fromStdString(log.string()));
        std::vector<std::string> out;
        if (!file.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty()) out.push_back(line.toStdString());
        }
        return out;
    }
};

}  // namespace

class DiagWatcherTest : public QObject {
    Q_OBJECT
private slots:
    // Only "1" starts the process's watcher, and only once; its log lives in
    // the runtime folder.
    void startsOnceAndOnlyForOne() {
        QTemporaryDir runtime;
        const std::string folder = "XDG_RUNTIME_DIR=" + runtime.path().toStdString();
        ContainerRig rig;
        const QString log = runtime.filePath(QStringLiteral("orvane-diag.log"));
        QCOMPARE(QString::fromStdString(DiagWatcher::logPathIn({folder}).string()), log);
        // A relative runtime folder is not used; the path falls back to /tmp.
        QCOMPARE(DiagWatcher::logPathIn({"XDG_RUNTIME_DIR=run"}), std::filesystem::path("/tmp/orvane-diag.log"));
        // The refused values come before the accepted one, because a missing log is the proof that
        // nothing started.
        for (const char* value : {"true", "01", ""}) {
            DiagWatcher::start(*rig.window, {folder, std::string("ORVANE_DIAG=") + value});
            QVERIFY2(!QFile::exists(log), value);
        }
        DiagWatcher::start(*rig.window, {folder});
        QVERIFY(!QFile::exists(log));
        DiagWatcher::start(*rig.window, {folder, "ORVANE_DIAG=1"});
        DiagWatcher::start(*rig.window, {folder, "ORVANE_DIAG=1"});
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Two starts leave a single header: splitting "header\n" gives the header and an empty
        // piece, and a second header would make three pieces.
        QCOMPARE(lines.size(), 2);  // one line and its line feed
        QVERIFY(lines[0].startsWith("=== DiagWatcher démarré "));
        QCOMPARE(QFile::permissions(log) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    void aSoundLayoutWritesNothing() {
        Rig rig;
        rig.watcher.begin();
        // The repeated begin() must not add a second header.
        rig.watcher.begin();
        rig.add({0, 0, 100, 300});
        rig.add({100, 0, 100, 300});
        // The second container spans x 100 to 200 and y 0 to 300, so this one shares x 199 to 200
        // with it and starts where it ends in y.
        rig.add({199, 300, 100, 300});  // a 1.0-wide strip
        // Two terminals and an overlap would both count as violations if this container were
        // visible; hidden, it is passed over.
        rig.add({50, 50, 100, 100}, 2)->hide();
        rig.show();
        rig.watcher.tick();
        QCOMPARE(rig.lines(), (std::vector<std::string>{"=== DiagWatcher démarré 2026-01-31 14:05:09 +0000 ==="}));
    }

    // Qt Test runs violations() once per row, and each run builds its own Rig and so its own log.
    void violations_data() {
        QTest::addColumn<QList<QRect>>("frames");
        QTest::addColumn<QList<int>>("terminals");
        QTest::addColumn<bool>("narrower");
        // The first frame ends at 100 and the second starts at 98, in both directions.
        QTest::newRow("overlap of 2 × 2") << QList<QRect>{{0, 0, 100, 100}, {98, 98, 100, 100}} << QList<int>{1, 1}
                                          << false;
        QTest::newRow("two terminals") << QList<QRect>{{0, 0, 100, 100}} << QList<int>{2} << false;
        QTest::newRow("no terminal") << QList<QRect>{{0, 0, 100, 100}} << QList<int>{0} << false;
        QTest::newRow("a narrower terminal") << QList<QRect>{{0, 0, 100, 100}} << QList<int>{1} << true;
    }
    void violations() {
        QFETCH(QList<QRect>, frames);
        QFETCH(QList<int>, terminals);
        QFETCH(bool, narrower);
        Rig rig;
        std::vector<orvane::TerminalContainerView*> containers;
        for (qsizetype i = 0; i < frames.size(); ++i) containers.push_back(rig.add(frames[i], terminals[i]));
        rig.show();
        // The container's only child widget is its terminal view, which shrinks here from 100 to
        // 99 wide and no longer fills the container.
        if (narrower) containers[0]->findChild<QWidget*>()->resize(frames[0].width() - 1, frames[0].height());
        rig.watcher.tick();
        rig.watcher.tick();
        const std::vector<std::string> lines = rig.lines();
        const std::string header =
            "--- VIOLATION 2026-01-31 14:05:09 +0000 — " + std::to_string(frames.size()) + " conteneurs ---";
        // Dumped again at every tick while it lasts.
        QCOMPARE(std::count(lines.begin(), lines.end(), header), 2);
        // begin() was not called, so the log opens with the violation header and the first
        // container follows at index 1.
        QVERIFY(lines[1].starts_with("container 0x"));
        QVERIFY2(lines[1].ends_with(" masksToBounds=Optional(true)"), lines[1].c_str());
    }

    // The dump: each container with its subviews and at most eight ancestors.
    void theDumpNamesSubviewsAndAncestors() {
        Rig rig;
        QWidget* parent = rig.root;
        // Ten nested widgets, the root and the window give the deep container twelve ancestors,
        // more than the eight a dump lists.
        for (int i = 0; i < 10; ++i) {
            parent = new QWidget(parent);
            parent->setGeometry(1, 1, 900, 600);
        }
        // Its two terminals are the violation; the shallow container is sound but is dumped too.
        // Ten parents, each offset by (1, 1), turn its own (0, 0) into the (10, 10) expected
        // below.
        auto* deep = rig.add({0, 0, 100, 100}, 2, parent);
        auto* shallow = rig.add({500, 0, 100, 100}, 1);
        rig.show();
        rig.watcher.tick();
        const std::vector<std::string> lines = rig.lines();
        // The root's last child first; the shallow container's ancestors are
        // the root and the window.
        const std::vector<std::string> want{
            "--- VIOLATION 2026-01-31 14:05:09 +0000 — 2 conteneurs ---",
            orvane::diagContainerLine(orvane::addressText(reinterpret_cast<std::uintptr_t>(shallow)),
                                      {500, 0, 100, 100}, true),
            "  sub TerminalView frame=(0.0, 0.0, 100.0, 100.0)",
            "  up1 QWidget frame=(0.0, 0.0, 1000.0, 700.0) hidden=false alpha=1.0",
            "  up2 QMainWindow frame=" +
                orvane::rectText({double(rig.window->geometry().x()), double(rig.window->geometry().y()), 1000, 700}) +
                " hidden=false alpha=1.0",
            orvane::diagContainerLine(orvane::addressText(reinterpret_cast<std::uintptr_t>(deep)), {10, 10, 100, 100},
                                      true),
            "  sub TerminalView frame=(0.0, 0.0, 100.0, 100.0)",
            "  sub TerminalView frame=(0.0, 0.0, 100.0, 100.0)",
        };
        // The eight lines in want are followed by the deep container's eight ancestors, 16 in all.
        // A wrong count ends the test here, before the loops index into the log.
        QCOMPARE(int(lines.size()), int(want.size()) + 8);
        for (size_t i = 0; i < want.size(); ++i) QCOMPARE(QString::fromStdString(lines[i]), QString::fromStdString(want[i]));
        // k = 1 reads index 8 and k = 8 reads index 15, the last line.
        for (int k = 1; k <= 8; ++k) {
            QCOMPARE(lines[want.size() + size_t(k) - 1],
                     "  up" + std::to_string(k) + " QWidget frame=(1.0, 1.0, 900.0, 600.0) hidden=false alpha=1.0");
        }
    }

    // A log that is a link (someone else's file, say) is not written through.
    void aLinkedLogIsLeftAlone() {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("target"));
        const QString link = folder.filePath(QStringLiteral("orvane-diag.log"));
        {
            // The inner scope closes the file, so its bytes are on disk before the append is
            // tried.
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("theirs\n");
        }
        QVERIFY(QFile::link(target, link));
        QVERIFY(!DiagWatcher::appendLine(link.toStdString(), "line"));
        // The refusal must also leave the target's bytes as they were, not just return false.
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("theirs\n"));
        // A missing file is made, then appended to.
        const std::string fresh = folder.filePath(QStringLiteral("fresh.log")).toStdString();
        QVERIFY(DiagWatcher::appendLine(fresh, "a"));
        QVERIFY(DiagWatcher::appendLine(fresh, "b"));
        QFile made(QString::fromStdString(fresh));
        QVERIFY(made.open(QIODevice::ReadOnly));
        // appendLine adds the line feed itself, and the second call keeps what the first wrote.
        QCOMPARE(made.readAll(), QByteArray("a\nb\n"));
    }
};

ORVANE_APP_TEST(DiagWatcherTest);
#include "diag_watcher_test.moc"
