// The terminal engine: a program on a pseudo-terminal, the emulator its
// output drives, and the search over what it wrote. It lives on the main
// thread and does its I/O there: the pty is read in slices of at most
// kReadBudget bytes per turn of the event loop, and what is not read yet
// stays in the pty, which holds the writer back, so a flood never freezes
// the window. Its signals and events come from the event loop (or from
// feed()), never from inside the emulator.
//
// What the program does (output, bell, title, folder, its end) and the input
// sent to it go to one observer as typed events; an output scan that carries
// over between reads tells text and bells from escape sequences. Views
// follow the screen through screenChanged, as many as like, and only borrow
// the engine.
#pragma once

#include <QObject>

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/terminal/descriptor_watch.hpp"
#include "app/platform/terminal/pty_process.hpp"
#include "app/platform/terminal/screen.hpp"
#include "app/platform/terminal/screen_search.hpp"
#include "app/platform/terminal/terminal_events.hpp"
#include "core/activity/terminal/terminal_output_scanner.hpp"

class QTimer;

namespace orvane {

class TerminalEngine : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kReadBudget = 64 * 1024;
    // How long a terminated program has to leave after its hang-up.
    static constexpr int kKillGraceMs = 2000;
    static constexpr int kSearchRefreshMs = 150;

    explicit TerminalEngine(QObject* parent = nullptr);
    ~TerminalEngine() override;

    // TERM for `terminalName`, COLORTERM=truecolor when asked, and the
    // desktop session's variables.
    [[nodiscard]] static std::vector<std::string> defaultEnvironment(std::string_view terminalName = "xterm-256color",
                                                                     bool trueColor = true);

    // Starts the program (argv[0] is the executable itself). One program per
    // engine. When no terminal can be made, the reason is shown on the
    // screen and the end is reported with 127.
    bool startProcess(const std::string& executable, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, const std::string& currentDirectory);
    // Hangs up the program's process group and kills it after kKillGraceMs;
    // the end arrives through processTerminated.
    void terminate();
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] std::optional<pid_t> processId() const;
    // Who holds the terminal: the program's own group at a shell's prompt,
    // a command's while it runs; nothing when no program runs.
    [[nodiscard]] std::optional<pid_t> foregroundProcessGroup() const;

    // Replaces the one observer; an empty one drops the events.
    void setObserver(TerminalObserver observer) { observer_ = std::move(observer); }

    // Output for the emulator, as if the program had written it.
    void feed(std::string_view bytes);
    // Input for the program; each is reported as InputSent once it is written.
    void sendText(std::string_view text);
    void sendKey(terminal::Key key, terminal::Modifiers mods);
    void paste(std::string_view text);
    void sendMouseMove(terminal::ViewportRow row, terminal::Column col, terminal::Modifiers mods);
    void sendMouseButton(int button, bool pressed, terminal::Modifiers mods);
    // Reports focus to a program that asked for it (a reply, not input).
    void setFocused(bool focused);

    void resize(int rows, int cols);
    [[nodiscard]] int rows() const { return screen_.rows(); }
    [[nodiscard]] int cols() const { return screen_.cols(); }
    [[nodiscard]] int visibleRowCount() const { return screen_.rows(); }
    // A row of the screen with trailing blanks removed; nothing outside it.
    [[nodiscard]] std::optional<std::string> rowText(terminal::ScreenRow row) const;

    bool findNext(std::string_view query, terminal::SearchOptions options, bool scrollToResult = true);
    bool findPrevious(std::string_view query, terminal::SearchOptions options, bool scrollToResult = true);
    [[nodiscard]] terminal::SearchSummary matchSummary(std::string_view query, terminal::SearchOptions options,
                                                       int limit) const;
    void clearSearch();
    [[nodiscard]] const terminal::ScreenSearch& search() const { return search_; }
    // Searches the next older slice of scroll-back for the active query, as
    // the event loop does after a new query; false when nothing is left.
    bool runSearchSlice();

    [[nodiscard]] terminal::Screen& screen() { return screen_; }
    [[nodiscard]] const terminal::Screen& screen() const { return screen_; }
    // The rows the last screenChanged was about.
    [[nodiscard]] const terminal::ScreenDamage& damage() const { return damage_; }
    // Moves the viewport; `lines` > 0 goes back into scroll-back.
    void scrollViewport(int lines);
    void scrollToBottom();

signals:
    void sizeChanged(int rows, int cols);
    // The screen, the cursor or the viewport changed: once per batch, with
    // the rows in damage().
    void screenChanged();
    void searchChanged();

private:
    void send(std::string_view data);
    // False when the observer destroyed the engine.
    bool notify(const TerminalEvent& event);
    // Output to the screen and the observer, without a delivery; false
    // when the observer destroyed the engine.
    bool take(std::string_view bytes);
    // Output already on the screen, to the observer; false when the
    // observer destroyed the engine.
    bool tell(std::string_view bytes);
    void readAvailable(std::size_t budget);
    void writeToProcess(std::string_view data);
    void flushWrites();
    void checkExited();
    void reportEnd(std::optional<int> code);
    // The damage to the views, then `untold` and the screen's events to
    // the observer.
    void deliver(std::string_view untold = {});
    void scheduleDeliver();
    bool afterSearch(const std::optional<terminal::SearchMatch>& match, bool scroll);
    void scheduleSearchSlice();

    terminal::Screen screen_;
    terminal::ScreenSearch search_;
    // Carries over between chunks and is never reset, so a sequence cut
    // between two reads is still skipped.
    TerminalOutputScanner scanner_;
    TerminalObserver observer_;
    std::optional<PtyProcess> process_;
    std::unique_ptr<DescriptorWatch> readNotifier_;
    std::unique_ptr<DescriptorWatch> writeNotifier_;
    std::unique_ptr<DescriptorWatch> exitNotifier_;
    QTimer* exitPoll_ = nullptr;
    QTimer* killTimer_ = nullptr;
    // The slices of a search run one a turn of the event loop; new output
    // is searched again at most once per kSearchRefreshMs.
    QTimer* searchSlice_ = nullptr;
    QTimer* searchRefresh_ = nullptr;
    bool scrollToFound_ = false;
    terminal::ScreenDamage damage_;
    std::vector<char> readBuffer_;
    std::string pendingWrite_;
    bool deliverScheduled_ = false;
    bool endReported_ = false;
};

}  // namespace orvane
