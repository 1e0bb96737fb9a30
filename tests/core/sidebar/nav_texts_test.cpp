/*
 * Pins the texts and bar widths of the sidebar's pills and gauges with tables of inputs and
 * expected results. Inputs that are absent, NaN or zero give a pill no text, while a gauge still
 * shows 0% and a short stub of fill. Gauge windows are picked against kNow, a fixed moment, so the
 * reset checks don't depend on the real clock.
 */
#include "core/sidebar/nav_texts.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace orvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const Date kNow = dateFromSeconds(1'000'000);

// Below 10 the text keeps one decimal and drops a trailing .0, so 3.04 reads 3 h; from 10 up it is
// a whole number, and 9.96 already rounds into that form. 0.95 gives 0.9 because the nearest
// double lies just under it. 1e300 is held at the largest signed 64-bit integer.
TEST(NavTexts, HoursPill) {
    const struct {
        std::optional<double> hours;
        std::optional<std::string> text;
    } cases[] = {
        {std::nullopt, std::nullopt}, {kNaN, std::nullopt}, {-3, std::nullopt}, {0, std::nullopt},
        {0.49, std::nullopt},         {0.5, "0.5 h"},       {0.95, "0.9 h"},    {1.0, "1 h"},
        {2.5, "2.5 h"},               {3.04, "3 h"},        {9.94, "9.9 h"},    {9.96, "10 h"},
        {10.0, "10 h"},               {12.49, "12 h"},      {12.5, "13 h"},     {1e300, "9223372036854775807 h"},
    };
    for (const auto& c : cases) EXPECT_EQ(hoursPillText(c.hours), c.text) << (c.hours ? *c.hours : -1);
}

// The process's locale (this suite also runs under de_DE) never turns the
// point into a comma.
TEST(NavTexts, HoursPillIgnoresTheLocale) {
    // Copied into a string because the next setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(hoursPillText(2.5), "2.5 h");
    std::setlocale(LC_ALL, before.c_str());
}

TEST(NavTexts, ServerPill) {
    EXPECT_EQ(serverPillText(std::nullopt), std::nullopt);
    EXPECT_EQ(serverPillText(0), std::nullopt);
    EXPECT_EQ(serverPillText(kNaN), std::nullopt);
    EXPECT_EQ(serverPillText(3), "3");
}

TEST(NavTexts, GaugePercentFillAndTooltip) {
    const struct {
        double percent;
        const char* text;
        // Follows the unrounded percent: 74.6 fills 149.2 although its text says 75%. The width is
        // held between 3 and the bar's 200, so 0.4 gives 3 and 120 gives 200, while the text still
        // says 120%.
        double fill;  // on a 200-point bar
    } cases[] = {
        {0, "0%", 3},          {0.4, "0%", 3},       {2.5, "3%", 5},    {-2.5, "-3%", 3}, {42, "42%", 84},
        {74.6, "75%", 149.2},  {89.5, "90%", 179},   {90, "90%", 180},  {120, "120%", 200},
        {kNaN, "0%", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentText(c.percent), c.text) << c.percent;
        EXPECT_DOUBLE_EQ(gaugeFillWidth(c.percent, 200), c.fill) << c.percent;
    }
    EXPECT_EQ(gaugeTooltip("Session (5 h)", percentText(42)), "Session (5 h) \u00B7 42%");
}

TEST(NavTexts, GaugesShowTheTopThreeWindowsThatHaveNotReset) {
    // resetsIn counts seconds from kNow, negative for a reset already past; left out, the window
    // has no reset time. The 1'000'000 here has to match the one in kNow.
    auto w = [](double percent, std::optional<double> resetsIn = std::nullopt) {
        std::optional<Date> at;
        if (resetsIn) at = dateFromSeconds(1'000'000 + *resetsIn);
        return QuotaWindow{QuotaWindow::Provider::claude, QuotaWindow::Kind::session, percent, at, std::nullopt};
    };
    std::vector<double> shown;
    for (const auto& g : gaugeWindows({w(10), w(95), w(50), w(80), w(30)}, kNow)) shown.push_back(g.percent);
    EXPECT_EQ(shown, (std::vector<double>{95, 80, 50}));

    // The 99 window reset one second before kNow, so it drops out despite being the highest.
    shown.clear();
    for (const auto& g : gaugeWindows({w(99, -1), w(20, 60)}, kNow)) shown.push_back(g.percent);
    EXPECT_EQ(shown, (std::vector<double>{20}));

    EXPECT_TRUE(gaugeWindows({}, kNow).empty());
    EXPECT_EQ(quotaSubtitleKey(false), "sidebar.quotaSub");
    EXPECT_EQ(quotaSubtitleKey(true), "sidebar.quotaOpen");
}

}  // namespace
}  // namespace orvane
