#include "core/activity/limits/auto_resume.hpp"

#include <gtest/gtest.h>

#include "tests/core/activity/limits/dates.hpp"

namespace orvane::RateLimitSignals {
namespace {

using Confidence = RateLimitBlock::Confidence;
using testing::later;
using testing::seconds;

const Date kNow = dateFromSeconds(1'750'000'000);
constexpr double kHour = 3600, kDay = 86400;

RateLimitBlock block(std::optional<double> inSeconds, Confidence confidence = Confidence::certain) {
    return RateLimitBlock(RateLimitBlock::Provider::claude,
                          inSeconds ? std::optional<Date>(later(kNow, *inSeconds)) : std::nullopt, "limit", confidence);
}

TEST(AutoResume, ResumeDate) {
    struct Case { const char* name; std::optional<double> block, quota, out; };
    const Case cases[] = {
        {"later moment wins", 2 * kHour, 5 * kHour, 5 * kHour + 90},
        {"later moment wins either way", 5 * kHour, 2 * kHour, 5 * kHour + 90},
        {"quota only", std::nullopt, 30 * 60, 30 * 60 + 90},
        {"past moment", -10 * 60, std::nullopt, 90},
        {"both absent", std::nullopt, std::nullopt, std::nullopt},
        {"too far", 8 * kDay, std::nullopt, std::nullopt},
        {"too far is ignored", 8 * kDay, kHour, kHour + 90},
        {"exactly at the horizon", maxHorizon, std::nullopt, maxHorizon + 90},
        {"just past the horizon", maxHorizon + 1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto quota = c.quota ? std::optional<Date>(later(kNow, *c.quota)) : std::nullopt;
        auto expected = c.out ? std::optional<Date>(later(kNow, *c.out)) : std::nullopt;
        EXPECT_EQ(seconds(resumeDate(block(c.block), quota, kNow)), seconds(expected)) << c.name;
    }
}

TEST(AutoResume, AttemptsPerConfidence) {
    struct Case { Confidence confidence; int attempts, maxAttempts; bool out; };
    const Case cases[] = {
        {Confidence::certain, 0, 3, true},   {Confidence::certain, 2, 3, true},  {Confidence::certain, 3, 3, false},
        {Confidence::likely, 0, 3, true},    {Confidence::likely, 1, 3, false},  {Confidence::certain, -1, 3, false},
        {Confidence::likely, -1, 3, false},  {Confidence::certain, 0, 0, false}, {Confidence::likely, 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shouldAutoResume(block(std::nullopt, c.confidence), c.attempts, c.maxAttempts), c.out)
            << rawValue(c.confidence) << " " << c.attempts << "/" << c.maxAttempts;
    }
}

}  // namespace
}  // namespace orvane::RateLimitSignals
