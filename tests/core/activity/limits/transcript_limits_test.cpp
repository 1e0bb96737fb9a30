#include "core/activity/limits/transcript_limits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/activity/limits/dates.hpp"

namespace orvane::RateLimitSignals {
namespace {

using Confidence = RateLimitBlock::Confidence;
using Provider = RateLimitBlock::Provider;
using testing::later;
using testing::seconds;

const Date kNow = dateFromSeconds(1'750'000'000);

std::optional<RateLimitBlock> detect(std::vector<std::string> lines, Provider provider = Provider::claude) {
    return detectInTranscriptLines(lines, provider, kNow, Calendar(TimeZone::utc()), TimeZone::utc());
}

struct Case {
    const char* name;
    std::string line;
    std::optional<Confidence> confidence;
    std::string message = {};
    std::optional<double> resumeIn = {};  // seconds after now
};

void check(const Case& c) {
    auto block = detect({c.line});
    ASSERT_EQ(block.has_value(), c.confidence.has_value()) << c.name;
    if (!block) return;
    EXPECT_EQ(block->confidence(), *c.confidence) << c.name;
    EXPECT_EQ(block->rawMessage(), c.message) << c.name;
    auto expected = c.resumeIn ? std::optional<Date>(later(kNow, *c.resumeIn)) : std::nullopt;
    EXPECT_EQ(seconds(block->resumeAt()), seconds(expected)) << c.name;
}

TEST(TranscriptLimits, ConfidenceMatrix) {
    const Case cases[] = {
        {"claude api error with epoch",
         R"({"type":"assistant","isApiErrorMessage":true,"message":{"content":[{"type":"text","text":"Claude AI usage limit reached|1750003600"}]}})",
         Confidence::certain, "Claude AI usage limit reached|1750003600", 3600},
        {"typed rate_limit_error without flag",
         R"({"type":"system","error":{"type":"rate_limit_error","message":"Number of requests exceeded"}})",
         Confidence::certain, "Number of requests exceeded"},
        {"typed rate_limit_error without text", R"({"error":{"type":"rate_limit_error"}})", Confidence::certain,
         "rate limit"},
        {"errorish text quoting rate_limit_error",
         R"({"isApiErrorMessage":true,"message":{"content":[{"text":"API Error: 429 {\"type\":\"rate_limit_error\"}"}]}})",
         Confidence::certain, "API Error: 429 {\"type\":\"rate_limit_error\"}"},
        {"status 429 without phrase", R"({"type":"error","status":429,"message":"slow down"})", Confidence::likely,
         "slow down"},
        {"status 429 written 429.0", R"({"type":"error","status":429.0,"message":"slow down"})", Confidence::likely,
         "slow down"},
        {"status 500", R"({"type":"error","status":500,"message":"slow down 429"})", std::nullopt},
        {"no status and no phrase", R"({"type":"error","message":"slow down 429"})", std::nullopt},
        {"likely phrase without status",
         R"({"type":"error","error":{"status":"RESOURCE_EXHAUSTED","message":"Quota exceeded for metric"}})",
         Confidence::likely, "Quota exceeded for metric"},
        {"likely phrase with another status", R"({"type":"api_error","status":503,"message":"quota exceeded"})",
         Confidence::likely, "quota exceeded"},
        {"certain phrase anywhere",
         R"({"type":"event_msg","payload":{"type":"error","message":"Oops: you've hit your usage limit. Try again in 2 days 3 hours."}})",
         Confidence::certain, "Oops: you've hit your usage limit. Try again in 2 days 3 hours.", 2 * 86400 + 3 * 3600},
        {"stream error", R"({"type":"stream_error","detail":"usage limit reached"})", Confidence::certain,
         "usage limit reached"},
        {"user message quoting a phrase",
         R"({"type":"user","message":{"role":"user","content":"why does it say usage limit reached?"}})", std::nullopt},
        // Quoting the error type is not an error either.
        {"user prompt quoting rate_limit_error",
         R"({"type":"user","message":{"content":"what does rate_limit_error mean?"}})", std::nullopt},
        {"answer quoting rate_limit_error",
         R"({"type":"assistant","message":{"content":[{"type":"text","text":"A 429 carries rate_limit_error."}]}})",
         std::nullopt},
        {"tool result quoting rate_limit_error",
         R"({"type":"user","message":{"content":[{"type":"tool_result","content":"grep: rate_limit_error found"}]}})",
         std::nullopt},
        {"flag must be true", R"({"isApiErrorMessage":false,"message":"usage limit reached"})", std::nullopt},
    };
    for (const auto& c : cases) check(c);
}

