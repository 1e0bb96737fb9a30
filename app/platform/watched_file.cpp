#include "app/platform/watched_file.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QPointer>

namespace orvane {
namespace {

// The one watcher, with how many WatchedFiles want each path.
class SharedWatcher : public QObject {
public:
    explicit SharedWatcher(QObject* parent) : QObject(parent) {
        // A file replaced by a rename or removed loses its inotify watch;
        // one that stands again is watched again.
        connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &SharedWatcher::rewatch);
    }

    static SharedWatcher& instance() {
        if (!pointer()) pointer() = new SharedWatcher(QCoreApplication::instance());
        return *pointer();
    }

    // Nothing once the application has let it go; letting go of a path then
    // has nothing to do.
    static SharedWatcher* existing() { return pointer().data(); }

    const QFileSystemWatcher& watcher() const { return watcher_; }

    // Watches a wanted path that is not watched, where the file stands.
    void rewatch(const QString& path) {
        if (users_.contains(path) && !watcher_.files().contains(path) && QFileInfo::exists(path))
            watcher_.addPath(path);
    }

    void acquire(const QString& path) {
        if (users_[path]++ == 0 && QFileInfo::exists(path)) watcher_.addPath(path);
    }

    void release(const QString& path) {
        auto it = users_.find(path);
        if (it == users_.end()) return;
        if (--it.value() > 0) return;
        users_.erase(it);
        if (watcher_.files().contains(path)) watcher_.removePath(path);
    }

private:
    // Owned by the application, so it goes before the event loop does.
    static QPointer<SharedWatcher>& pointer() {
        static QPointer<SharedWatcher> shared;
        return shared;
    }

    QFileSystemWatcher watcher_;
    QHash<QString, int> users_;
};

}  // namespace

WatchedFile::WatchedFile(QObject* parent) : QObject(parent) {
    connect(&SharedWatcher::instance().watcher(), &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        if (!path_.isEmpty() && path == path_) emit changed();
    });
}

WatchedFile::~WatchedFile() { setPath(std::nullopt); }

void WatchedFile::setPath(const std::optional<std::string>& path) {
    const QString next = path ? QString::fromStdString(*path) : QString();
    if (next == path_) {
        // Not there when first asked, or replaced since: it may stand now.
        if (!path_.isEmpty()) SharedWatcher::instance().rewatch(path_);
        return;
    }
    if (SharedWatcher* shared = SharedWatcher::existing(); shared != nullptr && !path_.isEmpty()) shared->release(path_);
    path_ = next;
    if (!path_.isEmpty()) SharedWatcher::instance().acquire(path_);
}

}  // namespace orvane
