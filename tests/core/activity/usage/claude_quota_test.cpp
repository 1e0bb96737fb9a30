/*
 * Checks how a JSON usage answer becomes an ordered list of quota windows plus optional
 * extra-usage amounts. Fixed windows come from named top-level members, and further per-model
 * windows come from the "limits" array, where an entry that repeats a fixed window is dropped. At
 * least one usable window is needed for a result, so the tests of other members put a minimal
 * five_hour window beside them. Wrongly typed fields are mostly treated as absent and do not fail
 * the whole answer.
 */
#include "core/activity/usage/claude_quota.hpp"

#include <gtest/gtest.h>

#include "core/foundation/time.hpp"

namespace orvane {
namespace {

using Kind = QuotaWindow::Kind;

// 14:00 UTC on 1 June 2025, the instant that the readable reset times in these tests stand for
// once their fraction is cut and their offset applied.
const Date kJune1 = dateFromSeconds(static_cast<double>(daysFromCivil(2025, 6, 1)) * 86400 + 14 * 3600);

TEST(ClaudeQuota, FixedWindowsInOrder) {
    // The members are out of order on purpose: the result must follow the fixed order session,
    // weekly, Sonnet and not the order of the document. The null Opus window and the unknown
    // member add nothing.
    auto q = ClaudeQuota::parse(R"({
        "seven_day_sonnet": {"utilization": 3, "resets_at": null},
        "seven_day": {"utilization": 104, "resets_at": "2025-06-01T14:00:00.123456+00:00"},
        "five_hour": {"utilization": 42.5, "resets_at": "2025-06-01T14:00:00Z"},
        "seven_day_opus": null,
        "other": {"utilization": 9}
    })");
    ASSERT_TRUE(q);
    ASSERT_EQ(q->windows.size(), 3u);
    EXPECT_EQ(q->windows[0], (QuotaWindow{QuotaWindow::Provider::claude, Kind::session, 42.5, kJune1, std::nullopt}));
    EXPECT_EQ(q->windows[1].kind, Kind::weekly);
    EXPECT_EQ(q->windows[1].percent, 104);  // not clamped
    EXPECT_EQ(q->windows[1].resetsAt, kJune1);
    EXPECT_EQ(q->windows[2].kind, Kind::weeklySonnet);
    EXPECT_FALSE(q->windows[2].resetsAt);
    EXPECT_FALSE(q->extraUsageEnabled);
    EXPECT_FALSE(q->extraUsageUsed);
}

// The fraction is dropped, not rounded, so .999 still gives the full second, and 16:00 at +02:00
// equals 14:00 UTC. A time without a zone is not accepted. An unreadable reset time costs only
// that field; the window itself remains.
TEST(ClaudeQuota, ResetTimes) {
    struct Case { const char* resetsAt; std::optional<Date> out; };
    const Case cases[] = {
        {R"("2025-06-01T14:00:00.999Z")", kJune1},
        {R"("2025-06-01T16:00:00.5+02:00")", kJune1},
        {R"("2025-06-01T14:00:00.123z")", std::nullopt},  // lower-case zone: fraction runs to the end
        {R"("2025-06-01T14:00:00.123")", std::nullopt},
        {R"("2025-06-01T14:00:00")", std::nullopt},
        {R"(1748786400)", std::nullopt},
        {R"("soon")", std::nullopt},
    };
    for (const auto& c : cases) {
        auto q = ClaudeQuota::parse(std::string(R"({"five_hour":{"utilization":1,"resets_at":)") + c.resetsAt + "}}");
        ASSERT_TRUE(q) << c.resetsAt;
        EXPECT_EQ(q->windows[0].resetsAt, c.out) << c.resetsAt;
    }
}

// Extra usage alone does not make a quota, however complete it is. A window needs a numeric
// utilization, and a per-model limit needs a non-empty display name.
TEST(ClaudeQuota, AbsentWithoutWindows) {
    const char* cases[] = {
        "",
        "not json",
        "[1,2]",
        "{}",
        R"({"five_hour":null,"seven_day":null,"seven_day_opus":null,"seven_day_sonnet":null,
            "extra_usage":{"is_enabled":true,"used_credits":100,"monthly_limit":500}})",
        R"({"five_hour":{"utilization":"42"},"seven_day":{"resets_at":"2025-06-01T14:00:00Z"},"seven_day_opus":[]})",
        R"({"limits":[{"kind":"weekly_scoped","percent":1,"scope":{"model":{"display_name":""}}}]})",
    };
    for (const char* c : cases) EXPECT_FALSE(ClaudeQuota::parse(c)) << c;
}

// Each argument is raw JSON text, so strings must bring their own quotes. That lets a test pass a
// percentage as a number or, wrongly, as a string.
std::string limit(const char* kind, const char* percent, const char* name) {
    return std::string(R"({"kind":)") + kind + R"(,"percent":)" + percent +
           R"(,"resets_at":"2025-06-01T14:00:00Z","scope":{"model":{"display_name":)" + name + "}}}";
}

