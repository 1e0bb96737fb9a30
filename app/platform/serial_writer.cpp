/*
 * Runs jobs on one thread, fed through the single slot waiting_. hand() fills the slot, run()
 * empties it and works with lock_ released, and results_ keeps the outcomes until deliverResults()
 * emits them. flush() emits on its caller's thread, so call it on the owner's.
 */
#include "app/platform/serial_writer.hpp"

#include <QMetaObject>

namespace orvane {

SerialWriter::SerialWriter(QObject* parent) : QObject(parent) {
    thread_ = std::thread([this] { run(); });
}

SerialWriter::~SerialWriter() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialWriter::hand(Job job) {
    {
        std::lock_guard guard(lock_);
        // An older job that still waits is never run: this one holds it.
        waiting_ = std::move(job);
    }
    wake_.notify_all();
}

void SerialWriter::flush() {
    {
        std::unique_lock guard(lock_);
        // While a job runs the slot is already empty, so writing_ has to be checked too.
        idle_.wait(guard, [this] { return !waiting_ && !writing_; });
    }
    deliverResults();
}

std::uint64_t SerialWriter::writes() const {
    std::lock_guard guard(lock_);
    return writes_;
}

void SerialWriter::run() {
    std::unique_lock guard(lock_);
    while (true) {
        wake_.wait(guard, [this] { return waiting_ || stopping_; });
        if (!waiting_) return;  // stopping, nothing left
        Job job = std::move(*waiting_);
        // A moved-from optional still counts as full; without the reset the loop would run an
        // emptied job.
        waiting_.reset();
        writing_ = true;
        guard.unlock();
        std::optional<FileFailure> failure = job();
        guard.lock();
        writing_ = false;
        ++writes_;
        results_.push_back(std::move(failure));
        if (!waiting_) idle_.notify_all();
        // Delivered on the owner's thread; a flush may have taken them first.
        QMetaObject::invokeMethod(this, &SerialWriter::deliverResults, Qt::QueuedConnection);
    }
}

void SerialWriter::deliverResults() {
    std::vector<std::optional<FileFailure>> results;
    {
        std::lock_guard guard(lock_);
        results.swap(results_);
    }
    // Emitted without the lock, so a slot may call hand() without deadlock.
    for (const auto& failure : results) emit written(failure);
}

}  // namespace orvane
