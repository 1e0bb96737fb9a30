/*
 * Finds the transcript files of three agents under a home folder and reads bounded pieces from
 * their start or end as lines of valid UTF-8. The search only collects paths and does not open the
 * transcripts; callers pass a path on to one of the readers. Failures raise no error: a folder
 * that cannot be listed or a file that cannot be opened gives an empty result. Nothing is kept
 * between calls.
 */
#include "app/usage/history_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/platform/files.hpp"
#include "app/platform/unique_fd.hpp"
#include "core/activity/transcripts/gemini_transcript.hpp"
#include "core/foundation/text.hpp"

namespace orvane::HistoryFiles {
namespace {

using SessionHistory::Provider;

// Every name of the folder but "." and "..", as readdir returns them.
std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // Also reached when the path is a plain file. The nested walks below rely on this and need no
    // check of what each name is.
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool endsWithJsonl(std::string_view name) { return name.ends_with(".jsonl"); }

// The flag tells a file that could not be opened from an empty one, as both return no bytes.
std::string tailBytes(const std::string& path, std::size_t maxBytes, bool& opened) {
    auto file = openRegularFile(path);
    opened = file.has_value();
    if (!file) return {};
    const auto size = static_cast<std::uint64_t>(file->info.st_size);
    // The comparison keeps the unsigned subtraction from wrapping. With 1000 bytes and a limit of
    // 300 the read starts at 700; with 200 bytes it starts at 0.
    const std::uint64_t start = size > maxBytes ? size - maxBytes : 0;
    // Bounded by the size seen: what is appended meanwhile waits for the next read.
    return readFileAt(file->fd.get(), static_cast<off_t>(start), static_cast<std::size_t>(size - start));
}

}  // namespace

// Each agent's tree is walked to a fixed depth: one folder level for Claude, one plus "chats" for
// Gemini, and year, month and day for Codex. Files lying higher or deeper are not found. The order
// is that of readdir, so callers must not count on it being sorted.
std::vector<Candidate> transcriptCandidates(const std::string& home) {
    std::vector<Candidate> out;
    const std::string claude = home + "/.claude/projects";
    for (const std::string& project : listing(claude)) {
        const std::string folder = claude + "/" + project;
        for (const std::string& name : listing(folder)) {
            if (endsWithJsonl(name)) out.push_back({folder + "/" + name, Provider::claude, std::nullopt});
        }
    }
    const std::string gemini = home + "/.gemini/tmp";
    for (const std::string& project : listing(gemini)) {
        const std::string folder = gemini + "/" + project;
        // Read once for each folder and shared by its sessions; it stays empty when the marker
        // file cannot be read.
        const auto hint = geminiProjectHint(folder + "/" + std::string(GeminiTranscript::projectRootMarkerName));
        const std::string chats = folder + "/chats";
        for (const std::string& name : listing(chats)) {
            if (endsWithJsonl(name) && GeminiTranscript::isSessionFile(name))
                out.push_back({chats + "/" + name, Provider::gemini, hint});
        }
    }
    const std::string codex = home + "/.codex/sessions";
    for (const std::string& year : listing(codex)) {
        const std::string y = codex + "/" + year;
        for (const std::string& month : listing(y)) {
            const std::string m = y + "/" + month;
            for (const std::string& day : listing(m)) {
                const std::string d = m + "/" + day;
                for (const std::string& name : listing(d)) {
                    if (endsWithJsonl(name)) out.push_back({d + "/" + name, Provider::codex, std::nullopt});
                }
            }
        }
    }
    return out;
}

std::optional<std::string> geminiProjectHint(const std::string& markerPath) {
    // A folder path; anything longer is not one.
    constexpr std::size_t cap = 64 * 1024;
    const BoundedRead read = readFileBounded(markerPath, cap);
    if (read.status != BoundedRead::Status::ok) return std::nullopt;
    // The copy is made within this one expression, while the repaired temporary still lives. A
    // marker of mere whitespace gives an empty string, not nullopt.
    return std::string(text::trimWhitespace(text::repairUtf8(read.bytes)));
}

// There is always at least one line, and a final newline adds an empty one: "a\nb\n" gives "a",
// "b" and "", and empty input gives "".
std::vector<std::string> splitLines(const std::string& bytes) {
    const std::string decoded = text::isValidUtf8(bytes) ? bytes : text::repairUtf8(bytes);
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = decoded.find('\n', from);
        if (at == std::string::npos) {
            lines.emplace_back(decoded.substr(from));
            return lines;
        }
        lines.emplace_back(decoded.substr(from, at - from));
        from = at + 1;
    }
}

// The byte limit applies before the line limit, so the last line may be cut short.
std::vector<std::string> readHead(const std::string& path, std::size_t maxBytes, std::size_t maxLines) {
    auto file = openRegularFile(path);
    if (!file) return {};
    std::vector<std::string> lines = splitLines(readFileAt(file->fd.get(), 0, maxBytes));
    if (lines.size() > maxLines) lines.resize(maxLines);
    return lines;
}

// The first line may begin in mid-line when the file exceeds maxBytes. The empty piece after a
// final newline counts towards maxLines: "a\nb\n" with a limit of 2 keeps "b" and "".
std::vector<std::string> readTail(const std::string& path, std::size_t maxBytes, std::size_t maxLines) {
    bool opened = false;
    const std::string bytes = tailBytes(path, maxBytes, opened);
    if (!opened) return {};
    std::vector<std::string> lines = splitLines(bytes);
    if (lines.size() > maxLines) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(maxLines));
    return lines;
}

// Needs no look at the flag, as no bytes means no lines here, whereas readTail() returns one empty
// line for an empty file.
std::vector<std::string> readTailLines(const std::string& path, std::size_t maxBytes) {
    bool opened = false;
    const std::string bytes = tailBytes(path, maxBytes, opened);
    if (bytes.empty()) return {};
    return splitLines(bytes);
}

Attributes attributes(const std::string& path, const std::function<Date()>& now) {
    struct stat info {};
    // A file that cannot be examined counts as modified just now, with size 0.
    if (::stat(path.c_str(), &info) != 0) return {now(), 0};
    // Joins both parts into fractional seconds: 5 s and 250,000,000 ns give 5.25.
    const double seconds = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    return {dateFromSeconds(seconds), static_cast<std::int64_t>(info.st_size)};
}

}  // namespace orvane::HistoryFiles
