#include "core/activity/history/session_scan.hpp"

#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"

namespace orvane::SessionHistory {

json::Parser& lineParser() {
    thread_local json::Parser parser;
    return parser;
}

bool Scan::notePrompt(const std::string& text, std::optional<double> at) {
    if (!seenPrompts.insert(text).second) return false;
    if (!sawPrompt) {
        sawPrompt = true;
        firstPromptAt = at;
    }
    if (headPrompts.size() >= 3) {
        tailPrompts.push_back(text);
        if (tailPrompts.size() > 3) tailPrompts.erase(tailPrompts.begin());
    } else {
        headPrompts.push_back(text);
    }
    return true;
}

void Scan::restart() {
    headPrompts.clear();
    tailPrompts.clear();
    seenPrompts.clear();
    seenLines.clear();
    sawPrompt = false;
    firstPromptAt.reset();
    messages = 0;
    tokens = 0;
}

// A line of no more bytes than the limit has no more characters either:
// most lines are short, and walking them character by character is not free.
std::string_view lineHead(std::string_view line) {
    return text::characterPrefix(line, 1024);
}

std::string_view lineTail(std::string_view line) {
    return text::characterSuffix(line, 3000);
}

std::string collapseWhitespace(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool pendingBlank = false;
    std::uint64_t token = 0;
    // An ASCII byte other than CR before another ASCII byte (or the end) is a
    // character of its own: prompts are mostly such bytes, and the general
    // step costs several calls each.
    const auto single = [&](std::size_t pos) {
        const auto c = static_cast<unsigned char>(s[pos]);
        return c < 0x80 && c != '\r' && (pos + 1 == s.size() || static_cast<unsigned char>(s[pos + 1]) < 0x80);
    };
    for (std::size_t pos = 0; pos < s.size();) {
        std::size_t next;
        bool blank;
        if (single(pos)) {
            blank = text::isAsciiWhitespace(static_cast<unsigned char>(s[pos]));
            // A run of such bytes that are not blanks goes over in one piece.
            next = pos + 1;
            while (!blank && next < s.size() && single(next) &&
                   !text::isAsciiWhitespace(static_cast<unsigned char>(s[next])))
                ++next;
        } else {
            next = text::detail::nextCharacter(s, pos, token);
            blank = text::isWhitespaceCharacter(s.substr(pos, next - pos));
        }
        if (blank) {
            pendingBlank = !out.empty();
        } else {
            if (pendingBlank) out.push_back(' ');
            pendingBlank = false;
            out.append(s.substr(pos, next - pos));
        }
        pos = next;
    }
    return out;
}

std::optional<std::string> cleanPrompt(std::string_view raw) {
    auto trimmed = text::trimWhitespace(raw);
    if (trimmed.empty()) return std::nullopt;
    if (text::startsWith(trimmed, "<") || text::startsWith(trimmed, "[") || text::startsWith(trimmed, "Caveat:"))
        return std::nullopt;
    auto out = collapseWhitespace(trimmed);
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string_view> rawValueAfter(std::string_view s, std::string_view marker) {
    auto at = text::find(s, marker);
    if (at == std::string_view::npos) return std::nullopt;
    const auto start = at + marker.size();
    auto end = s.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return s.substr(start, end - start);
}

}  // namespace orvane::SessionHistory
