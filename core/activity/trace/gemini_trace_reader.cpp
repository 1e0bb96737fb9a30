/*
 * Turns the tool calls of an agent message into events in the caller's EventStore. Each call
 * brings its own status, so its outcome is set at once instead of being paired with a later result
 * line. A line of normal size is decoded and its calls are read one by one; a huge one gives only
 * its first call, found by text search and stored without error text or duration.
 */
#include "core/activity/trace/gemini_trace_reader.hpp"

#include "core/activity/trace/snippets.hpp"
#include "core/activity/transcripts/gemini_transcript.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ToolTrace {
namespace {

// The marker includes the opening of the first element, so an empty "toolCalls" array does not
// match.
constexpr std::string_view kToolCallsMarker = "\"toolCalls\":[{";
constexpr std::size_t kStatusLimit = 32;
// Numbers above this are milliseconds: as seconds they would lie past 2096.
constexpr double kLargestSeconds = 4'000'000'000.0;

void readCall(const json::Object& call, std::optional<double> messageTime, EventStore& store) {
    auto id = json::string(call, "id");
    auto name = json::string(call, "name");
    if (!id || !name) return;
    const std::optional<double> callTime = timeValue(json::member(call, "timestamp"));
    ToolEvent event{
        .id = std::string(*id),
        .name = std::string(*name),
        .category = category(*name),
        .target = inputTarget(json::object(call, "args"), geminiTargetKeys),
        .timestamp = callTime ? callTime : messageTime,
    };
    const auto status = json::string(call, "status");
    // Any other status, or none, leaves `succeeded` unset: the outcome is not known, which is
    // different from a failure.
    if (status == "success") {
        event.succeeded = true;
    } else if (status == "error") {
        event.succeeded = false;
        event.error = geminiErrorText(json::member(call, "result"));
    } else if (status == "cancelled") {
        event.succeeded = false;
    }
    // The message's time is taken as the end of the call: a call at 100 in a message at 103.5
    // lasted 3.5 seconds. The call's own time is required, since the fallback to the message's
    // time would always give 0.
    if (event.succeeded.has_value() && messageTime && callTime && *callTime <= *messageTime)
        event.durationSeconds = *messageTime - *callTime;
    upsert(std::move(event), store);
}

}  // namespace

void readGeminiLine(std::string_view line, EventStore& store, json::Parser& parser) {
    if (!text::contains(probe(line), "\"type\":\"gemini\"")) return;
    // Tested before the marker search below, because the raw reader looks for the marker itself.
    if (line.size() > hugeLineBytes) {
        readGeminiRawLine(line, lineTime(line), store);
        return;
    }
    if (!text::contains(line, kToolCallsMarker)) return;
    auto top = parser.parseObjectLine(line);
    if (!top) return;
    auto calls = json::onlyObjects(*top, "toolCalls");
    if (!calls) return;
    const std::optional<double> messageTime = timeValue(json::member(*top, "timestamp"));
    for (const json::Object& call : *calls) readCall(call, messageTime, store);
}

void readGeminiRawLine(std::string_view line, std::optional<double> time, EventStore& store) {
    const std::string_view head = headWindow(line);
    std::string_view window;
    // The marker ends inside the first call's object, so the fields searched for next start with
    // that call and not with the message's own "id". If the marker lies beyond the head, a new
    // window is cut right after it.
    if (const std::size_t at = text::find(head, kToolCallsMarker); at != std::string_view::npos) {
        window = head.substr(at + kToolCallsMarker.size());
    } else if (const std::size_t inLine = text::find(line, kToolCallsMarker); inLine != std::string_view::npos) {
        window = headWindow(line.substr(inLine + kToolCallsMarker.size()));
    } else {
        return;
    }
    auto id = rawStringField("id", window, rawIdentifierLimit);
    auto name = rawStringField("name", window, rawIdentifierLimit);
    if (!id || !name) return;
    const std::optional<std::string> status = rawStringField("status", window, kStatusLimit);
    std::optional<bool> succeeded;
    if (status == "success") succeeded = true;
    else if (status == "error" || status == "cancelled") succeeded = false;
    // Taken before the name is moved into the event.
    ToolCategory kind = category(*name);
    upsert(ToolEvent{.id = std::move(*id), .name = std::move(*name), .category = kind,
                     .target = rawInputTarget(window, geminiTargetKeys), .timestamp = time, .succeeded = succeeded},
           store);
}

std::optional<double> timeValue(const std::optional<json::Element>& value) {
    if (!value) return std::nullopt;
    if (auto s = json::asString(*value)) return SessionHistory::parseTimestamp(*s);
    auto number = json::asNumber(*value);
    // Written as a negated test so that NaN is refused along with zero and negative numbers.
    if (!number || !(*number > 0)) return std::nullopt;
    // 1,700,000,000,000 is read as milliseconds and gives 1,700,000,000; the value 1,700,000,000
    // is returned as it is.
    return *number > kLargestSeconds ? *number / 1000 : *number;
}

std::optional<std::string> geminiErrorText(const std::optional<json::Element>& result) {
    const std::string text = GeminiTranscript::contentText(result);
    if (!text.empty()) return nonEmptySnippet(text, errorLimit);
    // `result` may still be absent here, as an absent value also reaches this point when it gives
    // no text.
    auto object = result ? json::asObject(*result) : std::nullopt;
    if (!object) return std::nullopt;
    if (auto error = json::string(*object, "error")) return nonEmptySnippet(*error, errorLimit);
    if (auto output = json::string(*object, "output")) return nonEmptySnippet(*output, errorLimit);
    return std::nullopt;
}

}  // namespace orvane::ToolTrace
