/*
 * Checks the small rules behind the radar's cards: short counts, the badge for new repos, the
 * clone status, which links may open and the tiles built from news items. They are pure functions
 * of their arguments, so each test is a list of inputs and expected results, picked mostly at the
 * edges. The tiles reuse the addresses and domains that videos and stories work out for
 * themselves.
 */
#include "core/radar/radar_cards.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/radar/radar_date.hpp"

namespace orvane::RadarCards {
namespace {

TEST(RadarCards, CountsReadShort) {
    struct Stars {
        std::int64_t n;
        const char* out;
    };
    // From 1000 on there is one decimal and a k, with no step up to millions: 15360 gives 15.36
    // and so 15.4k.
    for (const Stars& s : {Stars{0, "0"}, Stars{999, "999"}, Stars{1000, "1.0k"}, Stars{15360, "15.4k"},
                           Stars{2'500'000, "2500.0k"}}) {
        EXPECT_EQ(formatStars(s.n), s.out) << s.n;
    }
    struct Compact {
        std::int64_t n;
        const char* out;
    };
    // Here the form changes by size. Below 10,000 one decimal is rounded, so 9999 reads 10.0k;
    // from there whole thousands are cut off, so 45,999 reads 45k; from a million on it is one
    // decimal and an M.
    for (const Compact& c : {Compact{999, "999"}, Compact{1000, "1.0k"}, Compact{1260, "1.3k"}, Compact{9999, "10.0k"},
                             Compact{10'000, "10k"}, Compact{45'999, "45k"}, Compact{999'999, "999k"},
                             Compact{1'000'000, "1.0M"}, Compact{2'345'678, "2.3M"}, Compact{-3, "-3"}}) {
        EXPECT_EQ(compactCount(c.n), c.out) << c.n;
    }
    // The lowest value has no positive counterpart in 64 signed bits, so negating it would
    // overflow. The magnitude is therefore unsigned.
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(magnitude(lowest), std::uint64_t{9'223'372'036'854'775'808u});
    EXPECT_EQ(magnitude(-3), 3u);
    EXPECT_EQ(compactCount(lowest), "-9223372036854.8M");
}

TEST(RadarCards, NewBadgeEndsAtEightDays) {
    const Date now = *Radar::parseDate("2025-06-08T12:00:00Z");
    const auto ago = [&](double s) { return dateFromSeconds(secondsSince1970(now) - s); };
    EXPECT_TRUE(isNewRepo(ago(691'199), now));
    // Seven days and 23 hours are 687,600 seconds, still under the limit of 8 * 86,400 = 691,200.
    // A repo on its eighth day is still new.
    EXPECT_TRUE(isNewRepo(ago(7 * 86'400 + 23 * 3'600), now));
    EXPECT_FALSE(isNewRepo(ago(691'200), now));
    EXPECT_FALSE(isNewRepo(ago(30 * 86'400), now));
}

TEST(RadarCards, CloneStatusAndWhetherCloneIsOffered) {
    using State = DiscoverService::CloneState;
    EXPECT_EQ(cloneLabel(std::nullopt), std::nullopt);
    // The flag beside the text is true only for the failed state.
    EXPECT_EQ(cloneLabel(State{State::Kind::cloning}), (CloneLabel{"cloning…", false}));
    EXPECT_EQ(cloneLabel(State{State::Kind::done, "/home/u/dev/x"}), (CloneLabel{"✓ added", false}));
    EXPECT_EQ(cloneLabel(State{State::Kind::failed}), (CloneLabel{"failed", true}));
    // Clone is offered before a first try and again after a failure, but not while one runs or
    // once it is done.
    EXPECT_TRUE(offersClone(std::nullopt));
    EXPECT_TRUE(offersClone(State{State::Kind::failed}));
    EXPECT_FALSE(offersClone(State{State::Kind::cloning}));
    EXPECT_FALSE(offersClone(State{State::Kind::done}));
}

TEST(RadarCards, OnlyWebAddressesOpen) {
    struct Case {
        const char* text;
        bool opens;
    };
    // The scheme may be in capitals but must be http or https, and a host is required: a port
    // alone, as in the last row, is not enough. A control character in the host or the path
    // refuses the link.
    for (const Case& c : {Case{"https://github.com/octo/x", true}, Case{"HTTP://example.com", true},
                          Case{"http://127.0.0.1:8080/a", true}, Case{"https://", false}, Case{"https:///x", false},
                          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                          Case{"https://exa\nmple.com", false}, Case{"https://example.com/\x7f", false},
                          Case{"ftp://example.com", false}, Case{"", false}, Case{"https://:80/", false}}) {
        EXPECT_EQ(isOpenableLink(c.text), c.opens) << c.text;
    }
}

TEST(RadarCards, TeaserTilesFromVideosAndStories) {
    const NewsSites sites{"https://www.youtube.com", "https://i.ytimg.com", "https://news.ycombinator.com"};
    const AIVideo video{"abc_-1", "A talk", "Anthropic", {}};
    const TeaserTile v = videoTile(video, sites);
    EXPECT_EQ(v.detail, "Anthropic");
    EXPECT_EQ(v.url, "https://www.youtube.com/watch?v=abc_-1");
    EXPECT_EQ(v.thumbnailURL, std::optional<std::string>("https://i.ytimg.com/vi/abc_-1/mqdefault.jpg"));
    EXPECT_EQ(v.points, std::nullopt);

    // Without an address of its own, a story opens its discussion page and shows that site as its
    // detail.
    HNStory story{"42", "Ask HN", 0, 3, std::nullopt, {}};
    TeaserTile s = storyTile(story, sites);
    EXPECT_EQ(s.detail, "news.ycombinator.com");
    EXPECT_EQ(s.url, "https://news.ycombinator.com/item?id=42");
    // Zero points is still a value and must not turn into the empty one that videos have.
    EXPECT_EQ(s.points, 0);
    EXPECT_EQ(s.thumbnailURL, std::nullopt);
    story.url = "https://www.example.com/post";
    s = storyTile(story, sites);
    EXPECT_EQ(s.detail, "example.com");
    EXPECT_EQ(s.url, "https://www.example.com/post");
}

}  // namespace
}  // namespace orvane::RadarCards
