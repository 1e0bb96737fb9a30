#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <csignal>
#include <memory>

#include "app/platform/app_environment.hpp"
#include "app/platform/settings_store.hpp"
#include "app/platform/terminal/terminal_view.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/workspace/terminal_container_view.hpp"
#include "app/workspace/terminal_host.hpp"
#include "app/workspace/terminal_host_view.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/model/theme.hpp"
#include "tests/app/app_test_main.hpp"

using orvane::SessionController;
using orvane::SessionKind;
using orvane::TerminalContainerView;
using orvane::TerminalHost;
using orvane::TerminalHostView;
using orvane::TerminalView;

namespace {

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// The screen's rows joined, for "is it still there" checks.
std::string screenText(const SessionController& s) {
    std::string out;
    for (int row = 0; row < s.engine().rows(); ++row) out += s.engine().rowText(row).value_or("") + "\n";
    return out;
}

void press(QWidget* target, Qt::MouseButton button) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// A drop of `urls` (or of plain text when empty) on `target`; whether it
// was taken.
bool drop(QWidget* target, const QList<QUrl>& urls, const QString& text = {}) {
    QMimeData mime;
    if (!urls.isEmpty()) mime.setUrls(urls);
    if (!text.isEmpty()) mime.setText(text);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    return enter.isAccepted() && dropped.isAccepted();
}

}  // namespace

class TerminalHostTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir root_;
    QString home_;

    // A real bash login shell with a plain prompt, its terminal in `font`.
    std::unique_ptr<SessionController> shell(
        std::shared_ptr<const orvane::TerminalFontChoice> font = orvane::testing::pinnedTerminalFont()) const {
        orvane::SessionInputs in;
        in.terminalFont = std::move(font);
        in.loginShell = "/bin/bash";
        in.locale = "C.UTF-8";
        in.homeFolder = home_.toStdString();
        auto s = std::make_unique<SessionController>(orvane::Uuid::random(), home_.toStdString(), SessionKind::shell,
                                                     std::nullopt, "", in);
        s->start();
        return s;
    }

    // JetBrains Mono, Fira Code and Hack: absent where fontconfig is held to one family.
    static bool bootstrapFontsInstalled() {
        const QStringList installed = QFontDatabase::families();
        return installed.contains(QStringLiteral("JetBrains Mono")) && installed.contains(QStringLiteral("Fira Code")) &&
               installed.contains(QStringLiteral("Hack"));
    }
    static bool showsPrompt(const SessionController& s) { return s.engine().rowText(0).value_or("").starts_with("$"); }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        home_ = root_.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home_));
        QFile profile(QDir(home_).filePath(QStringLiteral(".bash_profile")));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write("PS1='$ '\nunset PROMPT_COMMAND\n");
    }

    // The last registered container in a window holds the one terminal; it
    // moves on when that one goes or leaves, never restarting the shell, and
    // with no container in a window it has no parent while the shell lives on.
    void theTerminalLivesInTheLastContainerInAWindow() {
        auto s = shell();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* first = new TerminalHostView(*s, &window);
        auto* second = new TerminalHostView(*s, &window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TerminalHost& host = TerminalHost::of(*s);
        QPointer<TerminalView> view = host.terminalView();
        QCOMPARE(first->session(), s.get());

        QTRY_COMPARE(host.hostView(), static_cast<TerminalContainerView*>(second));
        QCOMPARE(view->parentWidget(), second);
        QCOMPARE(view->geometry(), second->rect());
        QVERIFY(first->children().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(showsPrompt(*s), 10000);
        s->engine().sendText("echo moved-$((6*7))\r");
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*s).find("\nmoved-42\n") != std::string::npos, 10000);
        const pid_t pid = *s->engine().processId();

        // Leaving its parent is a change of window.
        second->setParent(nullptr);
        QTRY_COMPARE(view->parentWidget(), first);
        second->setParent(&window);
        second->show();
        QTRY_COMPARE(view->parentWidget(), second);

        // A bare container freed without unregistering gives the view back.
        auto* bare = new TerminalContainerView(&window);
        host.registerHost(bare);
        QTRY_COMPARE(view->parentWidget(), bare);
        delete bare;
        QVERIFY(view);
        QTRY_COMPARE(view->parentWidget(), second);

        delete second;
        QVERIFY(view);
        QTRY_COMPARE(view->parentWidget(), first);
        QCOMPARE(host.hostCandidates(), std::vector<TerminalContainerView*>{first});

        delete first;
        QTRY_VERIFY(view->parentWidget() == nullptr);
        QCOMPARE(host.hostView(), nullptr);
        QVERIFY(!view->isVisible());
        QVERIFY(alive(pid));
        QCOMPARE(s->engine().processId(), std::optional<pid_t>(pid));

        auto* again = new TerminalHostView(*s, &window);
        layout->addWidget(again);
        QTRY_COMPARE(view->parentWidget(), again);
        QVERIFY(screenText(*s).find("\nmoved-42\n") != std::string::npos);
        QVERIFY(alive(pid));

        // The session's end takes its view along; the pane stays, empty.
        s.reset();
        QVERIFY(view.isNull());
        QVERIFY(again->children().isEmpty());
        again->refresh();
    }

    // Registrations of one turn are one reconciliation; a repeated one
    // keeps its place. Only a reconciliation that moves the view tells of
    // an attachment, so a pane's updates never take the keyboard.
    void registrationsOfOneTurnReconcileOnce() {
        auto s = shell();
        QWidget window;
        auto* a = new TerminalHostView(*s, &window);
        auto* b = new TerminalHostView(*s, &window);
        TerminalHost& host = TerminalHost::of(*s);
        QTRY_COMPARE(host.hostView(), static_cast<TerminalContainerView*>(b));
        QSignalSpy reconciled(&host, &TerminalHost::reconciled);
        int attached = 0;
        host.onHostAttached = [&] { ++attached; };
        for (int i = 0; i < 10; ++i) {
            b->refresh();
            a->refresh();
        }
        QVERIFY(host.hostReconcilePending());
        QCOMPARE(reconciled.count(), 0);
        QTRY_COMPARE(reconciled.count(), 1);
        QCoreApplication::processEvents();
        QVERIFY(!host.hostReconcilePending());
        QCOMPARE(reconciled.count(), 1);
        QCOMPARE(attached, 0);
        QCOMPARE(host.hostCandidates(), (std::vector<TerminalContainerView*>{a, b}));
        QCOMPARE(host.hostView(), static_cast<TerminalContainerView*>(b));
        delete b;
        QTRY_COMPARE(host.hostView(), static_cast<TerminalContainerView*>(a));
        QCOMPARE(attached, 1);
    }

    // A left press focuses the session first, then reaches the terminal;
    // other buttons leave the session alone.
    void aLeftPressFocusesTheSessionAndStillReachesTheTerminal() {
        auto s = shell();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* elsewhere = new QLineEdit(&window);
        layout->addWidget(elsewhere);
        layout->addWidget(new TerminalHostView(*s, &window));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TerminalHost& host = TerminalHost::of(*s);
        QTRY_VERIFY(host.hostView() != nullptr);
        TerminalView* view = host.terminalView();
        elsewhere->setFocus();
        int focused = 0;
        bool terminalHadFocusFirst = false;
        host.onFocus = [&] {
            ++focused;
            terminalHadFocusFirst = window.focusWidget() == view;
        };

        press(view, Qt::RightButton);
        press(view, Qt::MiddleButton);
        QCOMPARE(focused, 0);
        elsewhere->setFocus();
        press(view, Qt::LeftButton);
        QCOMPARE(focused, 1);
        QVERIFY(!terminalHadFocusFirst);
        QCOMPARE(window.focusWidget(), view);
    }

    // Local files are typed shell-quoted with one trailing space and no
    // Return, then the session is focused; anything else is refused.
    void droppedFilesAreTypedAsQuotedPaths() {
        auto s = shell();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* pane = new TerminalHostView(*s, &window);
        layout->addWidget(pane);
        window.resize(700, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TerminalHost& host = TerminalHost::of(*s);
        int focused = 0;
        host.onFocus = [&] { ++focused; };
        QTRY_VERIFY_WITH_TIMEOUT(showsPrompt(*s), 10000);

        QVERIFY(!drop(pane, {}, QStringLiteral("/tmp/plain text")));
        QVERIFY(!drop(pane, {QUrl(QStringLiteral("https://example.com/a.txt"))}));
        QVERIFY(!drop(pane, {QUrl::fromLocalFile(QStringLiteral("/tmp/ok")), QUrl(QStringLiteral("https://example.com/"))}));
        QVERIFY(!drop(pane, {QUrl(QStringLiteral("file://elsewhere/tmp/x"))}));
        // Taken, but a newline or an escape in a name would edit the prompt.
        QVERIFY(drop(pane, {QUrl::fromLocalFile(QStringLiteral("/tmp/ok")),
                            QUrl::fromLocalFile(QStringLiteral("/tmp/line\nbreak"))}));
        QVERIFY(drop(pane, {QUrl::fromEncoded("file:///tmp/bad%FFname")}));
        QVERIFY(drop(pane, {QUrl::fromLocalFile(QStringLiteral("/tmp/esc\x1b[2J"))}));
        // Anything these typed would stand before the names below in the row.
        QCoreApplication::processEvents();
        QCOMPARE(focused, 0);
        QCOMPARE(s->engine().rowText(0), std::optional<std::string>("$"));

        QVERIFY(drop(pane, {QUrl::fromLocalFile(QStringLiteral("/tmp/a b")), QUrl::fromLocalFile(QStringLiteral("/tmp/it's"))}));
        QCOMPARE(focused, 1);
        QTRY_COMPARE(s->engine().rowText(0), std::optional<std::string>("$ '/tmp/a b' '/tmp/it'\\''s'"));
        // The cursor waits after the space; nothing ran.
        QTRY_COMPARE(s->engine().screen().cursor().col, 28);
        // Had the names run, their output would come before the marker's.
        s->engine().sendText("\x15" "echo MARK$((6*7))\r");
        QTRY_COMPARE(s->engine().rowText(1), std::optional<std::string>("MARK42"));
    }

    // The focused pane's terminal takes the keyboard on a later turn, once;
    // nothing is queued when it has it, or when another pane holds it.
    void theFocusedPaneGivesTheTerminalTheKeyboardOnce() {
        auto s = shell();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* elsewhere = new QLineEdit(&window);
        auto* other = new TerminalHostView(*s, &window);
        auto* pane = new TerminalHostView(*s, &window);
        layout->addWidget(elsewhere);
        layout->addWidget(other);
        layout->addWidget(pane);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TerminalHost& host = TerminalHost::of(*s);
        QTRY_COMPARE(host.hostView(), static_cast<TerminalContainerView*>(pane));
        TerminalView* view = host.terminalView();
        elsewhere->setFocus();

        other->setFocused(true);
        QVERIFY(!other->focusQueued());
        pane->setFocused(true);
        QVERIFY(pane->focusQueued());
        pane->refresh();
        QVERIFY(window.focusWidget() != view);
        QTRY_COMPARE(window.focusWidget(), view);
        QVERIFY(!pane->focusQueued());
        pane->refresh();
        QVERIFY(!pane->focusQueued());
    }

    // New terminals, every size change and applyFont read the application's
    // font anew; a tint changes the background alone.
    void theTerminalTakesTheSessionsFontAndTint() {
        if (!bootstrapFontsInstalled()) QSKIP("needs the fonts script/bootstrap installs");
        auto configured = std::make_shared<orvane::TerminalFontChoice>(std::string("JetBrains Mono"));
        auto s = shell(configured);
        TerminalView* view = TerminalHost::of(*s).terminalView();
        QCOMPARE(view->terminalFont().family(), QStringLiteral("JetBrains Mono"));
        QCOMPARE(view->terminalFont().pointSizeF(), 11.0);

        configured->setFamily("Fira Code");
        s->setTintIndex(2);
        QCOMPARE(view->terminalFont().family(), QStringLiteral("JetBrains Mono"));
        QVERIFY(std::abs(view->colors().background.alphaF() - 0.38f) < 0.001f);
        s->setFontSize(14);
        QCOMPARE(view->terminalFont().family(), QStringLiteral("Fira Code"));
        QCOMPARE(view->terminalFont().pointSizeF(), 14.0);
        s->setTintIndex(std::nullopt);
        QVERIFY(std::abs(view->colors().background.alphaF() - 0.28f) < 0.001f);
        // A changed setting, applied at the size and tint the session has.
        configured->setFamily("Hack");
        s->setTintIndex(2);
        TerminalHost::of(*s).applyFont();
        QCOMPARE(view->terminalFont().family(), QStringLiteral("Hack"));
        QCOMPARE(view->terminalFont().pointSizeF(), 14.0);
        QVERIFY(std::abs(view->colors().background.alphaF() - 0.38f) < 0.001f);
        s->setTintIndex(std::nullopt);

        const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        for (const char* name : {"system", "No Such Mono", ""}) {
            QCOMPARE(orvane::terminalFont(std::string(name), 12).family(), fixed);
            QCOMPARE(orvane::terminalFont(std::string(name), 12).pointSizeF(), 12.0);
        }
        QCOMPARE(orvane::terminalFont(std::nullopt, 10).family(), fixed);
    }

    // The application reads the setting from its settings file; a value of
    // another type counts as none.
    void theFontSettingComesFromTheSettingsFile() {
        if (!bootstrapFontsInstalled()) QSKIP("needs the fonts script/bootstrap installs");
        orvane::SettingsStore settings(std::filesystem::path(root_.filePath(QStringLiteral("settings.json")).toStdString()));
        const auto read = [&] { return orvane::readAppEnvironment(&settings).terminalFontFamily; };
        const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        QCOMPARE(orvane::terminalFont(read(), 12).family(), fixed);
        settings.setValue(QStringLiteral("terminal.font"), QStringLiteral("Hack"));
        QCOMPARE(orvane::terminalFont(read(), 12).family(), QStringLiteral("Hack"));
        settings.setValue(QStringLiteral("terminal.font"), 12);
        QVERIFY(!read().has_value());
        QCOMPARE(orvane::terminalFont(read(), 12).family(), fixed);
    }

    // The settings offer the installed candidates in the candidates' order.
    void installedFontsKeepTheCandidatesOrder() {
        if (!bootstrapFontsInstalled()) QSKIP("needs the fonts script/bootstrap installs");
        const QStringList installed = orvane::installedMonospacedFonts();
        const qsizetype jetbrains = installed.indexOf(QStringLiteral("JetBrains Mono"));
        const qsizetype fira = installed.indexOf(QStringLiteral("Fira Code"));
        const qsizetype hack = installed.indexOf(QStringLiteral("Hack"));
        QVERIFY2(jetbrains >= 0 && fira > jetbrains && hack > fira, qPrintable(installed.join(", ")));
        QVERIFY(!installed.contains(QStringLiteral("SF Mono")));
        qsizetype last = -1;
        for (const QString& name : installed) {
            const auto it = std::ranges::find(orvane::terminalFontCandidates, name.toStdString());
            QVERIFY(it != orvane::terminalFontCandidates.end());
            QVERIFY(it - orvane::terminalFontCandidates.begin() > last);
            last = it - orvane::terminalFontCandidates.begin();
        }
    }
};

ORVANE_APP_TEST(TerminalHostTest);
#include "terminal_host_test.moc"
