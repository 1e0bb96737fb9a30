/*
 * Works out the user's data folder anew on each call, from the environment first and the account's
 * record next, and creates it on request.
 */
#include "app/platform/data_folder.hpp"

#include <cstdlib>
#include <string>

#include "app/platform/user_account.hpp"

namespace orvane::DataFolder {
namespace {

// A relative value is ignored, as the base directory rules ask.
std::optional<std::filesystem::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // An empty value fails this test too, so it counts as unset.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

}  // namespace

std::filesystem::path path() {
    if (auto data = absoluteVariable("XDG_DATA_HOME")) return *data / "Orvane";
    std::filesystem::path home;
    if (auto own = absoluteVariable("HOME")) {
        home = *own;
    } else if (auto account = currentUserAccount().home; account && !account->empty()) {
        home = *account;
    } else {
        // Last resort, giving "/.local/share/Orvane", so the result stays absolute.
        home = "/";
    }
    return home / ".local/share/Orvane";
}

std::optional<FileFailure> ensure() { return ensurePrivateFolder(path()); }

}  // namespace orvane::DataFolder
