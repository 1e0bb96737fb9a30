// The program on its main road, measured whole: the object graph main()
// builds, over a temporary home with 15 projects and 20 saved shell
// sessions. Run by hand under an X server (xvfb-run) or offscreen:
//
//   road_bench start        start to the first painted window
//   road_bench start-empty  the same over an empty home (nothing saved yet)
//   road_bench idle         CPU of the 20 sessions idle for 30 s, and the
//                           timers that fired, by receiver
//   road_bench idle-folded  the same with every project folded in the
//                           sidebar (no session rows on screen)
//   road_bench idle-breathing  the same with one shell busy with a command
//                           (its dot breathes) and the other 19 idle
//   road_bench memory       resident memory with 10,000 lines of
//                           scroll-back in each of the 20 sessions
//   road_bench transcript   a transcript line written to the status shown
//   road_bench approval     each agent's approval prompt on screen to
//                           waiting shown (median, 95th percentile)
//   road_bench echo         a key typed into the selected shell to its
//                           echo painted, and the area that paint covered
//   road_bench scale        a home of 5,000 projects (the 20 sessions in the
//                           first of them): start to the first painted
//                           window, resident memory, and a click on a
//                           project's chevron to the repaint that shows it
//
// Each prints its figures on one line, then the median and p95 of every
// figure; nothing here is a pass or a fail. A number after the mode runs it
// that many times, each in a process of its own started from this one, and
// sums up the figures of all (start, memory and scale run 5 times unless told):
//
//   road_bench start 9
//
// Wake-ups are the timer events and socket notifier activations this
// process handles; the idle modes also give them without the bench's own
// timer, and the CPU of the programs the process started (lsof, ps, git). In the idle modes the X server's are counted beside them
// where it can be found (the peer of a connection to $DISPLAY's socket, its
// context switches in /proc); offscreen there is none.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QTimerEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QPaintEvent>
#include <QScrollArea>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/screen_square.hpp"
#include "app/platform/settings_store.hpp"
#include "bench/road/x_server_pid.hpp"
#include "app/platform/terminal/terminal_view.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/shell/app_graph.hpp"
#include "app/shell/app_shell.hpp"
#include "app/shell/main_window.hpp"
#include "app/sidebar/project_section.hpp"
#include "app/sidebar/sidebar_view.hpp"
#include "app/store/app_store.hpp"
#include "core/foundation/uuid.hpp"
#include "core/sessions/transcript_binding.hpp"

using namespace orvane;

namespace {

constexpr int kProjects = 15;
constexpr int kSessions = 20;
constexpr int kManyProjects = 5000;

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

void appendLine(const QString& path, const QByteArray& line) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(line + "\n");
}

// The name of the bench's own timers, so the counts can tell them apart
// from the program's.
const QString kBenchTimer = QStringLiteral("road_bench");

// Runs the event loop until `done` holds (looked at every 5 ms) or `ms`
// have passed.
bool runUntil(const std::function<bool()>& done, int ms) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    poll.setObjectName(kBenchTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(5);
    // Stopped on the way out: a limit not reached fires no later timer.
    QTimer limit;
    limit.setObjectName(kBenchTimer);
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(ms);
    loop.exec();
    return done();
}

// Runs the event loop, idle unless something happens, for `ms`.
void runFor(int ms) {
    QEventLoop loop;
    QTimer end;
    end.setObjectName(kBenchTimer);
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    end.start(ms);
    loop.exec();
}

// Every figure a mode measured, by name, in the order first noted.
std::vector<std::pair<std::string, std::vector<double>>> figures;
// Set in a process started by another road_bench: figures go to the parent.
bool childRun = false;

void note(const std::string& name, double value) {
    auto it = std::find_if(figures.begin(), figures.end(), [&](const auto& f) { return f.first == name; });
    if (it == figures.end()) it = figures.insert(figures.end(), {name, {}});
    it->second.push_back(value);
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void printFigures() {
    if (childRun) {
        for (const auto& [name, values] : figures)
            for (double v : values) std::printf("figure\t%s\t%.6g\n", name.c_str(), v);
        return;
    }
    for (const auto& [name, values] : figures)
        std::printf("  %-52s median %10.3f   p95 %10.3f   (%zu samples)\n", name.c_str(), percentile(values, 0.5),
                    percentile(values, 0.95), values.size());
}

std::int64_t monotonicNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Counts this process's wake-ups: timer events and socket notifier
// activations, whoever receives them, and apart those of the bench's own
// timers.
class WakeUpCount : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer || event->type() == QEvent::SockAct) {
            ++count;
            if (event->type() == QEvent::Timer && watched->objectName() == kBenchTimer) ++benchs;
        }
        return false;
    }
    long count = 0;
    long benchs = 0;
};

double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long residentKB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// The X server's process; none offscreen.
std::optional<pid_t> xServerPid() {
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") return std::nullopt;
    return orvane::bench::xServerPid();
}

// The process's context switches so far, voluntary and not: each is one of
// its wake-ups (or one taken from it).
std::optional<long> contextSwitches(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    long total = 0;
    bool found = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:")) {
            total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
            found = true;
        }
    }
    return found ? std::optional(total) : std::nullopt;
}

