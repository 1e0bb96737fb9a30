#include "core/activity/limits/terminal_limits.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/text.hpp"
#include "tests/core/activity/limits/dates.hpp"

namespace orvane::RateLimitSignals {
namespace {

using Confidence = RateLimitBlock::Confidence;
using Provider = RateLimitBlock::Provider;
using testing::berlin;
using testing::inBerlin;
using testing::seconds;

// Wednesday 2025-06-11, 10:00 in Berlin.
const Date kNow = inBerlin(2025, 6, 11, 10);

std::optional<RateLimitBlock> detect(std::string_view text) {
    return detectInTerminalText(text, kNow, Calendar(berlin()), berlin());
}

TEST(TerminalLimits, FindsMessages) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<Confidence> confidence;
        Provider provider = Provider::claude;
        std::string message = {};
        std::optional<Date> resumeAt = {};
    };
    const std::string berlinLimit = "You've hit your usage limit \xC2\xB7 resets 3pm (Europe/Berlin)";
    const Case cases[] = {
        {"codex message", "$ codex\n\xE2\x97\x8F " + berlinLimit + "\n", Confidence::certain, Provider::codex,
         berlinLimit, inBerlin(2025, 6, 11, 15)},
        {"claude named below", "\xE2\x97\x8F " + berlinLimit + "\n  /upgrade to Claude Max", Confidence::certain,
         Provider::claude, berlinLimit, inBerlin(2025, 6, 11, 15)},
        {"api error with json body",
         "\xE2\x8E\xBF  API Error: 429 {\"type\":\"error\",\"error\":{\"type\":\"rate_limit_error\",\"message\":\"x\"}}",
         Confidence::certain, Provider::claude,
         "API Error: 429 {\"type\":\"error\",\"error\":{\"type\":\"rate_limit_error\",\"message\":\"x\"}}"},
        {"generic wording", "Error: Rate limit exceeded", Confidence::likely, Provider::claude,
         "Error: Rate limit exceeded"},
        {"stacked prefixes", "Stream error: 429: too many requests", Confidence::likely, Provider::claude,
         "Stream error: 429: too many requests"},
        {"weekly limit through the open prefix", "You've hit your weekly limit \xC2\xB7 resets Mon 9am",
         Confidence::certain, Provider::claude, "You've hit your weekly limit \xC2\xB7 resets Mon 9am",
         inBerlin(2025, 6, 16, 9)},
        {"gemini daily quota", "You have exhausted your daily quota. Try again in 2 hours.", Confidence::certain,
         Provider::gemini, "You have exhausted your daily quota. Try again in 2 hours.",
         kNow + std::chrono::hours(2)},
        {"mixed decorations", "  \xE2\x94\x82 \xE2\x8F\xBA  Usage limit reached", Confidence::certain,
         Provider::claude, "Usage limit reached"},
        {"question", "rate limit exceeded?", std::nullopt},
        {"clause ends at the comma", "You've hit your stride, limits ahead", std::nullopt},
        {"docs context", "Usage limit reached (see docs/ for details)", std::nullopt},
        {"example context", "usage limit reached, for example after a long run", std::nullopt},
        {"phrase not at the start", "I think the usage limit reached us", std::nullopt},
        {"rate_limit_error without a prefix", "type: rate_limit_error", std::nullopt},
        {"empty", "", std::nullopt},
        {"only control sequences", "\x1B[2J\x1B[H\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        auto block = detect(c.text);
        ASSERT_EQ(block.has_value(), c.confidence.has_value()) << c.name;
        if (!block) continue;
        EXPECT_EQ(block->confidence(), *c.confidence) << c.name;
        EXPECT_EQ(block->provider(), c.provider) << c.name;
        EXPECT_EQ(block->rawMessage(), c.message) << c.name;
        EXPECT_EQ(seconds(block->resumeAt()), seconds(c.resumeAt)) << c.name;
    }
}

TEST(TerminalLimits, LowestMessageAndItsWindow) {
    auto block = detect("Usage limit reached \xC2\xB7 resets 1pm\nworking...\nError: rate limit exceeded\n\n");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->confidence(), Confidence::likely);
    EXPECT_EQ(block->rawMessage(), "Error: rate limit exceeded");
    EXPECT_FALSE(block->resumeAt());

    // The reset time counts up to three lines below the message, not four.
    const std::string head = "Usage limit reached\n";
    auto three = detect(head + "a\nb\nresets 4pm\n");
    ASSERT_TRUE(three);
    EXPECT_EQ(seconds(three->resumeAt()), seconds(inBerlin(2025, 6, 11, 16)));
    auto four = detect(head + "a\nb\nc\nresets 4pm\n");
    ASSERT_TRUE(four);
    EXPECT_FALSE(four->resumeAt());
    // Lines above the message are not part of the window.
    auto above = detect("resets 4pm\nUsage limit reached");
    ASSERT_TRUE(above);
    EXPECT_FALSE(above->resumeAt());
}

