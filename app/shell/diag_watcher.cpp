/*
 * Logs how the terminal containers are laid out when a timed look finds them breaking the layout
 * rules. The static start reads the environment and makes the watcher, begin writes the first line
 * and starts the timer, and tick walks the widget tree and writes a report on a violation. Lines
 * are opened, checked and appended one at a time, so no descriptor stays open between them.
 */
#include "app/shell/diag_watcher.hpp"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/platform/app_folders.hpp"
#include "app/shell/layout_walk.hpp"
#include "app/workspace/terminal_container_view.hpp"
#include "core/shell/fuzz_operations.hpp"
#include "core/shell/layout_checks.hpp"
#include "core/shell/self_test_lines.hpp"

namespace orvane {

namespace LI = LayoutWalk;

namespace {

// Bounds the parent lines written for a container, so deep nesting cannot swell a report that may
// repeat at each tick.
constexpr int maximumAncestors = 8;

bool processWatcherStarted = false;

}  // namespace

void DiagWatcher::start(QWidget& window, const std::vector<std::string>& environment) {
    if (processWatcherStarted) return;
    const std::optional<std::string> value = environmentValue(environment, "ORVANE_DIAG");
    if (!diagnosticSwitchOn(value ? std::optional<std::string_view>(*value) : std::nullopt)) return;
    // Set after the switch is found on, so a call with it off does not block a later one. The
    // window is the watcher's parent and deletes it.
    processWatcherStarted = true;
    (new DiagWatcher(window, {logPathIn(environment), {}}, &window))->begin();
}

DiagWatcher::DiagWatcher(QWidget& window, Options options, QObject* parent)
    : QObject(parent), window_(&window), options_(std::move(options)) {
    if (!options_.now) options_.now = [] { return orvane::now(); };
}

std::filesystem::path DiagWatcher::logPathIn(const std::vector<std::string>& environment) {
    const std::optional<std::string> runtime = environmentValue(environment, "XDG_RUNTIME_DIR");
    // A relative value is ignored: "run/me" gives /tmp/orvane-diag.log, while "/run/me" gives
    // /run/me/orvane-diag.log.
    const std::filesystem::path folder =
        runtime && runtime->starts_with('/') ? std::filesystem::path(*runtime) : std::filesystem::path("/tmp");
    return folder / "orvane-diag.log";
}

bool DiagWatcher::appendLine(const std::filesystem::path& path, std::string_view text) {
    // No link is followed, and a file that is not ours is left alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat info {};
    bool written = false;
    // The checks look at the open descriptor, not the path, so they describe the very file that is
    // written even if the path is replaced meanwhile.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        std::string line(text);
        line += '\n';
        // Text and line feed go in one write, and a short write counts as failure.
        written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    ::close(fd);
    return written;
}

void DiagWatcher::write(std::string_view line) const { (void)appendLine(options_.logPath, line); }

void DiagWatcher::begin() {
    // A second call would add another start line and a second timer.
    if (timer_ != nullptr) return;
    write(diagStartLine(options_.now()));
    timer_ = new QTimer(this);
    timer_->setInterval(tickMs);
    connect(timer_, &QTimer::timeout, this, &DiagWatcher::tick);
    timer_->start();
}

void DiagWatcher::tick() {
    // Null once the window is gone or when a main window has no central widget; the tick then does
    // nothing.
    QWidget* root = LI::contentRoot(window_.data());
    if (root == nullptr) return;
    std::vector<TerminalContainerView*> shown;
    std::vector<WatchedContainer> watched;
    for (TerminalContainerView* container : LI::containers(root)) {
        if (!container->isInWindow() || LI::isHiddenOrHasHiddenAncestor(*container)) continue;
        // The window rectangle lets containers with different parents be compared with one
        // another; the plain size is what the terminals' sizes are held against.
        WatchedContainer w{LI::inWindow(*container), {double(container->width()), double(container->height())}, {}};
        for (const QWidget* sub : LI::subviews(*container)) {
            if (LI::isTerminalView(*sub)) w.terminalFrames.push_back({double(sub->width()), double(sub->height())});
        }
        shown.push_back(container);
        watched.push_back(std::move(w));
    }
    if (shown.empty() || !hasLayoutViolation(watched)) return;

    write(diagViolationLine(options_.now(), shown.size()));
    // `shown` and `watched` were filled in step, so index i is the same container in both.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const TerminalContainerView& container = *shown[i];
        // Qt clips every child to its parent.
        write(diagContainerLine(LI::address(container), watched[i].inWindow, true));
        for (const QWidget* sub : LI::subviews(container)) write(diagSubviewLine(LI::typeName(*sub), LI::frame(*sub)));
        const QWidget* up = container.parentWidget();
        for (int k = 1; up != nullptr && k <= maximumAncestors; ++k, up = up->parentWidget()) {
            write(diagAncestorLine(k, LI::typeName(*up), LI::frame(*up), up->isHidden(), LI::alpha(*up)));
        }
    }
}

}  // namespace orvane
