// Readiness of many descriptors through one. The sessions' terminals and
// process descriptors sit in one epoll set per thread, and the event loop
// polls that set as a single descriptor: every wake-up of the program, a
// key's echo as much as a status dot's frame, would otherwise have the
// kernel look at every terminal of every session.
#pragma once

#include <functional>

namespace orvane {

// Calls `onReady` while `fd` is ready for what it waits for (level
// triggered, like a socket notifier), on the thread that made it. The
// descriptor must stay open while the watch lives; a watch may be destroyed
// or disabled from any callback, its own included.
class DescriptorWatch {
public:
    enum class Kind { Read, Write };

    DescriptorWatch(int fd, Kind kind, std::function<void()> onReady);
    ~DescriptorWatch();
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;

    void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] Kind kind() const { return kind_; }

    // The callback, for the set that calls it.
    void fire() const;

private:
    int fd_;
    Kind kind_;
    bool enabled_ = true;
    std::function<void()> onReady_;
};

}  // namespace orvane
