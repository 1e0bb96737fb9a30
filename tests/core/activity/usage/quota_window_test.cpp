#include "core/activity/usage/quota_window.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Kind = QuotaWindow::Kind;
using Provider = QuotaWindow::Provider;

TEST(QuotaWindow, RawValuesRoundTripAndAreCaseSensitive) {
    for (auto k : {Kind::session, Kind::weekly, Kind::weeklyOpus, Kind::weeklySonnet, Kind::weeklyModel})
        EXPECT_EQ(fromRawValue<Kind>(rawValue(k)), k);
    for (auto p : {Provider::claude, Provider::codex}) EXPECT_EQ(fromRawValue<Provider>(rawValue(p)), p);
    EXPECT_EQ(rawValue(Kind::weeklyOpus), "weeklyOpus");
    EXPECT_FALSE(fromRawValue<Kind>("weeklyopus"));
    EXPECT_FALSE(fromRawValue<Provider>("Claude"));
    EXPECT_FALSE(fromRawValue<Provider>("gemini"));
}

TEST(QuotaWindow, Id) {
    struct Case { QuotaWindow window; const char* id; };
    const Case cases[] = {
        {{Provider::claude, Kind::session, 1, std::nullopt, std::nullopt}, "claude.session"},
        {{Provider::codex, Kind::weekly, 1, std::nullopt, std::nullopt}, "codex.weekly"},
        {{Provider::claude, Kind::weeklyModel, 1, std::nullopt, "Opus 4"}, "claude.weeklyModel.Opus 4"},
        {{Provider::claude, Kind::weeklyModel, 1, std::nullopt, ""}, "claude.weeklyModel."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.window.id(), c.id);
}

}  // namespace
}  // namespace orvane
