/*
 * Checks how quota windows are recovered from the lines of a session log. Lines are judged from
 * the newest back, and the first that yields a usable window supplies everything: windows, plan
 * and capture time. Truncated, unrelated or incomplete lines are passed over.
 */
#include "core/activity/usage/codex_quota.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

using Kind = QuotaWindow::Kind;

// Wraps a rate_limits object in the event around it. Both arguments are raw JSON, so the timestamp
// carries its own quotes.
std::string line(const std::string& limits, const std::string& timestamp = R"("2025-09-20T12:34:56.500Z")") {
    return R"({"timestamp":)" + timestamp + R"(,"type":"event_msg","payload":{"type":"token_count","rate_limits":)" +
           limits + "}}";
}

TEST(CodexQuota, NewestLineWithWindowsWins) {
    // The three last lines hold no rate limits object, and the one before them has no numeric
    // used_percent, so the search goes back to the "plus" line. The older "pro" line must not
    // contribute, even though it is valid.
    const std::vector<std::string> lines = {
        R"(ial":{"used_percent":99,"window_minutes":300}}}})",  // cut by the tail read
        line(R"({"primary":{"used_percent":10,"window_minutes":300},"plan_type":"pro"})"),
        line(R"({"primary":{"used_percent":40,"window_minutes":300,"resets_at":1758400000.5},
                 "secondary":{"used_percent":7.25,"window_minutes":10080,"resets_at":1758900000},
                 "plan_type":"plus"})"),
        line(R"({"primary":{"window_minutes":300},"secondary":{"used_percent":"5"}})"),
        R"({"type":"message","text":"we talk about \"rate_limits\" here"})",
        R"({"payload":{"rate_limits":"none"}})",
        "",
    };
    auto q = CodexQuota::parseRollout(lines);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->windows.size(), 2u);
    EXPECT_EQ(q->windows[0],
              (QuotaWindow{QuotaWindow::Provider::codex, Kind::session, 40, dateFromSeconds(1758400000.5), std::nullopt}));
    EXPECT_EQ(q->windows[1],
              (QuotaWindow{QuotaWindow::Provider::codex, Kind::weekly, 7.25, dateFromSeconds(1758900000), std::nullopt}));
    EXPECT_EQ(q->planType, "plus");
    const double expected = static_cast<double>(daysFromCivil(2025, 9, 20)) * 86400 + 12 * 3600 + 34 * 60 + 56.5;
    ASSERT_TRUE(q->capturedAt);
    EXPECT_DOUBLE_EQ(secondsSince1970(*q->capturedAt), expected);
}

// The length is cut to whole minutes first, and 1 to 1440 then means session: 1440.9 still counts,
// but 0.5 becomes 0 and does not. Lengths that are zero, negative, too large, not a number or
// absent fall to weekly.
TEST(CodexQuota, WindowKindByLength) {
    struct Case { const char* minutes; Kind kind; };
    const Case cases[] = {
        {"300", Kind::session},  {"1440", Kind::session}, {"1440.9", Kind::session}, {"1", Kind::session},
        {"0.5", Kind::weekly},   {"1441", Kind::weekly},  {"10080", Kind::weekly},   {"0", Kind::weekly},
        {"-300", Kind::weekly},  {"\"300\"", Kind::weekly}, {"1e300", Kind::weekly},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = {
            line(std::string(R"({"primary":{"used_percent":1,"window_minutes":)") + c.minutes + "}}")};
        auto q = CodexQuota::parseRollout(lines);
        ASSERT_TRUE(q) << c.minutes;
        EXPECT_EQ(q->windows[0].kind, c.kind) << c.minutes;
    }
    const std::vector<std::string> absent = {line(R"({"primary":{"used_percent":1}})")};
    EXPECT_EQ(CodexQuota::parseRollout(absent)->windows[0].kind, Kind::weekly);
}

// A secondary window is enough by itself and then comes first in the list. A percentage above 100
// is kept as it is, while a reset time given as a string and a numeric plan are left out without
// losing the window.
TEST(CodexQuota, PartialFields) {
    const std::vector<std::string> lines = {
        line(R"({"secondary":{"used_percent":120,"window_minutes":10080,"resets_at":"1758900000"},"plan_type":1})",
             R"("2025-09-20T12:34:56Z")"),
    };
    auto q = CodexQuota::parseRollout(lines);
    ASSERT_TRUE(q);
    ASSERT_EQ(q->windows.size(), 1u);
    EXPECT_EQ(q->windows[0].percent, 120);
    EXPECT_FALSE(q->windows[0].resetsAt);
    EXPECT_FALSE(q->planType);
    EXPECT_FALSE(q->capturedAt);  // no fraction of a second
}

// Having the text "rate_limits" in a line is not enough, as the array case shows; a window with a
// length but no percentage does not count either.
TEST(CodexQuota, AbsentWithoutWindows) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {R"({"type":"session_meta","payload":{"id":"x"}})", ""},
        {line(R"({"primary":{"window_minutes":300}})"), line("{}")},
        {R"(["rate_limits"])"},
    };
    for (const auto& lines : cases) EXPECT_FALSE(CodexQuota::parseRollout(lines));
}

}  // namespace
}  // namespace orvane
