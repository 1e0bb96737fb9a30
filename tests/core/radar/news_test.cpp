/*
 * Checks the path of AI news from raw answers to the lists that are shown: a video feed in XML and
 * story hits in JSON are parsed, then filtered, sorted and capped. Both parsers drop an incomplete
 * item and keep its neighbours, but a story answer with a wrongly typed field is refused whole.
 * The cache tests then store the outcome as text, read it back and decide when it has to be
 * fetched again. Times are fixed values, so ages and windows can be checked to the second.
 */
#include "core/radar/news.hpp"

#include <gtest/gtest.h>

#include "core/radar/radar_date.hpp"

namespace orvane::NewsService {
namespace {

Date at(std::string_view text) { return *Radar::parseDate(text); }

// Sets the comment count to zero and the creation time to a fixed date, so tests vary only id,
// points, title and address.
HNStory story(std::string id, std::int64_t points, std::string title, std::optional<std::string> url = std::nullopt) {
    return HNStory{std::move(id), std::move(title), points, 0, std::move(url), at("2025-06-08T10:00:00Z")};
}

TEST(NewsFeed, CollectsEntriesAndSkipsIncompleteOnes) {
    // The first entry has padding around its id and title, and a nested media title that must not
    // replace its own. The next three fail on the date, a blank id and an id with slashes. The
    // last entry is cut off before it closes.
    const std::string feed = R"(<?xml version="1.0" encoding="UTF-8"?>
<feed xmlns:yt="http://www.youtube.com/xml/schemas/2015" xmlns="http://www.w3.org/2005/Atom">
 <title>Channel title</title>
 <entry>
  <yt:videoId> abc_DEF-12 </yt:videoId>
  <title>
    Building agents &amp; tools
  </title>
  <author><name>Someone</name></author>
  <published>2025-06-07T17:05:09+00:00</published>
  <media:group xmlns:media="http://search.yahoo.com/mrss/"><media:title>Other</media:title></media:group>
 </entry>
 <entry><yt:videoId>bad date</yt:videoId><title>x</title><published>yesterday</published></entry>
 <entry><yt:videoId>  </yt:videoId><title>No id</title><published>2025-06-07T17:05:09+00:00</published></entry>
 <entry><yt:videoId>a/../b</yt:videoId><title>Unsafe id</title><published>2025-06-07T17:05:09+00:00</published></entry>
 <entry><yt:videoId>second</yt:videoId><title>Two</title><published>2025-06-06T08:00:00Z</published></entry>
 <entry><yt:videoId>broken</yt:videoId><title>Cut</title>)";
    // The feed never ends properly, but entries completed before the break are kept.
    const auto videos = parseFeed(feed, "Anthropic");
    ASSERT_EQ(videos.size(), 2u);
    // The feed's +00:00 and the Z used here name the same moment, and &amp; is decoded.
    EXPECT_EQ(videos[0], (AIVideo{"abc_DEF-12", "Building agents & tools", "Anthropic", at("2025-06-07T17:05:09Z")}));
    EXPECT_EQ(videos[1].id, "second");
    EXPECT_EQ(videos[0].watchURL("https://www.youtube.com"), "https://www.youtube.com/watch?v=abc_DEF-12");
    EXPECT_EQ(videos[0].thumbnailURL("https://i.ytimg.com"), "https://i.ytimg.com/vi/abc_DEF-12/mqdefault.jpg");
}

TEST(NewsFeed, ADocumentTypeStopsTheParseBeforeAnyEntity) {
    const std::string feed = R"(<?xml version="1.0"?>
<!DOCTYPE feed [<!ENTITY secret SYSTEM "file:///etc/passwd">]>
<feed><entry><yt:videoId>abc</yt:videoId><title>&secret;</title><published>2025-06-07T17:05:09Z</published></entry></feed>)";
    // A feed with a document type yields no entries at all, so no entity text can end up in a
    // title.
    EXPECT_TRUE(parseFeed(feed, "c").empty());
    // Empty or unreadable input is an empty list too, so a caller can't tell it from a feed
    // without videos.
    EXPECT_TRUE(parseFeed("", "c").empty());
    EXPECT_TRUE(parseFeed("not xml", "c").empty());
}

