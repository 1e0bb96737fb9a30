// What the history tests share: a temporary HOME copied from the fixture
// tree, a data folder that does not exist yet, and a service over them whose
// worker can be held at its start.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

#include "app/usage/history_service.hpp"

namespace historytest {

// Copies the fixture home, hidden folders included.
inline bool copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target)) return false;
        } else if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target)) {
            return false;
        }
    }
    return true;
}

inline const char* kClaude = "/.claude/projects/-w-shop/0b9c4a1e-5d6f-4a7b-8c9d-0e1f2a3b4c5d.jsonl";
inline const char* kCodex = "/.codex/sessions/2025/06/01/rollout-2025-06-01T10-00-00-22222222-3333-4444-8555-666666666666.jsonl";
inline const char* kGemini = "/.gemini/tmp/abc/chats/session-2025-06-01T12-00-abc.jsonl";
inline const char* kGeminiUnhinted = "/.gemini/tmp/nomarker/chats/session-2025-06-02T12-00-def.jsonl";

struct Bench {
    QTemporaryDir root;
    QString home;
    QString index;
    // While closed, each worker waits at its start.
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);
    std::shared_ptr<std::atomic<int>> workers = std::make_shared<std::atomic<int>>(0);
    bool held = false;

    bool setUp() {
        if (!root.isValid()) return false;
        home = QDir(root.path()).canonicalPath() + "/home";
        index = QDir(root.path()).canonicalPath() + "/data/Orvane/history.json";
        return copyTree(QStringLiteral(ORVANE_FIXTURES_DIR "/history/home"), home);
    }
    std::unique_ptr<orvane::HistoryService> service() {
        orvane::HistoryServiceOptions options;
        options.home = home.toStdString();
        options.indexFile = index.toStdString();
        options.workerStarted = [gate = gate, workers = workers, held = held] {
            ++*workers;
            if (held) gate->acquire();
        };
        return std::make_unique<orvane::HistoryService>(std::move(options));
    }
    void release() { gate->release(100); }
};

// Runs a refresh to its end.
inline bool refreshed(orvane::HistoryService& service, int timeoutMs = 10000) {
    service.refresh();
    return QTest::qWaitFor([&] { return !service.indexing(); }, timeoutMs);
}

}  // namespace historytest
