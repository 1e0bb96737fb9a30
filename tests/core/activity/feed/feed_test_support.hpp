// Times, entry builders and printing shared by the feed tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/activity/feed/transcript_feed.hpp"
#include "core/activity/transcripts/timestamp.hpp"

namespace orvane::TranscriptFeed {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Entry.
// Missing optionals print as "-".
inline void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{" << e.id << ", " << rawValue(e.role) << ", \"" << e.text << "\", tool " << e.tool.value_or("-")
        << ", target " << e.target.value_or("-") << ", at "
        << (e.at ? std::to_string(secondsSince1970(*e.at)) : std::string("-")) << "}";
}

}  // namespace orvane::TranscriptFeed

namespace orvane::feedtest {

inline const std::string kEllipsis = "\xE2\x80\xA6";

// Takes 0 to 59 and pads to two digits: 5 gives "10:00:05.250Z". The fraction is there so that a
// parser dropping it would be noticed by tests comparing with a full time.
inline std::string stamp(int second) {
    return "2025-06-01T10:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second) + ".250Z";
}
// Dereferences the parse result unchecked, so stamp must yield a time that parses.
inline Date dateAt(int second) { return dateFromSeconds(*SessionHistory::parseTimestamp(stamp(second))); }

using TranscriptFeed::Entry;
using TranscriptFeed::Role;

inline Entry entry(std::string id, Role role, std::string text, std::optional<Date> at = std::nullopt) {
    return Entry{std::move(id), role, std::move(text), std::nullopt, std::nullopt, at};
}
// Takes tool and target before the text, unlike Entry itself, so that calls without a text can
// leave it out.
inline Entry call(std::string id, Role role, std::string tool, std::optional<std::string> target,
                  std::optional<Date> at = std::nullopt, std::string text = "") {
    return Entry{std::move(id), role, std::move(text), std::move(tool), std::move(target), at};
}

inline std::vector<std::string> ids(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.id);
    return out;
}

}  // namespace orvane::feedtest