// A home with the saved state: 15 projects, 20 shell sessions (two in each
// of the first five projects, one in each of the others).
class Home {
public:
    explicit Home(bool withSessions, bool folded = false, int projectCount = kProjects) : root_(QDir::tempPath() + QStringLiteral("/orvane-road-bench-") +
                                             QString::number(QCoreApplication::applicationPid())) {
        QDir(root_).removeRecursively();
        for (const char* name : {"home", "data/Orvane", "config/Orvane", "projects"}) QDir().mkpath(path(name));
        qputenv("HOME", QFile::encodeName(path("home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        // A catalogue fetched just now: nothing reaches the network.
        const qint64 fetchedAt = QDateTime::currentSecsSinceEpoch() - 978307200;
        writeFile(path("data/Orvane/models.json"), QStringLiteral("{\"models\":{},\"fetchedAt\":%1}").arg(fetchedAt).toUtf8());
        writeFile(path("config/Orvane/settings.json"), "{\"appLanguage\":\"en\",\"welcomeTourSeen\":12}");

        // An empty home: nothing saved yet, as on the first start.
        if (projectCount == 0) return;
        QByteArray projects, restorable, collapsed;
        int placed = 0;
        for (int p = 0; p < projectCount; ++p) {
            const QString folder = path("projects") + QStringLiteral("/project-%1").arg(p);
            QDir().mkpath(folder);
            const QByteArray id = QByteArray::fromStdString(Uuid::random().text());
            if (p == 0) firstProject_ = id;
            if (folded) collapsed += (collapsed.isEmpty() ? "\"" : ",\"") + id + "\"";
            projects += (p ? "," : "") + QByteArray("{\"id\":\"") + id + "\",\"name\":\"project-" +
                        QByteArray::number(p) + "\",\"path\":\"" + folder.toUtf8() + "\",\"colorIndex\":" +
                        QByteArray::number(p % 8) + "}";
            const int count = !withSessions || p >= kProjects ? 0 : (p < kSessions - kProjects ? 2 : 1);
            if (count == 0) continue;
            QByteArray list;
            for (int s = 0; s < count; ++s, ++placed) {
                list += (s ? "," : "") + QByteArray("{\"kind\":\"shell\",\"title\":\"\",\"fontSize\":11.0") +
                        (s == 0 ? ",\"visibleSlot\":0}" : "}");
            }
            restorable += (restorable.isEmpty() ? "" : ",") + QByteArray("\"") + id + "\",[" + list + "]";
        }
        writeFile(path("data/Orvane/state.json"),
                  "{\"projects\":[" + projects + "],\"layouts\":[],\"templates\":[],\"usageCounts\":{},"
                  "\"selectedProjectID\":\"" + firstProject_ + "\",\"collapsedProjects\":[" + collapsed + "],\"restorable\":[" +
                      restorable + "]}");
        sessions_ = placed;
    }
    ~Home() { QDir(root_).removeRecursively(); }

    [[nodiscard]] QString path(const char* name) const { return root_ + QLatin1Char('/') + QString::fromUtf8(name); }
    [[nodiscard]] int sessions() const { return sessions_; }

private:
    QString root_;
    QByteArray firstProject_;
    int sessions_ = 0;
};

// The graph as main() builds it, but without the tray and the quit of the
// process.
std::unique_ptr<AppGraph> makeGraph() {
    AppGraphOptions o;
    o.shell.quitApplication = [] {};
    o.shell.useTray = false;
    return std::make_unique<AppGraph>(std::move(o));
}

// Notes the first paint of the window, when it arrives (what runs after it,
// such as the restore, is not part of it).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer& clock) : clock_(clock) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            elapsed = clock_.elapsed();
            paintedAt = monotonicNanoseconds();
            if (sessions) sessionsAtPaint = sessions();
        }
        return false;
    }
    std::function<std::size_t()> sessions;
    bool painted = false;
    qint64 elapsed = 0;
    std::int64_t paintedAt = 0;
    std::size_t sessionsAtPaint = 0;

private:
    const QElapsedTimer& clock_;
};

// Counts timer events by the receiver's class, and paints by the painted
// widget's class.
class TimerCount : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints[watched->metaObject()->className()];
        if (event->type() != QEvent::Timer) return false;
        QString name = QString::fromLatin1(watched->metaObject()->className());
        if (watched->objectName() == kBenchTimer) name = QStringLiteral("the bench's own");
        else if (auto* timer = qobject_cast<QTimer*>(watched)) {
            // A single shot set anew each time (the dots' breath) counts as one.
            name += timer->isSingleShot() ? QStringLiteral(" single shot") : QStringLiteral(" %1 ms").arg(timer->interval());
            if (QObject* owner = timer->parent())
                name += QStringLiteral(" of ") + QString::fromLatin1(owner->metaObject()->className());
        }
        ++counts[name.toStdString()];
        return false;
    }
    std::map<std::string, long> counts;
    std::map<std::string, long> paints;
};

