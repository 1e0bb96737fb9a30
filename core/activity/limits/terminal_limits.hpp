// Finds an agent's usage-limit message in its terminal output: the lowest
// line of the last 8,000 characters that reads as one, with the provider and
// reset moment taken from that line and the three below it. The phrase tables
// are shared with the transcript-line detector.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/activity/limits/rate_limit_block.hpp"
#include "core/foundation/time.hpp"

namespace orvane::RateLimitSignals {

// Lower-case phrases; a line must begin with one (after cleaning and error
// prefixes) to count.
inline constexpr std::array<std::string_view, 14> certainPhrases = {
    "you've hit your usage limit", "you have hit your usage limit", "you've reached your usage limit",
    "you're out of usage credits", "you are out of usage credits", "you're out of extra usage",
    "your org is out of usage", "your usage allocation has been disabled", "your group's usage limit is set to $0",
    "usage limit reached", "claude usage limit reached", "claude ai usage limit reached",
    "you have exhausted your daily quota", "you've exhausted your daily quota",
};
// Openings whose clause (up to "·", "." or ",") must name a limit or quota.
inline constexpr std::array<std::string_view, 4> openPhrasePrefixes = {
    "you've hit your ", "you have hit your ", "you've reached your ", "you have reached your ",
};
inline constexpr std::array<std::string_view, 7> likelyPhrases = {
    "rate limit reached", "rate limit exceeded", "fast limit reached", "too many requests",
    "429 too many requests", "quota exceeded", "resource_exhausted",
};
// Tried in this order; the longer forms come first.
inline constexpr std::array<std::string_view, 9> errorPrefixes = {
    "api error:", "api error", "stream error:", "stream error", "request failed:",
    "rate_limit_error:", "error:", "429:", "429",
};
// Lines about limits rather than hit by one: documentation, help, settings.
inline constexpr std::array<std::string_view, 9> ignoredContexts = {
    "grace window", "for host", "e.g.", "for example", "example:", "documentation", "docs/", "--help", "man page",
};
// Bullets, tree and box lines and prompt markers drawn before a message.
inline constexpr std::array<char32_t, 26> decorationCharacters = {
    U'\u25CF', U'\u23FA', U'\u23BF', U'\u25CB', U'\u2733', U'\u2717', U'\u2718', U'\u2716', U'\u26A0',
    U'\u26D4', U'\u00D7', U'\u2022', U'\u00B7', U'\u2502', U'\u2503', U'\u258C', U'\u258E', U'\u258F',
    U'\u2514', U'\u251C', U'\u2500', U'\u256D', U'\u2570', U'\u276F', U'\u203A', U'\u00BB',
};
// The Codex vendor's chat site, which names Codex as the provider.
inline constexpr std::string_view codexChatHost = "chatgpt.com";

// Terminal output as received (escape sequences included).
[[nodiscard]] std::optional<RateLimitBlock> detectInTerminalText(std::string_view text, Date now,
                                                                 const Calendar& calendar, const TimeZone& timeZone);

// Drops escape sequences, string sequences (up to BEL or ST) and control
// characters; a tab becomes a space, line feeds stay. Invalid UTF-8 becomes
// U+FFFD.
[[nodiscard]] std::string stripControlSequences(std::string_view text);
// Without leading spaces and decorations, words joined by single spaces.
[[nodiscard]] std::string cleanLine(std::string_view line);
[[nodiscard]] std::optional<RateLimitBlock::Confidence> classifyLine(std::string_view line);
// The text after its first error prefix and any spaces, ":" and "-" after it.
[[nodiscard]] std::optional<std::string> stripErrorPrefix(std::string_view text);
// On a cleaned, lower-cased, prefix-stripped line.
[[nodiscard]] std::optional<RateLimitBlock::Confidence> classifyPhrase(std::string_view line);
[[nodiscard]] RateLimitBlock::Provider provider(std::string_view window);

}  // namespace orvane::RateLimitSignals
