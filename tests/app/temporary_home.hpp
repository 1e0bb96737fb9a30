// A temporary HOME with XDG data and config folders beside it, set in the
// environment while the object lives; the old values come back after.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

namespace orvane::testing {

class TemporaryHome {
public:
    TemporaryHome() {
        for (const char* key : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            saved_.emplace_back(key, qEnvironmentVariableIsSet(key) ? std::optional(qgetenv(key)) : std::nullopt);
        }
        qputenv("HOME", QFile::encodeName(path("home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        valid_ = root_.isValid() && QDir().mkpath(path("home"));
    }
    ~TemporaryHome() {
        for (const auto& [key, value] : saved_) {
            if (value) {
                qputenv(key, *value);
            } else {
                qunsetenv(key);
            }
        }
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    [[nodiscard]] bool isValid() const { return valid_; }
    // "home", "data", "config" or any other name under the same folder.
    [[nodiscard]] QString path(const char* name) const { return root_.filePath(QString::fromUtf8(name)); }
    [[nodiscard]] QString path(const QString& name) const { return root_.filePath(name); }
    // The folder that holds them all.
    [[nodiscard]] QString root() const { return root_.path(); }

private:
    QTemporaryDir root_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
    bool valid_ = false;
};

}  // namespace orvane::testing