bool sessionsStarted(AppGraph& graph, int expected) {
    return runUntil([&] { return int(graph.store().sessions().size()) >= expected; }, 20000);
}

// Until every shell has drawn its prompt.
bool shellsSettled(AppGraph& graph) {
    return runUntil(
        [&] {
            for (SessionController* s : graph.store().sessions()) {
                bool drawn = false;
                for (int r = 0; r < s->engine().visibleRowCount() && !drawn; ++r)
                    drawn = !s->engine().rowText(r).value_or("").empty();
                if (!drawn) return false;
            }
            return true;
        },
        30000);
}

// From main()'s first line, before the QApplication.
QElapsedTimer processClock;

// When the parent started this process, on the monotonic clock; nothing
// when it was started by hand.
std::optional<std::int64_t> execAt;

int benchStart(bool empty) {
    const qint64 applicationMade = processClock.elapsed();
    Home home(!empty, false, empty ? 0 : kProjects);
    const std::string name = empty ? "start empty" : "start";
    QElapsedTimer clock;
    clock.start();
    auto graph = makeGraph();
    FirstPaint paint(clock);
    paint.sessions = [&] { return graph->store().sessions().size(); };
    graph->window().installEventFilter(&paint);
    graph->window().show();
    graph->shell().windowShown();
    runUntil([&] { return paint.painted; }, 20000);
    const qint64 firstPaint = paint.elapsed;
    const std::int64_t paintedAt = paint.paintedAt;
    const bool started = sessionsStarted(*graph, home.sessions());
    // The sessions restore after the first paint.
    const qint64 restored = clock.elapsed();
    note(name + ": graph to first paint (ms)", double(firstPaint));
    if (started && !empty) note("start: graph to every session restored (ms)", double(restored));
    note(name + ": QApplication to first paint (ms)", double(applicationMade + firstPaint));
    if (execAt) note(name + ": exec to first paint (ms)", double(paintedAt - *execAt) / 1e6);
    std::printf("%s: first painted window %lld ms from the graph's construction, %lld ms with the QApplication's "
                "(%d projects, %zu of %d sessions restored at the paint, %zu %lld ms from the graph's construction%s)\n",
                name.c_str(), static_cast<long long>(firstPaint), static_cast<long long>(applicationMade + firstPaint), empty ? 0 : kProjects, paint.sessionsAtPaint,
                home.sessions(), graph->store().sessions().size(), static_cast<long long>(restored),
                started ? "" : ", not all");
    return 0;
}

enum class IdleCase { unfolded, folded, breathing };

int benchIdle(IdleCase which) {
    const bool folded = which == IdleCase::folded;
    Home home(true, folded);
    auto graph = makeGraph();
    graph->window().show();
    graph->shell().windowShown();
    if (!sessionsStarted(*graph, home.sessions()) || !shellsSettled(*graph)) {
        std::printf("idle: the sessions did not start\n");
        return 1;
    }
    const std::string prefix = which == IdleCase::folded ? "idle folded" : which == IdleCase::breathing ? "idle breathing" : "idle";
    if (which == IdleCase::breathing) {
        // One shell busy with a command, the others idle: its dot breathes.
        SessionController* busy = graph->store().sessions()[1];
        busy->engine().sendText("sleep 600\r");
        if (!runUntil([&] { return busy->status() == SessionStatus::working; }, 10000)) {
            std::printf("idle breathing: the session did not turn working\n");
            return 1;
        }
    }
    runFor(3000);
    TimerCount timers;
    qApp->installEventFilter(&timers);
    const double before = cpuSeconds();
    const double childrenBefore = childCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // Thirty windows of a second each, for the spread. The bench's own
    // timer that ends a window is one wake-up of each.
    long wakeUpsBefore = 0;
    long benchsBefore = 0;
    const std::optional<pid_t> xServer = xServerPid();
    const std::optional<long> xAtStart = xServer ? contextSwitches(*xServer) : std::nullopt;
    for (int window = 0; window < 30; ++window) {
        WakeUpCount wakeUps;
        qApp->installEventFilter(&wakeUps);
        const std::optional<long> xBefore = xServer ? contextSwitches(*xServer) : std::nullopt;
        const double windowCpu = cpuSeconds();
        const double windowChildren = childCpuSeconds();
        QElapsedTimer windowWall;
        windowWall.start();
        runFor(1000);
        const double windowSeconds = double(windowWall.elapsed()) / 1000.0;
        qApp->removeEventFilter(&wakeUps);
        note(prefix + ": % of one core per second", 100.0 * (cpuSeconds() - windowCpu) / windowSeconds);
        note(prefix + ": wake-ups per second", double(wakeUps.count) / windowSeconds);
        note(prefix + ": the program's wake-ups per second (the bench's left out)",
             double(wakeUps.count - wakeUps.benchs) / windowSeconds);
        // The programs it started and reaped (lsof, ps, git).
        note(prefix + ": its children's % of one core per second",
             100.0 * (childCpuSeconds() - windowChildren) / windowSeconds);
        if (const std::optional<long> xAfter = xServer ? contextSwitches(*xServer) : std::nullopt; xBefore && xAfter) {
            note(prefix + ": X server wake-ups per second", double(*xAfter - *xBefore) / windowSeconds);
        }
        wakeUpsBefore += wakeUps.count;
        benchsBefore += wakeUps.benchs;
    }
    const double cpu = cpuSeconds() - before;
    const double children = childCpuSeconds() - childrenBefore;
    const double seconds = double(wall.elapsed()) / 1000.0;
    qApp->removeEventFilter(&timers);
    const std::optional<long> xAtEnd = xServer ? contextSwitches(*xServer) : std::nullopt;
    const QString xWakeUps = xAtStart && xAtEnd
                                 ? QStringLiteral("%1 in the X server (pid %2)")
                                       .arg(double(*xAtEnd - *xAtStart) / seconds, 0, 'f', 2)
                                       .arg(*xServer)
                                 : QStringLiteral("the X server's not counted");
    std::printf("%s%s: %.2f %% of one core over %.1f s with %zu sessions, %.2f wake-ups per second (%s); timer "
                "events per second:",
                which == IdleCase::breathing ? "idle breathing" : "idle",
                folded ? " (every project folded)" : which == IdleCase::breathing ? " (one shell working)" : "",
                100.0 * cpu / seconds, seconds, graph->store().sessions().size(), double(wakeUpsBefore) / seconds,
                qPrintable(xWakeUps));
    std::vector<std::pair<std::string, long>> sorted(timers.counts.begin(), timers.counts.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [name, count] : sorted) std::printf(" %s %.2f;", name.c_str(), double(count) / seconds);
    std::printf(" paints per second:");
    for (const auto& [name, count] : timers.paints) std::printf(" %s %.1f;", name.c_str(), double(count) / seconds);
    std::map<int, int> statuses;
    for (SessionController* s : graph->store().sessions()) ++statuses[int(s->status().which())];
    std::printf(" sessions by status (ready, working, waiting, idle, done, failed):");
    for (int c = 0; c < 6; ++c) std::printf(" %d", statuses[c]);
    std::printf("; the program's own %.2f wake-ups per second, its children %.2f %% of one core\n",
                double(wakeUpsBefore - benchsBefore) / seconds, 100.0 * children / seconds);
    return 0;
}

