// What every provider's trace reader shares: the cheap probe of a line, its
// time, the event store with its id index, and the completion of a call by
// its result. Internal to the trace; the readers' .cpp files include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/activity/trace/tool_trace.hpp"
#include "core/foundation/json.hpp"

namespace orvane::ToolTrace {

// Lines longer than this many UTF-8 bytes are never decoded as JSON.
inline constexpr std::size_t hugeLineBytes = 262'144;
// Huge lines are only looked at through windows this many characters wide.
inline constexpr std::size_t windowCharacters = 16'384;
inline constexpr std::size_t targetLimit = 300;
inline constexpr std::size_t errorLimit = 240;
inline constexpr std::size_t rawIdentifierLimit = 96;

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Working state of one events() call.
struct EventStore {
    // In order of creation; never more than maxEvents.
    std::vector<ToolEvent> events;
    // Call id -> position in `events`.
    std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> index;
};

using LineReader = void (*)(std::string_view line, EventStore& store, json::Parser& parser);

// Hands every line that begins with "{" to `reader`, with one parser for all.
// No trimming: a line that starts with a blank is no JSON line.
template <class State>
void readObjectLines(std::span<const std::string> lines, void (*reader)(std::string_view, State&, json::Parser&),
                     State& state) {
    json::Parser parser;
    for (const std::string& line : lines) {
        if (!line.empty() && line.front() == '{') reader(line, state, parser);
    }
}

// The part of a line that markers are tested on: huge lines are represented
// by their first characters, so rejecting one costs a bounded scan.
[[nodiscard]] std::string_view probe(std::string_view line);

// The first and last `windowCharacters` characters (the whole line when it is
// no longer than that).
[[nodiscard]] std::string_view headWindow(std::string_view line);
[[nodiscard]] std::string_view tailWindow(std::string_view line);

// The time of the first "timestamp" string in the head window, else in the
// tail window.
[[nodiscard]] std::optional<double> lineTime(std::string_view line);

// The first call with a given id wins; once the store is full every later
// call is dropped.
void insertIfAbsent(ToolEvent event, EventStore& store);

// A repeated id replaces the earlier event in place, even when the store is
// full; a new id is added only below the cap.
void upsert(ToolEvent event, EventStore& store);

// Records a call's result; a result whose call is unknown is ignored. A
// later result overwrites an earlier one.
void completeResult(std::string_view callId, bool succeeded, std::optional<std::string> error,
                    std::optional<double> time, EventStore& store);

// The strings of an array joined with single spaces; nothing when one
// element is not a string.
[[nodiscard]] std::optional<std::string> joinedStrings(const json::Array& array);

// The first of `keys` whose value in `input` is a non-blank string (or array
// of strings, joined with spaces), as a target snippet.
[[nodiscard]] std::optional<std::string> inputTarget(const std::optional<json::Object>& input,
                                                     std::span<const std::string_view> keys);

// The same from raw JSON text: the first of `keys` with a string value.
[[nodiscard]] std::optional<std::string> rawInputTarget(std::string_view window,
                                                        std::span<const std::string_view> keys);

}  // namespace orvane::ToolTrace