TEST(TranscriptLimits, ResumeSources) {
    const Case cases[] = {
        {"retry after", R"({"type":"error","status":429,"retry_after":30})", Confidence::likely, "rate limit", 30},
        {"retry delay zero falls to the text",
         R"({"type":"error","status":429,"retryDelaySeconds":0,"message":"retry in 5 minutes"})", Confidence::likely,
         "retry in 5 minutes", 300},
        {"retry delay over 30 days", R"({"type":"error","status":429,"retryAfter":2592001})", Confidence::likely,
         "rate limit"},
        {"reset seconds", R"({"error":{"type":"rate_limit_error","resets_at":1750007200},"retry_after":30})",
         Confidence::certain, "rate limit", 7200},
        {"reset milliseconds", R"({"error":{"type":"rate_limit_error","resetsAt":1750007200000}})",
         Confidence::certain, "rate limit", 7200},
        {"small reset number ignored", R"({"error":{"type":"rate_limit_error","reset_at":1000000000,"retry_after":60}})",
         Confidence::certain, "rate limit", 60},
        {"reset string", R"({"error":{"type":"rate_limit_error","reset_at":"at 2025-06-15T16:06:40Z."}})",
         Confidence::certain, "rate limit", 3600},
        {"reset string without timestamp",
         R"({"error":{"type":"rate_limit_error","reset_at":"tomorrow","message":"try again in 2 hours"}})",
         Confidence::certain, "try again in 2 hours", 7200},
        {"later reset value replaces earlier",
         R"({"resets_at":1750003600,"error":{"type":"rate_limit_error","resets_at":1750007200}})", Confidence::certain,
         "rate limit", 7200},
    };
    for (const auto& c : cases) check(c);
}

TEST(TranscriptLimits, LinesWalkedNewestFirst) {
    const std::string older = R"({"type":"error","status":429,"message":"older 429"})";
    const std::string newer = R"({"type":"error","status":429,"message":"newer 429"})";
    const std::string sidechain = R"({"isSidechain":true,"error":{"type":"rate_limit_error"}})";
    EXPECT_EQ(detect({older, newer})->rawMessage(), "newer 429");
    EXPECT_EQ(detect({older, sidechain})->rawMessage(), "older 429");
    EXPECT_FALSE(detect({sidechain}));
    EXPECT_EQ(detect({older, R"({"type":"user","message":"429 quoted"})"})->rawMessage(), "older 429");
    EXPECT_EQ(detect({older}, Provider::gemini)->provider(), Provider::gemini);
    EXPECT_FALSE(detect({}));

    const std::string skipped[] = {
        "  " + newer,                                                   // leading blanks
        R"({"type":"error","message":"Too many requests"})",            // no needle
        R"({"type":"error","status":429)",                              // cut off
        "{\"type\":\"error\",\"status\":429,\"message\":\"a\xFF\"}",    // invalid UTF-8
        "",
    };
    for (const auto& line : skipped) EXPECT_FALSE(detect({line})) << line;
}

TEST(TranscriptLimits, WalkStopsBelowFiveLevels) {
    // The object holding "type" sits at depth 5 (seen) or 6 (not seen).
    const std::string seen = R"({"a":{"b":[{"c":{"d":{"type":"rate_limit_error"}}}]}})";
    const std::string unseen = R"({"a":{"b":[{"c":{"d":{"e":{"type":"rate_limit_error"}}}}]}})";
    EXPECT_TRUE(detect({seen}));
    EXPECT_FALSE(detect({unseen}));
}

TEST(TranscriptLimits, ClassifyMessage) {
    EXPECT_EQ(classifyMessage("oh no, claude usage limit reached|123"), Confidence::certain);
    EXPECT_EQ(classifyMessage("error 429 too many requests"), Confidence::likely);
    EXPECT_EQ(classifyMessage("you've hit your weekly limit"), std::nullopt);  // open prefixes not used here
    EXPECT_EQ(classifyMessage(""), std::nullopt);
}

}  // namespace
}  // namespace orvane::RateLimitSignals
