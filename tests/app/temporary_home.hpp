// A temporary home with XDG data and config folders beside it. The home
// reaches the program as an environment value (environment()); the two XDG
// folders, which the store's state file and the settings still find through
// the process, are set in it while the object lives and put back after.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/app_environment.hpp"

namespace orvane::testing {

// This process's environment over `root`'s home/, data/ and config/: its
// home, data and config folders, and HOME in what its children inherit.
inline std::shared_ptr<const AppEnvironment> environmentIn(const QString& root) {
    AppEnvironment environment = readAppEnvironment();
    const std::filesystem::path base(QFile::encodeName(root).toStdString());
    environment.home = (base / "home").string();
    environment.dataFolder = base / "data" / "Orvane";
    environment.configFolder = base / "config" / "Orvane";
    std::erase_if(environment.processEnvironment, [](const std::string& e) { return e.starts_with("HOME="); });
    environment.processEnvironment.push_back("HOME=" + environment.home);
    return std::make_shared<const AppEnvironment>(std::move(environment));
}

class TemporaryHome {
public:
    TemporaryHome() {
        for (const char* key : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            saved_.emplace_back(key, qEnvironmentVariableIsSet(key) ? std::optional(qgetenv(key)) : std::nullopt);
        }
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

    [[nodiscard]] std::shared_ptr<const AppEnvironment> environment() const { return environmentIn(root()); }

private:
    QTemporaryDir root_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
    bool valid_ = false;
};

}  // namespace orvane::testing
