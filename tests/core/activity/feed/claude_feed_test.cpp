/*
 * Checks how lines of a Claude transcript become feed entries. Small builders paste together JSON
 * lines, feed() passes them to TranscriptFeed::entries with the Claude provider, and the tests
 * compare the returned entries or their ids with expected ones. Lines given in one call affect
 * each other: generated ids count on across lines, and a later failed result changes the entry of
 * an earlier call. The last test skips the JSON and calls the slash command parser directly.
 */
#include "core/activity/feed/claude_feed_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/activity/feed/feed_test_support.hpp"

namespace orvane {
namespace {

using namespace feedtest;

// Each test here keeps the default limit and expects at most four entries, so 50 does not shape
// any of these results.
std::vector<Entry> feed(const std::vector<std::string>& lines, int limit = 50) {
    return TranscriptFeed::entries(lines, TranscriptFeed::Provider::claude, limit);
}

// A line of the given type whose message content is `content` (JSON text).
std::string line(const std::string& type, const std::string& content, const std::string& extra = R"("uuid":"m1",)",
                 int second = 1) {
    // `extra` is spliced in between two fields, so it must be empty or end with its own comma.
    // Passing it replaces the default, so a caller that still wants a uuid has to repeat it.
    return R"({"type":")" + type + R"(",)" + extra + R"("timestamp":")" + stamp(second) +
           R"(","message":{"role":")" + type + R"(","content":)" + content + "}}";
}
// The text goes in unescaped: quotes, backslashes and newlines must already be in JSON form.
std::string text(const std::string& t) { return R"({"type":"text","text":")" + t + R"("})"; }
std::string use(const std::string& id, const std::string& name, const std::string& input) {
    return R"({"type":"tool_use","id":")" + id + R"(","name":")" + name + R"(","input":)" + input + "}";
}
// `rest` follows the id's closing quote directly, so it has to start with a comma, as in
// `,"is_error":true`.
std::string result(const std::string& id, const std::string& rest) {
    return R"({"type":"tool_result","tool_use_id":")" + id + "\"" + rest + "}";
}

// Ids take the block's position in the content array, counting blocks that give no entry: thinking
// sits at 0, so "Looking." at 1 is m1#1 and "Second." at 3 is m1#3. The tool call keeps its own
// id. Its empty file_path is passed over for the command, whose newline and space become a single
// space.
TEST(ClaudeFeed, AssistantBlocks) {
    auto entries = feed({line("assistant", "[" + std::string(R"({"type":"thinking","thinking":"hm"})") + "," +
                                               text("Looking.") + "," +
                                               use("toolu_1", "Bash", R"({"file_path":"","command":"ls\n -la"})") +
                                               "," + text("Second.") + "]")});
    EXPECT_EQ(entries, (std::vector<Entry>{
                           entry("m1#1", Role::assistant, "Looking.", dateAt(1)),
                           call("toolu_1", Role::tool, "Bash", "ls -la", dateAt(1)),
                           entry("m1#3", Role::assistant, "Second.", dateAt(1)),
                       }));

    // String content and the block at position 0 both get the bare uuid; the suffix starts at
    // position 1. Both lines carry the uuid m1, so the id shows up twice: ids are not made unique
    // across lines.
    auto plain = feed({line("assistant", R"("  Done.\n")"), line("assistant", "[" + text("a") + "," + text("b") + "]")});
    EXPECT_EQ(ids(plain), (std::vector<std::string>{"m1", "m1", "m1#1"}));
}

TEST(ClaudeFeed, GeneratedIdsWithoutUuid) {
    // The sequence grows only with entries made through it: the blank text and
    // the tool call use no number.
    auto entries = feed({
        line("user", R"("first")", ""),
        line("assistant", "[" + text("  ") + "," + use("t1", "Read", "{}") + "," + text("answer") + "]", ""),
        line("user", R"("second")", ""),
    });
    EXPECT_EQ(ids(entries), (std::vector<std::string>{"1", "t1", "2", "3"}));
}

