// A user's first hour with the real program: the object graph main() builds,
// on a display server of its own (X11 through xcb, or a Wayland compositor),
// notifications served by this test on a private session bus, fake agents
// first on PATH that write their transcripts as the real ones do. Each step
// is checked on the program's state and on the window as the display server
// shows it; a screenshot of every step is kept under ORVANE_E2E_ARTEFACTS.
//
// tests/e2e/run_e2e.sh starts it (xvfb-run or a headless sway,
// dbus-run-session) and ends any agent a failure left behind.
#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/terminal/terminal_view.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/shell/app_shell.hpp"
#include "app/shell/main_view.hpp"
#include "app/shell/main_window.hpp"
#include "app/sidebar/project_section.hpp"
#include "app/sidebar/session_row.hpp"
#include "app/sidebar/sidebar_view.hpp"
#include "app/sidebar/status_dot.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/confirmations.hpp"
#include "app/workspace/launcher_sheet.hpp"
#include "app/workspace/pane_view.hpp"
#include "app/workspace/terminal_container_view.hpp"
#include "app/workspace/terminal_host.hpp"
#include "app/workspace/workspace_view.hpp"
#include "core/activity/terminal/approval_policy.hpp"
#include "core/model/session_status.hpp"
#include "core/sessions/notification_content.hpp"
#include "core/sessions/transcript_binding.hpp"
#include "tests/app/fake_notification_server.hpp"
#include "tests/app/posted_events.hpp"
#include "tests/app/shell/graph_rig.hpp"

using namespace orvane;
using orvane::testing::FakeNotificationServer;
using orvane::testing::GraphRig;
using orvane::testing::kNotificationsPath;
using orvane::testing::kNotificationsService;
using Content = MainViewLayout::Content;

namespace {

constexpr int kAgentTimeoutMs = 20000;

QString artefactsFolder() {
    const QByteArray fromEnv = qgetenv("ORVANE_E2E_ARTEFACTS");
    return fromEnv.isEmpty() ? QStringLiteral(ORVANE_E2E_ARTEFACTS) : QString::fromLocal8Bit(fromEnv);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pids of the fake agents started so far, from the files they leave.
std::vector<pid_t> agentPids(const QString& home) {
    std::vector<pid_t> out;
    const QDir dir(home + QStringLiteral("/.e2e/pids"));
    for (const QString& name : dir.entryList(QDir::Files)) {
        bool ok = false;
        const int pid = readAll(dir.filePath(name)).trimmed().toInt(&ok);
        if (ok && pid > 0) out.push_back(static_cast<pid_t>(pid));
    }
    return out;
}

bool anyAlive(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) {
        if (::kill(pid, 0) == 0 || errno != ESRCH) return true;
    }
    return false;
}

// The processes whose parent is this one.
int childProcessCount() {
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (entry.isEmpty() || !entry.front().isDigit()) continue;
        const QByteArray stat = readAll(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        // "pid (comm) state ppid ..."; comm may hold blanks, so read after its ")".
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0) continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self.toLatin1()) ++count;
    }
    return count;
}

std::size_t indexOf(const std::vector<Uuid>& ids, const Uuid& id) {
    return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

}  // namespace

class FirstHourTest : public QObject {
    Q_OBJECT

    QString root_;
    std::unique_ptr<GraphRig> rig_;
    bool active_ = true;
    std::optional<QDBusConnection> serverBus_;
    std::unique_ptr<FakeNotificationServer> server_;
    int step_ = 0;

    QString home() const { return root_ + QStringLiteral("/home"); }

    GraphRig::Options rigOptions() {
        GraphRig::Options o;
        o.tools = true;
        o.quitApplication = [] { QCoreApplication::quit(); };
        o.applicationActive = [this] { return active_; };
        // dbus-run-session's, where this test serves the notifications.
        o.bus = QDBusConnection::sessionBus();
        return o;
    }

    bool start() {
        rig_ = std::make_unique<GraphRig>(root_, rigOptions());
        rig_->graph->window().move(0, 0);
        // Typed keys go to the active window, which a compositor makes so a
        // little after it shows (Xvfb, with no window manager, never does).
        if (!rig_->show()) return false;
        if (onWayland() && !waitActive(&rig_->graph->window())) return false;
        return rig_->toolsSettled();
    }

    // Until the session's screen shows `text`; else says what it shows.
    static bool screenShows(const SessionController& session, const std::string& text) {
        if (QTest::qWaitFor([&] { return orvane::testing::screenOf(session).find(text) != std::string::npos; },
                            kAgentTimeoutMs))
            return true;
        qWarning("\"%s\" not on the screen of %s (%d rows, running %d), which shows:\n%s", text.c_str(),
                 session.displayTitle().c_str(), session.engine().visibleRowCount(), session.engine().isRunning(),
                 orvane::testing::screenOf(session).c_str());
        return false;
    }

    static bool onWayland() { return QGuiApplication::platformName() == QStringLiteral("wayland"); }

