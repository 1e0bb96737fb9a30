/*
 * Turns the text of lsof and ps into server records and pid lookups, then classifies a server by
 * its command and folder. The parsers share one line walker and one strict decimal reader, so a
 * malformed line drops out and the rest is still read. In lsof's output a process line sets the
 * pid for the lines after it, which makes line order matter. The pid is the key by which
 * listeners, folders and commands can be joined. The matching functions at the end work on plain
 * text and never touch the file system.
 */
#include "core/servers/server_scan.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_set>

#include "core/foundation/text.hpp"

namespace orvane::ServerScan {

namespace {

// Calls `f` with each non-empty line, in order.
template <class F>
void forEachLine(std::string_view text, F&& f) {
    // Skipping empty lines is what lets the parsers call front() and substr(1) unchecked. A final
    // newline leaves an empty rest and ends the loop, while a last line without one is still
    // delivered before the break.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!line.empty()) f(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// A whole decimal number with an optional sign, within T's range.
template <class T>
std::optional<T> signedDecimal(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // A lone sign is no number.
    if (s.empty()) return std::nullopt;
    // Digits only: from_chars would take a second sign.
    if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    // Read as 64-bit unsigned so that the magnitude of T's minimum, one more than its maximum, can
    // be held before the range check.
    std::uint64_t magnitude = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    const auto maxMagnitude = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (negative) {
        // For a 32-bit T, "-2147483648" is maxMagnitude + 1 and returns the minimum directly,
        // since that magnitude has no positive counterpart in T to negate. "-2147483649" is
        // refused.
        if (magnitude > maxMagnitude + 1) return std::nullopt;
        if (magnitude == maxMagnitude + 1) return std::numeric_limits<T>::min();
        return static_cast<T>(-static_cast<T>(magnitude));
    }
    if (magnitude > maxMagnitude) return std::nullopt;
    return static_cast<T>(magnitude);
}

// An unreadable pid becomes 0, which the callers' checks for at least 1 reject, so the lines after
// it are not credited to the previous process.
std::int32_t pidValue(std::string_view s) { return signedDecimal<std::int32_t>(s).value_or(0); }

bool isIgnoredProcess(std::string_view name) {
    const std::string lower = text::toLower(name);
    return std::any_of(ignoredProcessPrefixes.begin(), ignoredProcessPrefixes.end(),
                       [&](std::string_view prefix) { return text::startsWith(lower, prefix); });
}

// Plain prefix tests on the address as printed: "*:" and "[::]:" are the wildcards, "127." takes
// in the whole IPv4 loopback block.
bool isLocalAddress(std::string_view address) {
    for (std::string_view prefix : {"*:", "127.", "[::1]", "localhost:", "[::]:"}) {
        if (text::startsWith(address, prefix)) return true;
    }
    return false;
}

std::string_view trimBlanks(std::string_view s) { return text::trimAscii(s, " \t"); }

}  // namespace

std::vector<LocalServer> parseListeners(std::string_view output) {
    std::int32_t pid = 0;
    std::string name;
    // Kept in step with name, so the prefixes are tested once per name line and not for each
    // listener.
    bool ignored = isIgnoredProcess(name);
    std::unordered_set<std::string> seen;
    std::vector<LocalServer> result;
    forEachLine(output, [&](std::string_view line) {
        const char tag = line.front();
        const std::string_view value = line.substr(1);
        if (tag == 'p') {
            // A process without its own "c" line keeps the previous name.
            pid = pidValue(value);
        } else if (tag == 'c') {
            name = std::string(value);
            ignored = isIgnoredProcess(name);
        } else if (tag == 'n') {
            if (pid < 1 || ignored || !isLocalAddress(value)) return;
            // The last colon, because IPv6 addresses contain colons themselves: "[::1]:3000" gives
            // 3000.
            const std::size_t colon = value.rfind(':');
            if (colon == std::string_view::npos) return;
            const auto port = signedDecimal<std::int64_t>(value.substr(colon + 1));
            if (!port || *port < 1024) return;
            LocalServer server{pid, *port, name, std::nullopt, std::nullopt};
            // The first listener with a given id stays and later ones are dropped.
            if (!seen.insert(server.id()).second) return;
            result.push_back(std::move(server));
        }
    });
    std::stable_sort(result.begin(), result.end(),
                     [](const LocalServer& a, const LocalServer& b) { return a.port < b.port; });
    return result;
}

std::unordered_map<std::int32_t, std::string> parseCwds(std::string_view output) {
    std::int32_t pid = 0;
    std::unordered_map<std::int32_t, std::string> folders;
    forEachLine(output, [&](std::string_view line) {
        const std::string_view value = line.substr(1);
        if (line.front() == 'p') {
            // Replaced even by 0, so that a folder line after a bad process line is skipped.
            pid = pidValue(value);
        } else if (line.front() == 'n' && pid >= 1) {
            folders[pid] = std::string(value);
        }
    });
    return folders;
}

std::unordered_map<std::int32_t, std::string> parseCommands(std::string_view output) {
    std::unordered_map<std::int32_t, std::string> commands;
    forEachLine(output, [&](std::string_view line) {
        // Leading blanks have to go before the split at the first space: "  512 node server.js"
        // gives 512 and "node server.js". A line holding only a pid has no space left and is
        // skipped.
        line = trimBlanks(line);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) return;
        const auto pid = signedDecimal<std::int32_t>(line.substr(0, space));
        if (!pid) return;
        commands[*pid] = std::string(trimBlanks(line.substr(space + 1)));
    });
    return commands;
}

std::string framework(const std::optional<std::string>& command, std::string_view processName) {
    // A command that is present but empty is still the one searched; it matches no needle, so the
    // process name comes back. "node /app/node_modules/.bin/vite" gives "Vite", because that row
    // stands before "node".
    const std::string searched = text::toLower(command ? std::string_view(*command) : processName);
    for (const FrameworkPattern& pattern : frameworkPatterns) {
        if (searched.find(pattern.needle) != std::string::npos) return std::string(pattern.label);
    }
    return std::string(processName);
}

bool isBackgroundTool(const std::optional<std::string>& command) {
    if (!command) return false;
    const std::string lower = text::toLower(*command);
    return lower.find("claude-mem") != std::string::npos || lower.find(".claude/plugins/") != std::string::npos;
}

std::optional<std::string> matchProject(const std::optional<std::string>& cwd,
                                        std::span<const std::string> projectPaths) {
    if (!cwd) return std::nullopt;
    const std::string& folder = *cwd;
    const std::string* best = nullptr;
    std::size_t bestLength = 0;
    for (const std::string& path : projectPaths) {
        // The slash test keeps "/work/app" from owning "/work/app2", while "/work/app/src" passes.
        // Project paths must therefore come without a trailing slash.
        const bool owns = folder == path ||
                          (folder.size() > path.size() && text::startsWith(folder, path) && folder[path.size()] == '/');
        if (!owns) continue;
        const std::size_t length = text::characterCount(path);
        // Owning paths are all prefixes of the same folder, so the longer one is the deeper one.
        // The strict comparison keeps the earlier of two equals. The pointer refers into
        // projectPaths, and the string is copied only on return.
        if (best == nullptr || length > bestLength) {
            best = &path;
            bestLength = length;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

}  // namespace orvane::ServerScan
