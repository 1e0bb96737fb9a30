/*
 * Gathers the process's surroundings into one AppEnvironment. The environment list is captured
 * first, because the folders are worked out from that copy.
 */
#include "app/platform/app_environment.hpp"

#include <QLocale>
#include <QStringList>

#include <string_view>

#include "app/platform/process_environment.hpp"
#include "app/platform/settings_store.hpp"
#include "app/platform/user_account.hpp"
#include "core/settings/stored_settings.hpp"

namespace orvane {

AppEnvironment readAppEnvironment(const SettingsStore* settings) {
    AppEnvironment environment;
    environment.processEnvironment = processEnvironment();
    AppFolders folders =
        appFoldersIn(environment.processEnvironment, currentUserAccount().home.value_or(std::string()));
    environment.home = std::move(folders.home);
    environment.dataFolder = std::move(folders.dataFolder);
    environment.configFolder = std::move(folders.configFolder);
    // The other fields are fixed here, but this one holds a function, so each call gives the time
    // of that call.
    environment.now = [] { return orvane::now(); };
    environment.zone = TimeZone::current();
    for (const QString& language : QLocale::system().uiLanguages()) environment.uiLanguages.push_back(language.toStdString());
    // The settings file lies in the config folder found above, so main calls this without settings
    // and fills in the font afterwards.
    if (settings != nullptr) environment.terminalFontFamily = terminalFontFamilyIn(*settings);
    return environment;
}

std::optional<std::string> terminalFontFamilyIn(const SettingsStore& settings) {
    // A string_view need not end in a null character, so its length is passed along.
    const std::string_view key = StoredSettings::terminalFont;
    if (auto family = settings.stringValue(QString::fromUtf8(key.data(), qsizetype(key.size()))))
        return family->toStdString();
    return std::nullopt;
}

}  // namespace orvane
