// The Gemini reader of the session history. Session files are JSON lines:
// messages, metadata updates ("$set") and rewinds ("$rewindTo").
#include <algorithm>

#include "core/activity/history/history_readers.hpp"
#include "core/activity/transcripts/gemini_transcript.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane::SessionHistory {
namespace {

// These are matched byte for byte against the head of the raw line, before any JSON is parsed. A
// hit merely lets the line through to decoding, where its real fields decide what it is.
constexpr std::string_view kMarkers[] = {"\"type\":\"user\"", "\"type\":\"gemini\"", "\"sessionId\":", "\"$set\":",
                                         "\"$rewindTo\""};

// The first sessionId found is kept, while a later summary, startTime or lastUpdated replaces the
// earlier one. A time that does not parse leaves the previous value standing.
void absorbGeminiMeta(const json::Object& meta, Scan& scan) {
    if (!scan.sessionID) {
        if (auto id = json::string(meta, "sessionId")) scan.sessionID = std::string(*id);
    }
    if (auto summary = json::string(meta, "summary"); summary && !text::trimWhitespace(*summary).empty())
        scan.summaryTitle = std::string(*summary);
    if (auto start = json::string(meta, "startTime")) {
        if (auto t = parseTimestamp(*start)) scan.metaStartedAt = t;
    }
    if (auto updated = json::string(meta, "lastUpdated")) {
        if (auto t = parseTimestamp(*updated)) scan.metaUpdatedAt = t;
    }
}

}  // namespace

void absorbGeminiLine(std::string_view line, Scan& scan) {
    const auto head = lineHead(line);
    if (std::none_of(std::begin(kMarkers), std::end(kMarkers), [&](auto m) { return text::contains(head, m); }))
        return;
    auto o = lineParser().parseObjectLine(line);
    if (!o) return;
    if (json::string(*o, "$rewindTo")) {
        // The conversation was wound back: what follows replaces it.
        scan.restart();
        return;
    }
    if (auto meta = json::object(*o, "$set")) {
        absorbGeminiMeta(*meta, scan);
        return;
    }
    auto id = json::string(*o, "id");
    auto type = json::string(*o, "type");
    // A line without an id or a type is no message, but it may still be a metadata record,
    // recognised by its own sessionId.
    if (!id || !type) {
        if (json::string(*o, "sessionId")) absorbGeminiMeta(*o, scan);
        return;
    }
    if (*type == "gemini") {
        // A repeated id is counted once, yet its token total is still read below.
        if (scan.seenLines.emplace(*id).second) scan.messages = saturatingAdd(scan.messages, 1);
        // The latest total is the context's size now, even after a smaller turn.
        if (auto tokens = json::object(*o, "tokens")) {
            // A total below 1 is ignored, so totals of 900, 0 and 400 leave 900, 900 and then 400.
            if (auto total = json::integer(*tokens, "total"); total && *total >= 1) scan.tokens = *total;
        }
        return;
    }
    if (*type != "user") return;
    const std::string content = GeminiTranscript::contentText(json::member(*o, "content"));
    const auto trimmed = text::trimWhitespace(content);
    if (GeminiTranscript::isNonPromptText(trimmed)) return;
    // The id is claimed after the non-prompt test, so a line rejected there does not block a later
    // one with the same id. A line that cleanPrompt rejects has already claimed it.
    if (!scan.seenLines.emplace(*id).second) return;
    auto prompt = cleanPrompt(trimmed);
    if (!prompt) return;
    if (scan.notePrompt(*prompt, lineTime(line))) scan.messages = saturatingAdd(scan.messages, 1);
}

}  // namespace orvane::SessionHistory