TEST(TerminalLimits, OnlyTheLast8000Characters) {
    const std::string message = "Usage limit reached\n";
    // Multi-byte filler: the window counts characters, not bytes.
    std::string filler;
    for (int i = 0; i < 7999 - int(message.size()); ++i) filler += "\xE2\x94\x80";
    EXPECT_TRUE(detect("x" + message + filler + "\n"));
    EXPECT_FALSE(detect(message + "x" + filler + "\n"));
}

TEST(TerminalLimits, EscapeSequencesDoNotChangeTheResult) {
    const std::string coloured =
        "\x1B]0;\xE2\x9C\xB3 Claude Code\x07\x1B[38;2;255;107;128m\xE2\x8E\xBF  \x1B[1mUsage limit reached\x1B[22m"
        " \xC2\xB7 resets\t3pm\x1B[39m\r\n\x1B[?25h";
    auto block = detect(coloured);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->rawMessage(), "Usage limit reached \xC2\xB7 resets 3pm");
    EXPECT_EQ(block->provider(), Provider::claude);  // "Claude" stood only in the title string
    EXPECT_EQ(seconds(block->resumeAt()), seconds(inBerlin(2025, 6, 11, 15)));
}

TEST(TerminalLimits, StripControlSequences) {
    struct Case { const char* name; std::string in, out; };
    const Case cases[] = {
        {"csi", "a\x1B[1;31mb\x1B[0m", "ab"},
        {"tab, cr and del", "a\tb\r\n\x7F" "c", "a b\nc"},
        {"osc ended by bel", "\x1B]0;title\x07x", "x"},
        {"osc ended by st", "\x1B]8;;http://x\x1B\\link", "link"},
        {"dcs", "\x1BPq#0;2;0;0;0\x1B\\y", "y"},
        {"charset designation", "\x1B(Bz", "z"},
        {"escape then control", "\x1B\x01w", "w"},
        {"unterminated string swallows the rest", "a\x1B]0;never ends\nUsage limit reached", "a"},
        {"multi-byte text survives", "\xE2\x94\x82 \xC3\xA9", "\xE2\x94\x82 \xC3\xA9"},
        {"invalid utf-8 replaced", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(stripControlSequences(c.in), c.out) << c.name;
}

TEST(TerminalLimits, ProviderTable) {
    struct Case { const char* window; Provider out; };
    const Case cases[] = {
        {"You've hit your usage limit", Provider::codex},
        {"You've hit your usage limit. Upgrade to Claude", Provider::claude},
        {"claude via codex", Provider::codex},
        {"visit https://chatgpt.com/codex/settings", Provider::codex},
        {"Gemini quota", Provider::gemini},
        {"RESOURCE_EXHAUSTED", Provider::gemini},
        {"get a key in AI Studio", Provider::gemini},
        {"Opus limit reached", Provider::claude},
        {"session limit reached", Provider::claude},
        {"rate limit exceeded", Provider::claude},
    };
    for (const auto& c : cases) EXPECT_EQ(provider(c.window), c.out) << c.window;
}

TEST(RateLimitBlock, NormalisesTheMessage) {
    EXPECT_EQ(RateLimitBlock::normalizedMessage("  a \n\t b\xE2\x80\xA8" "c  "), "a b c");
    const std::string exact(240, 'm');
    EXPECT_EQ(RateLimitBlock::normalizedMessage(exact), exact);
    const std::string cut = RateLimitBlock::normalizedMessage(std::string(300, 'm'));
    EXPECT_EQ(cut, std::string(239, 'm') + "\xE2\x80\xA6");
    EXPECT_EQ(text::characterCount(cut), 240u);

    auto block = detect("Usage limit reached " + std::string(300, 'x'));
    ASSERT_TRUE(block);
    EXPECT_EQ(text::characterCount(block->rawMessage()), 240u);

    const RateLimitBlock a(Provider::codex, std::nullopt, " hi  there ", Confidence::likely);
    EXPECT_EQ(a.rawMessage(), "hi there");
    EXPECT_EQ(a, RateLimitBlock(Provider::codex, std::nullopt, "hi there", Confidence::likely));
    EXPECT_NE(a, RateLimitBlock(Provider::codex, kNow, "hi there", Confidence::likely));

    EXPECT_EQ(rawValue(Provider::gemini), "gemini");
    EXPECT_EQ(fromRawValue<Provider>("codex"), Provider::codex);
    EXPECT_FALSE(fromRawValue<Provider>("Codex"));
    EXPECT_EQ(rawValue(Confidence::likely), "likely");
    EXPECT_EQ(fromRawValue<Confidence>("certain"), Confidence::certain);
    EXPECT_FALSE(fromRawValue<Confidence>("sure"));
}

}  // namespace
}  // namespace orvane::RateLimitSignals
