/*
 * Checks how formatText fills "%@" and "%d" from a list of typed arguments. Arguments are used
 * from left to right, and whatever cannot be filled stays in the text as written, so a faulty
 * translation still gives readable output.
 */
#include "core/l10n/format_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace orvane {
namespace {

TEST(FormatText, FillsPlaceholdersInOrder) {
    EXPECT_EQ(formatText("%d%% used", {82}), "82% used");
    EXPECT_EQ(formatText("%@ crashed (code %d)", {"Claude", 3}), "Claude crashed (code 3)");
    EXPECT_EQ(formatText("Context: %@ / %@ before auto-compact (window %@)", {"12k", "160k", "200k"}),
              "Context: 12k / 160k before auto-compact (window 200k)");
    EXPECT_EQ(formatText("Peak %@: %d agents at once", {std::string("Tue"), 4}), "Peak Tue: 4 agents at once");
    EXPECT_EQ(formatText("%d worktrees", {1234567}), "1234567 worktrees");
    EXPECT_EQ(formatText("%d", {-1}), "-1");
    EXPECT_EQ(formatText("%d", {std::numeric_limits<std::int64_t>::min()}), "-9223372036854775808");
    // An unsigned value too large for a signed 64-bit integer is held at that type's maximum
    // instead of turning negative.
    EXPECT_EQ(formatText("%d", {std::numeric_limits<std::uint64_t>::max()}), "9223372036854775807");
    // An 8-bit value must print as a number, not as a character.
    EXPECT_EQ(formatText("%d", {std::uint8_t{200}}), "200");
    EXPECT_EQ(formatText("", {}), "");
}

TEST(FormatText, ArgumentTextIsNeverReadAsAFormat) {
    EXPECT_EQ(formatText("%@ finished", {"%d%@%%%s%n"}), "%d%@%%%s%n finished");
    EXPECT_EQ(formatText("%@ / %@", {"%@", "x"}), "%@ / x");
    // The explicit length keeps the zero byte; built from the literal alone, the string would end
    // after "a".
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(formatText("[%@]", {withNul}), std::string("[a\0b]", 5));
}

TEST(FormatText, MalformedPatternsStaySafe) {
    struct Case { const char* name; const char* pattern; std::string expected; };
    const Case cases[] = {
        {"missing arguments keep their placeholders", "%@ crashed (code %d)", "%@ crashed (code %d)"},
        {"single percent before a space is literal", "75% then 90% of a window", "75% then 90% of a window"},
        {"trailing percent is literal", "100%", "100%"},
        {"unknown conversions are literal", "%s %x %n %ld %1$@", "%s %x %n %ld %1$@"},
        {"double percent is one percent", "%%d", "%d"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatText(c.pattern), c.expected) << c.name;

    EXPECT_EQ(formatText("%@ and %@", {"one"}), "one and %@");
    // Surplus arguments are ignored.
    EXPECT_EQ(formatText("%d", {1, 2, "surplus"}), "1");
    // Each placeholder writes its argument in the argument's own form.
    EXPECT_EQ(formatText("%d / %@", {"text", 7}), "text / 7");
}

}  // namespace
}  // namespace orvane
