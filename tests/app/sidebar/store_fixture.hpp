// The real store over temporary HOME and XDG folders, for the sidebar's
// tests: shell sessions run in real terminals.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include <memory>

#include "app/store/app_store.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

namespace orvane::testing {

// Hands out stores whose saved state a test can read back from disk. makeStore() gives the store
// to the caller and keeps only a weak pointer, through which the readers flush pending saves
// before opening the state file. The fixture must outlive the store, whose session inputs call
// back into it.
class StoreFixture {
public:
    StoreFixture() = default;
    StoreFixture(const StoreFixture&) = delete;
    StoreFixture& operator=(const StoreFixture&) = delete;

    [[nodiscard]] QString path(const char* name) const { return home_.path(name); }
    [[nodiscard]] std::string folder(const char* name) const {
        // Made on demand, parents included: "shop" gives home/shop.
        QDir().mkpath(path("home/") + QString::fromUtf8(name));
        return (path("home/") + QString::fromUtf8(name)).toStdString();
    }
    [[nodiscard]] QString stateFile() const { return path("data/Orvane/state.json"); }
    // What is on disk once the store's saves asked for are written.
    [[nodiscard]] QJsonObject readState() const {
        flush();
        return readJsonObject(stateFile());
    }
    [[nodiscard]] QByteArray stateBytes() const {
        flush();
        QFile f(stateFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    [[nodiscard]] std::unique_ptr<AppStore> makeStore() {
        // Otherwise a second store from the same fixture would load what the first one saved.
        QFile::remove(stateFile());
        AppStore::Services s;
        s.dataFolder = home_.dataFolder();
        s.sessionInputs = [this] { return testSessionInputs(path("home")); };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        auto store = std::make_unique<AppStore>(s);
        store_ = store.get();
        return store;
    }

private:
    void flush() const {
        // Null before the first makeStore() and once that store is destroyed; after a second
        // makeStore() only the newer store is flushed.
        if (store_) store_->flushSaves();
    }

    QPointer<AppStore> store_;
    TemporaryHome home_;
};

}  // namespace orvane::testing
