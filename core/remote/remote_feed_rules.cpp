/*
 * Picks what a session of a given kind may show and copies rows and transcript entries into the
 * wire's shapes. The functions keep no state, and entries converts each item through entry.
 */
#include "core/remote/remote_feed_rules.hpp"

#include <algorithm>

#include "core/foundation/text.hpp"

namespace orvane::RemoteFeedRules {

bool servesScreen(SessionKind kind) { return kind != SessionKind::shell; }

std::optional<TranscriptFeed::Provider> provider(SessionKind kind) {
    return fromRawValue<TranscriptFeed::Provider>(rawValue(kind));
}

// The cut to `count` comes before the trim, so blank rows at the bottom use up places: the rows "a
// ", "", "b", "  " with count 3 give "", "b".
std::vector<std::string> screenLines(std::span<const std::string> rows, std::size_t count) {
    // last() requires a count no larger than the span.
    const std::span<const std::string> last = rows.last(std::min(count, rows.size()));
    std::vector<std::string> out;
    out.reserve(last.size());
    for (const std::string& row : last) {
        std::string_view text = row;
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        out.emplace_back(text);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

RemoteFeedEntry entry(const TranscriptFeed::Entry& e) {
    return {e.id, fromRawValue<RemoteFeedEntry::Role>(rawValue(e.role)).value_or(RemoteFeedEntry::Role::notice),
            e.text, e.tool, e.target, e.at};
}

std::vector<RemoteFeedEntry> entries(std::span<const TranscriptFeed::Entry> list) {
    std::vector<RemoteFeedEntry> out;
    out.reserve(list.size());
    for (const TranscriptFeed::Entry& e : list) out.push_back(entry(e));
    return out;
}

}  // namespace orvane::RemoteFeedRules