    // Until `window` has the keyboard. A Wayland client cannot take it, so
    // Qt's own wait does not apply there: the compositor gives it.
    static bool waitActive(QWidget* window) {
        if (!onWayland()) return QTest::qWaitForWindowActive(window);
        // A loaded compositor can drop the first focus; the user clicks the
        // main window again, as they would.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 4000)) return true;
            if (qobject_cast<orvane::MainWindow*>(window) != nullptr)
                sway({QStringLiteral("[pid=%1]").arg(QCoreApplication::applicationPid()), QStringLiteral("focus")});
        }
        // Says who has the keyboard instead.
        QWidget* active = QApplication::activeWindow();
        QWindow* focus = QGuiApplication::focusWindow();
        qWarning("the window never became active: active %s/%s, focus window %s/%s, application state %d, sway focus pid %lld", active ? active->metaObject()->className() : "none",
                 active ? qPrintable(active->objectName()) : "", focus ? focus->metaObject()->className() : "none",
                 focus ? qPrintable(focus->objectName()) : "", int(QGuiApplication::applicationState()),
                 static_cast<long long>(focusedPid().value_or(-1)));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) qWarning("visible top level %s/%s", w->metaObject()->className(), qPrintable(w->objectName()));
        return false;
    }

    // A command to the headless sway the run started.
    static bool sway(const QStringList& command) {
        QProcess swaymsg;
        swaymsg.start(QStringLiteral("swaymsg"), command);
        return swaymsg.waitForFinished(10000) && swaymsg.exitCode() == 0;
    }

    // The process whose window sway has focused; none while an empty
    // workspace is shown.
    static std::optional<qint64> focusedPid() {
        QProcess swaymsg;
        swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree"), QStringLiteral("-r")});
        if (!swaymsg.waitForFinished(10000)) return std::nullopt;
        std::optional<qint64> found;
        std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
            if (node.value(QStringLiteral("focused")).toBool() && node.contains(QStringLiteral("pid")))
                found = node.value(QStringLiteral("pid")).toInteger();
            for (const char* children : {"nodes", "floating_nodes"})
                for (const QJsonValue& child : node.value(QString::fromLatin1(children)).toArray()) walk(child.toObject());
        };
        walk(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object());
        return found;
    }

    // A token from the compositor, as a notification server asks for one.
    static QString compositorToken() {
        QProcess tool;
        tool.start(QStringLiteral(ORVANE_WAYLAND_TOKEN_TOOL), {});
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0) return {};
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // The window as the display server shows it. A Wayland client cannot
    // read the screen, so there the compositor's output is read with grim;
    // the one window fills it from the origin (run_e2e.sh sets sway so).
    QImage windowShot() {
        QWidget& window = rig_->graph->window();
        if (onWayland()) {
            QProcess grim;
            grim.start(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")});
            if (!grim.waitForFinished(10000) || grim.exitCode() != 0) return {};
            QImage output;
            output.loadFromData(grim.readAllStandardOutput(), "PPM");
            return output.copy(QRect(QPoint(0, 0), window.size()));
        }
        QScreen* screen = window.screen();
        return screen != nullptr ? screen->grabWindow(window.winId()).toImage() : QImage();
    }

    // The window as the display server shows it, kept as this step's artefact.
    QImage screenshot(const char* name) {
        QCoreApplication::processEvents();
        // A Wayland client paints when the compositor asks for a frame, and
        // the compositor shows it at its next one: a picture taken at once
        // can be the frame before.
        if (onWayland()) QTest::qWait(150);
        const QImage shot = windowShot();
        const QString file = artefactsFolder() + QStringLiteral("/step%1-%2.png").arg(++step_).arg(QString::fromUtf8(name));
        if (!shot.isNull()) shot.save(file);
        return shot;
    }

    PaneView* paneOf(const SessionController& session) {
        WorkspaceView* workspace = rig_->root().workspace();
        if (workspace == nullptr) return nullptr;
        for (PaneView* pane : workspace->findChildren<PaneView*>()) {
            if (pane->session() == &session) return pane;
        }
        return nullptr;
    }

    // Whether the X server shows the middle of `widget` (of `area` in it
    // when given) in `colour`.
    bool shows(const QWidget* widget, const Color& colour, std::optional<QRect> area = std::nullopt) {
        if (widget == nullptr || !widget->isVisible()) return false;
        QWidget& window = rig_->graph->window();
        const QImage shot = windowShot();
        const QPoint at = widget->mapTo(&window, area.value_or(widget->rect()).center());
        if (!shot.rect().contains(at)) return false;
        const QColor seen = shot.pixelColor(at);
        const QColor want = qColor(colour);
        return std::abs(seen.red() - want.red()) <= 3 && std::abs(seen.green() - want.green()) <= 3 &&
               std::abs(seen.blue() - want.blue()) <= 3;
    }

    // Whether the pane's status dot shows the colour of `status`.
    bool dotShows(const SessionController& session, SessionStatus status) {
        // Painted first: the grab runs no events, so the dot stays.
        QCoreApplication::processEvents();
        PaneView* pane = paneOf(session);
        return shows(pane != nullptr ? pane->findChild<QLabel*>(QStringLiteral("statusDot")) : nullptr, color(status));
    }

    // Whether the session's row in the sidebar shows `status`: its dot's
    // colour on screen, for a dot that does not breathe (working and waiting
    // ones pulse, so only the row's state is read for them).
    bool sidebarShows(const SessionController& session, SessionStatus status) {
        QCoreApplication::processEvents();
        SessionRow* row = nullptr;
        for (SessionRow* candidate : rig_->root().sidebar()->findChildren<SessionRow*>())
            if (candidate->sessionID() == session.id() && candidate->isVisible()) row = candidate;
        if (row == nullptr || row->look().status != status || row->dot()->status() != status) return false;
        if (status == SessionStatus::working || status == SessionStatus::waiting) return true;
        return shows(row, color(status), row->dot()->rect());
    }

    // The sidebar's header of the project.
    QWidget* projectHeader(const Uuid& projectID) {
        for (ProjectSection* section : rig_->root().sidebar()->findChildren<ProjectSection*>())
            if (section->projectID() == projectID) return section;
        return nullptr;
    }

    TerminalView* terminalOf(SessionController& session) {
        TerminalHost* host = TerminalHost::find(session);
        return host != nullptr ? host->terminalView() : nullptr;
    }

    // What the user types, key by key, into the session's terminal.
    void type(SessionController& session, const QString& text) {
        TerminalView* view = terminalOf(session);
        QVERIFY(view != nullptr);
        QTest::keyClicks(view, text);
        QTest::keyClick(view, Qt::Key_Return);
    }

    QByteArray claudeKeys(const std::string& id) const {
        return readAll(home() + QStringLiteral("/.e2e/claude-") + QString::fromStdString(id) + QStringLiteral(".keys"));
    }

    // An ActionInvoked for `id` from a connection that does not own the
    // notification service; answered by the bus once it has been passed on.
    void forgeApprove(uint id) {
        QDBusConnection forger =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("e2e-forger"));
        QVERIFY(forger.isConnected());
        QDBusMessage message = QDBusMessage::createSignal(kNotificationsPath, kNotificationsService,
                                                          QStringLiteral("ActionInvoked"));
        message.setArguments({id, QString::fromUtf8(NotificationContent::approveAction.data(),
                                                     static_cast<qsizetype>(NotificationContent::approveAction.size()))});
        QVERIFY(forger.send(message));
        (void)forger.interface()->isServiceRegistered(kNotificationsService);
        // The application's connection has read it too once its own call returns.
        (void)QDBusConnection::sessionBus().interface()->isServiceRegistered(kNotificationsService);
        QVERIFY(orvane::testing::deliverPosted());
        QDBusConnection::disconnectFromBus(QStringLiteral("e2e-forger"));
    }


    // The X server's mouse and keyboard, as a user's: xdotool, with the
    // event loop running while it types.
    static bool xdotool(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        if (!p.waitForStarted(5000)) return false;
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000)) return false;
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Every byte each fake agent has read, by its log's name (an empty log
    // is none).
    QMap<QString, QByteArray> keyLogs() const {
        QMap<QString, QByteArray> out;
        const QDir dir(home() + QStringLiteral("/.e2e"));
        for (const QString& name : dir.entryList({QStringLiteral("*.keys")}, QDir::Files)) {
            if (QByteArray bytes = readAll(dir.filePath(name)); !bytes.isEmpty()) out[name] = bytes;
        }
        return out;
    }

    // A click into the terminal of `clicked`, a 40-character line and
    // Return typed through the X server: exactly those bytes reach that
    // agent and none any other, the panes stay as they were, and the close
    // command then names the clicked session.
    void clickAndType(SessionController& clicked, const Uuid& projectID) {
        const QByteArray line = "add six tests to the parser and run them";
        QCOMPARE(line.size(), 40);
        QVERIFY(clicked.resumeID().has_value());
        const std::string_view kind = rawValue(clicked.kind());
        const QString log = QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size())) + QLatin1Char('-') +
                            QString::fromStdString(*clicked.resumeID()) + QStringLiteral(".keys");
        const QMap<QString, QByteArray> before = keyLogs();
        const std::size_t panes = rig_->store().layoutForProject(projectID).leafIDs().size();
        TerminalView* terminal = terminalOf(clicked);
        QVERIFY(terminal != nullptr && terminal->isVisible());
        const QPoint at = terminal->mapToGlobal(terminal->rect().center());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_COMPARE(rig_->store().selectedSessionID(), std::optional(clicked.id()));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), QString::fromLatin1(line)}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_COMPARE_WITH_TIMEOUT(keyLogs().value(log), before.value(log) + line + "\r", 10000);
        QMap<QString, QByteArray> after = keyLogs();
        after.remove(log);
        QMap<QString, QByteArray> others = before;
        others.remove(log);
        QCOMPARE(after, others);
        QCOMPARE(rig_->store().layoutForProject(projectID).leafIDs().size(), panes);
        QCOMPARE(rig_->store().focusedLeafOfProject(projectID),
                 rig_->store().layoutForProject(projectID).leafIDOfSession(clicked.id()));
        QCOMPARE(QApplication::focusWidget(), terminal);

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+w")}));
        QTRY_COMPARE(rig_->store().sessionPendingClose(), std::optional(clicked.id()));
        CloseSessionSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = rig_->graph->shell().closeSheet()) != nullptr && sheet->isVisible());
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(rig_->store().sessionPendingClose(), std::nullopt);
        QVERIFY(rig_->store().sessionWithID(clicked.id()) != nullptr);
    }

    // Ctrl+Shift+Q and the quit sheet's Quit: the event loop ends, the store
    // saves on the way, every agent ends.
    void quitFromTheSheet() {
        const std::vector<pid_t> pids = agentPids(home());
        rig_->graph->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig_->graph->window()));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &rig_->graph->window(), Qt::Key_Q,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QuitSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = rig_->graph->shell().quitSheet()) != nullptr && sheet->isVisible());
        QTimer::singleShot(0, sheet, [sheet] { QTest::mouseClick(sheet->quitButton(), Qt::LeftButton); });
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(3); });
        QCOMPARE(QApplication::exec(), 0);
        rig_.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!anyAlive(pids), 10000);
    }

    SessionController* sessionOfKind(SessionKind kind) {
        for (SessionController* s : rig_->store().sessions())
            if (s->kind() == kind) return s;
        return nullptr;
    }

