#include "core/activity/transcripts/codex_transcript.hpp"

namespace orvane::CodexTranscript {

std::optional<std::string> rawStringValue(std::string_view key, std::string_view line) {
    std::string needle;
    needle.reserve(key.size() + 2);
    needle.push_back('"');
    needle.append(key);
    needle.push_back('"');
    std::size_t i = line.find(needle);
    if (i == std::string_view::npos) return std::nullopt;
    i += needle.size();

    const auto skipSpaces = [&] {
        while (i < line.size() && line[i] == ' ') ++i;
    };
    skipSpaces();
    if (i >= line.size() || line[i] != ':') return std::nullopt;
    ++i;
    skipSpaces();
    if (i >= line.size() || line[i] != '"') return std::nullopt;
    ++i;

    // Quotes and backslashes are ASCII, so walking bytes never splits a
    // character: continuation bytes can match neither.
    std::string value;
    while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') return value;
        if (c == '\\') {
            if (i >= line.size()) return std::nullopt;
            value.push_back(line[i++]);
        } else {
            value.push_back(c);
        }
    }
    return std::nullopt;
}

}  // namespace orvane::CodexTranscript
