// The layout self-test inside the real program: offscreen, in a home, data,
// config and temporary folder of its own, with the fake agents first on
// PATH and bash as the shell. It runs the whole script and the seeded
// random run (about two and a half minutes) and must report no failure.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

#include "tests/app/shell/orvane_process.hpp"

namespace {

QProcessEnvironment selfTestEnvironment(const QTemporaryDir& root, const QString& value) {
    QProcessEnvironment env =
        orvane::testing::orvaneEnvironment(root.path(), orvane::testing::noBusAddress(root.path()));
    const QString temporary = root.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    env.insert(QStringLiteral("TMPDIR"), temporary);
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("PATH"), QStringLiteral(ORVANE_FAKE_AGENTS ":") + env.value(QStringLiteral("PATH")));
    env.remove(QStringLiteral("ORVANE_FUZZ_SEED"));
    env.remove(QStringLiteral("ORVANE_FUZZ_OPS"));
    env.remove(QStringLiteral("ORVANE_DIAG"));
    if (value.isNull()) {
        env.remove(QStringLiteral("ORVANE_SELFTEST"));
    } else {
        env.insert(QStringLiteral("ORVANE_SELFTEST"), value);
    }
    return env;
}

// What the self-test made in the temporary folder.
QStringList selfTestFolders(const QTemporaryDir& root) {
    return QDir(root.filePath(QStringLiteral("tmp")))
        .entryList({QStringLiteral("orvane-selftest-*"), QStringLiteral("ql-selftest*")},
                   QDir::NoDotAndDotDot | QDir::AllEntries);
}

bool hasLineStarting(const QStringList& lines, const QString& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
}

}  // namespace

class SelfTestRunTest : public QObject {
    Q_OBJECT
private slots:
    // Anything but "1" leaves the program as it is: no report, no folder.
    void otherValuesStartNothing_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("absent") << QString();
        QTest::newRow("true") << QStringLiteral("true");
        QTest::newRow("01") << QStringLiteral("01");
    }
    void otherValuesStartNothing() {
        QFETCH(QString, value);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QProcess p;
        p.setProcessEnvironment(selfTestEnvironment(root, value));
        p.start(QStringLiteral(ORVANE_BINARY), {});
        QVERIFY(p.waitForStarted(10000));
        // Past the self-test's first pause.
        QVERIFY(!p.waitForFinished(4000));
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        QCOMPARE(selfTestFolders(root),
                 QStringList());
    }

    void theWholeRunPasses() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QProcess p;
        p.setProcessEnvironment(selfTestEnvironment(root, QStringLiteral("1")));
        p.start(QStringLiteral(ORVANE_BINARY), {});
        QVERIFY(p.waitForStarted(10000));
        const bool finished = p.waitForFinished(360000);
        if (!finished) {
            p.kill();
            p.waitForFinished(10000);
        }
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QByteArray errors = p.readAllStandardError();
        const QString report = lines.join(QLatin1Char('\n'));
        // The report and the end of what the program said on stderr.
        const QByteArray context =
            (report + QStringLiteral("\n--- stderr ---\n") + QString::fromUtf8(errors.right(4000))).toLocal8Bit();
        QVERIFY2(finished, context.constData());
        QVERIFY2(!lines.isEmpty(), context.constData());
        QCOMPARE(lines.first(), QStringLiteral("[selftest] === START ==="));
        QCOMPARE(lines.last(), QStringLiteral("[selftest] === END ==="));
        for (const QString& line : lines) {
            QVERIFY2(line.startsWith(QStringLiteral("[selftest] ")), qPrintable(line));
            const bool failed = line.contains(QStringLiteral("FAIL —")) || line.contains(QStringLiteral("ABORT"));
            QVERIFY2(!failed, context.constData());
        }
        for (const char* scenario : {"A", "B", "C", "D", "E", "F", "H", "I"}) {
            const QString pass = QStringLiteral("[selftest] PASS — scénario %1 — ").arg(QLatin1String(scenario));
            QVERIFY2(hasLineStarting(lines, pass), scenario);
        }
        QVERIFY(hasLineStarting(lines, QStringLiteral("[selftest] PASS — scénario J : ")));
        QVERIFY(lines.contains(QStringLiteral("[selftest] fuzz seed=20260801 ops=150")));
        QVERIFY(lines.contains(
            QStringLiteral("[selftest] PASS — scénario G — fuzz 150 ops sans chevauchement (seed 20260801)")));
        QCOMPARE(p.exitCode(), 0);
        // Its folders went with its projects.
        QCOMPARE(selfTestFolders(root),
                 QStringList());
    }
};

QTEST_MAIN(SelfTestRunTest)
#include "self_test_run_test.moc"
