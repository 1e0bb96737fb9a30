// A developer's watch on the pane workspace: with "ORVANE_DIAG" exactly "1"
// it looks at the window's terminal containers every second and, whenever
// two visible ones overlap or one does not hold exactly one terminal of its
// own size, appends a description of all of them to a log. It reads the
// widgets and writes the log, nothing else. The log is
// $XDG_RUNTIME_DIR/orvane-diag.log (/tmp/orvane-diag.log without that
// folder), appended to, made private when missing, and written only when it
// is a regular file of this user (not a link someone placed in /tmp).
#pragma once

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/time.hpp"

class QTimer;
class QWidget;

namespace orvane {

class DiagWatcher : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::filesystem::path logPath;
        // The wall clock when empty.
        std::function<Date()> now;
    };

    static constexpr int tickMs = 1000;

    // The process's watcher over `window`, when its environment ("KEY=value"
    // entries) asks for one; a later call changes nothing.
    static void start(QWidget& window, const std::vector<std::string>& environment);

    DiagWatcher(QWidget& window, Options options, QObject* parent = nullptr);

    // Writes the start line; ticks every second from then on.
    void begin();
    // One look; silent when all is well or nothing is shown.
    void tick();

    // The log the environment's runtime folder holds.
    [[nodiscard]] static std::filesystem::path logPathIn(const std::vector<std::string>& environment);
    // The text and a line feed at the end of the file; false when nothing
    // was written.
    static bool appendLine(const std::filesystem::path& path, std::string_view text);

private:
    void write(std::string_view line) const;

    QPointer<QWidget> window_;
    Options options_;
    QTimer* timer_ = nullptr;
};

}  // namespace orvane
