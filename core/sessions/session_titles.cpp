/*
 * Reads a session's name out of an agent's window title, and a shell's title out of the folder it
 * announces. nameFromAgentTitle strips a leading glyph, turns away titles that only tell a state
 * and passes the rest through TabTitle::clean; folderTitle reduces a URL to its decoded path and
 * shortens the home folder. Both give nothing when the title should stay, and neither keeps state.
 */
#include "core/sessions/session_titles.hpp"

#include <algorithm>

#include "core/activity/terminal/codex_signals.hpp"
#include "core/activity/transcripts/tab_title.hpp"
#include "core/foundation/text.hpp"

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
        // Both digits must be there: "a%2" ends too soon, so the whole text fails rather than
        // being decoded in part.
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
    // The query and fragment are cut before decoding, so a "%3F" in a folder's name stays part of
    // the path as '?'.
    path = path.substr(0, path.find_first_of("?#"));
    auto decoded = percentDecoded(path);
    if (!decoded || decoded->empty()) return std::string(announced);
    return *decoded;
}

bool isAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The title without a first word that holds no ASCII letter or digit (a
// spinner, a star, a hand).
std::string_view withoutGlyph(std::string_view title) {
    title = text::trimWhitespace(title);
    const std::size_t space = title.find(' ');
    // A title of one word is kept even when it is a glyph; nameFromAgentTitle then turns away a
    // single such character.
    if (space == std::string_view::npos) return title;
    const std::string_view first = title.substr(0, space);
    if (std::ranges::any_of(first, isAsciiAlphanumeric)) return title;
    return text::trimWhitespace(title.substr(space + 1));
}

bool isGeminiStatusTitle(std::string_view title) {
    for (std::string_view state : {"Action Required", "Working", "Ready"}) {
        if (!text::startsWith(title, state)) continue;
        // "Ready (app)" leaves " (app)" and counts as a status, while "Ready the release" leaves "
        // the release" and may be a name.
        const std::string_view rest = title.substr(state.size());
        // "Ready", "Working…", or either followed by "(<folder>)".
        if (rest.empty() || rest == "\xE2\x80\xA6" || rest == "..." || text::endsWith(rest, ")")) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> nameFromAgentTitle(SessionKind kind, std::string_view title) {
    const std::string_view name = withoutGlyph(title);
    // A spinner frame alone names nothing.
    if (name.empty() || (text::characterCount(name) == 1 && !std::ranges::any_of(name, isAsciiAlphanumeric)))
        return std::nullopt;
    switch (kind) {
    case SessionKind::codex: {
        if (CodexSignals::isActionRequired(name)) return std::nullopt;
        // "<task> | <folder>": the folder alone (before any prompt) is no name.
        const std::size_t bar = name.rfind(" | ");
        if (bar == std::string_view::npos) return std::nullopt;
        // The last bar separates the folder, so a task may hold one itself: "Fix a | b | app"
        // gives "Fix a | b".
        return TabTitle::clean(text::trimWhitespace(name.substr(0, bar)));
    }
    case SessionKind::gemini:
        if (isGeminiStatusTitle(name)) return std::nullopt;
        break;
    case SessionKind::claude:
    case SessionKind::shell:
    case SessionKind::service: return std::nullopt;
    }
    return TabTitle::clean(name);
}

std::optional<std::string> folderTitle(SessionKind kind, std::string_view currentTitle, std::string_view announced,
                                       std::string_view home) {
    if (kind != SessionKind::shell || announced.empty()) return std::nullopt;
    // An empty title or one that begins like a path may be replaced, which lets a title made here
    // follow the next folder.
    if (!currentTitle.empty() && !currentTitle.starts_with('~') && !currentTitle.starts_with('/')) {
        return std::nullopt;
    }
    std::string path = folderPath(announced);
    // With "/" as home, the root folder would show as "~".
    if (!home.empty() && home != "/") {
        if (path == home) return "~";
        // The slash test keeps a home of "/home/ab" from claiming "/home/abc".
        if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/') {
            return "~" + path.substr(home.size());
        }
    }
    return path;
}

}  // namespace orvane::SessionTitles