TEST(NewsStories, SearchAnswersDecodeStrictly) {
    // Of five hits two remain: those with no title, an empty title or an id that isn't plain are
    // skipped. Null points to a missing address in the first hit and a comment count of zero, and
    // a fractional time is accepted in the last.
    const auto hits = decodeSearchAnswer(
        R"({"hits":[{"objectID":"1","title":"A","url":null,"points":7,"num_comments":null,"created_at_i":1749376800},
                    {"objectID":"2","created_at_i":1749376800},
                    {"objectID":"3","title":"","created_at_i":1749376800},
                    {"objectID":"javascript:x","title":"Bad id","created_at_i":1749376800},
                    {"objectID":"5","title":"E","url":"https://e.example/x","created_at_i":1749376800.5}],"nbHits":5})");
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), 2u);
    EXPECT_EQ(hits->at(0), (HNStory{"1", "A", 7, 0, std::nullopt, dateFromSeconds(1749376800)}));
    EXPECT_EQ(hits->at(1).url, "https://e.example/x");
    // Unlike a missing title, these spoil the whole answer: a missing time, a number as id, text
    // as points, no hits, or a top level that isn't an object.
    for (const char* bad : {R"({"hits":[{"objectID":"1","title":"A"}]})", R"({"hits":[{"objectID":1,"created_at_i":1}]})",
                            R"({"hits":[{"objectID":"1","points":"7","created_at_i":1}]})", R"({})", "[]"}) {
        EXPECT_FALSE(decodeSearchAnswer(bad)) << bad;
    }
    EXPECT_EQ(searchQueryString("Claude", 1749290400),
              "query=Claude&tags=story&numericFilters=created_at_i%3E1749290400&hitsPerPage=30");
    // The window starts 24 hours, or 86400 seconds, earlier. The fraction is cut off: 1749290400.9
    // becomes 1749290400.
    EXPECT_EQ(windowStart(dateFromSeconds(1749376800.9), 24), 1749290400);
}