int benchMemory() {
    Home home(true);
    auto graph = makeGraph();
    graph->window().show();
    graph->shell().windowShown();
    if (!sessionsStarted(*graph, home.sessions()) || !shellsSettled(*graph)) {
        std::printf("memory: the sessions did not start\n");
        return 1;
    }
    runFor(2000);
    const long settled = residentKB();
    // Log-like lines of 100 characters, each different.
    for (SessionController* s : graph->store().sessions()) {
        std::string chunk;
        for (int i = 0; i < 10'500; ++i) {
            char line[128];
            std::snprintf(line, sizeof line, "%06d 2026-12-26T10:00:00Z INFO worker[%03d] processed request /api/items/%08d in %4d ms\r\n",
                          i, i % 997, i * 7919, i % 1000);
            chunk += line;
            if (chunk.size() > 64 * 1024) {
                s->engine().feed(chunk);
                chunk.clear();
            }
        }
        s->engine().feed(chunk);
    }
    runFor(2000);
    std::size_t fewest = SIZE_MAX;
    for (SessionController* s : graph->store().sessions()) fewest = std::min(fewest, s->engine().screen().scrollbackSize());
    note("memory: resident with scroll-back (MB)", double(residentKB()) / 1024.0);
    note("memory: resident before the lines (MB)", double(settled) / 1024.0);
    std::printf("memory: %ld MB resident with %zu sessions, each with %zu lines of scroll-back or more (%ld MB before "
                "the lines)\n",
                residentKB() / 1024, graph->store().sessions().size(), fewest, settled / 1024);
    return 0;
}

