/*
 * Covers the decisions around updates as plain functions of their inputs, without any network.
 * whatsNewStep decides whether release notes need a probe, probeVerdict turns the HTTP status of
 * that probe into an action, and feedVersion and isNewerVersion read and compare version texts.
 * Input that cannot be read leads to no version or to "not newer".
 */
#include "core/shell/update_rules.hpp"

#include <gtest/gtest.h>

namespace orvane::UpdateRules {
namespace {

// With nothing stored, the current version is recorded whether or not there is a feed. After that,
// a difference in either direction counts as a change, so going back from 1.5.0 to 1.4.0 also
// probes.
TEST(UpdateRules, WhatsNewIsAskedOnlyAfterAVersionChange) {
    const struct {
        const char* name;
        std::optional<std::string> lastSeen;
        bool hasFeed;
        WhatsNewStep want;
    } cases[] = {
        {"first start of any version", std::nullopt, true, WhatsNewStep::storeCurrent},
        {"first start without a feed", std::nullopt, false, WhatsNewStep::storeCurrent},
        {"same version", "1.4.0", true, WhatsNewStep::nothing},
        {"changed, no feed", "1.3.2", false, WhatsNewStep::nothing},
        {"changed", "1.3.2", true, WhatsNewStep::probe},
        {"a newer one ran before", "1.5.0", true, WhatsNewStep::probe},
    };
    for (const auto& c : cases) EXPECT_EQ(whatsNewStep(c.lastSeen, "1.4.0", c.hasFeed), c.want) << c.name;
}

TEST(UpdateRules, ProbeAnswers) {
    // Only 200 offers the notes. Redirects, 204, 404 and 410 settle the matter, while 429, server
    // errors and no answer at all leave it open for another try.
    const struct {
        std::optional<int> status;
        ProbeVerdict want;
    } cases[] = {
        {200, ProbeVerdict::offer},     {404, ProbeVerdict::markSeen},  {410, ProbeVerdict::markSeen},
        {301, ProbeVerdict::markSeen},  {204, ProbeVerdict::markSeen},  {500, ProbeVerdict::askLater},
        {503, ProbeVerdict::askLater},  {429, ProbeVerdict::askLater},  {std::nullopt, ProbeVerdict::askLater},
    };
    for (const auto& c : cases) EXPECT_EQ(probeVerdict(c.status), c.want) << c.status.value_or(-1);
}

TEST(UpdateRules, FeedVersion) {
    // The version must be a JSON string inside an object and start like a number. A suffix such as
    // "-rc.1" is accepted, but slashes and question marks are refused.
    const struct {
        const char* body;
        std::optional<std::string> want;
    } cases[] = {
        {R"({"version": "1.4.0"})", "1.4.0"},
        {R"({"version": "1.4.0", "notes": "x"})", "1.4.0"},
        {R"({"version": 1.4})", std::nullopt},
        {R"({"version": "latest"})", std::nullopt},
        {R"({"version": "1.4-rc.1"})", "1.4-rc.1"},
        {R"({"version": "1.4-../../x"})", std::nullopt},
        {R"({"version": "1.4?x=1"})", std::nullopt},
        {R"(["1.4.0"])", std::nullopt},
        {"<rss/>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(feedVersion(c.body), c.want) << c.body;
}

TEST(UpdateRules, NewerVersion) {
    // Parts compare as numbers, so 1.10 is above 1.9, and missing parts count as zero, so 1.4
    // equals 1.4.0. If either text is malformed, as with "1..2", the answer is false.
    const struct {
        const char *candidate, *current;
        bool want;
    } cases[] = {
        {"1.4.0", "1.3.9", true},  {"1.10", "1.9", true},    {"1.4", "1.4.0", false}, {"1.4.0", "1.4.0", false},
        {"1.3.9", "1.4.0", false}, {"2", "1.99.99", true},   {"1.4.1-rc1", "1.4.0", true},
        {"x", "1.0", false},       {"1.0", "", false},       {"1..2", "1.0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isNewerVersion(c.candidate, c.current), c.want) << c.candidate << " " << c.current;
}

}  // namespace
}  // namespace orvane::UpdateRules
