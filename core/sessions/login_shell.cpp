/*
 * Picks a shell by rules alone, with the file contents and the executable test handed in. The list
 * that listedShells reads can be passed to choose, which puts each candidate through isUsable and
 * takes the first that passes. commandShell is a separate step on a shell already chosen.
 */
#include "core/sessions/login_shell.hpp"

#include <algorithm>

#include "core/foundation/text.hpp"

namespace orvane::LoginShell {
namespace {

std::string_view baseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // A path ending in a slash gives an empty name, which isUsable refuses.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<std::string> listedShells(std::string_view etcShells) {
    std::vector<std::string> out;
    while (!etcShells.empty()) {
        const std::size_t end = etcShells.find('\n');
        std::string_view line = etcShells.substr(0, end);
        etcShells = end == std::string_view::npos ? std::string_view{} : etcShells.substr(end + 1);
        // The comment is cut before trimming, so "/bin/sh # default" leaves "/bin/sh" without the
        // blank.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = text::trimWhitespace(line);
        if (line.starts_with('/')) out.emplace_back(line);
    }
    return out;
}

bool isUsable(std::string_view shell, const std::optional<std::vector<std::string>>& listed,
              const std::function<bool(const std::string&)>& isExecutable) {
    if (!shell.starts_with('/')) return false;  // started without a search path
    const std::string_view name = baseName(shell);
    if (name == "nologin" || name == "false" || name.empty()) return false;
    // The whole path must match exactly. No list skips this test, but an empty list refuses every
    // shell.
    if (listed && std::ranges::find(*listed, shell) == listed->end()) return false;
    // An empty function counts as not executable; calling it would throw.
    return isExecutable && isExecutable(std::string(shell));
}

std::string choose(std::optional<std::string_view> passwdShell, std::optional<std::string_view> environmentShell,
                   const std::optional<std::vector<std::string>>& listed,
                   const std::function<bool(const std::string&)>& isExecutable) {
    for (const auto& candidate : {passwdShell, environmentShell}) {
        if (candidate && isUsable(*candidate, listed, isExecutable)) return std::string(*candidate);
    }
    // The fallback is returned without passing isUsable, so there is a result even when the list
    // or the executable test refuses everything.
    return std::string(fallback);
}

bool isCshFamily(std::string_view shell) {
    const std::string_view name = baseName(shell);
    return name == "csh" || name == "tcsh" || name == "bsd-csh";
}

std::string commandShell(std::string_view shell) {
    // "/usr/bin/tcsh" gives "/bin/sh", while "/bin/bash" comes back unchanged.
    return isCshFamily(shell) ? std::string(fallback) : std::string(shell);
}

}  // namespace orvane::LoginShell
