/*
 * Picks out the tool events that touch secrets or run dangerous commands. The category of an event
 * decides the test: the target of an edit or write is judged as a path, that of an execution as a
 * command line, and other categories are never reported. Both tests lower-case their input once
 * and compare it with the lists in the header, so a new entry there must be lower-case too or it
 * can never match.
 */
#include "core/activity/trace/sensitive_touches.hpp"

#include <algorithm>
#include <string>

#include "core/foundation/text.hpp"

namespace orvane::ToolTrace {
namespace {

template <std::size_t N>
bool isOneOf(std::string_view s, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

std::string_view dropLeadingSpaces(std::string_view s) {
    const std::size_t start = s.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view{} : s.substr(start);
}

}  // namespace

std::vector<ToolEvent> sensitiveTouches(std::span<const ToolEvent> events) {
    std::vector<ToolEvent> out;
    for (const ToolEvent& event : events) {
        if (!event.target) continue;
        const bool changesFile = event.category == ToolCategory::edit || event.category == ToolCategory::write;
        if ((changesFile && isSensitivePath(*event.target)) ||
            (event.category == ToolCategory::execute && isDestructiveCommand(*event.target)))
            out.push_back(event);
    }
    return out;
}

bool isSensitivePath(std::string_view path) {
    // The views taken below point into this string, so it has to live until the function returns.
    const std::string lower = text::toLower(path);
    if (text::contains(lower, ".github/workflows/")) return true;

    std::vector<std::string_view> parts;
    std::string_view rest = lower;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        // Leading and doubled slashes give empty parts, which are skipped: "/a//.ssh/config"
        // becomes a, .ssh, config.
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (parts.empty()) return false;
    // The view stays valid after pop_back because it points into lower, not into the vector. From
    // here on parts holds folders only.
    const std::string_view name = parts.back();
    parts.pop_back();

    // A public key is meant to be shared, wherever it lies.
    if (text::endsWith(name, ".pub")) return false;
    for (std::string_view folder : parts)
        if (folder == ".ssh" || folder == "credentials" || folder == "secrets") return true;
    // The verdict on a .env name is final: ".env.local" is sensitive, while ".env.example" returns
    // false without reaching the tests below.
    if (text::startsWith(name, ".env")) {
        return std::none_of(envTemplateSuffixes.begin(), envTemplateSuffixes.end(),
                            [&](std::string_view suffix) { return text::endsWith(name, suffix); });
    }
    if (text::startsWith(name, "secrets")) return true;
    if (text::contains(name, "credentials")) return true;
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos &&
                                                 isOneOf(name.substr(dot + 1), sensitiveExtensions))
        return true;
    return std::any_of(privateKeyPrefixes.begin(), privateKeyPrefixes.end(),
                       [&](std::string_view prefix) { return text::startsWith(name, prefix); });
}

bool isDestructiveCommand(std::string_view command) {
    const std::string lower = text::toLower(command);
    for (std::string_view pattern : destructivePatterns)
        if (text::contains(lower, pattern)) return true;
    return pipesDownloadToShell(lower);
}

bool pipesDownloadToShell(std::string_view command) {
    if (!text::contains(command, "curl ") && !text::contains(command, "wget ")) return false;
    // Each bar is tried, since the shell may come late: in "curl u | tee f | sh" the first bar
    // leads to tee, the second to sh.
    for (std::size_t bar = command.find('|'); bar != std::string_view::npos; bar = command.find('|', bar + 1)) {
        std::string_view next = dropLeadingSpaces(command.substr(bar + 1));
        if (text::startsWith(next, "sudo ")) next = dropLeadingSpaces(next.substr(5));
        for (std::string_view shell : {"sh", "bash", "zsh"}) {
            if (!text::startsWith(next, shell)) continue;
            // The character after the shell's name keeps longer words out: in "| shasum" an "a"
            // follows "sh", so there is no match. The size is tested first because a view must not
            // be indexed at its end.
            if (next.size() == shell.size() || next[shell.size()] == ' ' || next[shell.size()] == '-') return true;
        }
    }
    return false;
}

}  // namespace orvane::ToolTrace