private slots:
    void initTestCase() {
        const QString platform = QGuiApplication::platformName();
        QVERIFY2(platform == QStringLiteral("xcb") || platform == QStringLiteral("wayland"), qPrintable(platform));
        QVERIFY2(!qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty(), "run under dbus-run-session");
        QDir().mkpath(artefactsFolder());
        const QByteArray fromEnv = qgetenv("ORVANE_E2E_ROOT");
        root_ = fromEnv.isEmpty() ? artefactsFolder() + QStringLiteral("/root") : QString::fromLocal8Bit(fromEnv);
        QDir(root_).removeRecursively();
        QVERIFY(QDir().mkpath(root_ + QStringLiteral("/home")));
        root_ = QDir(root_).canonicalPath();

        // The fake agents, first on PATH, all three installed and signed in.
        QVERIFY(QDir().mkpath(root_ + QStringLiteral("/bin")));
        for (const char* name : {"claude", "codex", "gemini"}) {
            const QString to = root_ + QStringLiteral("/bin/") + QString::fromUtf8(name);
            QVERIFY(QFile::copy(QStringLiteral(ORVANE_E2E_AGENTS) + QLatin1Char('/') + QString::fromUtf8(name), to));
            QVERIFY(QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        orvane::testing::writeFile(home() + QStringLiteral("/.claude/.credentials.json"), "{}");
        orvane::testing::writeFile(home() + QStringLiteral("/.codex/auth.json"), "{}");
        orvane::testing::writeFile(home() + QStringLiteral("/.gemini/oauth_creds.json"), "{}");

        serverBus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("e2e-notifications"));
        server_ = std::make_unique<FakeNotificationServer>(
            *serverBus_, QStringList{QStringLiteral("actions"), QStringLiteral("body")});
        QVERIFY(server_->start());
    }

    void cleanupTestCase() {
        const std::vector<pid_t> pids = agentPids(home());
        rig_.reset();
        // Nothing outlives the program: every agent ends with its terminal.
        QTRY_VERIFY_WITH_TIMEOUT(!anyAlive(pids), 10000);
        if (server_) server_->stop();
    }

    void firstHour() {
        // 1. First start, no state: the empty state; a folder becomes the
        // first project, the launcher opens, Return starts Claude in the pane.
        QVERIFY(start());
        QCOMPARE(rig_->root().content(), Content::emptyState);
        QVERIFY(rig_->store().projects().empty());
        screenshot("empty-state");
        auto* choose = rig_->root().contentWidget()->findChild<QAbstractButton*>(QStringLiteral("emptyStateAction"));
        QVERIFY(choose != nullptr && choose->isVisible());
        const std::string projectPath = rig_->folder("projects/parser");
        rig_->folders.push_back(projectPath);
        QTest::mouseClick(choose, Qt::LeftButton);
        QCOMPARE(rig_->store().projects().size(), 1u);
        const Project project = rig_->store().projects().front();
        QCOMPARE(project.path, projectPath);
        LauncherSheet* launcher = nullptr;
        QTRY_VERIFY((launcher = rig_->root().launcher()) != nullptr && launcher->isVisible());
        QCOMPARE(launcher->state().kind, SessionKind::claude);
        screenshot("launcher");
        // A compositor gives the sheet the keyboard once it has mapped it.
        if (onWayland()) QVERIFY(waitActive(launcher));
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : launcher, Qt::Key_Return);
        QCOMPARE(rig_->store().sessions().size(), 1u);
        SessionController* claude = rig_->store().sessions().front();
        QCOMPARE(claude->kind(), SessionKind::claude);
        QTRY_VERIFY(rig_->root().launcher() == nullptr);
        QTRY_COMPARE(rig_->root().content(), Content::workspace);
        QVERIFY(screenShows(*claude, "Welcome to Claude Code"));
        QTRY_VERIFY(paneOf(*claude) != nullptr && terminalOf(*claude) != nullptr && terminalOf(*claude)->isVisible());
        QCOMPARE(claude->status(), SessionStatus::ready);
        QTRY_VERIFY(dotShows(*claude, SessionStatus::ready));
        QTRY_VERIFY(sidebarShows(*claude, SessionStatus::ready));
        screenshot("claude-started");

        // 2. The agent works: the user's prompt wakes it, its title names the
        // task, and its transcript is bound. The user goes to another window
        // as soon as it is sent: the agent's question, which shows as soon as
        // its prompt is drawn, finds them away.
        type(*claude, QStringLiteral("fix the parser"));
        active_ = false;
        QTRY_COMPARE(claude->status(), SessionStatus::working);
        QTRY_VERIFY(dotShows(*claude, SessionStatus::working));
        QTRY_VERIFY(sidebarShows(*claude, SessionStatus::working));
        const QString claudeFolder = home() + QStringLiteral("/.claude/projects/") +
                                     QString::fromStdString(TranscriptBinding::claudeFolderName(projectPath));
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(claudeFolder).entryList({QStringLiteral("*.jsonl")}, QDir::Files).isEmpty(),
                                 kAgentTimeoutMs);
        const QString transcript =
            claudeFolder + QLatin1Char('/') + QDir(claudeFolder).entryList({QStringLiteral("*.jsonl")}, QDir::Files).front();
        const std::string claudeID = QFileInfo(transcript).completeBaseName().toStdString();
        QTRY_VERIFY_WITH_TIMEOUT(claude->transcriptPath() == std::optional(transcript.toStdString()), kAgentTimeoutMs);
        QTRY_COMPARE(claude->resumeID(), std::optional(claudeID));
        QTRY_COMPARE(claude->displayTitle(), std::string("Fix the parser"));
        screenshot("claude-working");

        // 3. It asks for a permission while the user is in another window:
        // waiting, in the pane and in a notification with Approve and Deny.
        QVERIFY(screenShows(*claude, "Do you want to make this edit"));
        QTRY_VERIFY_WITH_TIMEOUT(claude->status() == SessionStatus::waiting, kAgentTimeoutMs);
        QVERIFY(claude->pendingRequest().has_value());
        QTRY_VERIFY(dotShows(*claude, SessionStatus::waiting));
        QTRY_VERIFY(sidebarShows(*claude, SessionStatus::waiting));
        QTRY_VERIFY_WITH_TIMEOUT(!server_->notifies.empty(), 10000);
        const auto& posted = server_->notifies.back();
        QVERIFY(posted.actions.contains(QString::fromUtf8(NotificationContent::approveAction.data())));
        QVERIFY(posted.actions.contains(QString::fromUtf8(NotificationContent::denyAction.data())));
        const uint notification = *server_->visible.rbegin();
        QVERIFY(claude->needsAttention());
        screenshot("claude-waiting");
        // Folded, the project shows the waiting session's dot on its header.
        QWidget* header = projectHeader(project.id);
        QVERIFY(header != nullptr);
        auto* chevron = header->findChild<QAbstractButton*>(QStringLiteral("chevron"));
        QVERIFY(chevron != nullptr);
        QTest::mouseClick(chevron, Qt::LeftButton);
        QTRY_VERIFY(rig_->store().collapsedProjects().contains(project.id));
        QTRY_VERIFY(shows(projectHeader(project.id)->findChild<QWidget*>(QStringLiteral("attentionDot")),
                          color(SessionStatus::waiting)));
        screenshot("sidebar-folded-waiting");
        QTest::mouseClick(projectHeader(project.id)->findChild<QAbstractButton*>(QStringLiteral("chevron")),
                          Qt::LeftButton);
        QTRY_VERIFY(!rig_->store().collapsedProjects().contains(project.id));

        if (onWayland()) {
            // The user is on another workspace and clicks the notification:
            // the server's activation token brings the window forward.
            QVERIFY(sway({QStringLiteral("workspace"), QStringLiteral("2")}));
            QTRY_COMPARE(focusedPid(), std::optional<qint64>());
            const QString token = compositorToken();
            QVERIFY(!token.isEmpty());
            server_->emitToken(notification, token);
            server_->emitAction(notification, QString::fromUtf8(NotificationContent::defaultAction.data()));
            QTRY_COMPARE(focusedPid(), std::optional<qint64>(QCoreApplication::applicationPid()));
            // sway 1.7 changes the workspace for an activation without drawing
            // the output again; naming the workspace it shows draws it.
            QVERIFY(sway({QStringLiteral("workspace"), QStringLiteral("1")}));
            screenshot("notification-brought-forward");
        }
        const QByteArray typedBefore = claudeKeys(claudeID);
        QCOMPARE(typedBefore, QByteArray("fix the parser\r"));
        // Another connection's forged Approve does nothing.
        forgeApprove(notification);
        QCOMPARE(claudeKeys(claudeID), typedBefore);
        QCOMPARE(claude->status(), SessionStatus::waiting);
        QVERIFY(claude->pendingRequest().has_value());

        // The user's Approve: Enter, once; the turn ends, the notification goes.
        server_->emitAction(notification, QString::fromUtf8(NotificationContent::approveAction.data()));
        QTRY_COMPARE_WITH_TIMEOUT(claudeKeys(claudeID), typedBefore + "\r", 10000);
        QVERIFY(screenShows(*claude, "Fixed the parser."));
        QTRY_VERIFY(!server_->visible.contains(notification));
        QTRY_VERIFY_WITH_TIMEOUT(claude->status() == SessionStatus::idle, kAgentTimeoutMs);
        QTRY_VERIFY(dotShows(*claude, SessionStatus::idle));
        QTRY_VERIFY(sidebarShows(*claude, SessionStatus::idle));
        // A second forged Approve, after the answer, changes nothing either.
        forgeApprove(notification);
        QCOMPARE(claudeKeys(claudeID), typedBefore + "\r");
        QCOMPARE(claude->status(), SessionStatus::idle);
        screenshot("claude-idle");

        // 4. Codex beside it in a split pane; it finishes and ends while the
        // user is away, and calls for attention once.
        active_ = true;
        auto* splitRight = paneOf(*claude)->findChild<QAbstractButton*>(QStringLiteral("splitRight"));
        QVERIFY(splitRight != nullptr);
        QTest::mouseClick(splitRight, Qt::LeftButton);
        QTRY_COMPARE(rig_->store().layoutForProject(project.id).leafIDs().size(), 2u);
        const auto leaves = rig_->store().layoutForProject(project.id).leafIDs();
        const Uuid codexLeaf = rig_->store().layoutForProject(project.id).leafIDOfSession(claude->id()) == leaves[0]
                                   ? leaves[1]
                                   : leaves[0];
        PaneView* emptyPane = nullptr;
        QTRY_VERIFY([&] {
            for (PaneView* pane : rig_->root().workspace()->findChildren<PaneView*>())
                if (pane->leafID() == codexLeaf && pane->isVisible()) emptyPane = pane;
            return emptyPane != nullptr;
        }());
        QTest::mouseClick(emptyPane, Qt::LeftButton, {}, emptyPane->rect().center());
        QTRY_VERIFY((launcher = rig_->root().launcher()) != nullptr && launcher->isVisible());
        QAbstractButton* codexCard = nullptr;
        for (QAbstractButton* card : launcher->kindCards())
            if (card->text() == QStringLiteral("Codex")) codexCard = card;
        QVERIFY(codexCard != nullptr);
        QTest::mouseClick(codexCard, Qt::LeftButton);
        QCOMPARE(launcher->state().kind, SessionKind::codex);
        QTest::mouseClick(launcher->launchButton(), Qt::LeftButton);
        QCOMPARE(rig_->store().sessions().size(), 2u);
        SessionController* codex = rig_->store().sessions().back();
        QCOMPARE(codex->kind(), SessionKind::codex);
        QCOMPARE(rig_->store().layoutForProject(project.id).sessionIDOfLeaf(codexLeaf), std::optional(codex->id()));
        QVERIFY(screenShows(*codex, "OpenAI Codex"));
        QTRY_VERIFY(terminalOf(*codex) != nullptr && terminalOf(*codex)->isVisible());
        QSignalSpy attention(codex, &SessionController::attentionNeeded);
        type(*codex, QStringLiteral("add a test"));
        QTRY_COMPARE(codex->status(), SessionStatus::working);
        QTRY_VERIFY_WITH_TIMEOUT(codex->transcriptPath().has_value(), kAgentTimeoutMs);
        QVERIFY(QString::fromStdString(*codex->transcriptPath()).startsWith(home() + QStringLiteral("/.codex/sessions/")));
        QVERIFY(screenShows(*codex, "Added a test"));
        screenshot("codex-beside");
        const std::size_t codexNotesBefore = server_->notifies.size();
        type(*codex, QStringLiteral("/quit"));
        active_ = false;
        QTRY_VERIFY_WITH_TIMEOUT(codex->status() == SessionStatus::done, kAgentTimeoutMs);
        QTRY_VERIFY(dotShows(*codex, SessionStatus::done));
        QTRY_VERIFY(sidebarShows(*codex, SessionStatus::done));
        QTRY_COMPARE(server_->notifies.size(), codexNotesBefore + 1);
        QVERIFY(codex->needsAttention());
        // Every tick of the session's timers later it has not called again.
        std::vector<std::unique_ptr<QSignalSpy>> ticks;
        for (QTimer* timer : codex->findChildren<QTimer*>())
            if (timer->isActive()) ticks.push_back(std::make_unique<QSignalSpy>(timer, &QTimer::timeout));
        QVERIFY(!ticks.empty());
        QTRY_VERIFY_WITH_TIMEOUT(std::ranges::all_of(ticks, [](const auto& spy) { return !spy->isEmpty(); }),
                                 2 * orvane::TranscriptFollower::telemetryTickMs);
        QVERIFY(orvane::testing::deliverPosted());
        QCOMPARE(attention.count(), 1);
        QCOMPARE(server_->notifies.size(), codexNotesBefore + 1);
        active_ = true;
        screenshot("codex-done");

        // 5. Ctrl+Shift+Q: the quit sheet lists the live session; confirming
        // saves state.json (0600) and ends every child.
        const std::vector<pid_t> firstRun = agentPids(home());
        QCOMPARE(firstRun.size(), 2u);
        const auto savedLayout = rig_->store().layoutForProject(project.id);
        const auto savedLeaves = savedLayout.leafIDs();
        QVERIFY(savedLayout.leafIDOfSession(claude->id()).has_value());
        const std::size_t claudeSlot = indexOf(savedLeaves, *savedLayout.leafIDOfSession(claude->id()));
        // The user is back in the window: it has the keyboard.
        rig_->graph->window().activateWindow();
        // A Wayland client cannot take the keyboard: the user clicks the window.
        if (onWayland())
            QVERIFY(sway({QStringLiteral("[pid=%1]").arg(QCoreApplication::applicationPid()), QStringLiteral("focus")}));
        QVERIFY(waitActive(&rig_->graph->window()));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &rig_->graph->window(), Qt::Key_Q,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QuitSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = rig_->graph->shell().quitSheet()) != nullptr && sheet->isVisible());
        QCOMPARE(sheet->listedTitles(), QStringList{QStringLiteral("Fix the parser")});
        screenshot("quit-sheet");
        // The program's own way out: the event loop ends, the store saves on
        // the way.
        bool confirmed = false;
        QTimer::singleShot(0, sheet, [sheet, &confirmed] {
            confirmed = true;
            QTest::mouseClick(sheet->quitButton(), Qt::LeftButton);
        });
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(3); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(confirmed);
        const QString stateFile = root_ + QStringLiteral("/data/Orvane/state.json");
        QVERIFY(QFile::exists(stateFile));
        QCOMPARE(std::filesystem::status(stateFile.toStdString()).permissions(),
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        QVERIFY(readAll(stateFile).contains(QByteArray::fromStdString(claudeID)));
        QTRY_VERIFY_WITH_TIMEOUT(!anyAlive(firstRun), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(childProcessCount(), 0, 10000);
        rig_.reset();

        // 6. The second start restores the project, the layout and Claude
        // resumed in its pane.
        QVERIFY(start());
        QCOMPARE(rig_->store().projects().size(), 1u);
        QCOMPARE(rig_->store().projects().front().id, project.id);
        QCOMPARE(rig_->store().projects().front().path, projectPath);
        QTRY_COMPARE(rig_->store().sessions().size(), 1u);
        SessionController* resumed = rig_->store().sessions().front();
        QCOMPARE(resumed->kind(), SessionKind::claude);
        QCOMPARE(resumed->command(), std::optional("claude --resume '" + claudeID + "'"));
        // The same panes, Claude in the one it had (the leaves' ids are the file's own).
        const auto restored = rig_->store().layoutForProject(project.id);
        QCOMPARE(restored.leafIDs().size(), savedLeaves.size());
        QVERIFY(restored.leafIDOfSession(resumed->id()).has_value());
        QCOMPARE(indexOf(restored.leafIDs(), *restored.leafIDOfSession(resumed->id())), claudeSlot);
        QTRY_COMPARE(rig_->root().content(), Content::workspace);
        QVERIFY(screenShows(*resumed, "Resumed conversation " + claudeID));
        QTRY_VERIFY(paneOf(*resumed) != nullptr && terminalOf(*resumed) != nullptr && terminalOf(*resumed)->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(resumed->transcriptPath() == std::optional(transcript.toStdString()), kAgentTimeoutMs);
        QTRY_VERIFY(dotShows(*resumed, SessionStatus::ready));
        QTRY_VERIFY(sidebarShows(*resumed, SessionStatus::ready));
        screenshot("second-start");
    }

    // Two agents side by side, as the first hour left them plus Codex in the
    // empty pane: the keys go to the terminal the user clicks, before and
    // after a quit and a restart.
    void keysReachTheClickedTerminal() {
        // The pointer and the keys come from the X server's own test input.
        if (onWayland()) QSKIP("types through the X server (xdotool)");
        QVERIFY(rig_ != nullptr);
        const Project project = rig_->store().projects().front();
        SessionController* claude = sessionOfKind(SessionKind::claude);
        QVERIFY(claude != nullptr);
        SessionController* codex = rig_->store().startSession(SessionKind::codex, project, std::nullopt, "");
        QCOMPARE(rig_->store().layoutForProject(project.id).leafIDs().size(), 2u);
        QVERIFY(screenShows(*codex, "OpenAI Codex"));
        QTRY_VERIFY_WITH_TIMEOUT(codex->resumeID().has_value(), kAgentTimeoutMs);
        // The started session's terminal has the keyboard.
        QTRY_COMPARE(QApplication::focusWidget(), terminalOf(*codex));
        screenshot("two-agents");
        clickAndType(*claude, project.id);
        QTRY_VERIFY_WITH_TIMEOUT(claude->status() != SessionStatus::ready, kAgentTimeoutMs);
        screenshot("typed-into-the-clicked-pane");

        quitFromTheSheet();
        QVERIFY(start());
        QTRY_COMPARE(rig_->store().sessions().size(), 2u);
        claude = sessionOfKind(SessionKind::claude);
        codex = sessionOfKind(SessionKind::codex);
        QVERIFY(claude != nullptr && codex != nullptr);
        QTRY_COMPARE(rig_->root().content(), Content::workspace);
        QVERIFY(screenShows(*codex, "OpenAI Codex"));
        QTRY_VERIFY_WITH_TIMEOUT(codex->resumeID().has_value() && claude->resumeID().has_value(), kAgentTimeoutMs);
        // The restored selection's terminal has the keyboard, in the focused pane.
        SessionController* selected = rig_->store().selectedSession();
        QVERIFY(selected != nullptr);
        QTRY_COMPARE(QApplication::focusWidget(), terminalOf(*selected));
        QCOMPARE(rig_->store().focusedLeafOfProject(project.id),
                 rig_->store().layoutForProject(project.id).leafIDOfSession(selected->id()));
        SessionController* other = selected == claude ? codex : claude;
        clickAndType(*other, project.id);
        screenshot("typed-after-restart");
    }

    // 7. Codex and Gemini ask as their current releases do: Codex blinks
    // "[ ! ] Action Required | <task> | <folder>", Gemini keeps its call "scheduled" under a steady
    // "✋ Action Required" title. Each waits at once and steadily, names
    // the call it asks about, and takes the Deny or Approve of its
    // notification as its own keys.
    void approvalsOfCodexAndGemini() {
        QVERIFY(rig_ != nullptr);
        const Project project = rig_->store().projects().front();
        const auto keysOf = [this](const char* kind, const std::optional<std::string>& id) {
            return id ? readAll(home() + QStringLiteral("/.e2e/") + QString::fromUtf8(kind) + QLatin1Char('-') +
                                QString::fromStdString(*id) + QStringLiteral(".keys"))
                      : QByteArray();
        };
        const auto newestActions = [this] {
            return server_->notifies.empty() ? QStringList() : server_->notifies.back().actions;
        };
        const QString approve = QString::fromUtf8(NotificationContent::approveAction.data());
        const QString deny = QString::fromUtf8(NotificationContent::denyAction.data());

        SessionController* codex = rig_->store().startSession(SessionKind::codex, project, std::nullopt, "");
        QVERIFY(screenShows(*codex, "OpenAI Codex"));
        QTRY_VERIFY(terminalOf(*codex) != nullptr && terminalOf(*codex)->isVisible());
        active_ = false;
        std::size_t notesBefore = server_->notifies.size();
        type(*codex, QStringLiteral("clean the build"));
        QTRY_VERIFY_WITH_TIMEOUT(codex->status() == SessionStatus::waiting, kAgentTimeoutMs);
        QTRY_COMPARE(codex->pendingRequest(), std::optional(ApprovalPolicy::Request{
                                                  "shell", "rm -rf build \xE2\x80\x94 Remove the stale build folder"}));
        QTRY_VERIFY(server_->notifies.size() > notesBefore && newestActions().contains(deny));
        const uint codexNote = *server_->visible.rbegin();
        // Steady through the blinks and past the silence threshold.
        const auto wait = codex->waitID();
        for (int sample = 0; sample < 80; ++sample) {
            QTest::qWait(100);
            QCOMPARE(codex->status(), SessionStatus::waiting);
        }
        QCOMPARE(codex->waitID(), wait);
        QCOMPARE(codex->displayTitle(), std::string("clean the build"));
        QTRY_VERIFY(dotShows(*codex, SessionStatus::waiting));
        // The pane's header names what it asks.
        QTRY_VERIFY(paneOf(*codex) != nullptr && paneOf(*codex)->findChild<QLabel*>(QStringLiteral("requestLabel")));
        QCOMPARE(paneOf(*codex)->findChild<QLabel*>(QStringLiteral("requestLabel"))->text(),
                 QStringLiteral("shell: rm -rf build \u2014 Remove the stale build folder"));
        screenshot("codex-waiting");
        QTRY_VERIFY_WITH_TIMEOUT(codex->resumeID().has_value(), kAgentTimeoutMs);
        const QByteArray codexTyped = keysOf("codex", codex->resumeID());
        server_->emitAction(codexNote, deny);
        QTRY_COMPARE_WITH_TIMEOUT(keysOf("codex", codex->resumeID()), codexTyped + "\x1B", 10000);
        QVERIFY(screenShows(*codex, "interrupted"));
        QTRY_VERIFY_WITH_TIMEOUT(codex->status() != SessionStatus::waiting, kAgentTimeoutMs);

        SessionController* gemini = rig_->store().startSession(SessionKind::gemini, project, std::nullopt, "");
        QVERIFY(screenShows(*gemini, "Gemini CLI"));
        QTRY_VERIFY(terminalOf(*gemini) != nullptr && terminalOf(*gemini)->isVisible());
        notesBefore = server_->notifies.size();
        type(*gemini, QStringLiteral("fix the parser"));
        QTRY_VERIFY_WITH_TIMEOUT(gemini->status() == SessionStatus::waiting, kAgentTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(gemini->pendingRequest(),
                                  std::optional(ApprovalPolicy::Request{"Edit", project.path + "/src/parser.c"}),
                                  kAgentTimeoutMs);
        QTRY_VERIFY(server_->notifies.size() > notesBefore && newestActions().contains(approve));
        const uint geminiNote = *server_->visible.rbegin();
        // Named after the prompt, never after its status title.
        QTRY_COMPARE_WITH_TIMEOUT(gemini->displayTitle(), std::string("fix the parser"), kAgentTimeoutMs);
        QTest::qWait(SessionController::statusTickMs * 5);
        QCOMPARE(gemini->status(), SessionStatus::waiting);
        QTRY_VERIFY(paneOf(*gemini) != nullptr && paneOf(*gemini)->findChild<QLabel*>(QStringLiteral("requestLabel")));
        QCOMPARE(paneOf(*gemini)->findChild<QLabel*>(QStringLiteral("requestLabel"))->text(),
                 QString::fromStdString("Edit: " + project.path + "/src/parser.c"));
        screenshot("gemini-waiting");
        QTRY_VERIFY_WITH_TIMEOUT(gemini->resumeID().has_value(), kAgentTimeoutMs);
        const QByteArray geminiTyped = keysOf("gemini", gemini->resumeID());
        server_->emitAction(geminiNote, approve);
        QTRY_COMPARE_WITH_TIMEOUT(keysOf("gemini", gemini->resumeID()), geminiTyped + "\r", 10000);
        QVERIFY(screenShows(*gemini, "Fixed the parser."));
        QTRY_VERIFY_WITH_TIMEOUT(gemini->status() == SessionStatus::idle, kAgentTimeoutMs);
        QCOMPARE(gemini->displayTitle(), std::string("fix the parser"));
        active_ = true;
        screenshot("gemini-idle");
    }
};

QTEST_MAIN(FirstHourTest)
#include "first_hour_test.moc"
