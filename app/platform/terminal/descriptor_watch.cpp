#include "app/platform/terminal/descriptor_watch.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <unordered_map>

namespace orvane {
namespace {

// One epoll set and the one notifier the event loop watches it with.
class WatchSet : public QObject {
public:
    explicit WatchSet(QObject* parent) : QObject(parent), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
        if (epoll_ < 0) return;
        notifier_ = new QSocketNotifier(epoll_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { dispatch(); });
    }
    ~WatchSet() override {
        delete notifier_;
        if (epoll_ >= 0) ::close(epoll_);
    }

    void add(DescriptorWatch* watch) {
        Entry& entry = entries_[watch->fd()];
        (watch->kind() == DescriptorWatch::Kind::Read ? entry.read : entry.write) = watch;
        update(watch->fd());
    }
    void remove(DescriptorWatch* watch) {
        const auto it = entries_.find(watch->fd());
        if (it == entries_.end()) return;
        auto& slot = watch->kind() == DescriptorWatch::Kind::Read ? it->second.read : it->second.write;
        if (slot == watch) slot = nullptr;
        update(watch->fd());
    }
    // The descriptor's interest from its enabled watches. One with none
    // leaves the set, since epoll reports a hang-up whatever it is asked.
    void update(int fd) {
        const auto it = entries_.find(fd);
        if (it == entries_.end()) return;
        Entry& entry = it->second;
        std::uint32_t events = 0;
        if (entry.read != nullptr && entry.read->isEnabled()) events |= EPOLLIN;
        if (entry.write != nullptr && entry.write->isEnabled()) events |= EPOLLOUT;
        if (events == entry.events) {
            if (entry.read == nullptr && entry.write == nullptr) entries_.erase(it);
            return;
        }
        epoll_event change{};
        change.events = events;
        change.data.fd = fd;
        if (events == 0) {
            // A descriptor closed already has left the set by itself.
            (void)::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        } else if (entry.events == 0) {
            (void)::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &change);
        } else {
            (void)::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &change);
        }
        entry.events = events;
        if (entry.read == nullptr && entry.write == nullptr) entries_.erase(it);
    }

private:
    struct Entry {
        DescriptorWatch* read = nullptr;
        DescriptorWatch* write = nullptr;
        std::uint32_t events = 0;
    };

    // Each callback may end any watch: the entry is looked up again before
    // every call.
    void dispatch() {
        std::array<epoll_event, 64> ready{};
        const int count = ::epoll_wait(epoll_, ready.data(), static_cast<int>(ready.size()), 0);
        for (int i = 0; i < count; ++i) {
            const int fd = ready[static_cast<std::size_t>(i)].data.fd;
            const std::uint32_t events = ready[static_cast<std::size_t>(i)].events;
            // A hang-up or an error is news for both sides, as poll gives it.
            const bool broken = (events & (EPOLLHUP | EPOLLERR)) != 0;
            if ((events & EPOLLIN) != 0 || broken) fire(fd, DescriptorWatch::Kind::Read);
            if ((events & EPOLLOUT) != 0 || broken) fire(fd, DescriptorWatch::Kind::Write);
        }
    }
    void fire(int fd, DescriptorWatch::Kind kind) {
        const auto it = entries_.find(fd);
        if (it == entries_.end()) return;
        DescriptorWatch* watch = kind == DescriptorWatch::Kind::Read ? it->second.read : it->second.write;
        if (watch != nullptr && watch->isEnabled()) watch->fire();
    }

    int epoll_;
    QSocketNotifier* notifier_ = nullptr;
    std::unordered_map<int, Entry> entries_;
};

// The calling thread's set, made on first use. On the application's thread
// it goes with the application, before the event loop it is registered
// with; a watch that outlives it has nothing left to leave.
QPointer<WatchSet>& setSlot() {
    struct Holder {
        QPointer<WatchSet> set;
        ~Holder() { delete set.data(); }
    };
    thread_local Holder holder;
    return holder.set;
}

WatchSet& setOfThisThread() {
    QPointer<WatchSet>& set = setSlot();
    if (set.isNull()) {
        QObject* parent = nullptr;
        if (auto* app = QCoreApplication::instance(); app != nullptr && app->thread() == QThread::currentThread())
            parent = app;
        set = new WatchSet(parent);
    }
    return *set;
}

}  // namespace

DescriptorWatch::DescriptorWatch(int fd, Kind kind, std::function<void()> onReady)
    : fd_(fd), kind_(kind), onReady_(std::move(onReady)) {
    setOfThisThread().add(this);
}

DescriptorWatch::~DescriptorWatch() {
    if (WatchSet* set = setSlot().data()) set->remove(this);
}

void DescriptorWatch::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (WatchSet* set = setSlot().data()) set->update(fd_);
}

void DescriptorWatch::fire() const {
    // A copy runs: the callback may end this watch.
    const std::function<void()> callback = onReady_;
    callback();
}

}  // namespace orvane