// Of the nine entries, three survive beside the fixed Opus window: Sonnet at 30 and both "Opus 4"
// entries. The others fall out for repeating Opus, a kind in the wrong case, a string percentage,
// an empty name, a model that is not an object, or having no fields.
TEST(ClaudeQuota, PerModelLimits) {
    const std::string answer = R"({"seven_day_opus":{"utilization":10},"limits":[)" +
                               limit(R"("weekly_scoped")", "20", R"("Opus")") + "," +          // repeats the fixed window
                               limit(R"("weekly_scoped")", "30", R"("Sonnet")") + "," +        // no fixed Sonnet window
                               limit(R"("weekly_scoped")", "40", R"("Opus 4")") + "," +
                               limit(R"("weekly_scoped")", "41", R"("Opus 4")") + "," +
                               limit(R"("Weekly_Scoped")", "50", R"("Haiku")") + "," +
                               limit(R"("weekly_scoped")", R"("60")", R"("Haiku")") + "," +
                               limit(R"("weekly_scoped")", "70", R"("")") + "," +
                               R"({"kind":"weekly_scoped","percent":80,"scope":{"model":"Haiku"}},{}]})";
    auto q = ClaudeQuota::parse(answer);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->windows.size(), 4u);
    EXPECT_EQ(q->windows[0].kind, Kind::weeklyOpus);
    EXPECT_EQ(q->windows[1], (QuotaWindow{QuotaWindow::Provider::claude, Kind::weeklyModel, 30, kJune1, "Sonnet"}));
    EXPECT_EQ(q->windows[1].id(), "claude.weeklyModel.Sonnet");
    EXPECT_EQ(q->windows[2].percent, 40);
    EXPECT_EQ(q->windows[3].percent, 41);
    // Duplicate names are kept as separate windows, so an id does not identify one window
    // uniquely.
    EXPECT_EQ(q->windows[2].id(), q->windows[3].id());
}

// A limit is dropped as a repeat only if the fixed window was really produced; here it is null.
// The id keeps the display name's own case.
TEST(ClaudeQuota, OpusLimitWithoutFixedWindowIsKept) {
    auto q = ClaudeQuota::parse(R"({"seven_day_opus":null,"limits":[)" +
                                limit(R"("weekly_scoped")", "20", R"("OPUS")") + "]}");
    ASSERT_TRUE(q);
    ASSERT_EQ(q->windows.size(), 1u);
    EXPECT_EQ(q->windows[0].id(), "claude.weeklyModel.OPUS");
}

// A string among the entries discards the entire array, including the valid limit before it,
// whereas an empty object is merely skipped.
TEST(ClaudeQuota, LimitsWithANonObjectAreIgnoredWhole) {
    auto q = ClaudeQuota::parse(R"({"five_hour":{"utilization":1},"limits":[)" +
                                limit(R"("weekly_scoped")", "20", R"("Opus 4")") + R"(,"stray"]})");
    ASSERT_TRUE(q);
    ASSERT_EQ(q->windows.size(), 1u);
    EXPECT_EQ(q->windows[0].kind, Kind::session);
}

// Amounts are whole minor units, divided by ten to the power of decimal_places, which defaults to
// 2: 1234 becomes 12.34, and with three places 1500 becomes 1.5. The value 3.0 counts as whole,
// but 1.5 does not and falls back to 2. Unless is_enabled is the boolean true, amounts and
// currency are left out even when present.
TEST(ClaudeQuota, ExtraUsage) {
    struct Case {
        const char* name;
        const char* extra;
        bool enabled;
        std::optional<double> used, limit;
        std::optional<std::string> currency;
    };
    const Case cases[] = {
        {"hundredths by default", R"({"is_enabled":true,"used_credits":1234,"monthly_limit":5000,"currency":"USD"})",
         true, 12.34, 50.0, "USD"},
        {"zero places", R"({"is_enabled":true,"decimal_places":0,"used_credits":1234,"monthly_limit":5000})", true,
         1234.0, 5000.0, std::nullopt},
        {"three places", R"({"is_enabled":true,"decimal_places":3.0,"used_credits":1500})", true, 1.5, std::nullopt,
         std::nullopt},
        {"fractional places fall back", R"({"is_enabled":true,"decimal_places":1.5,"used_credits":150})", true, 1.5,
         std::nullopt, std::nullopt},
        {"bad amounts", R"({"is_enabled":true,"used_credits":"12","monthly_limit":null,"currency":7})", true,
         std::nullopt, std::nullopt, std::nullopt},
        {"disabled", R"({"is_enabled":false,"used_credits":1234,"monthly_limit":5000,"currency":"USD"})", false,
         std::nullopt, std::nullopt, std::nullopt},
        {"enabled as string", R"({"is_enabled":"true","used_credits":1234})", false, std::nullopt, std::nullopt,
         std::nullopt},
        {"not an object", R"(true)", false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto q = ClaudeQuota::parse(std::string(R"({"five_hour":{"utilization":1},"extra_usage":)") + c.extra + "}");
        ASSERT_TRUE(q) << c.name;
        EXPECT_EQ(q->extraUsageEnabled, c.enabled) << c.name;
        EXPECT_EQ(q->extraUsageUsed, c.used) << c.name;
        EXPECT_EQ(q->extraUsageLimit, c.limit) << c.name;
        EXPECT_EQ(q->extraUsageCurrency, c.currency) << c.name;
    }
}

}  // namespace
}  // namespace orvane
