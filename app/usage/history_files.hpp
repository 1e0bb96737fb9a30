// The files behind the history and the activity sheet: the fixed-depth walk
// over the agents' transcript folders, and bounded reads of a transcript's
// first and last lines. Only regular files are opened, without blocking, so
// a FIFO or a device planted among the transcripts cannot stall a reader.
// None of this touches Qt; it runs on worker threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/activity/history/history_provider.hpp"
#include "core/foundation/time.hpp"

namespace orvane::HistoryFiles {

struct Candidate {
    std::string path;
    SessionHistory::Provider provider = SessionHistory::Provider::claude;
    std::optional<std::string> projectPathHint;
    bool operator==(const Candidate&) const = default;
};

// Claude transcripts one level below each project folder, Gemini chats of
// each temporary folder (hinted by its project marker), Codex rollouts
// exactly four levels down; in that order, each folder in the order the
// file system lists it. A folder that cannot be listed counts as empty.
[[nodiscard]] std::vector<Candidate> transcriptCandidates(const std::string& home);

// The marker's text trimmed of white space and newlines; nothing when it
// cannot be read as a regular file.
[[nodiscard]] std::optional<std::string> geminiProjectHint(const std::string& markerPath);

// The text cut at every "\n" (a final newline leaves a last, empty piece),
// invalid UTF-8 replaced.
[[nodiscard]] std::vector<std::string> splitLines(const std::string& bytes);

// The first `maxLines` lines of the file's first `maxBytes` bytes.
[[nodiscard]] std::vector<std::string> readHead(const std::string& path, std::size_t maxBytes, std::size_t maxLines);
// The last `maxLines` lines of the file's last `maxBytes` bytes; the first
// may be cut.
[[nodiscard]] std::vector<std::string> readTail(const std::string& path, std::size_t maxBytes, std::size_t maxLines);
// Every line of the file's last `maxBytes` bytes; none for an empty file.
[[nodiscard]] std::vector<std::string> readTailLines(const std::string& path, std::size_t maxBytes);

struct Attributes {
    // Now when the file cannot be looked at.
    Date modifiedAt{};
    // 0 when the file cannot be looked at.
    std::int64_t byteSize = 0;
};
[[nodiscard]] Attributes attributes(const std::string& path, const std::function<Date()>& now);

}  // namespace orvane::HistoryFiles