// Unlike an assistant line, a user line gives at most one entry in these cases, and its block
// still keeps its position: the image marker at 0 is skipped, so the next text is m1#1. One
// non-object in the array discards the whole line, even with usable text before it.
TEST(ClaudeFeed, UserTexts) {
    struct Case { const char* name; std::string content; std::vector<Entry> out; };
    const std::string longText(5000, 'w');
    const Case cases[] = {
        {"plain prompt", R"("  fix the build\n")", {entry("m1", Role::user, "fix the build", dateAt(1))}},
        {"long prompt clipped", "\"" + longText + "\"",
         {entry("m1", Role::user, std::string(1200, 'w') + kEllipsis, dateAt(1))}},
        {"slash command with arguments",
         R"("<command-name>/model</command-name>\n<command-message>model</command-message>\n<command-args>opus</command-args>")",
         {entry("m1", Role::notice, "/model opus", dateAt(1))}},
        {"slash command, empty arguments", R"("<command-name>/clear</command-name><command-args></command-args>")",
         {entry("m1", Role::notice, "/clear", dateAt(1))}},
        {"unclosed command tag", R"("<command-name>/model")", {}},
        {"other tag", R"("<local-command-stdout>ok</local-command-stdout>")", {}},
        {"bracket", R"(" [Request interrupted by user]")", {}},
        {"caveat", R"("Caveat: The messages below were generated")", {}},
        {"blank", R"(" \n ")", {}},
        {"first usable block wins", "[" + text("[Image #1]") + "," + text("look at this") + "," + text("and this") + "]",
         {entry("m1#1", Role::user, "look at this", dateAt(1))}},
        {"content of another kind", "5", {}},
        {"array with a non-object", "[" + text("hi") + ",\"x\"]", {}},
    };
    // The whole vector is compared, so an empty `out` demands that the line gives no entry at all.
    for (const auto& c : cases) EXPECT_EQ(feed({line("user", c.content)}), c.out) << c.name;
}

TEST(ClaudeFeed, FailedResultsTurnCallsIntoErrors) {
    // This local string hides the helper of the same name, which is why the table below writes
    // feedtest::call. The second call, t2, never gets a result and shows whether a failure spreads
    // beyond its own id.
    const std::string call = line("assistant", "[" + use("t1", "Bash", R"({"command":"make"})") + "," +
                                                   use("t2", "Read", R"({"file_path":"/a"})") + "]");
    struct Case { const char* name; std::string content; Entry first; };
    // Only a boolean true marks a failure; the string "true" leaves the call as it was. The detail
    // is the trimmed error text, or the first text block that is not blank, and a blank error
    // changes the role without adding a detail.
    const Case cases[] = {
        {"string error", "[" + result("t1", R"(,"is_error":true,"content":"  Exit code 2\nmake: *** failed")") + "]",
         feedtest::call("t1", Role::error, "Bash", "make", dateAt(1), "Exit code 2\nmake: *** failed")},
        {"text blocks", "[" + result("t1", R"(,"is_error":true,"content":[{"type":"text","text":" "},{"type":"text","text":"denied"}])") + "]",
         feedtest::call("t1", Role::error, "Bash", "make", dateAt(1), "denied")},
        {"blank error", "[" + result("t1", R"(,"is_error":true,"content":"  ")") + "]",
         feedtest::call("t1", Role::error, "Bash", "make", dateAt(1))},
        {"success", "[" + result("t1", R"(,"is_error":false,"content":"ok")") + "]",
         feedtest::call("t1", Role::tool, "Bash", "make", dateAt(1))},
        {"is_error as a string", "[" + result("t1", R"(,"is_error":"true","content":"no")") + "]",
         feedtest::call("t1", Role::tool, "Bash", "make", dateAt(1))},
        // A result line gives no user entry, whatever else it holds.
        {"with a text block", "[" + result("t1", R"(,"is_error":true,"content":"x")") + "," + text("please retry") + "]",
         feedtest::call("t1", Role::error, "Bash", "make", dateAt(1), "x")},
    };
    for (const auto& c : cases) {
        // The result comes at second 2 while the expected entries stay at second 1: a failure does
        // not move the call's time.
        auto entries = feed({call, line("user", c.content, R"("uuid":"r1",)", 2)});
        // Two entries mean that the result line added none of its own. It has to be an ASSERT,
        // since the checks below index into the vector.
        ASSERT_EQ(entries.size(), 2u) << c.name;
        EXPECT_EQ(entries[0], c.first) << c.name;
        EXPECT_EQ(entries[1].role, Role::tool) << c.name;
    }
}

