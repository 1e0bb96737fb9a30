/*
 * Reads Gemini session records into a live reading and works out which chat folders and files
 * belong to a project. Both transcript forms, a file of JSON lines and a single JSON document, are
 * walked from newest to oldest and feed the same absorb step, which fills a Scan until its three
 * searches are closed or a rewind stops it. Folders are derived from the project path as a slug or
 * a hash, or looked up in a registry. Separate checks confirm ownership, since a slug alone does
 * not identify one project.
 */
#include "core/activity/transcripts/gemini_transcript.hpp"

#include <algorithm>

#include "core/activity/transcripts/codex_transcript.hpp"
#include "core/activity/transcripts/tab_title.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/sha256.hpp"
#include "core/foundation/text.hpp"

namespace orvane::GeminiTranscript {
namespace {

// Records are written compactly; a line that names none of these types (or a
// rewind) cannot change the reading and is not decoded.
constexpr std::string_view kGeminiNeedle = "\"type\":\"gemini\"";
constexpr std::string_view kUserNeedle = "\"type\":\"user\"";
constexpr std::string_view kErrorNeedle = "\"type\":\"error\"";
constexpr std::string_view kRewindNeedle = "\"$rewindTo\"";
constexpr std::string_view kKindNeedle = "\"kind\"";
constexpr std::string_view kProjectHashNeedle = "\"projectHash\"";

// Each flag stays true until a record supplies its field. Records arrive newest first, so a closed
// flag is what protects a newer value from an older one.
struct Scan {
    TranscriptReading reading;
    bool needPhase = true;
    bool needUsage = true;
    bool needTitle = true;

    [[nodiscard]] bool done() const { return !needPhase && !needUsage && !needTitle; }

    [[nodiscard]] std::optional<TranscriptReading> result() && {
        // Testing these three is enough: model and window are set only along with contextUsed, and
        // the pending tool and endedByUser only along with phase.
        if (!reading.phase && !reading.contextUsed && !reading.sessionTitle) return std::nullopt;
        return std::move(reading);
    }
};

// Expects trimmed text, as only the first character is tested. "/help" gives turnEnded and "fix
// the test" gives running; empty text gives nothing, so the caller goes on to an older record.
std::optional<AgentPhase> phaseForUserText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '/' || text.front() == '?') return AgentPhase::turnEnded;
    return AgentPhase::running;
}

// A call the user is asked to confirm: Gemini marks it "scheduled" while its
// confirmation is on screen (older releases: "awaiting_approval").
bool awaitsConfirmation(std::string_view status) {
    return status == Schema::awaitingApproval || status == Schema::scheduled;
}

// The order is the priority: the first key with a non-empty string becomes the target, so a path
// wins over a pattern.
constexpr std::array<std::string_view, 8> kTargetKeys = {
    "file_path", "absolute_path", "path", "dir_path", "command", "url", "pattern", "query",
};

// The default phase is running, which is what a message with neither calls nor text keeps.
struct ModelMessage {
    AgentPhase phase = AgentPhase::running;
    std::optional<std::string> pendingToolName;
    std::optional<std::string> pendingToolTarget;
};

// A missing "toolCalls", or one that holds anything but objects, has no calls.
ModelMessage readModelMessage(const json::Object& message) {
    ModelMessage read;
    bool running = false;
    if (const auto calls = json::onlyObjects(message, Schema::toolCalls)) {
        for (const json::Object& call : *calls) {
            const auto status = json::string(call, Schema::toolCallStatus);
            if (!status) continue;
            if (awaitsConfirmation(*status)) {
                read.phase = AgentPhase::awaitingApproval;
                auto name = json::string(call, "displayName");
                // An empty displayName is treated like a missing one. If name is empty as well,
                // the phase is still awaitingApproval but no tool is reported.
                if (!name || name->empty()) name = json::string(call, "name");
                if (name && !name->empty()) {
                    read.pendingToolName = std::string(*name);
                    // Set before the arguments are searched, so a named tool has a target even
                    // when no key matches: an empty one.
                    read.pendingToolTarget = std::string();
                    if (const auto args = json::object(call, "args")) {
                        for (std::string_view key : kTargetKeys) {
                            const auto value = json::string(*args, key);
                            if (value && !value->empty()) {
                                read.pendingToolTarget = std::string(*value);
                                break;
                            }
                        }
                    }
                }
                // The first call awaiting confirmation settles the message, whatever the state of
                // the other calls or its text.
                return read;
            }
            // Only noted, not returned, because a later call in the list may still be awaiting
            // confirmation.
            if (std::ranges::find(Schema::pendingToolStatuses, *status) != Schema::pendingToolStatuses.end())
                running = true;
        }
    }
    // Blanks count as text here: the model did answer.
    if (!running && !contentText(json::member(message, Schema::content)).empty()) read.phase = AgentPhase::turnEnded;
    return read;
}

