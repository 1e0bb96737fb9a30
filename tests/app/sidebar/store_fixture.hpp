// The real store over temporary HOME and XDG folders, for the sidebar's
// tests: shell sessions run in real terminals.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/shell/app_store.hpp"
#include "tests/app/test_files.hpp"

namespace orvane::testing {

class StoreFixture {
public:
    StoreFixture() {
        for (const char* key : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) oldEnv_[key] = qgetenv(key);
        qputenv("HOME", QFile::encodeName(path("home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        QDir().mkpath(path("home"));
    }
    ~StoreFixture() {
        for (auto it = oldEnv_.begin(); it != oldEnv_.end(); ++it) qputenv(it.key().constData(), it.value());
    }
    StoreFixture(const StoreFixture&) = delete;
    StoreFixture& operator=(const StoreFixture&) = delete;

    [[nodiscard]] QString path(const char* name) const { return root_.filePath(QString::fromUtf8(name)); }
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
    QTemporaryDir root_;
    QMap<QByteArray, QByteArray> oldEnv_;
};

}  // namespace orvane::testing
