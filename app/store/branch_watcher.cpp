/*
 * Reads the projects' git branches on pool threads and keeps the answers in a map that the main
 * thread updates. refresh() numbers a read for each project and queues its answer back through the
 * application object. answered() takes it only while that number is still the project's newest,
 * and signals only if the map changed. forget() drops the number, so a late answer finds nothing
 * to match.
 */
#include "app/store/branch_watcher.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

#include <filesystem>

#include "app/platform/files.hpp"
#include "app/store/project_list.hpp"
#include "core/foundation/text.hpp"
#include "core/shell/git_head.hpp"

namespace orvane {
namespace {

// A link file or HEAD is a line of text; anything larger is no git file.
constexpr std::size_t kGitFileCap = 64 * 1024;

std::optional<std::string> readSmallText(const std::filesystem::path& file) {
    auto read = readFileBounded(file, kGitFileCap);
    if (read.status != BoundedRead::Status::ok || !text::isValidUtf8(read.bytes)) return std::nullopt;
    return std::move(read.bytes);
}

}  // namespace

BranchWatcher::BranchWatcher(const ProjectList& projects, QObject* parent) : QObject(parent), projects_(projects) {}

void BranchWatcher::start() {
    if (timer_ != nullptr) return;
    refresh();
    timer_ = new QTimer(this);
    timer_->setInterval(refreshMs);
    connect(timer_, &QTimer::timeout, this, &BranchWatcher::refresh);
    timer_->start();
}

void BranchWatcher::stop() {
    // Reads already under way are still answered after this; only the repetition ends. The null
    // pointer lets start() build a new timer.
    delete timer_;
    timer_ = nullptr;
}

void BranchWatcher::refresh() {
    QPointer<BranchWatcher> self(this);
    for (const Project& p : projects_.all()) {
        // One counter serves all projects, so a number is not used twice. If read 7 is slow and
        // the next refresh starts read 9 for the same project, the map holds 9 and the answer to 7
        // is dropped, whichever arrives first.
        const std::uint64_t started = ++readCounter_;
        readsStarted_.insert_or_assign(p.id, started);
        // Reads of a slow or hung file system stay off the main thread; the
        // answer is handed back to it and dropped once the watcher is gone.
        (void)QtConcurrent::run(QThreadPool::globalInstance(), [self, id = p.id, path = p.path, started] {
            // Works on the copied path alone, because the project list may change on the main
            // thread meanwhile.
            auto branch = read(path);
            // The application object is the context, not the watcher, which may be deleted while
            // the read runs.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, id, started, branch = std::move(branch)]() mutable {
                    if (self) self->answered(id, started, std::move(branch));
                },
                Qt::QueuedConnection);
        });
    }
}

void BranchWatcher::forget(const Uuid& projectID) {
    readsStarted_.erase(projectID);
    if (branches_.erase(projectID) > 0) emit gitBranchesChanged();
}

void BranchWatcher::answered(const Uuid& projectID, std::uint64_t started, std::optional<std::string> branch) {
    const auto newest = readsStarted_.find(projectID);
    if (newest == readsStarted_.end() || newest->second != started) return;
    auto it = branches_.find(projectID);
    if (branch) {
        if (it != branches_.end() && it->second == *branch) return;
        branches_.insert_or_assign(projectID, std::move(*branch));
    } else {
        if (it == branches_.end()) return;
        branches_.erase(it);
    }
    emit gitBranchesChanged();
}

std::optional<std::string> BranchWatcher::read(const std::string& path) {
    const std::filesystem::path git = std::filesystem::path(path) / GitHead::gitEntry;
    // stat follows symbolic links, so a link to a git folder counts as a folder.
    struct stat st {};
    if (::stat(git.c_str(), &st) != 0) return std::nullopt;
    std::string folder;
    if (S_ISDIR(st.st_mode)) {
        folder = git.string();
    } else {
        // In a linked worktree or a submodule this entry is a small file that names the real git
        // folder.
        auto link = readSmallText(git);
        if (!link) return std::nullopt;
        auto linked = GitHead::gitFolderFromLink(path, *link);
        if (!linked) return std::nullopt;
        folder = std::move(*linked);
    }
    auto head = readSmallText(std::filesystem::path(folder) / GitHead::headFile);
    if (!head) return std::nullopt;
    return GitHead::branchFromHead(*head);
}

}  // namespace orvane
