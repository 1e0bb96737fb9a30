/*
 * Builds the page keys and query strings of repository searches. filterRequest and searchRequest
 * each yield a Request whose key names the page and whose query and sort are still unescaped;
 * searchQueryString percent-encodes both at the end, so encoding them earlier would do it twice.
 */
#include "core/radar/discover_query.hpp"

#include <fmt/format.h>

#include "core/foundation/text.hpp"

namespace orvane::DiscoverService {

std::string pageKey(RepoCategory category, TimeRange range, SortMode sort, ModelFilter model) {
    return fmt::format("{}|{}|{}|{}", rawValue(category), rawValue(range), rawValue(sort), rawValue(model));
}

std::string searchKey(std::string_view trimmed) { return "search|" + text::toLower(trimmed); }

std::string sinceDate(int days, Date now, const TimeZone& zone) {
    // Steps back in local calendar days, not in spans of 86400 seconds, so a clock change cannot
    // shift the date.
    const CivilDate day = civilFromDays(Calendar(zone).localDayNumber(now) - days);
    return fmt::format("{:04}-{:02}-{:02}", day.year, day.month, day.day);
}

Request filterRequest(RepoCategory category, TimeRange range, SortMode sort, ModelFilter model, Date now,
                      const TimeZone& zone) {
    std::string terms(query(category));
    if (const auto word = keyword(model)) terms += fmt::format(" {} in:name,description,readme", *word);
    const std::string since = sinceDate(days(range), now, zone);
    std::string_view dateTerm = "pushed:>";
    // Date term and sort vary separately: by stars, trending takes repositories created since the
    // date and the other categories those pushed since; new_ filters on creation but still sorts
    // by stars, and active pairs the push date with "updated".
    std::string_view githubSort = "stars";
    switch (sort) {
        case SortMode::stars:
            if (category == RepoCategory::trending) dateTerm = "created:>";
            break;
        case SortMode::new_: dateTerm = "created:>"; break;
        case SortMode::active: githubSort = "updated"; break;
    }
    terms += fmt::format(" {}{}", dateTerm, since);
    return Request{pageKey(category, range, sort, model), std::move(terms), std::string(githubSort)};
}

std::string_view trimSearchText(std::string_view text) {
    return text::trimScalars(text, [](char32_t c) { return text::isBlank(c); });
}

std::optional<Request> searchRequest(std::string_view typed) {
    const std::string_view trimmed = trimSearchText(typed);
    if (!text::hasMoreCharactersThan(trimmed, 1)) return std::nullopt;
    // The key is in lower case but the query keeps its case, so "LLM" and "llm" share one key.
    return Request{searchKey(trimmed), std::string(trimmed) + " in:name,description", "stars"};
}

bool isFresh(Date refreshedAt, Date now, double window) {
    return secondsSince1970(now) - secondsSince1970(refreshedAt) < window;
}

std::string encodeQueryValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        // Where char is signed, bytes above 0x7F are negative and would spoil the hex; as
        // unsigned, "é" in UTF-8 becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += c;
        } else {
            out += fmt::format("%{:02X}", byte);
        }
    }
    return out;
}

std::string searchQueryString(const Request& request) {
    return fmt::format("q={}&sort={}&order=desc&per_page=30", encodeQueryValue(request.query),
                       encodeQueryValue(request.sort));
}

}  // namespace orvane::DiscoverService
