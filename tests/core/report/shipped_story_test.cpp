/*
 * Exercises the wording built from a ShippedStory: headline, figures, badges, moments, and the
 * long and the short post. leadsWithSavedTime chooses between two stories, time saved by parallel
 * agents or plain agent work, and the headline changes with it. The long post fills its second
 * paragraph from the moments if there are some, and otherwise from the parallelism. The story
 * tests start from story(), change a few fields and compare exact strings, so spacing, plurals and
 * number formats are checked as well.
 */
#include "core/report/shipped_story.hpp"

#include <gtest/gtest.h>

#include "core/model/theme.hpp"

namespace orvane {
namespace {

// Only the two durations vary. The counts are fixed so that the expected texts can spell them out,
// and fields not set here, such as git and streak, keep their defaults.
ShippedStory story(double agent, double wall) {
    ShippedStory s;
    s.report.agentSeconds = agent;
    s.report.wallClockSeconds = wall;
    s.report.prompts = 1234;
    s.report.sessions = 12;
    s.report.toolCalls = 5678;
    s.report.outputTokens = 123456;
    return s;
}

std::vector<std::string> paragraphs(const std::string& text) {
    std::vector<std::string> out;
    // The loop has no condition of its own: the missing separator ends it, after the rest has been
    // added. A text without a blank line gives one element, and an empty text gives one empty
    // element.
    for (std::size_t at = 0;;) {
        const auto end = text.find("\n\n", at);
        // npos as the count means up to the end of the text.
        out.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos) return out;
        at = end + 2;
    }
}

TEST(ShippedStory, HeadlineOfASavedTimeAndOfAnAgentWeek) {
    struct Case {
        const char* name;
        double agent, wall;
        bool saved;
        const char* kicker;
        const char* hero;
        const char* label;
        std::optional<std::string> proof;
    };
    // 36000 - 14400 = 21600 s gives +6h. The second row gives back 7200 s yet does not lead with
    // it, so the difference alone does not decide: 72000 / 64800 is about 1.1, against 2.5 in the
    // first row. The third row gives back 5400 s, but a wall time of exactly 600 s is still too
    // little. Hero values are rounded to hours, so 6000 s reads 2h, and zero reads 1m.
    const Case cases[] = {
        {"saved time", 36000, 14400, true, "Time given back by parallelism", "+6h", "given back this week", std::nullopt},
        {"agent week", 72000, 64800, false, "Agent week", "20h", "of agent work", "About 2.5 eight-hour dev days."},
        {"wall of exactly 600 s", 6000, 600, false, "Agent week", "2h", "of agent work", std::nullopt},
        {"3,599 s given back", 14399, 10800, false, "Agent week", "4h", "of agent work", std::nullopt},
        {"1.74 workdays", 50000, 50000, false, "Agent week", "14h", "of agent work", std::nullopt},
        {"nothing", 0, 0, false, "Agent week", "1m", "of agent work", std::nullopt},
    };
    for (const Case& c : cases) {
        const ShippedStory s = story(c.agent, c.wall);
        EXPECT_EQ(s.leadsWithSavedTime(), c.saved) << c.name;
        EXPECT_EQ(s.kicker(AppLanguage::en), c.kicker) << c.name;
        EXPECT_EQ(s.heroValue(AppLanguage::en), c.hero) << c.name;
        EXPECT_EQ(s.heroLabel(AppLanguage::en), c.label) << c.name;
        // A workday is 8 hours, or 28800 s: 72000 / 28800 = 2.5 earns the line, while 50000 /
        // 28800 = 1.74 does not.
        EXPECT_EQ(s.proofLine(AppLanguage::en), c.proof) << c.name;
    }
    EXPECT_EQ(story(72000, 64800).proofLine(AppLanguage::de), "Etwa 2,5 Entwicklertage zu acht Stunden.");
    EXPECT_EQ(story(36000, 14400).heroValue(AppLanguage::de), "+6 Std.");
}

TEST(ShippedStory, StatsWithAndWithoutCommits) {
    ShippedStory s = story(3600, 3600);
    using Stat = ShippedStory::Stat;
    // Without commits the two middle figures are sessions and tool calls. Prompts are grouped by
    // thousands, and 123456 tokens shorten to 123 k.
    EXPECT_EQ(s.stats(AppLanguage::en), (std::array<Stat, 4>{Stat{"1,234", "prompts"}, Stat{"12", "sessions"},
                                                             Stat{"5,678", "tool calls"}, Stat{"123 k", "tokens generated"}}));
    s.report.sessions = 12345;  // plain digits
    EXPECT_EQ(s.stats(AppLanguage::en)[1].value, "12345");
    // One commit is enough to replace sessions and tool calls with commits and added lines. A
    // count of 1 takes the singular.
    s.report.git = {1, 0, 4321, 7};
    EXPECT_EQ(s.stats(AppLanguage::en), (std::array<Stat, 4>{Stat{"1,234", "prompts"}, Stat{"1", "commit"},
                                                             Stat{"+4,321", "lines added"}, Stat{"123 k", "tokens generated"}}));
    s.report.git.commits = 1500;
    EXPECT_EQ(s.stats(AppLanguage::en)[1], (Stat{"1,500", "commits"}));
    EXPECT_EQ(s.stats(AppLanguage::de)[2].value, "+4.321");
}

TEST(ShippedStory, BadgesForTheStreakAndThePersonalBest) {
    ShippedStory s = story(3600, 3600);
    // A single day is no streak, so 2 is the lowest value that earns a badge.
    s.streak = 1;
    EXPECT_TRUE(s.badges(AppLanguage::en).empty());
    s.streak = 2;
    EXPECT_EQ(s.badges(AppLanguage::en), (std::vector<ShippedStory::Badge>{{"flame.fill", "2 days running", Theme::amber}}));
    s.personalBest = true;
    EXPECT_EQ(s.badges(AppLanguage::fr), (std::vector<ShippedStory::Badge>{
                                             {"flame.fill", "2 jours d\u2019affil\u00e9e", Theme::amber},
                                             {"trophy.fill", "Record personnel", Theme::gold}}));
    // The two badges do not depend on each other: without a streak the trophy stands alone.
    s.streak = 0;
    EXPECT_EQ(s.badges(AppLanguage::en).size(), 1u);
}

TEST(ShippedStory, MomentsByTheirConditions) {
    const TimeZone zone = TimeZone::utc();
    ShippedStory s = story(20000, 15000);
    // One agent makes no peak, and a session of 59 minutes is too short for a moment. The 4000 s
    // used in the long post below are enough.
    s.report.maxConcurrency = 1;
    s.report.longestSessionSeconds = 59 * 60;
    EXPECT_TRUE(s.moments(AppLanguage::en, zone).empty());

    s.report.maxConcurrency = 3;
    s.report.peakConcurrencyAt = 1741186800;  // Wednesday 2025-03-05 15:00 UTC
    s.report.longestSessionSeconds = 9000;
    // The days run from Monday, so index 2 is Wednesday, with 7200 of the 9200 s listed.
    s.report.dailySeconds = {1000, 1000, 7200, 0, 0, 0, 0};
    // The order is fixed: peak, longest session, strongest day. The hour is followed by a narrow
    // no-break space (U+202F), and a plain space would not compare equal.
    const std::vector<ShippedStory::Moment> expected = {
        {"bolt.fill", "Peak Wednesday, 3\u202fPM: 3 agents at once"},
        {"timer", "2h 30m straight, no break"},
        {"calendar", "Wednesday carried the week"},
    };
    EXPECT_EQ(s.moments(AppLanguage::en, zone), expected);
    EXPECT_EQ(s.moments(AppLanguage::de, zone)[2].text, "Mittwoch hat die Woche getragen");

    // Without the time of the peak there is no peak moment.
    s.report.peakConcurrencyAt.reset();
    EXPECT_EQ(s.moments(AppLanguage::en, zone).front().icon, "timer");
}

TEST(ShippedStory, LongPostParagraphs) {
    const TimeZone zone = TimeZone::utc();
    // No moment, no multiplier worth a paragraph, no commits: three paragraphs.
    ShippedStory plain = story(72000, 64800);
    plain.report.maxConcurrency = 1;
    EXPECT_EQ(paragraphs(plain.linkedInPost(AppLanguage::en, zone)),
              (std::vector<std::string>{"This week my agents put in 20h of work for me.",
                                        "1,234 prompts, 123 k tokens generated.",
                                        "All measured locally on my computer: no data leaves the machine.\n"
                                        "Measured with Orvane. orvane.app"}));

    // Parallel agents without moments: the parallelism paragraph.
    ShippedStory parallel = story(36000, 14400);
    parallel.report.maxConcurrency = 2;
    // With commits present, the numbers paragraph shows commits and lines in place of tokens. No
    // peak time is set, so two agents at once make no moment and the parallelism keeps its
    // paragraph.
    parallel.report.git = {3, 1, 250, 10};
    const auto p = paragraphs(parallel.linkedInPost(AppLanguage::en, zone));
    // Stops the test before the indexes below could run past the end.
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], "This week my agents worked 10h. I worked 4h.");
    EXPECT_EQ(p[1], "Up to 2 agents at once, \u00d72.5 parallelism.");
    EXPECT_EQ(p[2], "1,234 prompts, 3 commits, +250 lines.");

    // A moment takes the second paragraph even where a multiplier exists.
    parallel.report.longestSessionSeconds = 4000;
    // 4000 s are 1 h 6 min 40 s, and the odd seconds are dropped.
    EXPECT_EQ(paragraphs(parallel.linkedInPost(AppLanguage::en, zone))[1], "1h 6m straight, no break");
}

