// Which transcript file belongs to an agent session: the Claude project
// folder name, the Codex day folders, the order in which candidates are bound,
// the rules for following the agent to a new file, and how the bytes read from
// a file become lines. The telemetry in app/sessions lists, stats and reads
// the files and hands the values in here.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/time.hpp"
#include "core/model/session_kind.hpp"

namespace orvane::TranscriptBinding {

// A file born this long before the session's start may still be its own: the
// agent creates it as it starts, a moment before the first output.
inline constexpr double birthAllowanceSeconds = 5.0;
// A folder change opens a successor scan for this long.
inline constexpr double successorWindowSeconds = 60.0;
// A successor may be born this much before the bound file's last write.
inline constexpr double successorSlackSeconds = 2.0;
inline constexpr std::size_t tailBytes = 120'000;
inline constexpr std::size_t headBytes = 8'192;
// The first real prompt of a cleared Claude session can lie far down.
inline constexpr std::size_t clearHeadBytes = 262'144;
// Past this many characters Claude cuts its folder name and appends a hash.
inline constexpr std::size_t claudeFolderNameLimit = 200;

// A file of a candidate folder, with its birth time when the file system
// gives one.
struct Candidate {
    std::string path;
    std::optional<Date> born;
    bool operator==(const Candidate&) const = default;
};

// The folder name Claude gives a project under ~/.claude/projects: every
// UTF-16 code unit that is not an ASCII letter or digit becomes "-", as the
// agent does it (/srv/café/app → -srv-caf--app; an emoji gives "--"). Not cut
// at the limit.
[[nodiscard]] std::string claudeFolderName(std::string_view projectPath);

// Whether a folder of ~/.claude/projects can be the project's: the whole name
// for a short one; for a long one any folder starting with its first
// claudeFolderNameLimit characters (the hash that follows has changed between
// versions of the agent, so its transcripts must then name the project).
[[nodiscard]] bool matchesClaudeFolder(std::string_view folderName, std::string_view projectFolderName);
[[nodiscard]] inline bool needsCwdCheck(std::string_view projectFolderName) {
    return projectFolderName.size() > claudeFolderNameLimit;
}

// Whether the first "cwd" named in a transcript's first lines is the project.
[[nodiscard]] bool namesProjectAsCwd(std::span<const std::string> headLines, std::string_view projectPath);

// The file name without its folder and its last extension.
[[nodiscard]] std::string_view fileStem(std::string_view path);

// The first candidate, in listing order, that is unclaimed and whose stem
// holds the resume id; birth time plays no part. Nothing for an empty id.
[[nodiscard]] std::optional<std::size_t> resumeMatch(std::span<const Candidate> candidates,
                                                     const std::set<std::string>& claimed,
                                                     std::string_view resumeID);

// The unclaimed candidates born no earlier than the allowance before the
// session's start, earliest born first (a stable order). A file without a
// birth time is left out.
[[nodiscard]] std::vector<std::size_t> bindingOrder(std::span<const Candidate> candidates,
                                                    const std::set<std::string>& claimed, Date startedAt);

// Another session of the same kind in the same folder that has not bound
// its transcript yet.
struct Contender {
    Date startedAt;
    // The conversation id it was started with or resumes: a file named by it
    // is its own.
    std::optional<std::string> expectedID;
    // It was started on an id of our choosing and takes no other file.
    bool bindsByIDOnly = false;
    bool operator==(const Contender&) const = default;
};

// Whether a contender may be the owner of the candidate: its stem holds the
// contender's expected id, or (for a contender that takes any file) it was
// born no earlier than the allowance before the contender's start.
[[nodiscard]] bool couldOwn(const Contender& contender, const Candidate& candidate);

// bindingOrder less every candidate some other contender could own: with
// two sessions waiting, a file born after both started is nobody's yet,
// whichever of them the agent wrote it for.
[[nodiscard]] std::vector<std::size_t> unambiguousOrder(std::span<const Candidate> candidates,
                                                        const std::set<std::string>& claimed, Date startedAt,
                                                        std::span<const Contender> others);

// The candidates that may follow the bound file, earliest born first: not the
// bound file, unclaimed, born after its last write less the slack, not before
// the allowance before the session's start, and less than the successor
// window ago.
[[nodiscard]] std::vector<std::size_t> successorOrder(std::span<const Candidate> candidates,
                                                      std::string_view boundPath,
                                                      const std::set<std::string>& claimed, Date boundModified,
                                                      Date startedAt, Date now);

// The Codex day folders ("yyyy/MM/dd") to list, each once: the start day, the
// day after it, and today, so a session that runs past midnight follows a
// rollout begun the next day. Days are local days of `zone`.
[[nodiscard]] std::vector<std::string> codexDayFolders(Date startedAt, Date now, const TimeZone& zone);

// The resume id a transcript's file name gives: Claude's whole stem, the
// last 36 characters of a Codex rollout's stem (nothing when shorter).
// Nothing for the other kinds; Gemini's lies in the file.
[[nodiscard]] std::optional<std::string> resumeIDFromFileName(SessionKind kind, std::string_view path);

// Gemini's resume id: "sessionId" of the first line of the file's head.
[[nodiscard]] std::optional<std::string> geminiResumeID(std::string_view head);

// The text of a tail read: when it began inside the file, up to three
// continuation bytes of a character cut at the start are skipped; other
// invalid bytes become U+FFFD, so one cut character costs one character, not
// the whole read.
[[nodiscard]] std::string decodeTail(std::string_view bytes, bool startsInsideFile);
// The text of a head read: an incomplete last sequence (the read stopped in
// it) is dropped, other invalid bytes become U+FFFD.
[[nodiscard]] std::string decodeHead(std::string_view bytes);
// Split at every line feed, empty pieces kept; no lines for no text.
[[nodiscard]] std::vector<std::string> splitLines(std::string_view text);

}  // namespace orvane::TranscriptBinding