// A Claude session silent past the threshold, its user having typed: each
// transcript line that changes the phase, and the time until the session's
// status follows.
int benchTranscript() {
    Home home(false);
    const QString bin = home.path("bin");
    QDir().mkpath(bin);
    // A Claude that draws nothing and reads what is typed.
    writeFile(bin + QStringLiteral("/claude"), "#!/bin/sh\nstty -echo\nexec cat > /dev/null\n");
    QFile::setPermissions(bin + QStringLiteral("/claude"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    AppGraphOptions o;
    o.shell.quitApplication = [] {};
    o.shell.useTray = false;
    o.store.captureLoginEnvironment = false;
    o.store.sessionInputs = [bin, homePath = home.path("home").toStdString()] {
        SessionInputs in;
        in.homeFolder = homePath;
        in.loginEnvironment = std::vector<std::string>{"PATH=" + bin.toStdString() + ":/usr/bin:/bin"};
        in.loginShell = "/bin/sh";
        in.locale = "C.UTF-8";
        return in;
    };
    auto graph = std::make_unique<AppGraph>(std::move(o));
    graph->window().show();
    graph->shell().windowShown();
    const Project project = graph->store().projects().front();
    SessionController* s = graph->store().startSession(SessionKind::claude, project, std::nullopt, "");
    const QString folder = home.path("home") + QStringLiteral("/.claude/projects/") +
                           QString::fromStdString(TranscriptBinding::claudeFolderName(project.path));
    // Under the id the session gave its Claude, as Claude writes it.
    const std::string conversation = s->conversationID().value_or(Uuid::random().text());
    const QString file = folder + QLatin1Char('/') + QString::fromStdString(conversation) + QStringLiteral(".jsonl");
    QDir().mkpath(folder);
    const QByteArray user = R"({"type":"user","message":{"role":"user","content":"go on"},"timestamp":"2026-12-26T10:00:00.000Z"})";
    const QByteArray answer =
        R"({"type":"assistant","message":{"role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"text","text":"Done."}],"usage":{"input_tokens":10,"output_tokens":5}},"timestamp":"2026-12-26T10:00:01.000Z"})";
    appendLine(file, user);
    s->engine().sendText("x");
    if (!runUntil([&] { return s->transcriptPath().has_value() && s->userHasInteracted(); }, 20000)) {
        std::printf("transcript: the transcript was not bound (%s, %s)\n", s->transcriptPath() ? "bound" : "no path",
                    s->userHasInteracted() ? "typed" : "not typed");
        return 1;
    }
    // Past the silence threshold.
    runFor(7000);
    // Between a turn's end (idle) and a tool call (waiting), back and forth.
    const QByteArray toolCall =
        R"({"type":"assistant","message":{"role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"tool_use","id":"toolu_1","name":"Edit","input":{"file_path":"a.c"}}],"usage":{"input_tokens":10,"output_tokens":5}},"timestamp":"2026-12-26T10:00:02.000Z"})";
    // Written at spread offsets from the ticks; timed to the reading (the
    // phase the transcript tick read) and to the status.
    std::vector<qint64> toRead, toStatus, readToStatus;
    WakeUpCount wakeUps;
    qApp->installEventFilter(&wakeUps);
    QElapsedTimer awake;
    awake.start();
    for (int i = 0; i < 12; ++i) {
        const bool toIdle = i % 2 == 0;
        const SessionStatus want = toIdle ? SessionStatus::idle : SessionStatus::waiting;
        const AgentPhase phase = toIdle ? AgentPhase::turnEnded : AgentPhase::awaitingApproval;
        runFor(300 + i * 370 % 4000);
        QElapsedTimer t;
        t.start();
        appendLine(file, toIdle ? answer : toolCall);
        if (!runUntil([&] { return s->agentPhase() == phase; }, 15000)) {
            std::printf("transcript: line %d was never read\n", i);
            return 1;
        }
        const qint64 read = t.elapsed();
        if (!runUntil([&] { return s->status() == want; }, 15000)) {
            std::printf("transcript: line %d never showed\n", i);
            return 1;
        }
        toRead.push_back(read);
        toStatus.push_back(t.elapsed());
        readToStatus.push_back(t.elapsed() - read);
    }
    qApp->removeEventFilter(&wakeUps);
    for (std::size_t i = 0; i < toStatus.size(); ++i) {
        note("transcript: written to read (ms)", double(toRead[i]));
        note("transcript: read to status (ms)", double(readToStatus[i]));
        note("transcript: written to status (ms)", double(toStatus[i]));
    }
    note("transcript: wake-ups per second", double(wakeUps.count) / (double(awake.elapsed()) / 1000.0));
    const auto summary = [](std::vector<qint64> v) {
        std::sort(v.begin(), v.end());
        return QStringLiteral("min %1, median %2, max %3 ms").arg(v.front()).arg(v[v.size() / 2]).arg(v.back());
    };
    std::printf("transcript: %zu lines; written to read %s; read to status %s; written to status %s (status tick %d ms, "
                "transcript tick %d ms)\n",
                toStatus.size(), qPrintable(summary(toRead)), qPrintable(summary(readToStatus)),
                qPrintable(summary(toStatus)), SessionController::statusTickMs, orvane::TranscriptFollower::telemetryTickMs);
    return 0;
}

// Fake agents that ask on "p" as the real ones do, and take Enter as the
// answer: Claude writes the tool call to its transcript and draws its
// prompt; Codex and Gemini draw theirs and title the window.
const char* const kAskingClaude = R"SH(#!/bin/bash
stty raw -echo
folder="$HOME/.claude/projects/$(pwd -P | sed 's/[^A-Za-z0-9]/-/g')"
mkdir -p "$folder"
file="$folder/$(</proc/sys/kernel/random/uuid).jsonl"
printf '%s\n' '{"type":"user","message":{"role":"user","content":"go"}}' >> "$file"
n=0
while c=$(dd bs=1 count=1 2>/dev/null; echo .) && [ "$c" != . ]; do
  case "$c" in
  p.) n=$((n+1))
      printf '%s\n' '{"type":"assistant","message":{"model":"claude-sonnet-4-5","content":[{"type":"tool_use","id":"t'$n'","name":"Edit","input":{"file_path":"a'$n'.c"}}]}}' >> "$file"
      printf '\033[2J\033[20;1H Do you want to make this edit to a%d.c?\r\n \xe2\x9d\xaf 1. Yes\r\n   2. No (esc)\r\n' $n ;;
  $'\r.') printf '%s\n' '{"type":"user","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"t'$n'","content":"ok"}]},"toolUseResult":{}}' >> "$file"
      printf '\033[2J\033[20;1H done %d\r\n' $n ;;
  esac
