#include "core/activity/usage/quota_panel.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using namespace QuotaPanel;
using A = ClaudeAvailability;
using L = AppLanguage;

const Date kNow = dateFromSeconds(static_cast<double>(daysFromCivil(2025, 6, 10)) * 86400 + 15 * 3600 + 6 * 60 + 30);
Date later(double seconds) { return kNow + std::chrono::duration<double>(seconds); }
QuotaWindow window(double percent, std::optional<Date> resetsAt = std::nullopt) {
    return {QuotaWindow::Provider::claude, QuotaWindow::Kind::session, percent, resetsAt, std::nullopt};
}

TEST(QuotaPanel, GaugePercent) {
    struct Case {
        double percent;
        const char* text;
    };
    const Case cases[] = {{74.5, "75"}, {0, "0"}, {0.4, "0"}, {130, "130"}, {-5, "-5"}, {99.49, "99"}, {-0.4, "0"}};
    for (const auto& c : cases) EXPECT_EQ(percentText(c.percent), c.text) << c.percent;
    EXPECT_EQ(percentText(std::nan("")), "\u2013");
}

TEST(QuotaPanel, ResetLine) {
    const TimeZone utc = TimeZone::utc();
    struct Case {
        double ahead;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {30, "Resets in 1m \u00B7 3:07\u202FPM"},
        {23 * 3600 + 59 * 60, "Resets in 23h 59m \u00B7 3:05\u202FPM"},
        {86'400 + 3 * 3600, "Resets in 1d 3h \u00B7 Wed 6:06\u202FPM"},
        {-10, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(resetLine(L::en, window(10, later(c.ahead)), kNow, utc), c.out) << c.ahead;
    EXPECT_EQ(resetLine(L::en, window(10), kNow, utc), std::nullopt);
}

TEST(QuotaPanel, SubtitleNames) {
    EXPECT_EQ(sourceList(L::en, false, false), "Claude Code and Codex");
    EXPECT_EQ(sourceList(L::en, true, true), "Claude Code and Codex");
    EXPECT_EQ(sourceList(L::en, false, true), "Codex");
    EXPECT_EQ(sourceList(L::de, true, true), "Claude Code und Codex");
}

TEST(QuotaPanel, ClaudeNotes) {
    using T = Tint;
    struct Case {
        bool values;
        std::optional<A> availability;
        std::optional<Note> note;
        bool loading;
    };
    const Case cases[] = {
        {false, std::nullopt, std::nullopt, true},
        {false, A::ready, std::nullopt, true},
        {true, A::ready, std::nullopt, false},
        {true, A::error, Note{"wifi.slash", T::amber, "quota.claude.error", false}, false},
        {false, A::error, Note{"wifi.slash", T::red, "quota.claude.error", false}, false},
        {true, A::throttled, Note{"hourglass", T::amber, "quota.claude.throttled", false}, false},
        {false, A::throttled, Note{"hourglass", T::amber, "quota.claude.throttled", false}, false},
        {true, A::notConnected, std::nullopt, false},
        {false, A::notConnected,
         Note{"person.crop.circle.badge.questionmark", T::amber, "quota.claude.notConnected", true}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(claudeNote(c.values, c.availability), c.note) << c.values << int(c.availability.value_or(A(9)));
        EXPECT_EQ(claudeLoading(c.values, c.availability), c.loading);
    }
    EXPECT_TRUE(codexLoading(false, true));
    EXPECT_FALSE(codexLoading(false, false));
    EXPECT_FALSE(codexLoading(true, true));
}

TEST(QuotaPanel, ExtraUsageCaptureAndPlan) {
    ClaudeQuota q{{window(1)}, true, 12.5, 50, "USD"};
    EXPECT_EQ(extraUsageLine(L::en, q), std::string("Extra usage: $12.50 of $50 this month"));
    q.extraUsageCurrency = "EUR";
    EXPECT_EQ(extraUsageLine(L::de, q), std::string("Zusätzliche Nutzung: 12,50\u00A0€ von 50\u00A0€ in diesem Monat"));
    q.extraUsageLimit.reset();
    EXPECT_FALSE(extraUsageLine(L::en, q));
    EXPECT_FALSE(extraUsageLine(L::en, ClaudeQuota{{window(1)}, false, 1, 2, std::nullopt}));
    EXPECT_EQ(moneyText(L::en, 2.5, "??"), "2.5");

    const CodexQuota codex{{}, std::nullopt, kNow};
    EXPECT_FALSE(capturedLine(L::en, codex, later(150)));
    EXPECT_EQ(capturedLine(L::en, codex, later(151)), std::string("Read during the last Codex session, 2 min. ago"));
    EXPECT_FALSE(capturedLine(L::en, CodexQuota{}, later(1000)));

    EXPECT_EQ(planBadge(std::string("max")), std::string("Max"));
    EXPECT_EQ(planBadge(std::string("PRO")), std::string("Pro"));
    EXPECT_FALSE(planBadge(std::nullopt));
}

}  // namespace
}  // namespace orvane
