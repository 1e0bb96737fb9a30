// Writes files off the main thread, one write at a time. A job handed in
// while a write runs waits, and a newer one replaces it, so at most one
// write is in flight and the last job handed in is always the last one
// run. flush() blocks until everything handed in has run, which quitting
// waits for. The result of each write comes back on the thread that owns
// the writer.
#pragma once

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/platform/files.hpp"

namespace orvane {

class SerialWriter : public QObject {
    Q_OBJECT
public:
    // Runs on the writer's own thread.
    using Job = std::function<std::optional<FileFailure>()>;
    explicit SerialWriter(QObject* parent = nullptr);
    // Runs what waits, then stops.
    ~SerialWriter() override;

    // Hands a job over to be run; returns at once.
    void hand(Job job);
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

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Job> waiting_;
    bool writing_ = false;
    bool stopping_ = false;
    std::uint64_t writes_ = 0;
    // Results not yet delivered on the owner's thread, oldest first.
    std::vector<std::optional<FileFailure>> results_;
    std::thread thread_;
};

}  // namespace orvane
