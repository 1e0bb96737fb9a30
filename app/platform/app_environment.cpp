#include "app/platform/app_environment.hpp"

#include <cstdlib>

#include "app/platform/data_folder.hpp"
#include "app/platform/process_environment.hpp"
#include "app/platform/user_account.hpp"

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

AppEnvironment readAppEnvironment() {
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
    return environment;
}

}  // namespace orvane
