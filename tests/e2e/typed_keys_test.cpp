// Keys typed through a real X server into terminals whose programs write
// every byte they read to a file: each key arrives once, in the order
// typed, in the terminal that has the keyboard, whether it went the direct
// way (plain text) or Qt's (control keys, Return) or both in a burst.
//
// tests/e2e/run_e2e.sh starts it under an X server with a window manager.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "app/platform/terminal/direct_keys.hpp"
#include "app/platform/terminal/terminal_engine.hpp"
#include "app/platform/terminal/terminal_view.hpp"

using orvane::TerminalEngine;
using orvane::TerminalView;

namespace {

// Runs the event loop until `done` or the time is up. The loop sleeps in
// its poll as the program's does (QTest::qWaitFor sleeps beside it, which
// leaves every key to Qt's reader thread).
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    QTimer tick;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs) loop.quit();
    });
    tick.start(5);
    if (!done()) loop.exec();
    return done();
}

bool xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(5000)) return false;
    if (!runUntil([&] { return p.state() == QProcess::NotRunning; }, 20000)) return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TypedKeysTest : public QObject {
    Q_OBJECT

    // A terminal whose program copies its raw input to a file.
    struct Terminal {
        TerminalEngine engine;
        TerminalView* view = nullptr;
        QString log;
    };

    QTemporaryDir dir_;
    std::unique_ptr<QWidget> window_;
    Terminal left_, right_;

    bool startCopying(Terminal& t, const QString& name) {
        t.log = dir_.filePath(name);
        const std::string script = "stty raw -echo; printf ready; exec cat > '" + t.log.toStdString() + "'";
        return t.engine.startProcess("/bin/sh", {"-c", script}, TerminalEngine::defaultEnvironment(), "/");
    }

    // What the program in `t` read after `keys` were typed, once it has
    // read `expected`'s length and a little longer (a doubled key shows).
    QByteArray typed(const Terminal& t, const QStringList& keys, qsizetype expectedSize) {
        if (!xdotool(keys)) return "xdotool failed";
        runUntil([&] { return readAll(t.log).size() >= expectedSize; }, 10000);
        runUntil([] { return false; }, 150);
        return readAll(t.log);
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("types through an X server");
        QVERIFY(dir_.isValid());
        window_ = std::make_unique<QWidget>();
        auto* row = new QHBoxLayout(window_.get());
        left_.view = new TerminalView(&left_.engine);
        right_.view = new TerminalView(&right_.engine);
        row->addWidget(left_.view);
        row->addWidget(right_.view);
        window_->resize(900, 400);
        QVERIFY(startCopying(left_, QStringLiteral("left.bytes")));
        QVERIFY(startCopying(right_, QStringLiteral("right.bytes")));
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        left_.view->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), left_.view);
        QTRY_VERIFY(QFile::exists(left_.log) && QFile::exists(right_.log));
    }

    void keysArriveOnceAndInOrder_data() {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QByteArray>("expected");
        const QString burst = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789 ~!@#$%^&*()_+{}|:<>? ")
                                  .repeated(4);
        QTest::newRow("plain and shifted text") << QStringList{"type", "--delay", "0", "Hello, World! (42)"}
                                                << QByteArray("Hello, World! (42)");
        // `key` sends one press and release after the other, with no pause.
        QTest::newRow("Ctrl+C in the middle")
            << QStringList{"key", "--delay", "0", "a", "b", "c", "ctrl+c", "d", "e", "f"} << QByteArray("abc\x03" "def");
        QTest::newRow("Return, BackSpace and Tab between letters")
            << QStringList{"key", "--delay", "0", "a", "b", "Return", "BackSpace", "Tab", "c", "d"}
            << QByteArray("ab\r\x7f\tcd");
        QTest::newRow("keys spaced as a person types")
            << QStringList{"key", "--delay", "30", "s", "p", "a", "c", "e", "d", "ctrl+c", "o", "u", "t"}
            << QByteArray("spaced\x03out");
        QTest::newRow("a fast burst") << QStringList{"type", "--delay", "0", burst} << burst.toUtf8();
        QTest::newRow("held keys overlapping")
            << QStringList{"keydown", "x", "keydown", "y", "keyup", "x", "keydown", "z", "keyup", "y", "keyup", "z"}
            << QByteArray("xyz");
    }

    void keysArriveOnceAndInOrder() {
        QFETCH(QStringList, keys);
        QFETCH(QByteArray, expected);
        QTRY_COMPARE(QApplication::focusWidget(), left_.view);
        const QByteArray before = readAll(left_.log);
        const QByteArray other = readAll(right_.log);
        QCOMPARE(typed(left_, keys, before.size() + expected.size()), before + expected);
        QCOMPARE(readAll(right_.log), other);
    }

    // A click into the other terminal and keys right after it, from one
    // client: the keys follow the click.
    void keysFollowAClickIntoTheOtherTerminal() {
        const QByteArray left = readAll(left_.log);
        const QByteArray before = readAll(right_.log);
        const QPoint at = right_.view->mapToGlobal(right_.view->rect().center());
        QCOMPARE(typed(right_,
                       {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1", "type",
                        "--delay", "0", "after the click"},
                       before.size() + 15),
                 before + "after the click");
        QCOMPARE(readAll(left_.log), left);
        QCOMPARE(QApplication::focusWidget(), right_.view);
        // And back.
        const QPoint back = left_.view->mapToGlobal(left_.view->rect().center());
        QCOMPARE(typed(left_,
                       {"mousemove", "--sync", QString::number(back.x()), QString::number(back.y()), "click", "1",
                        "type", "--delay", "0", "back"},
                       left.size() + 4),
                 left + "back");
    }

    // A held key repeats: the repeats arrive, as the same key, before the next.
    void aHeldKeyRepeatsInOrder() {
        QTRY_COMPARE(QApplication::focusWidget(), left_.view);
        const QByteArray before = readAll(left_.log);
        QVERIFY(xdotool({"keydown", "q", "sleep", "1", "keyup", "q", "type", "w"}));
        QVERIFY(runUntil([&] { return readAll(left_.log).endsWith('w'); }, 10000));
        runUntil([] { return false; }, 150);
        const QByteArray added = readAll(left_.log).mid(before.size());
        QVERIFY2(added.size() >= 3, added.constData());
        QCOMPARE(added, QByteArray(added.size() - 1, 'q') + "w");
    }

    // Plain text went the direct way at all (the cases above hold either way):
    // read on our connection, or typed from Qt's filter when Qt's reader
    // thread had it first, as it mostly does under a sanitizer.
    void plainTextWentTheDirectWay() {
        qInfo("%llu keys went the direct way", static_cast<unsigned long long>(orvane::directKeysTyped()));
        QVERIFY(orvane::directKeysTyped() > 0);
    }

    void cleanupTestCase() { window_.reset(); }
};

QTEST_MAIN(TypedKeysTest)
#include "typed_keys_test.moc"
