// Writes the state file off the main thread. Saves are coalesced: a state
// handed in while a write runs waits, and a newer one replaces it, so at
// most one write is in flight and the last state handed in is always the
// last one written. flush() blocks until everything handed in is on disk,
// which quitting waits for. The result of each write comes back on the
// thread that owns the saver.
#pragma once

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "app/platform/files.hpp"
#include "core/shell/state_file.hpp"

namespace orvane {

class StateSaver : public QObject {
    Q_OBJECT
public:
    // `write` runs on the saver's own thread, one call at a time.
    using Write = std::function<std::optional<FileFailure>(const SavedState&)>;
    explicit StateSaver(Write write, QObject* parent = nullptr);
    // Writes what waits, then stops.
    ~StateSaver() override;

    // Hands a state over to be written; returns at once.
    void save(SavedState state);
    // Returns once nothing waits and no write runs; the results of those
    // writes are delivered before it returns.
    void flush();
    // Written since the start, for tests and benchmarks.
    [[nodiscard]] std::uint64_t writes() const;

signals:
    // After each write, with its failure (none when it was written).
    void written(const std::optional<orvane::FileFailure>& failure);

private:
    void run();
    void deliverResults();

    Write write_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<SavedState> waiting_;
    bool writing_ = false;
    bool stopping_ = false;
    std::uint64_t writes_ = 0;
    // Results not yet delivered on the owner's thread, oldest first.
    std::vector<std::optional<FileFailure>> results_;
    std::thread thread_;
};

}  // namespace orvane
