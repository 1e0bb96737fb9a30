// What the history's line readers gather from one transcript, and the
// helpers they share. A fresh Scan starts for every record and for every line
// of a title scan; the readers are fed only lines that begin with "{".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orvane::json {
class Parser;
}

namespace orvane::SessionHistory {

// One parser per thread for the readers' decoded lines; a document lives
// until the next line is decoded.
[[nodiscard]] json::Parser& lineParser();

struct Scan {
    std::optional<std::string> sessionID;
    std::optional<std::string> projectPath;
    // A title the agent wrote itself (Claude "aiTitle", Gemini "summary").
    std::optional<std::string> summaryTitle;
    // Seconds since 1970 of the first distinct prompt.
    std::optional<double> firstPromptAt;
    // From Gemini session metadata.
    std::optional<double> metaStartedAt;
    std::optional<double> metaUpdatedAt;
    std::int64_t messages = 0;
    std::int64_t tokens = 0;
    // The first three distinct prompts, then the last three after those.
    std::vector<std::string> headPrompts;
    std::vector<std::string> tailPrompts;
    bool sawPrompt = false;
    std::unordered_set<std::string> seenPrompts;
    // Keys of lines already counted: head and tail overlap on small files.
    std::unordered_set<std::string> seenLines;

    // False for a prompt already noted.
    bool notePrompt(const std::string& text, std::optional<double> at);
    // Forgets prompts and counts, keeps identity, title and metadata times.
    void restart();
};

// The first 1024 characters of a line: markers are looked for there (or in
// the tail) so that a huge line costs no more than a short one.
[[nodiscard]] std::string_view lineHead(std::string_view line);
// The last 3000 characters of a line.
[[nodiscard]] std::string_view lineTail(std::string_view line);

// The text as one line of single blanks, or nothing when it is empty or is
// markup, a bracketed notice or a caveat rather than something the user typed.
[[nodiscard]] std::optional<std::string> cleanPrompt(std::string_view text);

// Every run of white space as one blank, the ends trimmed.
[[nodiscard]] std::string collapseWhitespace(std::string_view text);

// The raw text between the first `marker` and the next quote after it;
// nothing when either is missing.
[[nodiscard]] std::optional<std::string_view> rawValueAfter(std::string_view text, std::string_view marker);

}  // namespace orvane::SessionHistory
