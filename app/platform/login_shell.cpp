/*
 * Gathers the shell candidates from the account and the environment, plus the list of permitted
 * shells, and leaves the choice to LoginShell::choose().
 */
#include "app/platform/login_shell.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "app/platform/files.hpp"
#include "app/platform/user_account.hpp"
#include "core/sessions/login_shell.hpp"

namespace orvane {
namespace {

// A list of paths, so far below this.
constexpr std::size_t kMaxShellsBytes = 256 * 1024;

// Folders can carry the execute bit too, hence the test for a regular file.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string loginShellPath(const std::filesystem::path& etcShells) {
    const std::optional<std::string> fromPasswd = currentUserAccount().shell;
    std::optional<std::string_view> fromEnvironment;
    // An unset SHELL leaves the optional empty, whereas one set to nothing gives an empty view;
    // the view points into the environment and copies nothing.
    if (const char* shell = std::getenv("SHELL")) fromEnvironment = shell;
    // Without a readable list, the list is not asked.
    std::optional<std::vector<std::string>> listed;
    const BoundedRead shells = readFileBounded(etcShells, kMaxShellsBytes);
    if (shells.status == BoundedRead::Status::ok) listed = LoginShell::listedShells(shells.bytes);
    return LoginShell::choose(fromPasswd, fromEnvironment, listed, isExecutableFile);
}

}  // namespace orvane
