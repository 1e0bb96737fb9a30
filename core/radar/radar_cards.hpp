// The short texts and marks of the Radar's cards: star and install counts,
// the change arrow, the NEW badge, the clone status, the news teaser's
// tiles, and which links may be opened at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/time.hpp"
#include "core/radar/news.hpp"
#include "core/radar/trending_repo.hpp"

namespace orvane::RadarCards {

// Younger than 8 days.
inline constexpr double newRepoSeconds = 691200;

// "999", then "1.0k", "15.4k", "2500.0k": no step for millions.
[[nodiscard]] std::string formatStars(std::int64_t stars);

// "999", "1.3k", "45k", "2.3M", always with a full stop. A magnitude, so
// the change of the most negative count has one too.
[[nodiscard]] std::string compactCount(std::uint64_t count);
// Negative install counts read with a minus sign before their magnitude.
[[nodiscard]] std::string compactCount(std::int64_t count);
[[nodiscard]] std::uint64_t magnitude(std::int64_t value);

[[nodiscard]] bool isNewRepo(Date createdAt, Date now);

struct CloneLabel {
    std::string text;
    bool failed = false;
    bool operator==(const CloneLabel&) const = default;
};
// "cloning…", "✓ added" or "failed"; none before a clone.
[[nodiscard]] std::optional<CloneLabel> cloneLabel(const std::optional<DiscoverService::CloneState>& state);
// Before a clone and after a failed one, which the service lets run again.
[[nodiscard]] bool offersClone(const std::optional<DiscoverService::CloneState>& state);

// An http or https address with a host and no control characters.
[[nodiscard]] bool isOpenableLink(std::string_view text);

struct TeaserTile {
    std::string id;
    std::string title;
    std::string detail;
    std::string url;
    std::optional<std::string> thumbnailURL;
    std::optional<std::int64_t> points;
    bool operator==(const TeaserTile&) const = default;
};
struct NewsSites {
    std::string watch;      // "https://www.youtube.com"
    std::string thumbnail;  // "https://i.ytimg.com"
    std::string stories;    // "https://news.ycombinator.com"
};
[[nodiscard]] TeaserTile videoTile(const AIVideo& video, const NewsSites& sites);
// A story without a link names the story site and opens its discussion.
[[nodiscard]] TeaserTile storyTile(const HNStory& story, const NewsSites& sites);
// The host of an address ("news.ycombinator.com"), else the text itself.
[[nodiscard]] std::string hostOf(std::string_view address);

}  // namespace orvane::RadarCards
