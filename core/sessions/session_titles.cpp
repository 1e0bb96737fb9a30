#include "core/sessions/session_titles.hpp"

#include "core/activity/terminal/codex_signals.hpp"

namespace orvane::SessionTitles {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

bool isSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// The path of a URL, decoded; the text itself when it is no URL or the URL
// is malformed.
std::string folderPath(std::string_view announced) {
    const auto separator = announced.find("://");
    if (separator == std::string_view::npos || separator == 0) return std::string(announced);
    for (char c : announced.substr(0, separator)) {
        if (!isSchemeChar(c)) return std::string(announced);
    }
    std::string_view rest = announced.substr(separator + 3);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::string(announced);
    std::string_view path = rest.substr(slash);
    path = path.substr(0, path.find_first_of("?#"));
    auto decoded = percentDecoded(path);
    if (!decoded || decoded->empty()) return std::string(announced);
    return *decoded;
}

}  // namespace

std::optional<SessionStatus> statusFromCodexTitle(std::string_view title, bool userHasInteracted) {
    if (!CodexSignals::isActionRequired(title)) return std::nullopt;
    return userHasInteracted ? SessionStatus::waiting : SessionStatus::ready;
}

std::optional<std::string> folderTitle(SessionKind kind, std::string_view currentTitle, std::string_view announced,
                                       std::string_view home) {
    if (kind != SessionKind::shell || announced.empty()) return std::nullopt;
    if (!currentTitle.empty() && !currentTitle.starts_with('~') && !currentTitle.starts_with('/')) {
        return std::nullopt;
    }
    std::string path = folderPath(announced);
    if (!home.empty() && home != "/") {
        if (path == home) return "~";
        if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/') {
            return "~" + path.substr(home.size());
        }
    }
    return path;
}

}  // namespace orvane::SessionTitles
