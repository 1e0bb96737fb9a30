// A shell session is idle at its prompt and working while a command holds
// its terminal, and the confirmations say so.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/sessions/session_controller.hpp"
#include "app/ui/confirmations.hpp"
#include "core/l10n/l10n.hpp"
#include "tests/app/app_test_main.hpp"

using orvane::SessionController;
using orvane::SessionInputs;
using orvane::SessionKind;
using orvane::SessionStatus;

Q_DECLARE_METATYPE(orvane::SessionKind)

class ShellStatusTest : public QObject {
    Q_OBJECT
    QTemporaryDir root_;

    std::unique_ptr<SessionController> session(SessionKind kind, std::optional<std::string> command = std::nullopt) {
        SessionInputs in;
        in.terminalFont = orvane::testing::pinnedTerminalFont();
        in.now = [] { return orvane::now(); };
        in.loginEnvironment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + root_.path().toStdString()};
        in.environment = {"HOME=" + root_.path().toStdString(), "PATH=/usr/bin:/bin"};
        in.loginShell = "/bin/bash";
        in.locale = "C.UTF-8";
        in.homeFolder = root_.path().toStdString();
        return std::make_unique<SessionController>(orvane::Uuid::random(), root_.path().toStdString(), kind,
                                                   std::move(command), "", in);
    }

    static bool rowsContain(const SessionController& s, const std::string& text) {
        for (int row = 0; row < s.engine().rows(); ++row) {
            if (s.engine().rowText(row).value_or("") == text) return true;
        }
        return false;
    }

    static bool foregroundIs(const SessionController& s, const char* program) {
        const auto group = s.engine().foregroundProcessGroup();
        if (!group) return false;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(*group));
        return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == program;
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        // No start-up files of the machine's user: a plain prompt.
        QVERIFY(QFile(root_.filePath(QStringLiteral(".bash_profile"))).open(QIODevice::WriteOnly));
    }

    void followsTheCommandInTheForeground_data() {
        QTest::addColumn<SessionKind>("kind");
        QTest::newRow("shell") << SessionKind::shell;
        QTest::newRow("service without a command") << SessionKind::service;
    }
    void followsTheCommandInTheForeground() {
        QFETCH(SessionKind, kind);
        auto s = session(kind);
        s->start();
        s->engine().sendText("echo hi\r");
        QTRY_VERIFY_WITH_TIMEOUT(rowsContain(*s, "hi"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(s->status(), SessionStatus::idle, 5000);

        // A command that prints nothing still counts as work.
        s->engine().sendText("sleep 30\r");
        QTRY_COMPARE_WITH_TIMEOUT(s->status(), SessionStatus::working, 5000);
        QCOMPARE(orvane::sessionWarning(s->status()), QString::fromStdString(orvane::L10n::t(orvane::L10n::language(),
                                                                                       "kill.warningWorking")));
        // Until bash's child is sleep: an interrupt before its exec is bash's
        // own to swallow, and sleep would run on.
        QTRY_VERIFY_WITH_TIMEOUT(foregroundIs(*s, "sleep"), 5000);
        s->engine().sendText("\x03");
        QTRY_COMPARE_WITH_TIMEOUT(s->status(), SessionStatus::idle, 5000);
        QCOMPARE(orvane::sessionWarning(s->status()),
                 QString::fromStdString(orvane::L10n::t(orvane::L10n::language(), "kill.warningIdle")));

        // A command that prints and then ends.
        s->engine().sendText("for i in 1 2 3; do echo $i; sleep 0.2; done\r");
        QTRY_COMPARE_WITH_TIMEOUT(s->status(), SessionStatus::working, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s->status(), SessionStatus::idle, 5000);

        // Typed in two goes within one recheck: the look waits for the last key.
        s->engine().sendText("sleep 30");
        QTest::qWait(SessionController::foregroundRecheckMs / 2);
        s->engine().sendText("\r");
        QTRY_COMPARE_WITH_TIMEOUT(s->status(), SessionStatus::working, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(foregroundIs(*s, "sleep"), 5000);
        s->engine().sendText("\x03");
        QTRY_COMPARE_WITH_TIMEOUT(s->status(), SessionStatus::idle, 5000);
        s->terminate();
        QTRY_VERIFY_WITH_TIMEOUT(s->hasExited(), 10000);
    }
};

ORVANE_APP_TEST(ShellStatusTest);
#include "shell_status_test.moc"
