// Orvane beside the terminals its users would otherwise keep open, all
// measured the same way from outside, on the X server of $DISPLAY: each
// program is started as its own process and watched through X (a damage
// object on the root window, XTest keys) and /proc. Run by hand under
// xvfb-run, with no window manager:
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/release/bench/anchor_bench MODE [rounds]
//
//   start   exec to the window mapped, to its first paint (the first drawing
//           that is not one plain colour) and to its last paint before a
//           second of quiet; 9 rounds unless told
//   key     an XTest key press to the first change of the pixels on the
//           cursor's row near the cursor; 4 rounds of 50 keys unless told
//   idle    CPU (% of one core) and wake-ups per second of the program's
//           whole process tree (its shells too) and of the X server, over
//           30 windows of a second with every session idle; 1 round unless
//           told
//   all     each of the three
//
// The programs: xterm (one window; 20 windows when idle), tmux with 20
// windows inside an xterm, and Orvane over a temporary home of 15 projects
// and 20 shell sessions (and, for the start, the same home with no
// sessions). The rounds interleave the programs, so that a change in the
// machine's load falls on all of them. Every shell is /bin/bash over the
// same empty home. A program that is not installed is left out. Orvane is
// the binary beside this one (../orvane) unless --orvane PATH names
// another; it is given a session bus address that leads nowhere, so that it
// never hands over to an instance already running.
//
// Each figure prints on one line per program, then a table of medians and
// 95th percentiles; nothing here is a pass or a fail.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/road/x_server_pid.hpp"
#include "core/foundation/uuid.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kProjects = 15;
constexpr int kSessions = 20;

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

double msBetween(std::int64_t from, std::int64_t to) { return double(to - from) / 1e6; }

// ---- figures -------------------------------------------------------------

std::vector<std::string> programOrder;
std::vector<std::pair<std::string, std::string>> figureOrder;  // (mode, name)
std::map<std::pair<std::string, std::string>, std::map<std::string, std::vector<double>>> figures;

void note(const std::string& mode, const std::string& name, const std::string& program, double value) {
    const auto key = std::make_pair(mode, name);
    if (std::find(figureOrder.begin(), figureOrder.end(), key) == figureOrder.end()) figureOrder.push_back(key);
    if (std::find(programOrder.begin(), programOrder.end(), program) == programOrder.end())
        programOrder.push_back(program);
    figures[key][program].push_back(value);
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void printFigures() {
    std::printf("\n");
    for (const auto& key : figureOrder) {
        for (const std::string& program : programOrder) {
            const auto it = figures[key].find(program);
            if (it == figures[key].end()) continue;
            std::printf("%-6s %-22s %-44s median %9.3f   p95 %9.3f   (%zu samples)\n", key.first.c_str(),
                        program.c_str(), key.second.c_str(), percentile(it->second, 0.5),
                        percentile(it->second, 0.95), it->second.size());
        }
    }
    // One column per program: median / p95.
    std::printf("\n%-50s", "figure (median / p95)");
    for (const std::string& program : programOrder) std::printf(" | %-22s", program.c_str());
    std::printf("\n");
    for (const auto& key : figureOrder) {
        std::printf("%-50s", (key.first + ": " + key.second).c_str());
        for (const std::string& program : programOrder) {
            const auto it = figures[key].find(program);
            char cell[64] = "-";
            if (it != figures[key].end())
                std::snprintf(cell, sizeof cell, "%.3g / %.3g", percentile(it->second, 0.5),
                              percentile(it->second, 0.95));
            std::printf(" | %-22s", cell);
        }
        std::printf("\n");
    }
}

std::string loadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

// ---- processes -----------------------------------------------------------

// Time on a CPU and the times the scheduler ran it (each a wake-up, or a
// return after being preempted), per thread.
struct TaskTimes {
    std::int64_t cpuNs = 0;
    long slices = 0;
};

std::map<pid_t, TaskTimes> tasksOf(pid_t pid) {
    std::map<pid_t, TaskTimes> tasks;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return tasks;
    while (dirent* entry = ::readdir(dir)) {
        const pid_t tid = std::atoi(entry->d_name);
        if (tid <= 0) continue;
        std::ifstream f(folder + "/" + entry->d_name + "/schedstat");
        TaskTimes t;
        std::int64_t waited = 0;
        if (f >> t.cpuNs >> waited >> t.slices) tasks[tid] = t;
    }
    ::closedir(dir);
    return tasks;
}

// Every process below this one (it is the subreaper of its children, so a
// daemon that forks away, such as the tmux server, stays below it).
std::vector<pid_t> descendants() {
    std::map<pid_t, std::vector<pid_t>> children;
    DIR* dir = ::opendir("/proc");
    if (dir == nullptr) return {};
    while (dirent* entry = ::readdir(dir)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream f(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(f, line)) continue;
        // The name in parentheses may hold spaces; the parent follows the state.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        children[parent].push_back(pid);
    }
    ::closedir(dir);
    std::vector<pid_t> found;
    std::vector<pid_t> queue{::getpid()};
    while (!queue.empty()) {
        const pid_t p = queue.back();
        queue.pop_back();
        for (pid_t c : children[p]) {
            found.push_back(c);
            queue.push_back(c);
        }
    }
    return found;
}

// The threads of a set of processes, keyed by (process, thread).
using Snapshot = std::map<std::pair<pid_t, pid_t>, TaskTimes>;

Snapshot snapshot(const std::vector<pid_t>& pids) {
    Snapshot s;
    for (pid_t pid : pids)
        for (const auto& [tid, t] : tasksOf(pid)) s[{pid, tid}] = t;
    return s;
}

// What ran between two snapshots; a thread started in between counts whole.
TaskTimes spent(const Snapshot& before, const Snapshot& after) {
    TaskTimes total;
    for (const auto& [key, t] : after) {
        const auto it = before.find(key);
        total.cpuNs += t.cpuNs - (it == before.end() ? 0 : it->second.cpuNs);
        total.slices += t.slices - (it == before.end() ? 0 : it->second.slices);
    }
    return total;
}

bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& overrides,
            const std::string& folder) {
    std::map<std::string, std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) environment[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    environment.erase("TMUX");
    for (const auto& [k, v] : overrides) environment[k] = v;
    std::vector<std::string> entries;
    for (const auto& [k, v] : environment) entries.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = argv;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    // Its own process group, so that a stop reaches what it started beside it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // Their complaints (xterm's missing fonts) are not the bench's output.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&files, folder.c_str());
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &files, &attributes, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "anchor_bench: cannot start %s: %s\n", args[0], std::strerror(error));
        return -1;
    }
    return pid;
}

