#include "core/sessions/output_prescan.hpp"

#include <gtest/gtest.h>

namespace orvane::OutputPrescan {
namespace {

TEST(OutputPrescan, ContainsNeedle) {
    EXPECT_TRUE(containsNeedle(portNeedles, "  \x1B[1mLocal:\x1B[0m http://localhost:5173/"));
    EXPECT_TRUE(containsNeedle(portNeedles, "0.0.0.0:"));
    EXPECT_FALSE(containsNeedle(portNeedles, "localhost"));
    EXPECT_FALSE(containsNeedle(portNeedles, "LOCALHOST:3000"));
    EXPECT_TRUE(containsNeedle(limitNeedles, "You've hit your limit"));
    EXPECT_FALSE(containsNeedle(limitNeedles, "Usage Limit reached"));  // exact case only
    EXPECT_TRUE(containsNeedle(limitNeedles, "you are out of usage credits"));
    EXPECT_TRUE(containsNeedle(modelNeedles, "Set model to Opus"));
    EXPECT_FALSE(containsNeedle(modelNeedles, "model to"));  // the blank belongs to it
    EXPECT_FALSE(containsNeedle(modelNeedles, ""));
}

TEST(OutputPrescan, CandidateText) {
    struct Case {
        const char* name;
        std::string_view chunk;
        std::optional<std::string_view> expected;
    };
    const Case cases[] = {
        {"whole text", "at localhost:3000", "at localhost:3000"},
        {"no needle", "at example:3000", std::nullopt},
        {"character cut at the end", "localhost:3000 \xE2\x94", "localhost:3000 "},
        {"character cut at the start", "\x82 localhost:3000", " localhost:3000"},
        {"four-byte character cut after three", "localhost:1 \xF0\x9F\x98", "localhost:1 "},
        {"whole characters at both ends", "\xE2\x94\x82localhost:1\xE2\x94\x82", "\xE2\x94\x82localhost:1\xE2\x94\x82"},
        {"invalid byte inside", "\xFF localhost:3000", std::nullopt},
        {"stray continuation inside", "a \x82 localhost:3000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(candidateText(portNeedles, c.chunk), c.expected) << c.name;
}

TEST(OutputPrescan, DetectPort) {
    struct Case {
        const char* text;
        std::optional<int> port;
    };
    const Case cases[] = {
        {"  Local:   http://localhost:5173/", 5173},
        {"listening on http://localhost:80", std::nullopt},
        {"127.0.0.1:8080 and localhost:3000", 3000},        // localhost is tried first
        {"localhost:80 and 127.0.0.1:8080", 8080},          // a low port goes on to the next host
        {"localhost:1 then localhost:4000", 4000},          // one digit is no address
        {"localhost:99999", 99999},
        {"localhost:123456", 12345},
        {"localhost:1023 0.0.0.0:1024", 1024},
        {"localhost:", std::nullopt},
        {"localhost:80 localhost:3000", std::nullopt},      // only the first address of each host
        {"http://[::1]:3000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(detectPort(c.text), c.port) << c.text;
}

}  // namespace
}  // namespace orvane::OutputPrescan