TEST(ClaudeFeed, LinesThatGiveNothing) {
    const std::vector<std::string> lines{
        line("assistant", R"("from a sub-agent")", R"("isSidechain":true,)"),
        line("user", R"("meta")", R"("isMeta":true,)"),
        R"({"type":"summary","summary":"Fixing the build","leafUuid":"x"})",
        R"({"type":"system","content":"hook ran","message":{"content":"x"}})",
        R"({"type":"user","message":"not an object"})",
        R"({"type":"user","uuid":"u"})",
        // Not JSON and no tool marker: the raw reading finds nothing either.
        R"({"type":"user","message":{"content":"cut)",
    };
    EXPECT_TRUE(feed(lines).empty());
}

// The flag turns a user line into a notice, clipped at 1200 characters like a prompt. A blank
// summary gives no entry.
TEST(ClaudeFeed, CompactSummaryIsANotice) {
    const std::string summary(1500, 's');
    auto entries = feed({
        line("user", "[" + text(summary) + "]", R"("uuid":"c1","isCompactSummary":true,)"),
        line("user", R"("   ")", R"("uuid":"c2","isCompactSummary":true,)"),
    });
    EXPECT_EQ(entries, (std::vector<Entry>{entry("c1", Role::notice, std::string(1200, 's') + kEllipsis, dateAt(1))}));
}

// Raw reading recovers calls and failures but not prose: the filler text and the huge user prompt
// give no entries, and the failures carry no detail.
TEST(ClaudeFeed, HugeAndBrokenLinesReadRaw) {
    const std::string filler(300'000, 'f');
    // The call in the head is read; the time comes from the tail.
    const std::string hugeCall = R"({"type":"assistant","message":{"content":[)" +
                                 use("t1", "Edit", R"({"file_path":"src/a\tb.c","old_string":"x"})") + "," +
                                 text(filler) + R"(]},"timestamp":")" + stamp(3) + "\"}";
    // Valid JSON with a uuid, yet it is expected to give nothing; a user line of normal length
    // with this shape would give a clipped prompt.
    const std::string hugeText = line("user", "\"" + filler + "\"", R"("uuid":"u9",)");
    // The tool id stands before the filler and is_error after it, so both ends of the line are
    // needed to mark t1 as failed.
    const std::string hugeFailure = R"({"type":"user","timestamp":")" + stamp(4) +
                                    R"(","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":")" +
                                    filler + R"(","is_error":true}]}})";
    // Cut off inside the content string, so it cannot parse as JSON, but the id and is_error come
    // before the cut and are enough to fail t2.
    const std::string brokenFailure = R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t2","is_error":true,"content":"cut)";
    auto entries = feed({hugeCall, hugeText, line("assistant", "[" + use("t2", "Read", "{}") + "]"), hugeFailure,
                         brokenFailure});
    // Entries stay in the order of the calls and keep the calls' times: t1 has second 3 from the
    // end of its own line, not second 4 from its failure. The escaped tab in the path comes out as
    // a space.
    EXPECT_EQ(entries, (std::vector<Entry>{
                           call("t1", Role::error, "Edit", "src/a b.c", dateAt(3)),
                           call("t2", Role::error, "Read", std::nullopt, dateAt(1)),
                       }));
}

// The name tag must open the text at its first character and hold something other than blanks, or
// there is no command, even when arguments follow. Arguments whose closing tag comes before the
// opening one are ignored, leaving just the name.
TEST(ClaudeFeedCommandText, Tags) {
    struct Case { const char* name; std::string text; std::optional<std::string> out; };
    const Case cases[] = {
        {"name only", "<command-name>/compact</command-name>", "/compact"},
        {"name on one line", "<command-name> /re\nview </command-name>", "/re view"},
        {"blank name", "<command-name> </command-name><command-args>x</command-args>", std::nullopt},
        {"args close before open", "<command-name>/a</command-name></command-args><command-args>x", "/a"},
        {"not at the start", " <command-name>/a</command-name>", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TranscriptFeed::claudeCommandText(c.text), c.out) << c.name;
}

}  // namespace
}  // namespace orvane