void reapAll() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// ---- X -------------------------------------------------------------------

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    [[nodiscard]] bool empty() const { return w <= 0 || h <= 0; }
    [[nodiscard]] Rect intersected(const Rect& o) const {
        const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    [[nodiscard]] Rect united(const Rect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
        const int x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

class X {
public:
    bool open() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) return false;
        root_ = DefaultRootWindow(display_);
        int error = 0, major = 0, minor = 0, xtestEvent = 0;
        if (!XDamageQueryExtension(display_, &damageEvent_, &error) ||
            !XTestQueryExtension(display_, &xtestEvent, &error, &major, &minor)) {
            std::fprintf(stderr, "anchor_bench: the X server lacks DAMAGE or XTEST\n");
            return false;
        }
        XSelectInput(display_, root_, SubstructureNotifyMask);
        // Every drawing on the screen, as it happens.
        XDamageCreate(display_, root_, XDamageReportRawRectangles);
        screen_ = {0, 0, DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_))};
        XSync(display_, False);
        return true;
    }
    ~X() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    [[nodiscard]] Display* display() const { return display_; }
    [[nodiscard]] Rect screen() const { return screen_; }

    struct Event {
        enum Kind { mapped, damaged } kind;
        Window window = 0;
        Rect area;
        std::int64_t at = 0;
    };

    // Hands every X event to `seen` as it comes, until it answers true or
    // the deadline passes; true when it answered true.
    bool pump(std::int64_t deadline, const std::function<bool(const Event&)>& seen) {
        XFlush(display_);
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent e;
                XNextEvent(display_, &e);
                const std::int64_t at = nowNs();
                Event ev{};
                ev.at = at;
                if (e.type == MapNotify && !e.xmap.override_redirect && e.xmap.event == root_) {
                    ev.kind = Event::mapped;
                    ev.window = e.xmap.window;
                } else if (e.type == damageEvent_ + XDamageNotify) {
                    const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
                    ev.kind = Event::damaged;
                    ev.area = {d.area.x, d.area.y, d.area.width, d.area.height};
                } else {
                    continue;
                }
                if (seen(ev)) return true;
            }
            const std::int64_t left = deadline - nowNs();
            if (left <= 0) return false;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&p, 1, int(std::max<std::int64_t>(1, left / 1'000'000)));
        }
    }

    void drain() {
        pump(nowNs(), [](const Event&) { return false; });
    }

    void runFor(int ms) {
        pump(nowNs() + std::int64_t(ms) * 1'000'000, [](const Event&) { return false; });
    }

    // Waits until `quietMs` pass without any damage inside `area` after the
    // last seen (`last` to begin with); that last damage's time, or nothing
    // when it does not fall quiet within `maxMs`.
    std::optional<std::int64_t> settle(const Rect& area, int quietMs, int maxMs, std::int64_t last) {
        const std::int64_t giveUp = nowNs() + std::int64_t(maxMs) * 1'000'000;
        for (;;) {
            const std::int64_t quietEnd = last + std::int64_t(quietMs) * 1'000'000;
            if (quietEnd > giveUp) {
                pump(giveUp, [](const Event&) { return false; });
                return std::nullopt;
            }
            const bool more = pump(quietEnd, [&](const Event& e) {
                if (e.kind != Event::damaged || e.area.intersected(area).empty()) return false;
                last = e.at;
                return true;
            });
            if (!more) return last;
        }
    }

    [[nodiscard]] Rect geometry(Window w) const {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, w, &a)) return {};
        return Rect{a.x, a.y, a.width, a.height}.intersected(screen_);
    }

    // The screen's pixels in `area`.
    std::vector<std::uint32_t> pixels(const Rect& area) {
        const Rect r = area.intersected(screen_);
        std::vector<std::uint32_t> out;
        if (r.empty()) return out;
        XImage* image = XGetImage(display_, root_, r.x, r.y, unsigned(r.w), unsigned(r.h), AllPlanes, ZPixmap);
        if (image == nullptr) return out;
        out.reserve(std::size_t(r.w) * std::size_t(r.h));
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) out.push_back(std::uint32_t(XGetPixel(image, x, y)));
        XDestroyImage(image);
        return out;
    }

    void key(KeySym sym, bool control = false) {
        const KeyCode ctrl = XKeysymToKeycode(display_, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(display_, sym);
        if (control) XTestFakeKeyEvent(display_, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (control) XTestFakeKeyEvent(display_, ctrl, False, CurrentTime);
        XFlush(display_);
    }

    void click(int x, int y) {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }

    void focus(Window w) {
        XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
        XFlush(display_);
    }

private:
    Display* display_ = nullptr;
    Window root_ = 0;
    int damageEvent_ = 0;
    Rect screen_;
};

// The bounding box of the pixels that differ between two images of `area`.
Rect changed(const Rect& area, const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    Rect box;
    if (a.size() != b.size()) return area;
    int x0 = area.w, y0 = area.h, x1 = -1, y1 = -1;
    for (int y = 0; y < area.h; ++y)
        for (int x = 0; x < area.w; ++x)
            if (a[std::size_t(y) * std::size_t(area.w) + std::size_t(x)] !=
                b[std::size_t(y) * std::size_t(area.w) + std::size_t(x)]) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    if (x1 < 0) return box;
    return {area.x + x0, area.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

bool plain(const std::vector<std::uint32_t>& image) {
    return std::all_of(image.begin(), image.end(), [&](std::uint32_t p) { return p == image.front(); });
}

// ---- the programs --------------------------------------------------------

struct Program {
    std::string name;
    enum Kind { xterm, tmux, orvane } kind;
    bool withSessions = true;
};

std::string orvaneBinary;

bool installed(const Program& p) {
    switch (p.kind) {
    case Program::xterm: return onPath("xterm");
    case Program::tmux: return onPath("xterm") && onPath("tmux");
    case Program::orvane: return ::access(orvaneBinary.c_str(), X_OK) == 0;
    }
    return false;
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Orvane's saved state: 15 projects, and 20 shell sessions (two in each of
// the first five projects, one in each of the others) when asked for.
void writeOrvaneHome(const fs::path& root, bool withSessions) {
    const fs::path data = root / "data/Orvane", config = root / "config/Orvane";
    // A catalogue fetched just now: nothing reaches the network.
    const long long fetchedAt = (long long)::time(nullptr) - 978307200;
    writeFile(data / "models.json", "{\"models\":{},\"fetchedAt\":" + std::to_string(fetchedAt) + "}");
    writeFile(config / "settings.json", "{\"appLanguage\":\"en\",\"welcomeTourSeen\":12}");
    std::string projects, restorable, first;
    for (int p = 0; p < kProjects; ++p) {
        const fs::path folder = root / ("projects/project-" + std::to_string(p));
        fs::create_directories(folder);
        const std::string id = orvane::Uuid::random().text();
        if (p == 0) first = id;
        projects += std::string(p ? "," : "") + "{\"id\":\"" + id + "\",\"name\":\"project-" + std::to_string(p) +
                    "\",\"path\":\"" + folder.string() + "\",\"colorIndex\":" + std::to_string(p % 8) + "}";
        const int count = !withSessions ? 0 : (p < kSessions - kProjects ? 2 : 1);
        if (count == 0) continue;
        std::string list;
        for (int s = 0; s < count; ++s)
            list += std::string(s ? "," : "") + "{\"kind\":\"shell\",\"title\":\"\",\"fontSize\":11.0" +
                    (s == 0 ? ",\"visibleSlot\":0}" : "}");
        restorable += std::string(restorable.empty() ? "" : ",") + "\"" + id + "\",[" + list + "]";
    }
    writeFile(data / "state.json", "{\"projects\":[" + projects +
                                       "],\"layouts\":[],\"templates\":[],\"usageCounts\":{},\"selectedProjectID\":\"" +
                                       first + "\",\"collapsedProjects\":[],\"restorable\":[" + restorable + "]}");
}

// One program running over a scratch folder of its own.
class Running {
public:
    Running(const Program& program, int windows) : program_(program) {
        char name[] = "/tmp/anchor-bench-XXXXXX";
        scratch_ = ::mkdtemp(name) ? fs::path(name) : fs::path();
        const fs::path home = scratch_ / "home";
        fs::create_directories(home);
        fs::create_directories(scratch_ / "runtime");
        fs::permissions(scratch_ / "runtime", fs::perms::owner_all);
        std::map<std::string, std::string> env{{"HOME", home.string()},
                                               {"SHELL", "/bin/bash"},
                                               {"XDG_DATA_HOME", (scratch_ / "data").string()},
                                               {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
                                               {"XDG_CACHE_HOME", (scratch_ / "cache").string()},
                                               {"XDG_STATE_HOME", (scratch_ / "state").string()},
                                               {"XDG_RUNTIME_DIR", (scratch_ / "runtime").string()},
                                               {"TMUX_TMPDIR", scratch_.string()}};
        const std::vector<std::string> xterm{"xterm", "-geometry", "120x36+0+0"};
        switch (program.kind) {
        case Program::xterm:
            for (int i = 0; i < windows; ++i) started(spawn(xterm, env, home));
            break;
        case Program::tmux: {
            std::string conf = "new-session -d -s bench -x 120 -y 35\n";
            for (int i = 1; i < kSessions; ++i) conf += "new-window -d\n";
            writeFile(scratch_ / "tmux.conf", conf);
            tmux_ = {"tmux", "-L", "anchor-bench", "-f", (scratch_ / "tmux.conf").string()};
            std::vector<std::string> argv = xterm;
            argv.insert(argv.end(), {"-e"});
            argv.insert(argv.end(), tmux_.begin(), tmux_.end());
            argv.push_back("attach");
            env_ = env;
            started(spawn(argv, env, home));
            break;
        }
        case Program::orvane:
            writeOrvaneHome(scratch_, program.withSessions);
            env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (scratch_ / "no-bus").string();
            started(spawn({orvaneBinary}, env, home));
            break;
        }
    }

    ~Running() {
        if (!tmux_.empty()) {
            std::vector<std::string> kill = tmux_;
            kill.push_back("kill-server");
            const pid_t k = spawn(kill, env_, "/");
            if (k > 0) ::waitpid(k, nullptr, 0);
        }
        for (pid_t pid : tops_) ::kill(pid, SIGTERM);
        // Orvane saves on the way out; then whatever is left goes.
        const std::int64_t giveUp = nowNs() + 5'000'000'000LL;
        while (!descendants().empty() && nowNs() < giveUp) {
            reapAll();
            ::usleep(10'000);
        }
        for (pid_t pid : descendants()) ::kill(pid, SIGKILL);
        while (!descendants().empty()) {
            reapAll();
            ::usleep(10'000);
        }
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    [[nodiscard]] std::int64_t startedAt() const { return startedAt_; }
    [[nodiscard]] bool ok() const { return !tops_.empty() && !failed_; }

private:
    void started(pid_t pid) {
        if (pid <= 0) failed_ = true;
        else tops_.push_back(pid);
    }

    Program program_;
    fs::path scratch_;
    std::vector<pid_t> tops_;
    std::vector<std::string> tmux_;
    std::map<std::string, std::string> env_;
    std::int64_t startedAt_ = nowNs();
    bool failed_ = false;
};

// Waits for the program's first top-level window to be mapped.
std::optional<std::pair<Window, std::int64_t>> waitForWindow(X& x, int ms) {
    std::optional<std::pair<Window, std::int64_t>> found;
    x.pump(nowNs() + std::int64_t(ms) * 1'000'000, [&](const X::Event& e) {
        if (e.kind != X::Event::mapped) return false;
        const Rect r = x.geometry(e.window);
        if (r.w < 50 || r.h < 50) return false;
        found = std::make_pair(e.window, e.at);
        return true;
    });
    return found;
}

// Waits until every one of `count` windows is mapped; the first of them.
std::optional<Window> waitForWindows(X& x, int count, int ms) {
    std::optional<Window> first;
    for (int i = 0; i < count; ++i) {
        const auto w = waitForWindow(x, ms);
        if (!w) return std::nullopt;
        if (!first) first = w->first;
    }
    return first;
}

// ---- modes ---------------------------------------------------------------

bool measureStart(X& x, const Program& p) {
    x.drain();
    Running run(p, 1);
    if (!run.ok()) return false;
    const auto window = waitForWindow(x, 20000);
    if (!window) {
        std::printf("start  %-22s no window within 20 s\n", p.name.c_str());
        return false;
    }
    const Rect area = x.geometry(window->first);
    // The first drawing that is not one plain colour (a background filled
    // at the map is not a paint of the program's).
    std::optional<std::int64_t> painted;
    Rect pending;
    std::int64_t pendingAt = 0;
    const std::int64_t giveUp = nowNs() + 20'000'000'000LL;
    while (!painted && nowNs() < giveUp) {
        x.pump(giveUp, [&](const X::Event& e) {
            if (e.kind != X::Event::damaged) return false;
            const Rect r = e.area.intersected(area);
            if (r.empty()) return false;
            if (pending.empty()) pendingAt = e.at;
            pending = pending.united(r);
            return true;
        });
        // Everything that arrived with it is looked at together.
        x.pump(nowNs(), [&](const X::Event& e) {
            if (e.kind == X::Event::damaged) pending = pending.united(e.area.intersected(area));
            return false;
        });
        if (!pending.empty() && !plain(x.pixels(pending))) painted = pendingAt;
        pending = {};
    }
    const auto settled = x.settle(area, 1000, 20000, painted.value_or(window->second));
    const double mapped = msBetween(run.startedAt(), window->second);
    note("start", "exec to window mapped (ms)", p.name, mapped);
    if (painted) note("start", "exec to first paint (ms)", p.name, msBetween(run.startedAt(), *painted));
    if (settled) note("start", "exec to last paint before 1 s quiet (ms)", p.name, msBetween(run.startedAt(), *settled));
    std::printf("start  %-22s mapped %7.1f ms, first paint %s, settled %s\n", p.name.c_str(), mapped,
                painted ? (std::to_string(msBetween(run.startedAt(), *painted)) + " ms").c_str() : "never",
                settled ? (std::to_string(msBetween(run.startedAt(), *settled)) + " ms").c_str() : "never (20 s)");
    return true;
}

// Brings the program to its prompt with the keyboard in its terminal.
std::optional<Rect> readyForKeys(X& x, const Program& p, Running& run) {
    (void)run;
    const auto window = waitForWindow(x, 20000);
    if (!window) return std::nullopt;
    const Rect area = x.geometry(window->first);
    x.settle(area, 1000, 20000, window->second);
    x.runFor(1000);
    x.focus(window->first);
    // Orvane's keyboard goes to the terminal it shows, right of the sidebar.
    if (p.kind == Program::orvane) x.click(area.x + area.w * 2 / 3, area.y + area.h / 2);
    x.runFor(300);
    return area;
}

bool measureKeys(X& x, const Program& p, int keys) {
    x.drain();
    Running run(p, 1);
    if (!run.ok()) return false;
    const auto area = readyForKeys(x, p, run);
    if (!area) {
        std::printf("key    %-22s no window\n", p.name.c_str());
        return false;
    }
    // Where a typed character lands: the pixels one key changes.
    const auto before = x.pixels(*area);
    x.key(XK_x);
    x.runFor(500);
    const Rect echo = changed(*area, before, x.pixels(*area));
    x.key(XK_u, true);
    x.runFor(300);
    if (echo.empty()) {
        std::printf("key    %-22s a typed key changed nothing on the screen\n", p.name.c_str());
        return false;
    }
    // The cursor's row, from a cell before it to about 40 cells after.
    const Rect strip = Rect{echo.x - echo.w, echo.y, echo.w * 24, echo.h}.intersected(*area);
    int typed = 0;
    for (int i = 0; i < keys; ++i) {
        x.runFor(20 + (i * 37) % 40);
        const auto still = x.pixels(strip);
        x.drain();
        const std::int64_t sent = nowNs();
        x.key(XK_a + i % 26);
        ++typed;
        std::optional<std::int64_t> shown;
        const std::int64_t giveUp = sent + 2'000'000'000LL;
        while (!shown && nowNs() < giveUp) {
            std::int64_t at = 0;
            if (!x.pump(giveUp, [&](const X::Event& e) {
                    if (e.kind != X::Event::damaged || e.area.intersected(strip).empty()) return false;
                    at = e.at;
                    return true;
                }))
                break;
            if (!changed(strip, still, x.pixels(strip)).empty()) shown = at;
        }
        if (!shown) {
            std::printf("key    %-22s key %d never showed\n", p.name.c_str(), i);
            return false;
        }
        note("key", "XTest key to pixels changed (ms)", p.name, msBetween(sent, *shown));
        if (typed >= 30) {
            x.key(XK_u, true);  // the line killed: the echo stays in the strip
            typed = 0;
            x.runFor(150);
        }
    }
    std::printf("key    %-22s %d keys, echo row %dx%d at %d,%d\n", p.name.c_str(), keys, strip.w, strip.h, strip.x,
                strip.y);
    return true;
}

bool measureIdle(X& x, const Program& p, int seconds) {
    x.drain();
    const int windows = p.kind == Program::xterm ? kSessions : 1;
    Running run(p, windows);
    if (!run.ok()) return false;
    const auto window = waitForWindows(x, windows, 20000);
    if (!window) {
        std::printf("idle   %-22s no window\n", p.name.c_str());
        return false;
    }
    x.settle(x.screen(), 2000, 30000, nowNs());
    x.runFor(3000);
    // Windows of a second each, for the spread. The tree is looked at anew
    // each time, so that a process started meanwhile (a git status) counts.
    const std::optional<pid_t> server = orvane::bench::xServerPid();
    Snapshot tree = snapshot(descendants());
    Snapshot xServer = server ? snapshot({*server}) : Snapshot{};
    TaskTimes total, xTotal;
    std::map<pid_t, long> byProcess;  // wake-ups
    long paints = 0;
    const std::int64_t from = nowNs();
    for (int second = 0; second < seconds; ++second) {
        const std::int64_t windowFrom = nowNs();
        long windowPaints = 0;
        x.pump(windowFrom + 1'000'000'000, [&](const X::Event& e) {
            if (e.kind == X::Event::damaged) ++windowPaints;
            return false;
        });
        const double wall = double(nowNs() - windowFrom) / 1e9;
        const Snapshot treeNow = snapshot(descendants());
        const TaskTimes used = spent(tree, treeNow);
        for (const auto& [key, t] : treeNow) {
            const auto it = tree.find(key);
            byProcess[key.first] += t.slices - (it == tree.end() ? 0 : it->second.slices);
        }
        tree = treeNow;
        total.cpuNs += used.cpuNs, total.slices += used.slices, paints += windowPaints;
        note("idle", "CPU, % of one core, by 1 s window", p.name, 100.0 * double(used.cpuNs) / 1e9 / wall);
        note("idle", "wake-ups per second, by 1 s window", p.name, double(used.slices) / wall);
        note("idle", "screen drawings per second, by 1 s window", p.name, double(windowPaints) / wall);
        if (server) {
            const Snapshot xNow = snapshot({*server});
            const TaskTimes xUsed = spent(xServer, xNow);
            xServer = xNow;
            xTotal.cpuNs += xUsed.cpuNs, xTotal.slices += xUsed.slices;
            note("idle", "X server CPU, % of one core, by 1 s window", p.name, 100.0 * double(xUsed.cpuNs) / 1e9 / wall);
            note("idle", "X server wake-ups/s, by 1 s window", p.name, double(xUsed.slices) / wall);
        }
    }
    const double wall = double(nowNs() - from) / 1e9;
    // Over the whole time, where a rare wake-up is not lost in a median of 0.
    note("idle", "CPU over 30 s, % of one core", p.name, 100.0 * double(total.cpuNs) / 1e9 / wall);
    note("idle", "wake-ups per second over 30 s", p.name, double(total.slices) / wall);
    note("idle", "screen drawings per second over 30 s", p.name, double(paints) / wall);
    if (server) {
        note("idle", "X server CPU over 30 s, % of one core", p.name, 100.0 * double(xTotal.cpuNs) / 1e9 / wall);
        note("idle", "X server wake-ups per second over 30 s", p.name, double(xTotal.slices) / wall);
    }
    std::printf("idle   %-22s %zu processes, %.3f %% of a core, %.2f wake-ups/s, %.2f drawings/s over %.1f s; "
                "X server %.3f %%, %.2f wake-ups/s\n",
                p.name.c_str(), descendants().size(), 100.0 * double(total.cpuNs) / 1e9 / wall,
                double(total.slices) / wall, double(paints) / wall, wall, 100.0 * double(xTotal.cpuNs) / 1e9 / wall,
                double(xTotal.slices) / wall);
    // Who woke, by process name.
    std::map<std::string, long> byName;
    for (const auto& [pid, slices] : byProcess) {
        std::string name;
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
        if (slices > 0) byName[name.empty() ? "(gone)" : name] += slices;
    }
    if (!byName.empty()) {
        std::printf("idle   %-22s wake-ups/s by process:", p.name.c_str());
        for (const auto& [name, slices] : byName) std::printf(" %s %.2f;", name.c_str(), double(slices) / wall);
        std::printf("\n");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    orvaneBinary = (fs::path(fs::read_symlink("/proc/self/exe")).parent_path().parent_path() / "orvane").string();
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--orvane") {
            orvaneBinary = args[i + 1];
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            break;
        }
    }
    const std::string mode = args.empty() ? "" : args[0];
    if (mode != "start" && mode != "key" && mode != "idle" && mode != "all") {
        std::fprintf(stderr, "usage: anchor_bench start|key|idle|all [rounds] [--orvane PATH]\n");
        return 2;
    }
    const int rounds = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 0;
    // Daemons the programs start (the tmux server) stay children of this
    // process, to be counted and stopped.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    X x;
    if (!x.open()) {
        std::fprintf(stderr, "anchor_bench: no X display (run it under xvfb-run)\n");
        return 1;
    }
    std::vector<Program> programs;
    for (const Program& p : {Program{"xterm", Program::xterm}, Program{"tmux (20 windows)", Program::tmux},
                             Program{"orvane (20 sessions)", Program::orvane, true},
                             Program{"orvane (no sessions)", Program::orvane, false}}) {
        if (installed(p)) programs.push_back(p);
        else std::printf("%s is not installed: left out\n", p.name.c_str());
    }
    std::printf("orvane: %s\nload average at the start: %s\n", orvaneBinary.c_str(), loadAverage().c_str());
    int failures = 0;
    if (mode == "start" || mode == "all") {
        for (int r = 0; r < (rounds ? rounds : 9); ++r)
            for (const Program& p : programs) failures += measureStart(x, p) ? 0 : 1;
    }
    if (mode == "key" || mode == "all") {
        for (int r = 0; r < (rounds ? rounds : 4); ++r)
            for (const Program& p : programs)
                if (p.withSessions) failures += measureKeys(x, p, 50) ? 0 : 1;
    }
    if (mode == "idle" || mode == "all") {
        for (int r = 0; r < (rounds ? rounds : 1); ++r)
            for (const Program& p : programs)
                if (p.withSessions) failures += measureIdle(x, p, 30) ? 0 : 1;
    }
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    printFigures();
    if (failures > 0) std::printf("\n%d runs failed\n", failures);
    return failures > 0 ? 1 : 0;
}