// One record into the scan; false when the scan must stop.
bool absorb(const json::Object& record, Scan& scan) {
    if (json::string(record, Schema::rewind)) {
        // Refusing a tool at its dialog (Escape) rewinds the turn: it is over,
        // ended by the user.
        if (scan.needPhase) {
            scan.reading.phase = AgentPhase::turnEnded;
            scan.reading.endedByUser = true;
        }
        // Older records are left unread, so any field not found by now stays empty. That is also
        // why needPhase need not be cleared above.
        return false;
    }
    // A record lacking a string identifier or type is passed over without ending the scan.
    if (!json::string(record, Schema::identifier)) return true;
    const auto type = json::string(record, Schema::kind);
    if (!type) return true;

    if (*type == Schema::userMessage) {
        const std::string content = contentText(json::member(record, Schema::content));
        const std::string_view textValue = text::trimWhitespace(content);
        if (scan.needPhase) {
            // Blank text gives no phase and leaves the search open.
            if (const auto p = phaseForUserText(textValue)) scan.reading.phase = p, scan.needPhase = false;
        }
        // Phase and title may come from different records: with "/help" after "fix the test", the
        // phase is turnEnded from the former and the title comes from the latter.
        if (scan.needTitle && !isNonPromptText(textValue)) {
            if (auto title = TabTitle::clean(textValue)) {
                scan.reading.sessionTitle = std::move(title);
                scan.needTitle = false;
            }
        }
    } else if (*type == Schema::geminiMessage) {
        if (scan.needPhase) {
            ModelMessage read = readModelMessage(record);
            scan.reading.phase = read.phase;
            scan.reading.pendingToolName = std::move(read.pendingToolName);
            scan.reading.pendingToolTarget = std::move(read.pendingToolTarget);
            scan.needPhase = false;
        }
        if (scan.needUsage) {
            const auto tokens = json::object(record, Schema::tokens);
            const auto input = tokens ? json::integer(*tokens, Schema::promptTokens) : std::nullopt;
            // A missing or zero count leaves the search open for an older record. Model and window
            // are taken from the record that supplies the count, so the three belong together.
            if (input && *input >= 1) {
                scan.reading.contextUsed = *input;
                const auto model = json::string(record, Schema::model);
                scan.reading.model = model ? std::optional<std::string>(*model) : std::nullopt;
                scan.reading.contextWindow = model ? contextWindow(*model) : std::nullopt;
                scan.needUsage = false;
            }
        }
    } else if (*type == Schema::errorMessage) {
        if (scan.needPhase) scan.reading.phase = AgentPhase::turnEnded, scan.needPhase = false;
    }
    return true;
}

// The size test keeps the root folder: "/a//" becomes "/a", but "/" stays "/".
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() >= 2 && path.back() == '/') path.remove_suffix(1);
    return path;
}

std::string normalizedProjectPath(std::string_view path) { return text::toLower(withoutTrailingSlashes(path)); }

