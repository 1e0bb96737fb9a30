// The Radar's news: recent videos of six fixed channels, read from their
// Atom feeds, and AI-related Hacker News stories from the story search; the
// addresses derived from them; the choice of what to show; and
// news-cache.json. Ids from the network go into addresses only when they
// have the form of a video id or a story number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/time.hpp"

namespace orvane {

struct AIVideo {
    std::string id;
    std::string title;
    std::string channel;
    Date publishedAt{};
    bool operator==(const AIVideo&) const = default;

    // base: the video service's https address ("https://www.youtube.com").
    [[nodiscard]] std::string watchURL(std::string_view base) const;
    // base: the thumbnail service's address.
    [[nodiscard]] std::string thumbnailURL(std::string_view base) const;
};

struct HNStory {
    std::string id;
    std::string title;
    std::int64_t points = 0;
    std::int64_t comments = 0;
    std::optional<std::string> url;
    Date createdAt{};
    bool operator==(const HNStory&) const = default;

    [[nodiscard]] std::string discussionURL(std::string_view base) const;
    // The host of url without one leading "www."; none without a host.
    [[nodiscard]] std::optional<std::string> domain() const;
};

namespace NewsService {

struct Channel {
    std::string_view name;
    std::string_view id;
};
inline constexpr std::array<Channel, 6> channels = {{
    {"AI Engineer", "UCLKPca3kwwd-B59HNr-_lvA"},
    {"Anthropic", "UCrDwWp7EBBv4NwvScIpBDOA"},
    {"OpenAI", "UCXZCJLdBC09xxGZ6gcdrc6A"},
    {"Y Combinator", "UCcefcZRL2oaA_uBNeo5UOWg"},
    {"Varnholt", "UCbo-KbSjJDG6JWQ_MTZ_rNA"},
    {"Quillane", "UC2ojq-nuP8ceeHqiroeKhBA"},
}};
inline constexpr std::array<std::string_view, 6> searchTerms = {"AI", "LLM", "GPT", "Claude", "OpenAI", "Anthropic"};

inline constexpr std::size_t videoLimit = 12;
inline constexpr std::size_t videosPerChannel = 3;
inline constexpr std::size_t storyLimit = 10;
inline constexpr std::int64_t leastPoints = 5;
// Fewer stories than this in the first window ask for the wider one.
inline constexpr std::size_t enoughStories = 5;
inline constexpr double freshSeconds = 86400;

// A video id of letters, digits, "_" and "-", at most 64 of them.
[[nodiscard]] bool isSafeVideoID(std::string_view id);
[[nodiscard]] bool isSafeStoryID(std::string_view id);

// The entries of one channel's Atom feed, in document order; what a fault
// cuts off is lost, what came before it stays. No DTD is read.
[[nodiscard]] std::vector<AIVideo> parseFeed(std::string_view xml, std::string_view channel);

// The story search's hits; none when the answer does not decode. Hits
// without a title, or whose id is not a number, are dropped.
[[nodiscard]] std::optional<std::vector<HNStory>> decodeSearchAnswer(std::string_view body);
// "query=…&tags=story&numericFilters=created_at_i%3E…&hitsPerPage=30".
[[nodiscard]] std::string searchQueryString(std::string_view term, std::int64_t since);
[[nodiscard]] std::int64_t windowStart(Date now, int hours);

[[nodiscard]] bool isAIRelated(const HNStory& story);

// Newest first, at most 3 per channel and 12 in all.
[[nodiscard]] std::vector<AIVideo> selectVideos(std::vector<AIVideo> videos);
// Most points first, each story once, at least 5 points, AI-related, 10 in all.
[[nodiscard]] std::vector<HNStory> selectStories(std::vector<HNStory> stories);

struct Cache {
    std::vector<AIVideo> videos;
    std::vector<HNStory> stories;
    Date refreshedAt{};
    bool operator==(const Cache&) const = default;
};
[[nodiscard]] std::string encodeCache(const Cache& cache);
[[nodiscard]] std::optional<Cache> decodeCache(std::string_view text);

// Missing, a day old, or nothing held; a future date counts as fresh.
[[nodiscard]] bool isStale(std::optional<Date> refreshedAt, bool empty, Date now);

}  // namespace NewsService

}  // namespace orvane
