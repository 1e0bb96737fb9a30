/*
 * Holds the steps the provider readers share: bounded views of a line, its time, the event store
 * and the search for a call's target. A reader adds a call with insertIfAbsent or upsert, and
 * completeResult later finds it by id to fill in the outcome, so a call must be stored before its
 * result arrives. The store's index maps ids to positions in the vector, which holds only while
 * events are neither removed nor reordered.
 */
#include "core/activity/trace/trace_reader.hpp"

#include "core/activity/trace/snippets.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ToolTrace {

std::string_view probe(std::string_view line) {
    if (line.size() <= hugeLineBytes) return line;
    return text::characterPrefix(line, windowCharacters);
}

// A text of at most N bytes has at most N characters, so short lines skip the
// character walk.
std::string_view headWindow(std::string_view line) {
    if (line.size() <= windowCharacters) return line;
    return text::characterPrefix(line, windowCharacters);
}

std::string_view tailWindow(std::string_view line) {
    if (line.size() <= windowCharacters) return line;
    return text::characterSuffix(line, windowCharacters);
}

std::optional<double> lineTime(std::string_view line) {
    if (auto t = SessionHistory::lineTime(headWindow(line))) return t;
    // The head window was already the whole line, so the tail would only repeat the search.
    if (line.size() <= windowCharacters) return std::nullopt;
    return SessionHistory::lineTime(tailWindow(line));
}

void insertIfAbsent(ToolEvent event, EventStore& store) {
    if (store.events.size() >= maxEvents || store.index.contains(event.id)) return;
    // The size before the push is the position the event will get. The id is copied into the index
    // first, because the next line moves the event away.
    store.index.emplace(event.id, store.events.size());
    store.events.push_back(std::move(event));
}

void upsert(ToolEvent event, EventStore& store) {
    if (auto it = store.index.find(event.id); it != store.index.end()) {
        // The position and the id stay the same, so the index needs no change. The whole event is
        // replaced, including any result recorded on it before.
        store.events[it->second] = std::move(event);
        return;
    }
    insertIfAbsent(std::move(event), store);
}

void completeResult(std::string_view callId, bool succeeded, std::optional<std::string> error,
                    std::optional<double> time, EventStore& store) {
    auto it = store.index.find(callId);
    if (it == store.index.end()) return;
    ToolEvent& event = store.events[it->second];
    event.succeeded = succeeded;
    event.error = std::move(error);
    // A duration needs both times, in order: a call at 100.0 with its result at 103.5 gives 3.5. A
    // result stamped earlier than its call sets none.
    if (time && event.timestamp && *event.timestamp <= *time) event.durationSeconds = *time - *event.timestamp;
}

std::optional<std::string> joinedStrings(const json::Array& array) {
    std::string joined;
    bool first = true;
    for (auto element : array) {
        auto part = json::asString(element);
        if (!part) return std::nullopt;
        // A flag is used because joined may still be empty after the first element: "" and "a"
        // give " a". An empty array gives an empty string, not nothing.
        if (!first) joined.push_back(' ');
        joined.append(*part);
        first = false;
    }
    return joined;
}

std::optional<std::string> inputTarget(const std::optional<json::Object>& input,
                                       std::span<const std::string_view> keys) {
    if (!input) return std::nullopt;
    for (std::string_view key : keys) {
        auto value = json::member(*input, key);
        if (!value) continue;
        std::string target;
        if (auto s = json::asString(*value)) {
            target = snippet(*s, targetLimit);
        } else if (auto a = json::asArray(*value)) {
            auto joined = joinedStrings(*a);
            if (!joined) continue;
            target = snippet(*joined, targetLimit);
        }
        // A blank string, or a value that is neither string nor array, leaves the target empty,
        // and the next key gets its turn. The order of keys is thus their priority.
        if (!target.empty()) return target;
    }
    return std::nullopt;
}

std::optional<std::string> rawInputTarget(std::string_view window, std::span<const std::string_view> keys) {
    for (std::string_view key : keys) {
        // The second pass collapses the blanks that unescaping left. A cut value arrives as 300
        // characters plus "…"; it is cut at 300 again, so it still ends in a single "…". The first
        // key with a non-empty value decides, even if that value turns out blank.
        if (auto value = rawStringField(key, window, targetLimit)) return nonEmptySnippet(*value, targetLimit);
    }
    return std::nullopt;
}

}  // namespace orvane::ToolTrace