// Unlike withoutTrailingSlashes this may trim to nothing: "/" gives an empty name, which
// projectSlug turns into its fallback.
std::string_view lastPathComponent(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string chatsDirectory(std::string_view identifier, std::string_view home) {
    std::string out(withoutTrailingSlashes(home));
    out += "/.gemini/tmp/";
    out += identifier;
    out += "/chats";
    return out;
}

// A registry value becomes one folder of a path: anything that could name
// another folder is refused.
bool isPlainFolderName(std::string_view name) {
    // "." and ".." contain no slash, so they need their own tests. A NUL would end the path early
    // wherever it is passed on as a C string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<TranscriptReading> parse(std::span<const std::string> lines) {
    Scan scan;
    json::Parser parser;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (scan.done()) break;
        const std::string_view line = *it;
        if (line.empty() || line.front() != '{') continue;
        // A rewind counts only while the phase is open. Once it is known, a line that holds just a
        // rewind is skipped and the scan goes on to older records for usage and title.
        const bool mayMatter = text::contains(line, kGeminiNeedle) || text::contains(line, kUserNeedle) ||
                               text::contains(line, kErrorNeedle) ||
                               (scan.needPhase && text::contains(line, kRewindNeedle));
        if (!mayMatter) continue;
        const auto record = parser.parseObjectLine(line);
        if (!record) continue;
        if (!absorb(*record, scan)) break;
    }
    return std::move(scan).result();
}

// Here the whole session is one JSON object, so text that does not parse yields nothing at all,
// whereas parse merely skips a bad line.
std::optional<TranscriptReading> parseLegacyDocument(std::string_view textValue) {
    json::Parser parser;
    const auto root = parser.parse(textValue);
    const auto document = root ? json::asObject(*root) : std::nullopt;
    const auto messages = document ? json::onlyObjects(*document, Schema::messages) : std::nullopt;
    if (!messages) return std::nullopt;
    Scan scan;
    for (auto it = messages->rbegin(); it != messages->rend(); ++it) {
        if (scan.done() || !absorb(*it, scan)) break;
    }
    return std::move(scan).result();
}

std::optional<std::int64_t> contextWindow(std::string_view model) {
    if (model.empty()) return std::nullopt;
    // Matches by prefix; every other non-empty name, known or not, gets the default window.
    return text::startsWith(model, "gemma-4") ? Schema::gemmaContextWindow : Schema::defaultContextWindow;
}

bool isSessionFile(std::string_view fileName) {
    return text::startsWith(fileName, Schema::sessionFilePrefix) &&
           (text::endsWith(fileName, ".jsonl") || text::endsWith(fileName, ".json"));
}

bool isSubagentTranscript(std::span<const std::string> headLines) {
    json::Parser parser;
    for (const std::string& line : headLines) {
        if (line.empty() || line.front() != '{' || !text::contains(line, kKindNeedle)) continue;
        const auto object = parser.parseObjectLine(line);
        const auto kindValue = object ? json::string(*object, Schema::conversationKind) : std::nullopt;
        if (!kindValue) continue;
        // The first line with a string kind decides; if there is none, the transcript does not
        // count as a sub-agent's.
        return *kindValue == Schema::subagentConversation;
    }
    return false;
}

bool belongsToProject(std::span<const std::string> headLines, std::string_view projectPath) {
    // Either spelling may have been hashed: "/Work/App/" is tried exactly as given and as
    // "/work/app".
    const std::string asGiven = Sha256::hex(projectPath);
    const std::string normalized = Sha256::hex(normalizedProjectPath(projectPath));
    json::Parser parser;
    for (const std::string& line : headLines) {
        // No leading brace is required, since the raw-text fallback below needs just the quoted
        // key and its value.
        if (!text::contains(line, kProjectHashNeedle)) continue;
        std::optional<std::string> hash;
        if (const auto object = parser.parseObjectLine(line)) {
            if (const auto value = json::string(*object, Schema::projectHash)) hash = std::string(*value);
        }
        // A head line cut by the read window still names its hash.
        if (!hash) hash = CodexTranscript::rawStringValue(Schema::projectHash, line);
        if (!hash) continue;
        return *hash == asGiven || *hash == normalized;
    }
    return false;
}

// Hashes the path exactly as passed, so a trailing slash or a change of case gives another hash
// and another legacy folder.
std::string projectHash(std::string_view projectPath) { return Sha256::hex(projectPath); }

