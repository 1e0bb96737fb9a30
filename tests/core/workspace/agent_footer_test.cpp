/*
 * Checks the small pure functions behind the agent footer: model names, effort levels, permission
 * styles, the context gauge, token counts and the resume time. Values outside the known sets get a
 * fallback instead of an error, and the tables cover the rounding and threshold edges. Times are
 * checked with explicit zones and languages, so the machine's own settings play no part in the
 * inputs.
 */
#include "core/workspace/agent_footer.hpp"

#include <gtest/gtest.h>

#include "core/model/theme.hpp"

namespace orvane {
namespace {

TEST(AgentFooter, ShortModelNameAndCurrentItems) {
    EXPECT_EQ(shortModelName("claude-opus-4-1"), "opus-4-1");
    EXPECT_EQ(shortModelName("claude-"), "");
    EXPECT_EQ(shortModelName("gpt-5-codex"), "gpt-5-codex");
    EXPECT_EQ(shortModelName("Claude-opus"), "Claude-opus");

    struct Case {
        const char* label;
        const char* item;
        bool current;
    };
    // An item is current when the label contains it or it contains the label, as gpt-5 is
    // contained in gpt-5-codex. Two full names that merely share a prefix don't match.
    const Case cases[] = {
        {"claude-opus-4-1", "opus", true},
        {"claude-opus-4-1", "claude-opus-4-1", true},
        {"claude-opus-4-1", "claude-sonnet-4-5", false},
        {"opus", "claude-opus-4-1", true},  // the item holds the label
        {"claude-opus-4-1", "Opus", false},  // case counts
        {"gpt-5", "gpt-5-codex", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isCurrentModelItem(c.label, c.item), c.current) << c.label << " / " << c.item;
}

TEST(AgentFooter, LevelIndex) {
    const std::vector<std::string> claude{"low", "medium", "high", "xhigh", "max"};
    const std::vector<std::string> codex{"low", "medium", "high", "xhigh", "max", "ultra"};
    EXPECT_EQ(levelIndex("high", claude), 2);
    // A level the list lacks falls to the middle, half the count rounded down: 5 entries give 2
    // and 6 give 3. An empty list gives 0.
    EXPECT_EQ(levelIndex("ultra", claude), 2);
    EXPECT_EQ(levelIndex("weird", codex), 3);
    EXPECT_EQ(levelIndex("ultra", codex), 5);
    EXPECT_EQ(levelIndex("low", {}), 0);
}

TEST(AgentFooter, PermissionStyles) {
    EXPECT_EQ(permissionStyle("dontAsk"), (PermissionStyle{"don't ask", "shield.slash", Theme::amber}));
    EXPECT_EQ(permissionStyle("default"), (PermissionStyle{"manual", "shield", Theme::textSecondary}));
    EXPECT_EQ(permissionStyle("acceptEdits"), (PermissionStyle{"edits", "pencil", Theme::gold}));
    EXPECT_EQ(permissionStyle("plan"), (PermissionStyle{"plan", "map", Theme::accent}));
    EXPECT_EQ(permissionStyle("bypassPermissions"), (PermissionStyle{"bypass", "bolt.shield", Theme::amber}));
    // An unknown mode shows its raw name with the icon and colour of the default mode.
    EXPECT_EQ(permissionStyle("somethingNew"), (PermissionStyle{"somethingNew", "shield", Theme::textSecondary}));
}

TEST(AgentFooter, ContextGauge) {
    struct Case {
        long long used, limit;
        int percent;
        Color colour;
    };
    // The percent is cut, not rounded, so 93.75 gives 93, and it stops at 100. Amber already
    // applies at 60 and red at 85. A limit of zero counts as full once anything is used and as
    // empty otherwise.
    const Case cases[] = {
        {150000, 160000, 93, Theme::red},   {96000, 160000, 60, Theme::amber}, {90000, 160000, 56, Theme::green},
        {57, 100, 56, Theme::green},        // 0.57 × 100 truncates to 56
        {200000, 160000, 100, Theme::red},  {1, 0, 100, Theme::red},           {0, 0, 0, Theme::green},
        {136000, 160000, 85, Theme::red},
    };
    for (const auto& c : cases) {
        const ContextGauge g = contextGauge(c.used, c.limit);
        EXPECT_EQ(g.percent, c.percent) << c.used << "/" << c.limit;
        EXPECT_EQ(g.colour, c.colour) << c.used << "/" << c.limit;
        EXPECT_LE(g.fraction, 1.0);
    }
}

TEST(AgentFooter, FormatTokens) {
    // Thousands are cut, so 999999 stays 999k. Millions are rounded to one decimal: 1.25 is an
    // exact tie in binary and goes to the even 1.2, while the double for 1.35 lies slightly above
    // it and gives 1.4.
    const std::pair<long long, const char*> cases[] = {
        {0, "0k"},           {999, "0k"},          {160000, "160k"}, {999999, "999k"},
        {1000000, "1.0M"},   {1250000, "1.2M"},    {1350000, "1.4M"}, {12000000, "12.0M"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(formatTokens(n), text) << n;
}

TEST(AgentFooter, ResumeTimeInTheInterfaceLanguageAndZone) {
    const auto berlin = TimeZone::fromIdentifier("Europe/Berlin");
    ASSERT_TRUE(berlin);
    // In early March Berlin is one hour ahead of UTC, so 14:05 there is 13:05 in UTC and 16:05 at
    // an offset of three hours.
    const Date at = Calendar(*berlin).date(2026, 3, 4, 14, 5);
    EXPECT_EQ(formatResumeTime(at, *berlin, AppLanguage::de), "14:05");
    // A narrow no-break space, not a plain one, stands before PM.
    EXPECT_EQ(formatResumeTime(at, *berlin, AppLanguage::en), "2:05\u202fPM");
    EXPECT_EQ(formatResumeTime(at, TimeZone::utc(), AppLanguage::de), "13:05");
    EXPECT_EQ(formatResumeTime(at, TimeZone::fixedOffset(3 * 3600), AppLanguage::de), "16:05");
}

}  // namespace
}  // namespace orvane