done
)SH";
const char* const kAskingCodex = R"SH(#!/bin/bash
stty raw -echo
while c=$(dd bs=1 count=1 2>/dev/null; echo .) && [ "$c" != . ]; do
  case "$c" in
  p.) printf '\033]0;[ ! ] Action Required | build it | app\007\033[2J\033[20;1H  Would you like to run the following command?\r\n  $ make\r\n\xe2\x80\xba 1. Yes, proceed (y)\r\n' ;;
  $'\r.') printf '\033]0;build it | app\007\033[2J\033[20;1H done\r\n' ;;
  esac
done
)SH";
const char* const kAskingGemini = R"SH(#!/bin/bash
stty raw -echo
while c=$(dd bs=1 count=1 2>/dev/null; echo .) && [ "$c" != . ]; do
  case "$c" in
  p.) printf '\033]0;\xe2\x9c\x8b  Action Required (app)\007\033[2J\033[20;1H Apply this change?\r\n \xe2\x97\x8f 1. Allow once\r\n' ;;
  $'\r.') printf '\033]0;\xe2\x97\x87  Ready (app)\007\033[2J\033[20;1H done\r\n' ;;
  esac
done
)SH";

bool screenHolds(const SessionController& s, const std::string& needle) {
    for (int r = 0; r < s.engine().visibleRowCount(); ++r) {
        if (s.engine().rowText(r).value_or("").find(needle) != std::string::npos) return true;
    }
    return false;
}

// Each agent asks 20 times, at spread offsets from the ticks; timed from the
// moment its prompt is on the screen (looked at every millisecond) to the
// session's waiting.
int benchApproval() {
    Home home(false);
    const QString bin = home.path("bin");
    QDir().mkpath(bin);
    const struct {
        SessionKind kind;
        const char* name;
        const char* script;
        const char* question;
    } agents[] = {
        {SessionKind::claude, "claude", kAskingClaude, "Do you want to make this edit"},
        {SessionKind::codex, "codex", kAskingCodex, "Would you like to run"},
        {SessionKind::gemini, "gemini", kAskingGemini, "Apply this change?"},
    };
    for (const auto& a : agents) {
        writeFile(bin + QLatin1Char('/') + QString::fromUtf8(a.name), a.script);
        QFile::setPermissions(bin + QLatin1Char('/') + QString::fromUtf8(a.name),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    AppGraphOptions o;
    o.shell.quitApplication = [] {};
    o.shell.useTray = false;
    o.store.captureLoginEnvironment = false;
    const std::string homePath = home.path("home").toStdString();
    o.store.sessionInputs = [bin, homePath] {
        SessionInputs in;
        in.homeFolder = homePath;
        in.loginEnvironment =
            std::vector<std::string>{"PATH=" + bin.toStdString() + ":/usr/bin:/bin", "HOME=" + homePath};
        in.loginShell = "/bin/sh";
        in.locale = "C.UTF-8";
        return in;
    };
    auto graph = std::make_unique<AppGraph>(std::move(o));
    graph->window().show();
    graph->shell().windowShown();
    const Project project = graph->store().projects().front();
    for (const auto& a : agents) {
        SessionController* s = graph->store().startSession(a.kind, project, std::nullopt, "");
        runFor(500);
        s->engine().sendText("go\r");
        if (a.kind == SessionKind::claude &&
            !runUntil([&] { return s->transcriptPath().has_value(); }, 20000)) {
            std::printf("approval: %s: the transcript was not bound\n", a.name);
            return 1;
        }
        std::vector<qint64> latencies;
        for (int i = 0; i < 20; ++i) {
            runFor(1200 + i * 370 % 1500);
            s->engine().sendText("p");
            QElapsedTimer t;
            bool shown = false;
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (!shown && screenHolds(*s, a.question)) {
                    shown = true;
                    t.start();
                }
                if (shown && s->status() == SessionStatus::waiting) loop.quit();
            });
            poll.start(1);
            QTimer::singleShot(15000, &loop, &QEventLoop::quit);
            loop.exec();
            if (!shown || s->status() != SessionStatus::waiting) {
                std::printf("approval: %s: prompt %d %s\n", a.name, i, shown ? "never waited" : "never showed");
                return 1;
            }
            latencies.push_back(t.elapsed());
            note(std::string("approval: ") + a.name + " prompt to waiting (ms)", double(t.elapsed()));
            s->engine().sendText("\r");
            if (!runUntil([&] { return s->status() != SessionStatus::waiting && screenHolds(*s, "done"); }, 15000)) {
                std::printf("approval: %s: the answer never showed\n", a.name);
                return 1;
            }
        }
        std::sort(latencies.begin(), latencies.end());
        const auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, std::size_t(q * double(latencies.size())))]; };
        std::printf("approval: %s: prompt on screen to waiting over %zu prompts: median %lld ms, p95 %lld ms, max %lld ms\n",
                    a.name, latencies.size(), static_cast<long long>(at(0.5)), static_cast<long long>(at(0.95)),
                    static_cast<long long>(latencies.back()));
    }
    return 0;
}

