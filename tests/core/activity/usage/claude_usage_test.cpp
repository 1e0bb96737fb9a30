/*
 * Follows one usage request from the stored credential to its outcome. The credential document
 * yields a token and an optional plan, and the HTTP status, body and retry header are then folded
 * into one availability with the data that belongs to it. The functions are fed plain values, so
 * no network is involved.
 */
#include "core/activity/usage/claude_usage.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using A = ClaudeAvailability;

TEST(ClaudeUsage, Credentials) {
    struct Case {
        const char* document;
        std::optional<ClaudeCredential> out;
    };
    // Only a non-empty string token nested under claudeAiOauth makes a credential. A plan of the
    // wrong type is dropped without losing the token.
    const Case cases[] = {
        {R"({"claudeAiOauth":{"accessToken":"tok","subscriptionType":"max"}})" "\n", ClaudeCredential{"tok", "max"}},
        {R"({"claudeAiOauth":{"accessToken":"tok"}})", ClaudeCredential{"tok", std::nullopt}},
        {R"({"claudeAiOauth":{"accessToken":"tok","subscriptionType":5}})", ClaudeCredential{"tok", std::nullopt}},
        {R"({"claudeAiOauth":{"accessToken":""}})", std::nullopt},
        {R"({"claudeAiOauth":{"accessToken":7}})", std::nullopt},
        {R"({"claudeAiOauth":"tok"})", std::nullopt},
        {R"({"accessToken":"tok"})", std::nullopt},
        {R"(["tok"])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = ClaudeUsage::readCredentials(c.document);
        // Stops the test on a mismatch, so the block below never reads an empty expected value.
        ASSERT_EQ(got.has_value(), c.out.has_value()) << c.document;
        if (got) {
            EXPECT_EQ(got->accessToken, c.out->accessToken);
            EXPECT_EQ(got->plan, c.out->plan);
        }
    }
}

// The whole header, apart from surrounding blanks, must be a number from 0 to 3600, both ends
// included. HTTP dates, trailing letters and non-finite values give no delay, so a caller has to
// cope without one.
TEST(ClaudeUsage, RetryAfterCountsOnlyASaneNumberOfSeconds) {
    struct Case {
        const char* header;
        std::optional<double> out;
    };
    const Case cases[] = {
        {"120", 120.0},     {" 30 ", 30.0},  {"1.5", 1.5},   {"0", 0.0},     {"3600", 3600.0},
        {"3601", std::nullopt}, {"-1", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
        {"1e9", std::nullopt},  {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt}, {"", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ClaudeUsage::retryAfterSeconds(c.header), c.out) << c.header;
}

TEST(ClaudeUsage, EveryAnswerMapsToOneAvailability) {
    const std::string good = R"({"five_hour":{"utilization":42,"resets_at":null}})";
    struct Case {
        std::optional<int> status;
        std::string body;
        std::optional<std::string_view> retryAfter;
        A availability;
        std::optional<double> retry;
    };
    // The status decides before the body does: 401 with a good body is still notConnected, and 500
    // with one is an error. A 200 is ready only if its body parses to a quota. The retry header
    // matters on 429 alone, so the "10" sent with 500 is ignored, and an unreadable header leaves
    // the answer throttled without a delay.
    const Case cases[] = {
        {200, good, std::nullopt, A::ready, std::nullopt},
        {200, "{}", std::nullopt, A::error, std::nullopt},
        {200, "<html>", std::nullopt, A::error, std::nullopt},
        {401, good, std::nullopt, A::notConnected, std::nullopt},
        {403, "", std::nullopt, A::notConnected, std::nullopt},
        {429, "", "120", A::throttled, 120.0},
        {429, "", "Wed, 21 Oct 2015 07:28:00 GMT", A::throttled, std::nullopt},
        {429, "", std::nullopt, A::throttled, std::nullopt},
        {500, good, "10", A::error, std::nullopt},
        {302, good, std::nullopt, A::error, std::nullopt},
        {204, "", std::nullopt, A::error, std::nullopt},
        {std::nullopt, "", std::nullopt, A::error, std::nullopt},
    };
    for (const auto& c : cases) {
        const ClaudeFetch f = ClaudeUsage::fromAnswer(c.status, c.body, c.retryAfter, std::string("pro"));
        const std::string name = std::to_string(c.status.value_or(-1)) + " " + c.body;
        EXPECT_EQ(f.availability, c.availability) << name;
        EXPECT_EQ(f.retryAfter, c.retry) << name;
        EXPECT_EQ(f.plan, std::optional<std::string>("pro")) << name;  // kept on every answer
        EXPECT_EQ(f.quota.has_value(), c.availability == A::ready) << name;
        // The raw body is handed on only when it parsed, so payload and quota are present or
        // absent together.
        EXPECT_EQ(f.payload, c.availability == A::ready ? std::optional(c.body) : std::nullopt) << name;
    }
    // Having no credential ends in the same state as a refused one, but there is no plan to
    // report.
    const ClaudeFetch none = ClaudeUsage::withoutCredential();
    EXPECT_EQ(none.availability, A::notConnected);
    EXPECT_FALSE(none.plan);
}

}  // namespace
}  // namespace orvane
