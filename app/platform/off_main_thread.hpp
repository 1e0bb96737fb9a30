// Work on the thread pool whose result comes back on an object's thread.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>

namespace orvane {

// Runs `work` on the thread pool and hands its result to `done` on
// `context`'s thread; nothing arrives once `context` is gone.
template <class Work, class Done>
void runOffMainThread(QObject* context, Work work, Done done) {
    using Result = decltype(work());
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->future().takeResult());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}  // namespace orvane
