#include <QApplication>
#include <QStyle>
#include <QTest>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/shell/main_window.hpp"
#include "app/shell/window_chrome.hpp"
#include "app/ui/colors.hpp"
#include "core/model/theme.hpp"
#include "tests/app/app_test_main.hpp"

using orvane::FrameFillEnvironment;

namespace {

// A screen of a fixed size and a timer that only records, so the test runs
// each retry by hand.
struct FakeScreen {
    std::optional<QRect> area = QRect(0, 25, 1440, 875);
    std::vector<std::chrono::milliseconds> delays;
    std::vector<std::function<void()>> pending;

    FrameFillEnvironment environment() {
        FrameFillEnvironment env;
        env.availableGeometry = [this](const QWidget&) { return area; };
        env.schedule = [this](std::chrono::milliseconds delay, std::function<void()> step) {
            delays.push_back(delay);
            pending.push_back(std::move(step));
        };
        return env;
    }
    // Runs the oldest pending retry; false when none is left.
    bool runNext() {
        if (pending.empty()) return false;
        auto step = std::move(pending.front());
        pending.erase(pending.begin());
        step();
        return true;
    }
};

}  // namespace

class WindowChromeTest : public QObject {
    Q_OBJECT
private slots:
    // A small window covers the area; one at 90 % or more keeps its frame;
    // no retries schedule nothing.
    void aSmallWindowCoversTheAvailableArea() {
        struct Case {
            QSize size;
            QRect expected;
        };
        const Case cases[] = {
            {{1000, 700}, QRect(0, 25, 1440, 875)},
            {{1300, 800}, QRect(40, 60, 1300, 800)},
            {{1296, 787}, QRect(0, 25, 1440, 875)},
        };
        for (const auto& c : cases) {
            FakeScreen screen;
            QWidget window;
            window.setGeometry(QRect(QPoint(40, 60), c.size));
            orvane::fillVisibleFrame(window, 0, screen.environment());
            QCOMPARE(window.geometry(), c.expected);
            QVERIFY(screen.pending.empty());
        }
    }

    // Something that keeps shrinking the window gets n + 1 attempts, 0.15 s
    // apart; the chain stops at the first check that finds it big enough, and
    // a window closed meanwhile ends it.
    void retriesFollowAShrinkingWindow() {
        FakeScreen screen;
        QWidget window;
        window.resize(800, 600);
        orvane::fillVisibleFrame(window, 6, screen.environment());
        int attempts = 1;
        while (!screen.pending.empty()) {
            window.resize(800, 600);
            screen.runNext();
            ++attempts;
        }
        QCOMPARE(attempts, 7);
        QCOMPARE(screen.delays, std::vector<std::chrono::milliseconds>(6, std::chrono::milliseconds(150)));
        QCOMPARE(window.size(), QSize(1440, 875));

        FakeScreen settled;
        window.resize(800, 600);
        orvane::fillVisibleFrame(window, 6, settled.environment());
        QVERIFY(settled.runNext());
        QVERIFY(settled.pending.empty());

        FakeScreen closed;
        auto gone = std::make_unique<QWidget>();
        orvane::fillVisibleFrame(*gone, 6, closed.environment());
        gone.reset();
        QVERIFY(closed.runNext());
        QVERIFY(closed.pending.empty());

        // Without a screen nothing moves and the chain ends at its first check.
        FakeScreen none;
        none.area = std::nullopt;
        window.resize(800, 600);
        orvane::fillVisibleFrame(window, 6, none.environment());
        QCOMPARE(window.size(), QSize(800, 600));
        QVERIFY(none.runNext());
        QVERIFY(none.pending.empty());
    }

    // A window filled before it was shown gets its decorations only then: the
    // next check fits its frame to the area.
    void aFrameFilledBeforeItsDecorationsIsFittedAgain() {
        FakeScreen screen;
        QWidget window;
        window.resize(800, 600);
        orvane::fillVisibleFrame(window, 6, screen.environment());
        QCOMPARE(window.geometry(), QRect(0, 25, 1440, 875));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.frameGeometry().size() != window.size());
        QVERIFY(screen.runNext());
        QCOMPARE(window.frameGeometry(), QRect(0, 25, 1440, 875));
        // Fitted, the chain ends.
        QVERIFY(screen.runNext());
        QVERIFY(screen.pending.empty());
    }

    // Where a client cannot place itself only the size is set.
    void sizeOnlyLeavesThePlace() {
        FakeScreen screen;
        FrameFillEnvironment env = screen.environment();
        env.sizeOnly = true;
        QWidget window;
        window.setGeometry(100, 120, 800, 600);
        orvane::fillVisibleFrame(window, 0, env);
        QCOMPARE(window.geometry(), QRect(100, 120, 1440, 875));
    }

    // The main window opens over the whole area, on the opaque dark
    // background, whatever the desktop's palette.
    void theMainWindowOpensDarkAndFilled() {
        FakeScreen screen;
        orvane::MainWindow window;
        window.setFrameFillEnvironment(screen.environment());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The decorations count: the frame covers the area.
        QCOMPARE(window.frameGeometry(), QRect(0, 25, 1440, 875));
        QCOMPARE(screen.pending.size(), std::size_t(1));
        QVERIFY(window.autoFillBackground());
        QCOMPARE(window.palette().color(QPalette::Window), orvane::qColor(orvane::Theme::windowBackground));
        QCOMPARE(window.palette().color(QPalette::Window).alpha(), 255);
        const QImage shot = window.grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() / 4, shot.height() / 4).rgb(),
                 orvane::qColor(orvane::Theme::windowBackground).rgb());

        const QPalette before = QApplication::palette();
        orvane::applyDarkAppearance(*qApp);
        const QPalette dark = QApplication::palette();
        QCOMPARE(dark.color(QPalette::Window), orvane::qColor(orvane::Theme::windowBackground));
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            QVERIFY(dark.color(role).lightnessF() < 0.2f);
        }
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            QVERIFY(dark.color(role).lightnessF() > 0.8f);
        }
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        QApplication::setPalette(before);
    }
};

ORVANE_APP_TEST(WindowChromeTest);
#include "window_chrome_test.moc"
