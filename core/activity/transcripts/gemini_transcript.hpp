// Reading the Gemini agent's session files: the live state of a session from
// its newest records, which files are sessions and whose, and where a
// project's chat folders lie. Nothing here touches the file system: the
// registry and marker files come in as their text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/transcripts/transcript_reading.hpp"
#include "core/foundation/json_fwd.hpp"

namespace orvane::GeminiTranscript {

// The names and values of the session file format.
namespace Schema {
inline constexpr std::string_view identifier = "id";
inline constexpr std::string_view kind = "type";
inline constexpr std::string_view content = "content";
inline constexpr std::string_view toolCalls = "toolCalls";
inline constexpr std::string_view toolCallStatus = "status";
inline constexpr std::string_view tokens = "tokens";
inline constexpr std::string_view promptTokens = "input";
inline constexpr std::string_view model = "model";
inline constexpr std::string_view sessionIdentifier = "sessionId";
inline constexpr std::string_view projectHash = "projectHash";
inline constexpr std::string_view conversationKind = "kind";
inline constexpr std::string_view summary = "summary";
inline constexpr std::string_view messages = "messages";
inline constexpr std::string_view metadataUpdate = "$set";
inline constexpr std::string_view rewind = "$rewindTo";
inline constexpr std::string_view userMessage = "user";
inline constexpr std::string_view geminiMessage = "gemini";
inline constexpr std::string_view errorMessage = "error";
inline constexpr std::string_view subagentConversation = "subagent";
inline constexpr std::string_view awaitingApproval = "awaiting_approval";
inline constexpr std::string_view scheduled = "scheduled";
// Tool-call statuses of a call that runs, or is about to.
inline constexpr std::array<std::string_view, 2> pendingToolStatuses = {"validating", "executing"};
inline constexpr std::string_view sessionFilePrefix = "session-";
inline constexpr std::int64_t defaultContextWindow = 1'048'576;
inline constexpr std::int64_t gemmaContextWindow = 256'000;
}  // namespace Schema

// The file in a project folder whose text is the project's root path.
inline constexpr std::string_view projectRootMarkerName = ".project_root";

// --- Live state ----------------------------------------------------------------

// The tail of a JSON-lines session file, in file order. Phase, usage and
// title each come from the newest record that supplies them; a rewind record
// ends the scan, and newer than any message it is a turn the user ended. A call the user is asked to confirm is the pending tool
// (its display name, and the file or command of its arguments). Never a
// permission mode. Nothing when
// neither phase, usage nor title was found.
[[nodiscard]] std::optional<TranscriptReading> parse(std::span<const std::string> lines);

// The same for a session file written as one JSON document with "messages".
[[nodiscard]] std::optional<TranscriptReading> parseLegacyDocument(std::string_view text);

// The context window of a model; nothing for the empty name.
[[nodiscard]] std::optional<std::int64_t> contextWindow(std::string_view model);

// --- Which files ---------------------------------------------------------------

[[nodiscard]] bool isSessionFile(std::string_view fileName);

// Whether the first line naming a conversation kind names a subagent.
[[nodiscard]] bool isSubagentTranscript(std::span<const std::string> headLines);

// Whether the first project hash in the file's first lines is the hash of
// the project path as given or of its normalised (lower-cased) form.
[[nodiscard]] bool belongsToProject(std::span<const std::string> headLines, std::string_view projectPath);

// --- Where the chats lie ---------------------------------------------------------

// SHA-256 of the path exactly as given, 64 lower-case hex digits.
[[nodiscard]] std::string projectHash(std::string_view projectPath);

// The project folder's name, lower-cased, with every run of characters other
// than a-z and 0-9 as one "-"; "project" when nothing is left.
[[nodiscard]] std::string projectSlug(std::string_view projectPath);

// The slug's chats folder under `home`.
[[nodiscard]] std::string transcriptDirectory(std::string_view projectPath, std::string_view home);
// The hash's chats folder under `home`.
[[nodiscard]] std::string legacyTranscriptDirectory(std::string_view projectPath, std::string_view home);
// The slug's chats folder, then the hash's.
[[nodiscard]] std::vector<std::string> candidateTranscriptDirectories(std::string_view projectPath,
                                                                      std::string_view home);

// The identifier the registry (its JSON text) gives the project. The path is
// looked up without its trailing "/" first as it is, then lower-cased, since
// paths differ by case on Linux. An identifier that is not a plain folder
// name counts as absent: it becomes part of a path.
[[nodiscard]] std::optional<std::string> registeredIdentifier(std::string_view projectPath,
                                                              std::string_view registryJSON);
// The registered identifier's chats folder under `home`.
[[nodiscard]] std::optional<std::string> transcriptDirectory(std::string_view projectPath,
                                                             std::string_view registryJSON, std::string_view home);

// Whether a project folder's marker text names the project (trimmed,
// normalised and lower-cased on both sides).
[[nodiscard]] bool directoryOwnsProject(std::string_view projectRootMarker, std::string_view projectPath);

// --- Message text ------------------------------------------------------------------

// The text of a "content" value: a string as it is, an object's "text", an
// array's texts joined; "" for anything else or nothing.
[[nodiscard]] std::string contentText(const std::optional<json::Element>& content);

// Whether a user text is no real prompt: empty, a command ("/", "?") or a
// context insert.
[[nodiscard]] bool isNonPromptText(std::string_view text);

}  // namespace orvane::GeminiTranscript
