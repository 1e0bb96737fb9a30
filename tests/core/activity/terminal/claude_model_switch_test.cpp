/*
 * Checks how a switch of model is read from the terminal's confirmation text and turned into a
 * model id. detectInLine is tested on single lines, then detectInTerminalText on raw output with
 * colour codes, titles and several kinds of line end.
 */
#include "core/activity/terminal/claude_model_switch.hpp"

#include <gtest/gtest.h>

namespace orvane::ClaudeModelSwitch {
namespace {

TEST(ClaudeModelSwitch, DetectInLine) {
    struct Case { const char* line; std::optional<std::string> out; };
    // A family word with at most one version number becomes an id, so "Opus 4.1" gives
    // claude-opus-4.1. The name ends at the word "and" in either case, and a final full stop is
    // dropped. Further words make the line yield nothing, as does a second word after a full
    // claude- id.
    const Case cases[] = {
        {"  \xE2\x8E\xBF  Set model to Opus 4.1", "claude-opus-4.1"},
        {"set model to sonnet and saved it", "claude-sonnet"},
        {"Set model to Opus AND Haiku", "claude-opus"},
        {"SET MODEL TO HAIKU", "claude-haiku"},
        {"Set model to claude-example-1.", "claude-example-1"},
        {"Set model to CLAUDE-Opus-4-1-20250805", "claude-opus-4-1-20250805"},
        {"Set model to \xE2\x94\x82 Sonnet 4 \xE2\x94\x82", "claude-sonnet-4"},
        {"Set model to Fable 2.", "claude-fable-2"},
        {"Set model to Opus 4.1 (default)", std::nullopt},
        {"Set model to Mini 5", std::nullopt},
        {"Set model to Opus latest", std::nullopt},
        {"Set model to Opus 4.1.2", std::nullopt},
        {"Set model to Opus .1", std::nullopt},
        {"Set model to claude-opus 4", std::nullopt},
        {"Set model to claude-opus/4", std::nullopt},
        {"Set model to ...", std::nullopt},
        {"Set model to", std::nullopt},
        {"Model set to Opus", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(detectInLine(c.line), c.out) << c.line;
}

TEST(ClaudeModelSwitch, DetectInTerminalText) {
    // Colour codes around the label and CR LF line ends.
    EXPECT_EQ(detectInTerminalText("\x1B[2m  \xE2\x8E\xBF  \x1B[0mSet model to \x1B[1mOpus 4.1\x1B[22m\r\n"
                                   "\x1B[38;5;244m> \x1B[0m"),
              "claude-opus-4.1");
    // The first line that yields a model wins: Mini gives nothing, Sonnet is returned, and Opus
    // after it has no effect.
    EXPECT_EQ(detectInTerminalText("Set model to Mini\r\nSet model to Sonnet\r\nSet model to Opus\r\n"), "claude-sonnet");
    EXPECT_EQ(detectInTerminalText("x\rSet model to Haiku\rmore"), "claude-haiku");
    EXPECT_FALSE(detectInTerminalText("\x1B]0;Set model to Opus\x07 working"));  // only in the title string
    EXPECT_FALSE(detectInTerminalText(""));
}

}  // namespace
}  // namespace orvane::ClaudeModelSwitch
