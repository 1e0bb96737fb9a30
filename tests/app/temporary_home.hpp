// A temporary home with data and config folders beside it, which reach the
// program as an environment value (environment()) or one by one (the store's
// dataFolder, the settings' file); the process's own environment is left as
// it is.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>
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
    TemporaryHome() { valid_ = root_.isValid() && QDir().mkpath(path("home")); }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    [[nodiscard]] bool isValid() const { return valid_; }
    // "home", "data", "config" or any other name under the same folder.
    [[nodiscard]] QString path(const char* name) const { return root_.filePath(QString::fromUtf8(name)); }
    [[nodiscard]] QString path(const QString& name) const { return root_.filePath(name); }
    // The folder that holds them all.
    [[nodiscard]] QString root() const { return root_.path(); }

    [[nodiscard]] std::shared_ptr<const AppEnvironment> environment() const { return environmentIn(root()); }
    // The folders environment() names: data/Orvane and config/Orvane/settings.json.
    [[nodiscard]] std::filesystem::path dataFolder() const { return folder("data") / "Orvane"; }
    [[nodiscard]] std::filesystem::path settingsFile() const { return folder("config") / "Orvane" / "settings.json"; }

private:
    [[nodiscard]] std::filesystem::path folder(const char* name) const {
        return std::filesystem::path(QFile::encodeName(path(name)).toStdString());
    }

    QTemporaryDir root_;
    bool valid_ = false;
};

}  // namespace orvane::testing
