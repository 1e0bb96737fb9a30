#include "app/platform/terminal/terminal_engine.hpp"

#include <QPointer>
#include <QTimer>

#include <signal.h>

#include <cerrno>

#include "app/platform/terminal/terminal_environment.hpp"
#include "core/foundation/overloaded.hpp"

namespace orvane {
namespace {

// Output still in the pty when the program ends is shown before the end is
// reported; past this much, a leftover writer (a background job) goes on
// through the normal reads.
constexpr std::size_t kDrainOnExit = 1024 * 1024;
constexpr int kExitPollMs = 100;

}  // namespace

TerminalEngine::TerminalEngine(QObject* parent)
    : QObject(parent), screen_(24, 80), readBuffer_(kReadBudget) {
    screen_.setReplySink([this](std::string_view reply) { writeToProcess(reply); });
    killTimer_ = new QTimer(this);
    killTimer_->setSingleShot(true);
    connect(killTimer_, &QTimer::timeout, this, [this] {
        if (process_) process_->signalGroup(SIGKILL);
    });
    searchSlice_ = new QTimer(this);
    searchSlice_->setSingleShot(true);
    searchSlice_->setInterval(0);
    connect(searchSlice_, &QTimer::timeout, this, [this] {
        if (runSearchSlice()) searchSlice_->start();
    });
    searchRefresh_ = new QTimer(this);
    searchRefresh_->setSingleShot(true);
    searchRefresh_->setInterval(kSearchRefreshMs);
    connect(searchRefresh_, &QTimer::timeout, this, [this] {
        if (!search_.active()) return;
        // Output may have switched screens: the search then starts over.
        search_.refresh(screen_);
        scheduleSearchSlice();
        emit searchChanged();
    });
}

TerminalEngine::~TerminalEngine() {
    readNotifier_.reset();
    writeNotifier_.reset();
    exitNotifier_.reset();
    process_.reset();  // ends the process group and reaps the child
}

std::vector<std::string> TerminalEngine::defaultEnvironment(std::string_view terminalName, bool trueColor) {
    return defaultTerminalEnvironment(terminalName, trueColor);
}

bool TerminalEngine::startProcess(const std::string& executable, const std::vector<std::string>& args,
                                  const std::vector<std::string>& environment,
                                  const std::string& currentDirectory) {
    if (process_) return false;
    std::string error;
    process_ = PtyProcess::spawn(executable, args, environment, currentDirectory, {rows(), cols()}, &error);
    if (!process_) {
        // Shown, not reported as the program's output.
        screen_.feed("cannot start " + executable + ": " + error + "\r\n");
        scheduleDeliver();
        QTimer::singleShot(0, this, [this] { reportEnd(127); });
        return false;
    }
    const int master = process_->masterFd();
    readNotifier_ = std::make_unique<DescriptorWatch>(master, DescriptorWatch::Kind::Read,
                                                      [this] { readAvailable(kReadBudget); });
    writeNotifier_ = std::make_unique<DescriptorWatch>(master, DescriptorWatch::Kind::Write, [this] { flushWrites(); });
    writeNotifier_->setEnabled(false);
    if (process_->exitFd() >= 0) {
        exitNotifier_ = std::make_unique<DescriptorWatch>(process_->exitFd(), DescriptorWatch::Kind::Read,
                                                          [this] { checkExited(); });
    } else {
        // Kernels without process descriptors: look for the end now and then.
        exitPoll_ = new QTimer(this);
        connect(exitPoll_, &QTimer::timeout, this, [this] { checkExited(); });
        exitPoll_->start(kExitPollMs);
    }
    return true;
}

void TerminalEngine::terminate() {
    if (!process_ || process_->hasExited()) return;
    process_->signalGroup(SIGHUP);
    process_->signalGroup(SIGCONT);
    killTimer_->start(kKillGraceMs);
}

bool TerminalEngine::isRunning() const { return process_ && !process_->hasExited(); }

std::optional<pid_t> TerminalEngine::processId() const {
    if (!process_) return std::nullopt;
    return process_->pid();
}

std::optional<pid_t> TerminalEngine::foregroundProcessGroup() const {
    if (!process_ || process_->hasExited()) return std::nullopt;
    const pid_t group = process_->foregroundGroup();
    if (group <= 0) return std::nullopt;
    return group;
}

// --- Output ----------------------------------------------------------------

bool TerminalEngine::notify(const TerminalEvent& event) {
    if (!observer_) return true;
    QPointer<TerminalEngine> self(this);
    // A copy runs, so the observer may replace itself.
    auto observer = observer_;
    observer(event);
    return !self.isNull();
}

void TerminalEngine::feed(std::string_view bytes) {
    if (bytes.empty()) return;
    scheduleDeliver();
    take(bytes);
}

// The screen first, so that an observer reads it up to date.
bool TerminalEngine::take(std::string_view bytes) {
    screen_.feed(bytes);
    return tell(bytes);
}

bool TerminalEngine::tell(std::string_view bytes) {
    const auto found = scanner_.scan(bytes);
    if (found.bell && !notify(terminal_event::BellRang{})) return false;
    return notify(terminal_event::OutputReceived{bytes, found.printable});
}

// Delivers what it read before it returns, budget spent or not: a read
// needs no later turn of the event loop to be shown. The observer hears of
// the output after the views: an echo's pixels leave before the session
// looks at the bytes.
void TerminalEngine::readAvailable(std::size_t budget) {
    if (!process_) return;
    std::size_t total = 0;
    std::size_t held = 0;  // bytes at the buffer's start on the screen, not told yet
    while (total < budget) {
        if (held == readBuffer_.size()) {
            if (!tell(std::string_view(readBuffer_.data(), held))) return;
            held = 0;
        }
        const std::size_t room = std::min(readBuffer_.size() - held, budget - total);
        ssize_t n = process_->read(readBuffer_.data() + held, room);
        if (n > 0) {
            screen_.feed(std::string_view(readBuffer_.data() + held, static_cast<std::size_t>(n)));
            held += static_cast<std::size_t>(n);
            total += static_cast<std::size_t>(n);
            // Less than asked for was all there was: more wakes the watch
            // again, and an echo need not wait for one more read that
            // fails. The last output of a program that ended is read to
            // the end, before its end is reported.
            if (static_cast<std::size_t>(n) < room && budget <= kReadBudget) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        // End of file or EIO: nothing holds the terminal open any more.
        if (readNotifier_) readNotifier_->setEnabled(false);
        break;
    }
    deliver(std::string_view(readBuffer_.data(), held));
}

void TerminalEngine::scheduleDeliver() {
    if (deliverScheduled_) return;
    deliverScheduled_ = true;
    QMetaObject::invokeMethod(this, [this] {
        if (deliverScheduled_) deliver();
    }, Qt::QueuedConnection);
}

void TerminalEngine::deliver(std::string_view untold) {
    deliverScheduled_ = false;
    if (screen_.hasDamage()) {
        if (search_.active() && !searchRefresh_->isActive()) searchRefresh_->start();
        // Taken here, not by a view, so that every view sees it.
        screen_.takeDamage(damage_);
        QPointer<TerminalEngine> self(this);
        emit screenChanged();
        if (!self) return;
    }
    if (!untold.empty() && !tell(untold)) return;
    for (auto& event : screen_.takeEvents()) {
        const bool alive = std::visit(
            Overloaded{
                [&](terminal::TitleChanged& e) { return notify(terminal_event::TitleChanged{std::move(e.title)}); },
                [&](terminal::DirectoryChanged& e) {
                    return notify(terminal_event::FolderChanged{std::move(e.directory)});
                },
                // The scan of the byte stream reports the bell with its chunk.
                [](terminal::BellRang&) { return true; },
            },
            event);
        if (!alive) return;
    }
}

// --- End of the program ------------------------------------------------------

void TerminalEngine::checkExited() {
    if (!process_ || endReported_) return;
    std::optional<int> code = process_->tryReap();
    if (!process_->hasExited()) return;
    if (exitNotifier_) exitNotifier_->setEnabled(false);
    if (exitPoll_ != nullptr) exitPoll_->stop();
    killTimer_->stop();
    QPointer<TerminalEngine> self(this);
    readAvailable(kDrainOnExit);
    if (!self) return;
    reportEnd(code);
}

void TerminalEngine::reportEnd(std::optional<int> code) {
    if (endReported_) return;
    endReported_ = true;
    notify(terminal_event::ProcessEnded{code});
}

// --- Input -----------------------------------------------------------------

// The bytes go out first: what the session notes about them can wait for
// the program to be on its way to the echo.
void TerminalEngine::send(std::string_view data) {
    writeToProcess(data);
    notify(terminal_event::InputSent{data});
}

void TerminalEngine::sendText(std::string_view text) { send(text); }

void TerminalEngine::sendKey(terminal::Key key, terminal::Modifiers mods) {
    std::string bytes = screen_.keyInput(key, mods);
    if (!bytes.empty()) send(bytes);
}

void TerminalEngine::paste(std::string_view text) {
    std::string bytes = screen_.pasteInput(text);
    if (!bytes.empty()) send(bytes);
}

void TerminalEngine::sendMouseMove(terminal::ViewportRow row, terminal::Column col, terminal::Modifiers mods) {
    std::string bytes = screen_.mouseMoveInput(row, col, mods);
    if (!bytes.empty()) send(bytes);
}

void TerminalEngine::sendMouseButton(int button, bool pressed, terminal::Modifiers mods) {
    std::string bytes = screen_.mouseButtonInput(button, pressed, mods);
    if (!bytes.empty()) send(bytes);
}

void TerminalEngine::setFocused(bool focused) {
    // A focus report answers a mode the program set: a reply, not typing.
    std::string bytes = screen_.focusInput(focused);
    if (!bytes.empty()) writeToProcess(bytes);
}

void TerminalEngine::writeToProcess(std::string_view data) {
    if (!process_ || data.empty()) return;
    if (!pendingWrite_.empty()) {
        pendingWrite_.append(data);
        return;
    }
    ssize_t n = process_->write(data);
    if (n < 0) {
        if (errno != EAGAIN && errno != EINTR) return;  // nobody reads the terminal any more
        n = 0;
    }
    if (static_cast<std::size_t>(n) < data.size()) {
        pendingWrite_.assign(data.substr(static_cast<std::size_t>(n)));
        writeNotifier_->setEnabled(true);
    }
}

void TerminalEngine::flushWrites() {
    if (!process_) return;
    while (!pendingWrite_.empty()) {
        ssize_t n = process_->write(pendingWrite_);
        if (n > 0) {
            pendingWrite_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        pendingWrite_.clear();
    }
    writeNotifier_->setEnabled(false);
}

// --- Size, rows, search, viewport -------------------------------------------

void TerminalEngine::resize(int rows, int cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == screen_.rows() && cols == screen_.cols()) return;
    screen_.resize(rows, cols);
    if (process_) process_->resize({rows, cols});
    if (search_.active()) {
        // Rows cut anew start the search over; others are searched again.
        search_.refresh(screen_);
        scheduleSearchSlice();
        emit searchChanged();
    }
    emit sizeChanged(rows, cols);
    scheduleDeliver();
}

std::optional<std::string> TerminalEngine::rowText(terminal::ScreenRow row) const {
    if (row.value < 0 || row.value >= screen_.rows()) return std::nullopt;
    return screen_.rowText(row);
}

bool TerminalEngine::afterSearch(const std::optional<terminal::SearchMatch>& match, bool scroll) {
    if (match && scroll) screen_.revealRow(match->row);
    scrollToFound_ = scroll;
    scheduleSearchSlice();
    emit searchChanged();
    scheduleDeliver();
    return match.has_value();
}

void TerminalEngine::scheduleSearchSlice() {
    if (!search_.complete() && !searchSlice_->isActive()) searchSlice_->start();
}

bool TerminalEngine::runSearchSlice() {
    const bool more = search_.runSlice(screen_);
    if (search_.takeFoundLater()) {
        if (auto match = search_.current(screen_); match && scrollToFound_) screen_.revealRow(match->row);
        scheduleDeliver();
    }
    emit searchChanged();
    return more;
}

bool TerminalEngine::findNext(std::string_view query, terminal::SearchOptions options, bool scrollToResult) {
    return afterSearch(search_.findNext(screen_, query, options), scrollToResult);
}

bool TerminalEngine::findPrevious(std::string_view query, terminal::SearchOptions options, bool scrollToResult) {
    return afterSearch(search_.findPrevious(screen_, query, options), scrollToResult);
}

terminal::SearchSummary TerminalEngine::matchSummary(std::string_view query, terminal::SearchOptions options,
                                                     int limit) const {
    return search_.summary(screen_, query, options, limit);
}

void TerminalEngine::clearSearch() {
    if (!search_.active()) return;
    search_.clear();
    searchSlice_->stop();
    searchRefresh_->stop();
    emit searchChanged();
}

void TerminalEngine::scrollViewport(int lines) {
    int before = screen_.scrollOffset();
    screen_.setScrollOffset(before + lines);
    if (screen_.scrollOffset() != before) scheduleDeliver();
}

void TerminalEngine::scrollToBottom() {
    if (screen_.scrollOffset() != 0) scrollViewport(-screen_.scrollOffset());
}

}  // namespace orvane