TEST(ShippedStory, ShortPost) {
    // The saved-time story shows the person's own time and the factor 36000 / 14400 = 2.5. The
    // agent-week story below uses that line for the prompt count.
    EXPECT_EQ(story(36000, 14400).xPost(AppLanguage::en),
              "10h of agent work this week.\n4h of my own time. \u00d72.5 in parallel.\n\n"
              "Measured locally by Orvane. orvane.app");
    EXPECT_EQ(story(72000, 64800).xPost(AppLanguage::en),
              "20h of agent work this week.\n1,234 prompts sent.\n\nMeasured locally by Orvane. orvane.app");
    // The duration in the language's own units.
    EXPECT_EQ(story(72000, 64800).xPost(AppLanguage::de).substr(0, 6), "20 Std");
}

TEST(ShippedCardFormat, RawValuesAndTitles) {
    EXPECT_EQ(fromRawValue<ShippedCardFormat>("landscape"), ShippedCardFormat::landscape);
    EXPECT_EQ(fromRawValue<ShippedCardFormat>("portrait"), ShippedCardFormat::portrait);
    // Raw values are lower case and matched exactly, so the English title is not accepted as one.
    EXPECT_EQ(fromRawValue<ShippedCardFormat>("Portrait"), std::nullopt);
    EXPECT_EQ(cardFormatTitle(ShippedCardFormat::landscape, AppLanguage::en), "Landscape");
    EXPECT_EQ(cardFormatTitle(ShippedCardFormat::portrait, AppLanguage::en), "Portrait");
}

}  // namespace
}  // namespace orvane
