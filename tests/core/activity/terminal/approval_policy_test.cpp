/*
 * Tests the rules around a tool's approval request: how long it may be answered, how its detail is
 * folded and shortened to one line, how that line is put together, and how a decision is read from
 * text. The functions are called directly with fixed dates and strings, so nothing depends on the
 * clock.
 */
#include "core/activity/terminal/approval_policy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/foundation/text.hpp"

namespace orvane::ApprovalPolicy {
namespace {

TEST(ApprovalPolicy, CanActWithinTheWindowOnly) {
    const Date raised = dateFromSeconds(1'750'000'000);
    struct Case { double elapsed; bool waiting, answered, out; };
    // Both ends of the window count as inside: 0 and 900 seconds pass, 900.1 and -1 do not. Inside
    // it, a request that is no longer waiting or is already answered is still refused.
    const Case cases[] = {
        {0, true, false, true},       {899.9, true, false, true},  {900, true, false, true},
        {900.1, true, false, false},  {-1, true, false, false},    {10, false, false, false},
        {10, true, true, false},      {0, false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canAct(raised, raised + std::chrono::duration<double>(c.elapsed), c.waiting, c.answered), c.out)
            << c.elapsed << " waiting " << c.waiting << " answered " << c.answered;
    }
    // Comparisons with NaN are false, so a check that merely rejects values outside the range
    // would let it through. Each date is tried in turn.
    const Date nan = dateFromSeconds(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(canAct(nan, raised, true, false));
    EXPECT_FALSE(canAct(raised, nan, true, false));
}

TEST(ApprovalPolicy, SummarizeFoldsToOneLine) {
    struct Case { const char* name; std::string detail, out; };
    const Case cases[] = {
        {"line feed and tabs", "git commit -m \"x\"\n  &&\t\tgit push", "git commit -m \"x\" && git push"},
        {"ends trimmed", "  \t ls -la \n", "ls -la"},
        {"empty", "", ""},
        {"only blanks", " \n\t  ", ""},
        {"crlf is one gap", "a\r\nb", "a b"},
        {"lone cr stays", "a\rb", "a\rb"},
        {"no-break space stays", "a\xC2\xA0 b", "a\xC2\xA0 b"},
        {"a bidi override and a zero-width space show", "rm \u202Efdp.x\u200B", "rm <U+202E>fdp.x<U+200B>"},
    };
    for (const auto& c : cases) EXPECT_EQ(summarize("Bash", c.detail).detail, c.out) << c.name;
    // The tool name comes back untouched, blanks and line feed included; the folding applies to
    // the detail.
    EXPECT_EQ(summarize("  Bash\n", "x").toolName, "  Bash\n");
}

TEST(ApprovalPolicy, SummarizeShortensAt120Characters) {
    const std::string exact(120, 'a');
    EXPECT_EQ(summarize("Read", exact).detail, exact);
    const Request longer = summarize("Read", exact + "b");
    // The ellipsis counts towards the limit: 121 characters become 119 plus the mark, 120 in all.
    EXPECT_EQ(longer.detail, std::string(119, 'a') + "\xE2\x80\xA6");
    EXPECT_EQ(text::characterCount(longer.detail), 120u);
    // Characters, not bytes: 121 accented letters are cut after 119 of them.
    std::string accented;
    // An e with a combining accent is three bytes and two code points, but one character.
    for (int i = 0; i < 121; ++i) accented += "e\xCC\x81";
    EXPECT_EQ(text::characterCount(summarize("Read", accented).detail), 120u);
    // Blanks are trimmed before the length is judged, so 124 characters shrink to 120 and nothing
    // is cut.
    EXPECT_EQ(summarize("Read", "  " + exact + "  ").detail, exact);
}

TEST(ApprovalPolicy, Line) {
    EXPECT_EQ(line({"Edit", "src/a.c"}), "Edit: src/a.c");
    EXPECT_EQ(line({"WebSearch", ""}), "WebSearch");
}

TEST(ApprovalPolicy, Decisions) {
    EXPECT_EQ(rawValue(Decision::approve), "approve");
    EXPECT_EQ(fromRawValue<Decision>("deny"), Decision::deny);
    EXPECT_EQ(fromRawValue<Decision>("approve"), Decision::approve);
    // Raw values match with their exact case.
    EXPECT_FALSE(fromRawValue<Decision>("Approve"));
    EXPECT_FALSE(fromRawValue<Decision>(""));
}

}  // namespace
}  // namespace orvane::ApprovalPolicy
