/*
 * Checks how the usage ping is put together. Running totals are compared with a baseline of what
 * was already sent, and the differences go into the body along with a few facts about the machine.
 * The helpers for deltas, dates, hours and machine texts are tested first, then pingBody, whose
 * JSON is parsed before comparison so that key order does not matter.
 */
#include "core/shell/usage_ping.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

// Keys without growth are left out rather than sent as 0, and a total below the sent one never
// gives a negative count. In the last row the true difference does not fit into 64 bits, so it
// stops at INT64_MAX.
TEST(UsagePing, CountDeltasKeepOnlyGrowth) {
    const struct {
        const char* name;
        UsageCounts current, sent, want;
    } cases[] = {
        {"growth and a new kind", {{"claude", 5}, {"codex", 1}}, {{"claude", 3}}, {{"claude", 2}, {"codex", 1}}},
        {"nothing new", {{"claude", 3}}, {{"claude", 3}}, {}},
        {"below what was sent", {{"claude", 1}}, {{"claude", 3}}, {}},
        {"keys only in sent are ignored", {}, {{"gemini", 4}}, {}},
        {"no overflow", {{"a", INT64_MAX}}, {{"a", INT64_MIN}}, {{"a", INT64_MAX}}},
    };
    for (const auto& c : cases) EXPECT_EQ(countDeltas(c.current, c.sent), c.want) << c.name;
}

TEST(UsagePing, SecondsDeltasAreWholeSecondsFromOne) {
    const struct {
        const char* name;
        UsageSeconds current, sent;
        UsageCounts want;
    } cases[] = {
        {"0.9 truncates to nothing", {{"claude", 100.9}}, {{"claude", 100.0}}, {}},
        {"2.5 gives 2", {{"claude", 102.5}}, {{"claude", 100.0}}, {{"claude", 2}}},
        {"absent from sent", {{"shell", 3.99}}, {}, {{"shell", 3}}},
        {"less than sent", {{"shell", 3}}, {{"shell", 10}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(secondsDeltas(c.current, c.sent), c.want) << c.name;
}

// Seconds must round down, not toward zero: -1 belongs to the last day of 1969. Likewise a time
// 0.1 second before midnight stays on the old day.
TEST(UsagePing, DayIsTheGregorianDayInUtc) {
    const struct {
        double seconds;
        const char* want;
    } cases[] = {
        {1'769'920'200, "2026-02-01"},  // 2026-01-31T23:30-05:00
        {0, "1970-01-01"},
        {-1, "1969-12-31"},
        {951'782'400, "2000-02-29"},
        {1'767'225'599.9, "2025-12-31"},
    };
    for (const auto& c : cases) EXPECT_EQ(pingDay(dateFromSeconds(c.seconds)), c.want) << c.seconds;
}

// The test for a positive value comes before the rounding, so 0.004 is sent as 0.0 while an exact
// 0 is not sent. 2.005 must give 2.01 even though the double nearest to it lies slightly below.
TEST(UsagePing, AgentHoursToTwoDecimalsAboveZeroOnly) {
    const struct {
        std::optional<double> hours, want;
    } cases[] = {
        {3.14159, 3.14}, {0.004, 0.0}, {2.005, 2.01}, {0.0, std::nullopt}, {std::nullopt, std::nullopt}, {-1.0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = pingAgentHours(c.hours);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.want);
        }
    }
}

TEST(UsagePing, MachineFactsFromTheirTexts) {
    // The first "model name" line wins, with tabs or spaces around the colon. "Apple " is removed
    // wherever it occurs, and a text without such a line gives an empty brand.
    EXPECT_EQ(cpuBrandFromCpuinfo("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7\n"
                                  "model name\t: Second\n"),
              "Intel(R) Core(TM) i7");
    EXPECT_EQ(cpuBrandFromCpuinfo("model name : Apple M2 Apple Pro\n"), "M2 Pro");
    EXPECT_EQ(cpuBrandFromCpuinfo("processor : 0\nBogoMIPS : 48.00\n"), "");
    EXPECT_EQ(cpuBrandFromCpuinfo(""), "");

    const struct {
        const char* release;
        const char* want;
    } releases[] = {
        {"6.1.0-18-amd64", "6.1"}, {"5.15.153.1-microsoft-standard-WSL2", "5.15"}, {"6.8", "6.8"},
        {"6", "6"}, {"", ""}, {"x.1", ""},
    };
    for (const auto& c : releases) EXPECT_EQ(osVersionFromRelease(c.release), c.want) << c.release;
}

TEST(UsagePing, BodyHoldsExactlyTheMembers) {
    PingReport report;
    report.fp = "0f8e";
    report.version = "0.1.0";
    report.os = "6.1";
    report.locale = "de_DE";
    report.counts = {{"claude", 5}, {"codex", 1}};
    // Against the baseline below, 102.5 - 100.0 seconds leaves 2, the settings count of 2 was
    // already sent and leaves features empty, and 3 - 1 launches leaves 2. Peaks are sent as they
    // stand, without a baseline.
    report.snapshot = {250.7, {{"claude", 102.5}}, {{"settings", 2}}, 3, {{"projects", 2}}};
    report.projects = 4;
    report.cpu = "Ryzen";
    report.cores = 8;
    report.installedAt = 1'700'000'000.75;
    PingBaseline baseline;
    baseline.sentCounts = {{"claude", 3}};
    baseline.sentSessionSeconds = {{"claude", 100.0}};
    baseline.sentFeatures = {{"settings", 2}};
    baseline.sentActive = 300;  // more than now: never below 0
    baseline.sentLaunches = 1;

    const auto body = nlohmann::json::parse(pingBody(report, baseline));
    // There is no agentHours key while the report has none, and installedAt loses its fraction.
    const auto want = nlohmann::json::parse(R"({"fp":"0f8e","v":"0.1.0","os":"6.1","locale":"de_DE",
        "sessions":{"claude":2,"codex":1},"sessionSec":{"claude":2},"features":{},"activeSec":0,"launches":2,
        "peaks":{"projects":2},"projects":4,"cpu":"Ryzen","cores":8,"installedAt":1700000000})");
    EXPECT_EQ(body, want);

    report.agentHours = 3.14159;
    // More launches sent than counted, 3 against 7, must give 0 and not -4.
    baseline.sentLaunches = 7;
    const auto withHours = nlohmann::json::parse(pingBody(report, baseline));
    EXPECT_DOUBLE_EQ(withHours.at("agentHours").get<double>(), 3.14);
    EXPECT_EQ(withHours.at("launches"), 0);

    // The byte 0xFF is never valid in UTF-8, and the JSON library by default throws when asked to
    // write it. The body must still be produced, with U+FFFD (EF BF BD) in its place.
    report.cpu = "bad \xff byte";
    EXPECT_EQ(nlohmann::json::parse(pingBody(report, baseline)).at("cpu"), "bad \xEF\xBF\xBD byte");
}

}  // namespace
}  // namespace orvane
