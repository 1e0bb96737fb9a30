/*
 * Keeps the bounded list of entries the line readers fill, with an index from id to entry, and the
 * text, id and date helpers they share. Appending, trimming and lookup rest on one rule: positions
 * count from the first entry ever appended, so cutting old entries changes the dropped count and
 * leaves the stored positions valid. Code that removes entries has to keep the window, the index
 * and that count in step.
 */
#include "core/activity/feed/feed_reader.hpp"

#include <algorithm>

#include "core/activity/trace/snippets.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/foundation/text.hpp"

namespace orvane::TranscriptFeed {

// A negative request becomes 0 before the cast, which would otherwise make it a huge size. keep
// reads limit, so limit must stay declared before it. A request of 30,000 gives a keep of 5000,
// and trimming starts once the window passes 20,064 entries.
FeedState::FeedState(int requested)
    : limit(static_cast<std::size_t>(std::max(requested, 0))), keep(std::min<std::size_t>(this->limit, 5000)) {}

LineWindows lineWindows(std::string_view line) {
    if (line.size() <= windowedLineBytes) return {line, {}};
    return {ToolTrace::headWindow(line), ToolTrace::tailWindow(line)};
}

// In a line over 32,768 bytes, a marker lying outside both windows is not found.
bool windowsContain(const LineWindows& windows, std::string_view marker) {
    return text::contains(windows.head, marker) ||
           (!windows.tail.empty() && text::contains(windows.tail, marker));
}

std::optional<json::Object> decodeLine(std::string_view line, json::Parser& parser) {
    if (line.size() > ToolTrace::hugeLineBytes) return std::nullopt;
    return parser.parseObjectLine(line);
}

std::string_view dropLeadingWhitespace(std::string_view text) {
    text::CharacterCursor cur(text);
    while (!cur.atEnd() && text::isWhitespaceCharacter(cur.current())) cur.advance();
    return cur.rest();
}

std::optional<std::string> clip(std::string_view text) {
    const std::string_view rest = dropLeadingWhitespace(text);
    const std::string_view head = text::characterPrefix(rest, maxTextLength);
    // Compared before the trailing blanks go, so trimming those alone adds no ellipsis.
    const bool isLong = head.size() < rest.size();
    std::size_t end = head.size();
    // Steps back by whole characters, as a white space character can take several bytes.
    while (end > 0) {
        const std::size_t start = text::previousCharacter(head, end);
        if (!text::isWhitespaceCharacter(head.substr(start, end - start))) break;
        end = start;
    }
    if (end == 0) return std::nullopt;
    std::string out(head.substr(0, end));
    if (isLong) out.append(ellipsis);
    return out;
}

std::string nextID(std::optional<std::string_view> id, std::size_t part, FeedState& state) {
    // Counts calls that bring their own id too: after two of those, a call without an id gets "3".
    ++state.sequence;
    if (id && !id->empty()) {
        if (part == 0) return std::string(*id);
        return std::string(*id) + "#" + std::to_string(part);
    }
    return std::to_string(state.sequence);
}

void append(Entry entry, FeedState& state) {
    // Must run before the push: the window size is still the new entry's index, and the id has not
    // been moved away. With a repeated id the index points to the newest entry, and the older one
    // can no longer be found by id.
    state.positions.insert_or_assign(entry.id, state.dropped + state.window.size());
    state.window.push_back(std::move(entry));
    trim(state);
}

void trim(FeedState& state) {
    // Cuts in batches so that the front is not erased on each append. With a keep of 10, the 105th
    // entry triggers a cut to 52, and the next cut comes 53 appends later.
    if (state.window.size() <= state.keep * 4 + 64) return;
    const std::size_t n = state.window.size() - (state.keep * 2 + 32);
    const std::size_t newDropped = state.dropped + n;
    // An id whose newest entry survives keeps its position.
    for (std::size_t i = 0; i < n; ++i) {
        auto it = state.positions.find(state.window[i].id);
        if (it != state.positions.end() && it->second < newDropped) state.positions.erase(it);
    }
    state.window.erase(state.window.begin(), state.window.begin() + static_cast<std::ptrdiff_t>(n));
    state.dropped = newDropped;
}

namespace {

Entry* heldEntry(std::string_view id, FeedState& state) {
    auto it = state.positions.find(id);
    // The position is compared first because the unsigned subtraction below would wrap for an
    // entry already dropped.
    if (it == state.positions.end() || it->second < state.dropped) return nullptr;
    const std::size_t index = it->second - state.dropped;
    if (index >= state.window.size()) return nullptr;
    return &state.window[index];
}

}  // namespace

void upsert(Entry entry, FeedState& state) {
    // The replacement has the same id and slot, so the index needs no update and the entry keeps
    // its place in the order.
    if (Entry* held = heldEntry(entry.id, state)) {
        *held = std::move(entry);
        return;
    }
    append(std::move(entry), state);
}

void markFailed(std::string_view id, std::optional<std::string> text, FeedState& state) {
    Entry* held = heldEntry(id, state);
    if (!held || held->role != Role::tool) return;
    held->role = Role::error;
    if (text && !text->empty()) held->text = std::move(*text);
}

std::optional<Date> lineDate(std::string_view line) {
    auto seconds = ToolTrace::lineTime(line);
    if (!seconds) return std::nullopt;
    return dateFromSeconds(*seconds);
}

std::optional<Date> date(const std::optional<json::Element>& value) {
    if (!value) return std::nullopt;
    auto s = json::asString(*value);
    if (!s) return std::nullopt;
    auto seconds = SessionHistory::parseTimestamp(*s);
    if (!seconds) return std::nullopt;
    return dateFromSeconds(*seconds);
}

}  // namespace orvane::TranscriptFeed
