// The real store over temporary HOME and XDG folders, for the sidebar's
// tests: shell sessions run in real terminals.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTest>

#include <memory>

#include "app/shell/app_store.hpp"
#include "tests/app/temporary_home.hpp"
#include "tests/app/test_files.hpp"

namespace orvane::testing {

class StoreFixture {
public:
    StoreFixture() = default;
    StoreFixture(const StoreFixture&) = delete;
    StoreFixture& operator=(const StoreFixture&) = delete;

    [[nodiscard]] QString path(const char* name) const { return home_.path(name); }
    [[nodiscard]] std::string folder(const char* name) const {
        QDir().mkpath(path("home/") + QString::fromUtf8(name));
        return (path("home/") + QString::fromUtf8(name)).toStdString();
    }
    [[nodiscard]] QString stateFile() const { return path("data/Orvane/state.json"); }
    [[nodiscard]] QJsonObject readState() const { return readJsonObject(stateFile()); }
    [[nodiscard]] QByteArray stateBytes() const {
        QFile f(stateFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    [[nodiscard]] std::unique_ptr<AppStore> makeStore() {
        QFile::remove(stateFile());
        AppStore::Services s;
        s.sessionInputs = [this] { return testSessionInputs(path("home")); };
        s.applicationActive = [] { return false; };
        s.captureLoginEnvironment = false;
        s.followApplicationState = false;
        return std::make_unique<AppStore>(s);
    }

private:
    TemporaryHome home_;
};

}  // namespace orvane::testing