// Typed keys into the selected shell at its prompt: from the key event to
// the paint (or the put straight onto the window) that shows its echo, and
// how much of the terminal that covered. The X server's share (the key's delivery, the flush) is not in it.
int benchEcho() {
    Home home(true);
    auto graph = makeGraph();
    graph->window().show();
    graph->shell().windowShown();
    if (!sessionsStarted(*graph, home.sessions()) || !shellsSettled(*graph)) {
        std::printf("echo: the sessions did not start\n");
        return 1;
    }
    SessionController* s = graph->store().selectedSession();
    TerminalView* view = nullptr;
    for (TerminalView* v : graph->window().findChildren<TerminalView*>())
        if (s != nullptr && v->engine() == &s->engine() && v->isVisible()) view = v;
    if (view == nullptr) {
        std::printf("echo: the selected session shows no terminal\n");
        return 1;
    }
    runFor(1000);
    struct PaintWatch : QObject {
        SessionController* session;
        std::string expected;
        std::optional<std::int64_t> paintedAt;
        double area = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::Paint || paintedAt) return false;
            if (!screenHolds(*session, expected)) return false;
            paintedAt = monotonicNanoseconds();
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) area += double(r.width()) * r.height();
            return false;
        }
    } watch;
    watch.session = s;
    view->installEventFilter(&watch);
    // An echo put straight onto the window has no paint event: its put counts.
    view->setScreenPut([&watch](const QWidget& window, QPoint at, const QImage& image) {
        if (!orvane::putOnWindow(window, at, image)) return false;
        if (!watch.paintedAt && screenHolds(*watch.session, watch.expected)) {
            watch.paintedAt = monotonicNanoseconds();
            watch.area = double(image.width()) * image.height();
        }
        return true;
    });
    const double whole = double(view->width()) * view->height();
    s->engine().sendText("echo ");
    std::string typed = "echo ";
    for (int i = 0; i < 200; ++i) {
        runFor(20 + (i * 37) % 40);
        const char c = static_cast<char>('a' + i % 26);
        typed += c;
        watch.expected = typed;
        watch.paintedAt.reset();
        watch.area = 0;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(QLatin1Char(c)));
        const std::int64_t sent = monotonicNanoseconds();
        QApplication::sendEvent(view, &press);
        if (!runUntil([&] { return watch.paintedAt.has_value(); }, 5000)) {
            std::printf("echo: key %d never showed\n", i);
            return 1;
        }
        note("echo: key to its echo painted (ms)", double(*watch.paintedAt - sent) / 1e6);
        note("echo: share of the terminal repainted (%)", 100.0 * watch.area / whole);
        if (typed.size() > 30) {
            s->engine().sendText("\x15" "echo ");  // the line killed: the prompt stays short
            typed = "echo ";
            runFor(100);
        }
    }
    return 0;
}

// Clicks the widget's middle: a press and a release, as a mouse would.
void click(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Notes whether any widget painted.
class AnyPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
    bool painted = false;
};

// Milliseconds from `act` to the end of the first repaint after it: the
// events are handled as they come, without waiting, so the figure holds the
// handling of the click, any layout and the paint.
double toRepaint(const std::function<void()>& act) {
    AnyPaint paints;
    qApp->installEventFilter(&paints);
    const std::int64_t start = monotonicNanoseconds();
    act();
    const std::int64_t giveUp = start + 5'000'000'000LL;
    while (!paints.painted && monotonicNanoseconds() < giveUp) QCoreApplication::processEvents();
    // The call that painted returned when the whole frame was drawn.
    const std::int64_t done = monotonicNanoseconds();
    qApp->removeEventFilter(&paints);
    return double(done - start) / 1e6;
}

