/*
 * Asks getpwuid_r for the entry of the process's real user id and copies its strings out, since
 * they point into a buffer that goes when the function returns.
 */
#include "app/platform/user_account.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace orvane {
namespace {

std::optional<std::string> field(const char* value) {
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

UserAccount currentUserAccount() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // An entry with long fields (a directory service's) may not fit.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        // Doubles from 16 KiB; 1 MiB is the last size tried.
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr) return {};
    return {field(found->pw_dir), field(found->pw_name), field(found->pw_shell)};
}

}  // namespace orvane
