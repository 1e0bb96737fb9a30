// What the three providers' feed readers share: the working state of one
// entries() call with its bounded window, the marker windows of a line, the
// text clip, generated ids, and appending, replacing and failing entries.
// Internal to the feed; the readers' .cpp files include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/activity/feed/transcript_feed.hpp"
#include "core/activity/trace/trace_reader.hpp"
#include "core/foundation/json.hpp"

namespace orvane::TranscriptFeed {

// Lines longer than this many UTF-8 bytes are tested through two windows.
inline constexpr std::size_t windowedLineBytes = 32'768;

// Working state of one entries() call.
struct FeedState {
    explicit FeedState(int limit);

    std::size_t limit;
    // Entries made and still held, oldest first.
    std::vector<Entry> window;
    // Entry id -> absolute position: counted from the first entry ever
    // appended, so window index = position - dropped.
    std::unordered_map<std::string, std::size_t, ToolTrace::StringHash, std::equal_to<>> positions;
    std::size_t dropped = 0;
    // Behind generated ids; grows with every nextID call.
    std::uint64_t sequence = 0;
    // Bounds the window: it never holds more than keep * 4 + 64 entries.
    std::size_t keep;
};

using LineReader = void (*)(std::string_view line, FeedState& state, json::Parser& parser);

// Where markers are looked for: a long line through its first and last
// characters, any other line whole (with an empty tail).
struct LineWindows {
    std::string_view head;
    std::string_view tail;
};
[[nodiscard]] LineWindows lineWindows(std::string_view line);
[[nodiscard]] bool windowsContain(const LineWindows& windows, std::string_view marker);

// The line as a JSON object; nothing for a huge line, which is never decoded.
[[nodiscard]] std::optional<json::Object> decodeLine(std::string_view line, json::Parser& parser);

// The text without leading and trailing white space, cut to maxTextLength
// characters plus "…"; nothing when no text is left. Inner line breaks stay.
[[nodiscard]] std::optional<std::string> clip(std::string_view text);

// The text without its leading white space.
[[nodiscard]] std::string_view dropLeadingWhitespace(std::string_view text);

// The transcript's id (with "#part" for parts after the first), or the
// sequence number when there is none.
[[nodiscard]] std::string nextID(std::optional<std::string_view> id, std::size_t part, FeedState& state);

void append(Entry entry, FeedState& state);
// A held entry with the same id is replaced in place; else appended.
void upsert(Entry entry, FeedState& state);
// Turns the held tool entry with that id into an error entry; a call that
// is not held, or already failed, stays as it is. An empty or missing text
// keeps the entry's own.
void markFailed(std::string_view id, std::optional<std::string> text, FeedState& state);
void trim(FeedState& state);

// The time of a raw line, found as the trace finds it.
[[nodiscard]] std::optional<Date> lineDate(std::string_view line);

// A transcript time string as a date; nothing for any other value.
[[nodiscard]] std::optional<Date> date(const std::optional<json::Element>& value);

}  // namespace orvane::TranscriptFeed
