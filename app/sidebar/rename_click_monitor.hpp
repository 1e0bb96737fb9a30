// Ends an inline rename when the user presses a mouse button anywhere
// outside a text field: an application-wide filter on left and right
// presses that schedules its handler for the next turn and lets the press
// go on to do what it would do anyway. One monitor for the process, so at
// most one rename is watched at a time.
#pragma once

#include <QObject>

#include <functional>

namespace orvane {

class RenameClickMonitor : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static RenameClickMonitor& shared();

    // Stops the running watch first.
    void start(std::function<void()> handler);
    void stop();
    [[nodiscard]] bool isWatching() const { return static_cast<bool>(handler_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RenameClickMonitor() = default;
    std::function<void()> handler_;
    // Bumped by every start and stop, so a handler scheduled for an earlier
    // watch does not run for a later one.
    quint64 generation_ = 0;
};

}  // namespace orvane
