#include "app/store/state_saver.hpp"

#include <QMetaObject>
#include <QPointer>

namespace orvane {

StateSaver::StateSaver(Write write, QObject* parent) : QObject(parent), write_(std::move(write)) {
    thread_ = std::thread([this] { run(); });
}

StateSaver::~StateSaver() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void StateSaver::save(SavedState state) {
    {
        std::lock_guard guard(lock_);
        // An older state that still waits is never written: this one holds it.
        waiting_ = std::move(state);
    }
    wake_.notify_all();
}

void StateSaver::flush() {
    {
        std::unique_lock guard(lock_);
        idle_.wait(guard, [this] { return !waiting_ && !writing_; });
    }
    deliverResults();
}

std::uint64_t StateSaver::writes() const {
    std::lock_guard guard(lock_);
    return writes_;
}

void StateSaver::run() {
    std::unique_lock guard(lock_);
    while (true) {
        wake_.wait(guard, [this] { return waiting_ || stopping_; });
        if (!waiting_) return;  // stopping, nothing left
        SavedState state = std::move(*waiting_);
        waiting_.reset();
        writing_ = true;
        guard.unlock();
        std::optional<FileFailure> failure = write_(state);
        guard.lock();
        writing_ = false;
        ++writes_;
        results_.push_back(std::move(failure));
        if (!waiting_) idle_.notify_all();
        // Delivered on the owner's thread; a flush may have taken them first.
        QMetaObject::invokeMethod(this, &StateSaver::deliverResults, Qt::QueuedConnection);
    }
}

void StateSaver::deliverResults() {
    std::vector<std::optional<FileFailure>> results;
    {
        std::lock_guard guard(lock_);
        results.swap(results_);
    }
    for (const auto& failure : results) emit written(failure);
}

}  // namespace orvane
