#include "app/platform/app_environment.hpp"

#include <QLocale>
#include <QStringList>

#include <cstdlib>

#include "app/platform/data_folder.hpp"
#include "app/platform/process_environment.hpp"
#include "app/platform/settings_store.hpp"
#include "app/platform/user_account.hpp"
#include "core/settings/stored_settings.hpp"

namespace orvane {
namespace {

std::string homeOf(const char* fromEnvironment) {
    std::string home = fromEnvironment != nullptr && fromEnvironment[0] == '/'
                           ? std::string(fromEnvironment)
                           : currentUserAccount().home.value_or(std::string());
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

}  // namespace

AppEnvironment readAppEnvironment(const SettingsStore* settings) {
    AppEnvironment environment;
    environment.home = homeOf(std::getenv("HOME"));
    environment.dataFolder = DataFolder::path();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    environment.configFolder = (config != nullptr && config[0] == '/' ? std::filesystem::path(config)
                                                                     : std::filesystem::path(environment.home) / ".config") /
                               "Orvane";
    environment.now = [] { return orvane::now(); };
    environment.zone = TimeZone::current();
    environment.processEnvironment = processEnvironment();
    for (const QString& language : QLocale::system().uiLanguages()) environment.uiLanguages.push_back(language.toStdString());
    if (settings != nullptr) {
        const std::string_view key = StoredSettings::terminalFont;
        if (auto family = settings->stringValue(QString::fromUtf8(key.data(), qsizetype(key.size()))))
            environment.terminalFontFamily = family->toStdString();
    }
    return environment;
}

}  // namespace orvane
