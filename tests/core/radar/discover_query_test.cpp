/*
 * Pins how filter choices and typed text turn into GitHub search requests, each a key, a query and
 * a sort. The clock and time zone are passed in, so the results don't depend on the machine.
 * Filters take their start date from sinceDate, while typed text is trimmed and refused when too
 * short. The last tests cover when a stored page stops being fresh and how a request is written as
 * a query string.
 */
#include "core/radar/discover_query.hpp"

#include <gtest/gtest.h>

#include "core/radar/radar_date.hpp"

namespace orvane::DiscoverService {
namespace {

// Dereferences the parse result unchecked, so pass only text that parseDate accepts.
Date at(std::string_view text) { return *Radar::parseDate(text); }

TEST(DiscoverQuery, FilterCombinationsGiveTheirQueryAndSort) {
    const TimeZone utc = TimeZone::utc();
    // From this date a day back is 2025-06-07, a week back 2025-06-01 and a month, counted as 30
    // days, 2025-05-09.
    const Date june8 = at("2025-06-08T12:00:00Z");
    struct Case {
        RepoCategory category;
        TimeRange range;
        SortMode sort;
        ModelFilter model;
        Request expected;
    };
    // The first two rows differ only in sort mode yet share query and sort, so the key alone tells
    // them apart. Model words stand between the category's terms and the date.
    const Case cases[] = {
        {RepoCategory::trending, TimeRange::week, SortMode::stars, ModelFilter::all,
         {"trending|week|stars|all", "stars:>20 created:>2025-06-01", "stars"}},
        {RepoCategory::trending, TimeRange::week, SortMode::new_, ModelFilter::all,
         {"trending|week|new|all", "stars:>20 created:>2025-06-01", "stars"}},
        {RepoCategory::agents, TimeRange::day, SortMode::active, ModelFilter::claude,
         {"agents|day|active|claude", "topic:ai-agents claude in:name,description,readme pushed:>2025-06-07", "updated"}},
        {RepoCategory::devtools, TimeRange::month, SortMode::new_, ModelFilter::local,
         {"devtools|month|new|local",
          "ai in:name,description topic:developer-tools ollama in:name,description,readme created:>2025-05-09", "stars"}},
        {RepoCategory::mcp, TimeRange::day, SortMode::stars, ModelFilter::openai,
         {"mcp|day|stars|openai", "topic:mcp openai in:name,description,readme pushed:>2025-06-07", "stars"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filterRequest(c.category, c.range, c.sort, c.model, june8, utc), c.expected) << c.expected.key;
    }
}

TEST(DiscoverQuery, SinceDateCountsCalendarDaysInTheGivenZone) {
    // 2025-06-08T23:30Z is already the 9th in Auckland and still the 8th in Los Angeles.
    const Date late = at("2025-06-08T23:30:00Z");
    EXPECT_EQ(sinceDate(1, late, TimeZone::utc()), "2025-06-07");
    EXPECT_EQ(sinceDate(1, late, *TimeZone::fromIdentifier("Pacific/Auckland")), "2025-06-08");
    // February 2025 has 28 days, so 30 days before 1 March is 30 January.
    EXPECT_EQ(sinceDate(30, at("2025-03-01T10:00:00Z"), TimeZone::utc()), "2025-01-30");
    // 10:00Z is 02:00 in Los Angeles, still 3 January, and seven days back crosses the year.
    EXPECT_EQ(sinceDate(7, at("2025-01-03T10:00:00Z"), *TimeZone::fromIdentifier("America/Los_Angeles")),
              "2024-12-27");
}

TEST(DiscoverQuery, SearchTextNeedsTwoCharactersAfterTrimmingBlanks) {
    struct Case {
        std::string typed;
        std::optional<std::string> key;
    };
    // Length is counted in characters as a reader sees them, not in bytes or scalars. Keys are
    // lowercased beyond ASCII too, as the last row shows.
    const Case cases[] = {
        {"a", std::nullopt},
        {"  ", std::nullopt},
        {"\t a \t", std::nullopt},
        {"\xC2\xA0" "a\xE3\x80\x80", std::nullopt},  // no-break and ideographic spaces
        {"e\xCC\x81", std::nullopt},                 // one character of two scalars
        {"ab", "search|ab"},
        {"  MCP Server\t", "search|mcp server"},
        {"\na", "search|\na"},  // line breaks are not trimmed
        {"\xC3\x89t\xC3\xA9", "search|\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        const auto request = searchRequest(c.typed);
        EXPECT_EQ(request ? std::optional(request->key) : std::nullopt, c.key) << c.typed;
    }
    const auto mcp = searchRequest(" MCP Server ");
    ASSERT_TRUE(mcp);
    // The query keeps the typed case and only the key is lowercased, so both spellings share one
    // key.
    EXPECT_EQ(mcp->query, "MCP Server in:name,description");
    EXPECT_EQ(mcp->sort, "stars");
    EXPECT_EQ(searchRequest("mcp server")->key, mcp->key);
}

TEST(DiscoverQuery, FreshnessEndsAt900Seconds) {
    const Date refreshed = at("2025-06-08T09:00:00Z");
    EXPECT_TRUE(isFresh(refreshed, refreshed + std::chrono::duration<double>(899), pageFreshSeconds));
    EXPECT_TRUE(isFresh(refreshed, refreshed + std::chrono::duration<double>(899.9), pageFreshSeconds));
    // The limit itself is already too old: 899.9 seconds pass and 900 do not.
    EXPECT_FALSE(isFresh(refreshed, refreshed + std::chrono::duration<double>(900), pageFreshSeconds));
    EXPECT_FALSE(isFresh(refreshed, refreshed + std::chrono::duration<double>(86400), pageFreshSeconds));
}

TEST(DiscoverQuery, QueryValuesAreSentAsTyped) {
    // A bare + would be read as a space and a bare & would end the value, so both must be escaped.
    EXPECT_EQ(searchQueryString(*searchRequest("c++ R&D a=b #1")),
              "q=c%2B%2B%20R%26D%20a%3Db%20%231%20in%3Aname%2Cdescription&sort=stars&order=desc&per_page=30");
    // The accented letter is two UTF-8 bytes and each gets its own escape, while - _ . ~ stay as
    // they are.
    EXPECT_EQ(encodeQueryValue("stars:>20 caf\xC3\xA9-_.~"), "stars%3A%3E20%20caf%C3%A9-_.~");
}

}  // namespace
}  // namespace orvane::DiscoverService
