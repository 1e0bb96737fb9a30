/*
 * Checks how Gemini chat records become feed entries. A user record gives a prompt or, for a slash
 * command, a notice; an agent record gives its message, if it has text, followed by its tool
 * calls. Records and calls are keyed by id, so a record written again updates its earlier entries
 * where they stand. The last test calls geminiResultText directly, which picks the text shown for
 * a failed call.
 */
#include "core/activity/feed/gemini_feed_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/json.hpp"
#include "tests/core/activity/feed/feed_test_support.hpp"

namespace orvane {
namespace {

using namespace feedtest;

std::vector<Entry> feed(const std::vector<std::string>& lines) {
    return TranscriptFeed::entries(lines, TranscriptFeed::Provider::gemini, 50);
}

// content must be complete JSON, quotes included. extra is pasted right behind it, so it has to
// begin with a comma.
std::string record(const std::string& id, const std::string& type, const std::string& content,
                   const std::string& extra = "", int second = 1) {
    return R"({"id":")" + id + R"(","timestamp":")" + stamp(second) + R"(","type":")" + type + R"(","content":)" +
           content + extra + "}";
}

TEST(GeminiFeed, UserRecords) {
    struct Case { const char* name; std::string content; std::vector<Entry> out; };
    const std::string longCommand = "/" + std::string(120, 'c');
    // The first character after leading blanks decides: "/" makes a notice on one line, "?" gives
    // nothing. The long command has 121 characters and is cut to 96 plus the ellipsis, far below
    // the limit for messages.
    const Case cases[] = {
        {"prompt", R"("  explain this repo\n")", {entry("u", Role::user, "explain this repo", dateAt(1))}},
        {"parts joined", R"([{"text":"one "},{"text":"two"}])", {entry("u", Role::user, "one two", dateAt(1))}},
        {"command", R"(" /memory\nshow")", {entry("u", Role::notice, "/memory show", dateAt(1))}},
        {"slash alone", R"("/")", {entry("u", Role::notice, "/", dateAt(1))}},
        {"long command", "\"" + longCommand + "\"",
         {entry("u", Role::notice, longCommand.substr(0, 96) + kEllipsis, dateAt(1))}},
        {"question mark", R"("?")", {}},
        {"session context", R"("<session_context>cwd</session_context>")", {}},
        {"blank", R"(" \n")", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(feed({record("u", "user", c.content)}), c.out) << c.name;
}

TEST(GeminiFeed, AgentRecordsAndTheirCalls) {
    const std::string calls = R"(,"toolCalls":[)"
                              R"({"id":"c1","name":"read_file","args":{"absolute_path":"/w/a.txt"},"status":"success","timestamp":")" +
                              stamp(3) + R"("},)"
                              R"({"id":"c2","name":"run_shell_command","args":{"command":"npm test"},"status":"cancelled"},)"
                              R"({"id":"c3","name":"write_file","status":"error","result":[{"functionResponse":{"response":{"output":"x"}}}]},)"
                              R"({"id":"c4","name":"glob","status":"error","result":{"error":"  no match  "}},)"
                              R"({},{"name":"no id"}])";
    auto entries = feed({record("g1", "gemini", R"("")", calls, 2)});
    // The empty content gives no message entry. c1 has its own time, second 3; the others take
    // second 2 from the record. "cancelled" counts as a failure just like "error". The list result
    // of c3 gives no text, while the error of c4 is trimmed and shown. Calls without an id are
    // skipped.
    EXPECT_EQ(entries, (std::vector<Entry>{
                           call("c1", Role::tool, "read_file", "/w/a.txt", dateAt(3)),
                           call("c2", Role::error, "run_shell_command", "npm test", dateAt(2)),
                           call("c3", Role::error, "write_file", std::nullopt, dateAt(2)),
                           call("c4", Role::error, "glob", std::nullopt, dateAt(2), "no match"),
                       }));
}

TEST(GeminiFeed, RepeatedIdsReplaceInPlace) {
    auto entries = feed({
        record("g1", "gemini", R"("Let me")", R"(,"toolCalls":[{"id":"c1","name":"read_file","status":"executing"}])"),
        record("u2", "user", R"("and then?")"),
        record("g1", "gemini", R"("Let me read the file.")",
               R"(,"toolCalls":[{"id":"c1","name":"read_file","status":"error","result":"ENOENT: no such file"}])", 4),
    });
    // The third line replaces g1 and c1 at their old positions, so both stay ahead of u2 although
    // their new time, second 4, is later than its second 1.
    EXPECT_EQ(entries, (std::vector<Entry>{
                           entry("g1", Role::assistant, "Let me read the file.", dateAt(4)),
                           call("c1", Role::error, "read_file", std::nullopt, dateAt(4), "ENOENT: no such file"),
                           entry("u2", Role::user, "and then?", dateAt(1)),
                       }));
}

TEST(GeminiFeed, ErrorRecordsAndRecordsThatGiveNothing) {
    auto entries = feed({
        record("e1", "error", R"("[API Error: quota exceeded]")"),
        record("e2", "error", R"("  ")"),
        record("i1", "info", R"("Switched model")"),
        R"({"type":"gemini","content":"no id","toolCalls":[{"id":"c9","name":"ls"}]})",
        R"({"id":"u","type":"user","content":"cut)",
        record("u3", "user", R"("hi")", R"(,"toolCalls":[{"id":"c8","name":"ls"}])"),
    });
    // A record without an id loses its calls too, so c9 is missing, and calls on a user record are
    // ignored, so c8 is missing. The cut line gives nothing although its id and type are readable.
    EXPECT_EQ(entries, (std::vector<Entry>{
                           entry("e1", Role::error, "[API Error: quota exceeded]", dateAt(1)),
                           entry("u3", Role::user, "hi", dateAt(1)),
                       }));
}

TEST(GeminiFeed, NumericTimes) {
    // The rule itself is the trace's; here only that records go through it.
    auto entries = feed({R"({"id":"u1","type":"user","content":"hi","timestamp":1700000000000})",
                         R"({"id":"u2","type":"user","content":"hi","timestamp":0})"});
    // Milliseconds become seconds: 1,700,000,000,000 is read as 1,700,000,000. A time of 0 counts
    // as no time, yet the entry itself is kept.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].at, dateFromSeconds(1'700'000'000.0));
    EXPECT_EQ(entries[1].at, std::nullopt);
}

TEST(GeminiFeed, ResultTexts) {
    struct Case { const char* name; std::string result; std::optional<std::string> text; };
    // text is tried before error, and error before output. A blank text passes on to the next key,
    // but a blank error ends the search, so "out" is not used there.
    const Case cases[] = {
        {"blank text falls through to the error", R"({"text":" ","error":"denied"})", "denied"},
        {"blank error stops", R"({"error":" ","output":"out"})", std::nullopt},
        {"output", R"({"output":"\n out \n"})", "out"},
        {"inner lines kept", R"("line 1\nline 2")", "line 1\nline 2"},
        {"number", "3", std::nullopt},
    };
    json::Parser parser;
    for (const auto& c : cases) {
        auto value = parser.parse(c.result);
        // Every case must parse, so a missing text comes from geminiResultText and not from bad
        // JSON.
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(TranscriptFeed::geminiResultText(*value), c.text) << c.name;
    }
}

}  // namespace
}  // namespace orvane
