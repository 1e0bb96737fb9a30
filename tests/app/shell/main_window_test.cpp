#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "app/shell/main_window.hpp"
#include "tests/app/app_test_main.hpp"

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowIsTitledOrvane() {
        orvane::MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Orvane"));
    }

    // The real executable starts offscreen, with its shell in a home of its
    // own, and quits cleanly when asked.
    void executableStartsAndQuitsCleanly() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            env.remove(QString::fromLatin1(name));
        }
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ORVANE_BINARY), {});
        QVERIFY(p.waitForStarted(10000));
        QVERIFY(!p.waitForFinished(1500));  // still running: the window is up
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
};

ORVANE_APP_TEST(MainWindowTest);
#include "main_window_test.moc"