// Lowercases the last path component and turns each run of characters other than a-z and 0-9 into
// one dash. "/Work/My  App!/" becomes "my  app!", then "my-app-", and after trimming "my-app". A
// name that leaves nothing becomes "project".
std::string projectSlug(std::string_view projectPath) {
    const std::string normalized = normalizedProjectPath(projectPath);
    const std::string_view name = lastPathComponent(normalized);
    std::string slug;
    bool inRun = false;
    for (std::size_t i = 0; i < name.size();) {
        const text::DecodedScalar d = text::decodeScalar(name, i);
        i += d.length;
        const char32_t c = d.scalar;
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
            // The cast loses nothing, as the test above admits ASCII only.
            slug.push_back(static_cast<char>(c));
            inRun = false;
        } else if (!inRun) {
            slug.push_back('-');
            inRun = true;
        }
    }
    const std::string_view trimmed = text::trimAscii(slug, "-");
    if (trimmed.empty()) return "project";
    return std::string(trimmed);
}

// Folders of different projects can coincide: "/a/app" and "/b/app" both give the slug "app".
// Finding a transcript here does not prove that it belongs to the project.
std::string transcriptDirectory(std::string_view projectPath, std::string_view home) {
    return chatsDirectory(projectSlug(projectPath), home);
}

std::string legacyTranscriptDirectory(std::string_view projectPath, std::string_view home) {
    return chatsDirectory(projectHash(projectPath), home);
}

std::vector<std::string> candidateTranscriptDirectories(std::string_view projectPath, std::string_view home) {
    return {transcriptDirectory(projectPath, home), legacyTranscriptDirectory(projectPath, home)};
}

std::optional<std::string> registeredIdentifier(std::string_view projectPath, std::string_view registryJSON) {
    json::Parser parser;
    const auto root = parser.parse(registryJSON);
    const auto registry = root ? json::asObject(*root) : std::nullopt;
    const auto projects = registry ? json::object(*registry, "projects") : std::nullopt;
    if (!projects) return std::nullopt;
    for (auto field : *projects) {
        // One value that is not a string voids the whole registry, even if the wanted entry is
        // sound.
        if (!json::asString(field.value)) return std::nullopt;
    }
    const std::string_view asItIs = withoutTrailingSlashes(projectPath);
    const std::string lowered = normalizedProjectPath(projectPath);
    // The path is looked up with its case kept, then lowercased. A value that is no plain folder
    // name counts as a miss, so the second spelling still gets its turn.
    for (std::string_view key : {asItIs, std::string_view(lowered)}) {
        const auto identifier = json::string(*projects, key);
        if (identifier && isPlainFolderName(*identifier)) return std::string(*identifier);
    }
    return std::nullopt;
}

// Differs from the two-argument overload by the registry in the middle. All parameters are string
// views, so swapped arguments would still compile.
std::optional<std::string> transcriptDirectory(std::string_view projectPath, std::string_view registryJSON,
                                               std::string_view home) {
    const auto identifier = registeredIdentifier(projectPath, registryJSON);
    if (!identifier) return std::nullopt;
    return chatsDirectory(*identifier, home);
}

// Both sides lose trailing slashes and case before comparison, so a marker of "/Work/App" with a
// newline owns "/work/app/". A blank marker owns nothing.
bool directoryOwnsProject(std::string_view projectRootMarker, std::string_view projectPath) {
    const std::string_view marker = text::trimWhitespace(projectRootMarker);
    if (marker.empty()) return false;
    return normalizedProjectPath(marker) == normalizedProjectPath(projectPath);
}

std::string contentText(const std::optional<json::Element>& content) {
    if (!content) return {};
    if (const auto s = json::asString(*content)) return std::string(*s);
    if (const auto o = json::asObject(*content)) {
        const auto textValue = json::string(*o, "text");
        return textValue ? std::string(*textValue) : std::string();
    }
    if (const auto a = json::asArray(*content)) {
        std::string joined;
        // Parts are joined without a separator, so the string "a" followed by an object with text
        // "b" gives "ab". Elements of other kinds add nothing.
        for (auto element : *a) joined += contentText(element);
        return joined;
    }
    return {};
}

// Expects trimmed text, because the tests look at its very start. Commands and injected context
// blocks are not prompts and must not become the title.
bool isNonPromptText(std::string_view textValue) {
    return textValue.empty() || textValue.front() == '/' || textValue.front() == '?' ||
           text::startsWith(textValue, "<session_context>") || text::startsWith(textValue, "<hook_context>");
}

}  // namespace orvane::GeminiTranscript
