// Waits on the main thread's queue in place of a fixed pause: a worker posts
// its answer before it ends, and what is posted to the main thread arrives
// in the order it was posted, so once a mark posted after it has arrived,
// so has the answer.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>
#include <QThreadPool>

#include <initializer_list>

namespace orvane::testing {

// Until everything posted to the main thread before now has arrived.
inline bool deliverPosted(int timeoutMs = 10000) {
    bool arrived = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&arrived] { arrived = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&arrived] { return arrived; }, timeoutMs);
}

// Until the pools have no work left and every answer their workers posted
// has arrived, again while an answer starts more work.
inline bool settle(std::initializer_list<QThreadPool*> pools = {QThreadPool::globalInstance()}) {
    for (int round = 0; round < 100; ++round) {
        for (QThreadPool* pool : pools) {
            if (!pool->waitForDone(10000)) return false;
        }
        if (!deliverPosted()) return false;
        bool idle = true;
        for (QThreadPool* pool : pools) idle = idle && pool->activeThreadCount() == 0;
        if (idle) return true;
    }
    return false;
}

}  // namespace orvane::testing
