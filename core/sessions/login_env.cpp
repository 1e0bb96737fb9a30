/*
 * Builds the arguments for a shell that prints its environment, reads the entries back from the
 * output and adds them to a session's own. The three steps share only the marker, which the
 * capture script prints before the entries and parseCapture searches for.
 */
#include "core/sessions/login_env.hpp"

#include <unordered_set>

#include "core/foundation/text.hpp"

namespace orvane::LoginEnv {

std::array<std::string, 4> captureArguments() {
    return {"-l", "-i", "-c", std::string(captureScript)};
}

std::optional<std::vector<std::string>> parseCapture(std::string_view output) {
    // The last marker: start-up files may print anything before it, NULs included.
    const std::size_t at = output.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = output.substr(at + marker.size());

    std::vector<std::string> entries;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        const std::string_view piece = rest.substr(0, end);
        // A last piece without a closing NUL is still read, and then ends the loop.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (piece.empty() || !text::isValidUtf8(piece) || !text::contains(piece, "=")) continue;
        entries.emplace_back(piece);
    }
    if (entries.empty()) return std::nullopt;
    return entries;
}

std::vector<std::string> merged(std::span<const std::string> base, std::span<const std::string> captured) {
    // The views point into the strings of base and captured, which outlive this set; out holds
    // copies.
    std::unordered_set<std::string_view> seen;
    for (const auto& entry : base) {
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos) seen.insert(std::string_view(entry).substr(0, eq));
    }
    std::vector<std::string> out(base.begin(), base.end());
    for (const auto& entry : captured) {
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        // The insert also records the key, so the first captured duplicate wins: base A=1 with
        // captured A=2, B=3, B=4 gives A=1, B=3.
        if (seen.insert(std::string_view(entry).substr(0, eq)).second) out.push_back(entry);
    }
    return out;
}

}  // namespace orvane::LoginEnv