// 5,000 projects: the first 15 hold the 20 sessions of the other modes, the
// rest none, every one unfolded.
int benchScale() {
    const qint64 applicationMade = processClock.elapsed();
    const std::int64_t homeStarted = monotonicNanoseconds();
    Home home(true, false, kManyProjects);
    // The 5,000 folders and the state file are the bench's, not the start's.
    const std::int64_t homeMaking = monotonicNanoseconds() - homeStarted;
    QElapsedTimer clock;
    clock.start();
    auto graph = makeGraph();
    FirstPaint paint(clock);
    graph->window().installEventFilter(&paint);
    graph->window().show();
    graph->shell().windowShown();
    runUntil([&] { return paint.painted; }, 60000);
    const qint64 firstPaint = paint.elapsed;
    const std::int64_t paintedAt = paint.paintedAt;
    note("scale: graph to first paint (ms)", double(firstPaint));
    note("scale: QApplication to first paint (ms)", double(applicationMade + firstPaint));
    if (execAt) note("scale: exec to first paint, the home's making left out (ms)", double(paintedAt - *execAt - homeMaking) / 1e6);
    const long atPaint = residentKB();
    if (!sessionsStarted(*graph, home.sessions()) || !shellsSettled(*graph)) {
        std::printf("scale: the sessions did not start\n");
        return 1;
    }
    runFor(2000);
    const long settled = residentKB();
    note("scale: resident at the first paint (MB)", double(atPaint) / 1024.0);
    note("scale: resident with the sessions settled (MB)", double(settled) / 1024.0);

    auto* sidebar = graph->window().findChild<SidebarView*>();
    if (sidebar == nullptr) {
        std::printf("scale: no sidebar\n");
        return 1;
    }
    // A project with two sessions on screen at the top, and one without any
    // further down.
    const std::vector<Project> projects = graph->store().projects();
    const struct {
        const char* name;
        Uuid id;
    } folds[] = {{"with sessions", projects[0].id}, {"without sessions", projects[40].id}};
    auto* scroll = sidebar->findChild<QScrollArea*>(QStringLiteral("projectScroll"));
    for (const auto& f : folds) {
        // Scrolled to first, as the user would.
        if (scroll != nullptr) scroll->ensureWidgetVisible(sidebar->section(f.id));
        runFor(200);
        QWidget* chevron = sidebar->section(f.id)->header()->findChild<QToolButton*>(QStringLiteral("chevron"));
        for (int i = 0; i < 10; ++i) {
            runFor(60);
            note(std::string("scale: fold, project ") + f.name + " (ms)", toRepaint([&] { click(chevron); }));
            runFor(60);
            note(std::string("scale: unfold, project ") + f.name + " (ms)", toRepaint([&] { click(chevron); }));
        }
    }
    if (scroll != nullptr) scroll->ensureWidgetVisible(sidebar->section(projects[0].id));
    QWidget* chevron = sidebar->section(projects[0].id)->header()->findChild<QToolButton*>(QStringLiteral("chevron"));
    for (int i = 0; i < 3; ++i) {
        runFor(200);
        note("scale: fold all, Alt-click (ms)", toRepaint([&] { click(chevron, Qt::AltModifier); }));
        runFor(200);
        note("scale: unfold all, Alt-click (ms)", toRepaint([&] { click(chevron, Qt::AltModifier); }));
    }
    runFor(500);
    note("scale: resident after the folds (MB)", double(residentKB()) / 1024.0);
    std::printf("scale: %zu projects, %zu sessions: first painted window %lld ms from the graph's construction, "
                "%ld MB resident then, %ld MB with the sessions settled\n",
                graph->store().projects().size(), graph->store().sessions().size(), static_cast<long long>(firstPaint),
                atPaint / 1024, settled / 1024);
    return 0;
}

}  // namespace

// Runs `mode` in `runs` processes, one after the other, and gathers their
// figures; their own lines pass through.
int runChildren(const std::string& mode, int runs) {
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANE_ROAD_BENCH_EXEC_AT"), QString::number(monotonicNanoseconds()));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromStdString(mode)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) ++failed;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split('\t');
            if (parts.size() == 3 && parts[0] == "figure") {
                note(parts[1].toStdString(), parts[2].toDouble());
            } else if (!line.isEmpty()) {
                std::printf("%s\n", line.constData());
            }
        }
    }
    if (failed > 0) std::printf("%d of %d runs failed\n", failed, runs);
    return failed > 0 ? 1 : 0;
}

int main(int argc, char** argv) {
    processClock.start();
    if (const char* at = std::getenv("ORVANE_ROAD_BENCH_EXEC_AT")) {
        childRun = true;
        execAt = std::strtoll(at, nullptr, 10);
    }
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    int (*bench)() = nullptr;
    if (mode == "start") bench = [] { return benchStart(false); };
    if (mode == "start-empty") bench = [] { return benchStart(true); };
    if (mode == "idle") bench = [] { return benchIdle(IdleCase::unfolded); };
    if (mode == "idle-folded") bench = [] { return benchIdle(IdleCase::folded); };
    if (mode == "idle-breathing") bench = [] { return benchIdle(IdleCase::breathing); };
    if (mode == "memory") bench = benchMemory;
    if (mode == "transcript") bench = benchTranscript;
    if (mode == "approval") bench = benchApproval;
    if (mode == "echo") bench = benchEcho;
    if (mode == "scale") bench = benchScale;
    if (bench == nullptr) {
        std::fprintf(stderr, "usage: road_bench start|start-empty|idle|idle-folded|idle-breathing|memory|transcript|approval|echo|scale [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : (mode == "start" || mode == "start-empty" || mode == "memory" || mode == "scale") ? 5 : 1;
    const int status = !childRun && runs > 1 ? runChildren(mode, runs) : bench();
    if (!childRun) std::printf("%s, %d run%s:\n", mode.c_str(), runs, runs == 1 ? "" : "s");
    printFigures();
    return status;
}