TEST(NewsStories, AIRelatedByWordKeywordOrDomain) {
    struct Case {
        std::string title;
        std::optional<std::string> url;
        bool expected;
    };
    // The short word must stand alone: "said" and "AIRLINES" only contain it, and an underscore
    // counts as part of a word while a hyphen or question mark ends it. Of an address only the
    // host counts, so /ai in a path is not enough.
    const Case cases[] = {
        {"He said it was fine", std::nullopt, false},
        {"The AI winter", std::nullopt, true},
        {"ai-powered search", std::nullopt, true},
        {"Is it Ai?", std::nullopt, true},
        {"Fine-tuning small models", std::nullopt, true},
        {"Hugging Face raises", std::nullopt, true},
        {"A new startup", "https://www.openai.com/blog", true},
        {"A new startup", "https://example.com/ai", false},
        {"Raising money", "https://ai.example.com/", true},
        {"Snake_ai_game", std::nullopt, false},
        {"AIRLINES merge", std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isAIRelated(story("1", 9, c.title, c.url)), c.expected) << c.title;
}

TEST(NewsStories, DomainDropsOneLeadingWww) {
    struct Case {
        std::optional<std::string> url;
        std::optional<std::string> domain;
    };
    // The prefix is matched in lower case and removed once. User name and port are not part of the
    // domain, and an address without a host has none.
    const Case cases[] = {
        {"https://www.example.com/a", "example.com"}, {"https://www.www.example.com", "www.example.com"},
        {"https://WWW.example.com", "WWW.example.com"}, {"https://user@host.io:8080/x", "host.io"},
        {"no address", std::nullopt},                 {"mailto:a@b.c", std::nullopt},
        {std::nullopt, std::nullopt},                 {"https:///path", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(story("1", 1, "t", c.url).domain(), c.domain) << c.url.value_or("none");
    // The discussion page is built from the id alone, so a story without an address still has
    // somewhere to link.
    EXPECT_EQ(story("42", 1, "t").discussionURL("https://news.ycombinator.com"),
              "https://news.ycombinator.com/item?id=42");
}

TEST(NewsStories, SelectionDeduplicatesFiltersAndCaps) {
    // Story 1 misses the five-point minimum that story 2 just meets, and story 3 has points enough
    // but no AI term. Story 4 comes twice, and the copy with 90 points must stay.
    std::vector<HNStory> found = {
        story("1", 4, "AI with four points"), story("2", 5, "AI with five"), story("3", 50, "Nothing relevant"),
        story("4", 30, "GPT news"),           story("4", 90, "GPT news"),    story("5", 20, "Claude tips"),
    };
    const auto kept = selectStories(found);
    ASSERT_EQ(kept.size(), 3u);
    // Most points come first: 90, 20, 5.
    EXPECT_EQ(kept[0].id, "4");
    EXPECT_EQ(kept[0].points, 90);
    EXPECT_EQ(kept[1].id, "5");
    EXPECT_EQ(kept[2].id, "2");
    std::vector<HNStory> many;
    // All thirty are relevant and have at least ten points, so only the cap of ten can shorten
    // this list.
    for (int i = 0; i < 30; ++i) many.push_back(story(std::to_string(i), 10 + i, "LLM " + std::to_string(i)));
    EXPECT_EQ(selectStories(many).size(), 10u);
}

TEST(NewsVideos, NewestFirstThreePerChannelTwelveInAll) {
    std::vector<AIVideo> videos;
    const char* channelsNames[] = {"A", "B", "C", "D", "E", "F"};
    // Each channel gets 15 videos, a second apart, so more than three per channel are on offer
    // everywhere.
    for (int c = 0; c < 6; ++c) {
        for (int i = 0; i < 15; ++i) {
            // A to D are all newer than any of E and F.
            const double t = (c < 4 ? 2000000.0 : 1000000.0) + c * 100 + i;
            videos.push_back(AIVideo{std::string(channelsNames[c]) + std::to_string(i), "t", channelsNames[c],
                                     dateFromSeconds(t)});
        }
    }
    auto kept = selectVideos(videos);
    ASSERT_EQ(kept.size(), 12u);
    // Four channels times three already fill the twelve places, so the older E and F get none.
    for (const AIVideo& v : kept) EXPECT_TRUE(v.channel < "E") << v.channel;
    // D has the largest offset: 2000000 + 300 + 14 is the newest time of all.
    EXPECT_EQ(kept[0].id, "D14");
    for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_GE(kept[i - 1].publishedAt, kept[i].publishedAt);

    std::vector<AIVideo> two(videos.begin(), videos.begin() + 30);  // A and B only
    two.push_back(AIVideo{"E0", "t", "E", dateFromSeconds(5)});
    // Three from A, three from B and the single E video make seven. Free places are not filled
    // with a fourth from the same channel.
    EXPECT_EQ(selectVideos(two).size(), 7u);
}

TEST(NewsCache, RoundTripsAndRejectsAnyBadPart) {
    // The second story has no address, so the round trip also covers a field that is left out.
    Cache cache{{AIVideo{"v1", "T", "OpenAI", at("2025-06-07T17:05:09Z")}},
                {story("1", 7, "AI", "https://x.example"), story("2", 5, "LLM")},
                at("2025-06-08T09:00:00Z")};
    const std::string text = encodeCache(cache);
    // Absent values are omitted rather than written as null.
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_EQ(decodeCache(text), cache);
    // Each text breaks one thing: no stories, a fractional second, a number as date, a video
    // without its date, a story without its comment count. A single bad item rejects the whole
    // cache, not just itself.
    for (const char* bad : {
             R"({"videos":[],"refreshedAt":"2025-06-08T09:00:00Z"})",
             R"({"videos":[],"stories":[],"refreshedAt":"2025-06-08T09:00:00.5Z"})",
             R"({"videos":[],"stories":[],"refreshedAt":770000000})",
             R"({"videos":[{"id":"v","title":"t","channel":"c"}],"stories":[],"refreshedAt":"2025-06-08T09:00:00Z"})",
             R"({"videos":[],"stories":[{"id":"1","title":"t","points":1,"createdAt":"2025-06-08T09:00:00Z"}],"refreshedAt":"2025-06-08T09:00:00Z"})",
         }) {
        EXPECT_FALSE(decodeCache(bad)) << bad;
    }
}

TEST(NewsCache, StaleWhenMissingADayOldOrEmpty) {
    const Date refreshed = at("2025-06-08T09:00:00Z");
    // Without a refresh date the news is stale, whatever the other arguments say.
    EXPECT_TRUE(isStale(std::nullopt, false, refreshed));
    EXPECT_FALSE(isStale(refreshed, false, refreshed + std::chrono::duration<double>(86399)));
    EXPECT_TRUE(isStale(refreshed, false, refreshed + std::chrono::duration<double>(86400)));
    // The second argument says the stored news is empty, which makes it stale after ten seconds
    // instead of a day.
    EXPECT_TRUE(isStale(refreshed, true, refreshed + std::chrono::duration<double>(10)));
    // If the clock was set back, the refresh lies in the future. The age is then negative and
    // counts as fresh.
    EXPECT_FALSE(isStale(refreshed, false, refreshed - std::chrono::duration<double>(3600)));
}

}  // namespace
}  // namespace orvane::NewsService
