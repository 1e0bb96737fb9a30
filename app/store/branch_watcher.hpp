// Each project's git branch, read from its git metadata on worker threads:
// at once when asked and every 15 s while its timer runs (the store runs it
// while the application is active). A project whose branch cannot be read
// has no entry.
#pragma once

#include <QObject>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/foundation/uuid.hpp"

class QTimer;

namespace orvane {

class ProjectList;

class BranchWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int refreshMs = 15000;

    explicit BranchWatcher(const ProjectList& projects, QObject* parent = nullptr);

    [[nodiscard]] const std::map<Uuid, std::string>& branches() const { return branches_; }
    [[nodiscard]] bool timerRunning() const { return timer_ != nullptr; }

    // Refreshes at once and then every 15 s; nothing while it runs.
    void start();
    void stop();
    // One read per project on a worker thread; the last answer wins.
    void refresh();
    // A removed project: its branch goes, and a read still on its way for
    // it finds no start and is dropped.
    void forget(const Uuid& projectID);

    // Blocking, any thread: the branch the folder's git metadata names.
    [[nodiscard]] static std::optional<std::string> read(const std::string& path);

signals:
    void gitBranchesChanged();

private:
    void answered(const Uuid& projectID, std::uint64_t read, std::optional<std::string> branch);

    const ProjectList& projects_;
    std::map<Uuid, std::string> branches_;
    // The newest read started per project: reads finish in any order, and an
    // older answer must not undo a newer one.
    std::map<Uuid, std::uint64_t> readsStarted_;
    std::uint64_t readCounter_ = 0;
    QTimer* timer_ = nullptr;
};

}  // namespace orvane
