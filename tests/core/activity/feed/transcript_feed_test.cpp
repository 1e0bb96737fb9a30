/*
 * Checks the feed parts that do not depend on one transcript format: the entry limit, the
 * FeedState window, generated ids, text clipping, the search in long lines and the JSON form of an
 * entry. append and upsert put entries into the window and record their positions by id;
 * markFailed uses those positions to find a call later. The window is trimmed from the front as it
 * grows, so these tests pin its exact sizes. Claude prompts serve as the simplest input where
 * whole lines are needed.
 */
#include "core/activity/feed/transcript_feed.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activity/feed/feed_reader.hpp"
#include "core/foundation/json.hpp"
#include "tests/core/activity/feed/feed_test_support.hpp"

namespace orvane {
namespace {

using namespace feedtest;
using TranscriptFeed::FeedState;

// text is pasted into JSON unescaped, so it must not hold quotes, backslashes or line breaks.
std::string prompt(const std::string& uuid, const std::string& text = "hello") {
    return R"({"type":"user","uuid":")" + uuid + R"(","message":{"content":")" + text + R"("}})";
}

// The ids count from u0, so the id of an entry tells which line it came from.
std::vector<std::string> prompts(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(prompt("u" + std::to_string(i)));
    return lines;
}

TEST(TranscriptFeedEntries, LimitAndLineFilter) {
    const auto lines = prompts(3);
    EXPECT_TRUE(TranscriptFeed::entries(lines, TranscriptFeed::Provider::claude, 0).empty());
    EXPECT_TRUE(TranscriptFeed::entries(lines, TranscriptFeed::Provider::claude, -5).empty());
    // No trimming: a leading blank makes a line no JSON line.
    const std::vector<std::string> skipped{"", "plain text", " " + prompt("a"), "\t" + prompt("b")};
    EXPECT_TRUE(TranscriptFeed::entries(skipped, TranscriptFeed::Provider::claude, 50).empty());
}

TEST(TranscriptFeedEntries, NewestEntriesOldestFirst) {
    auto entries = TranscriptFeed::entries(prompts(70), TranscriptFeed::Provider::claude, 50);
    ASSERT_EQ(entries.size(), 50u);
    // Of u0 to u69 the last 50 remain, which start at 70 - 50 = 20.
    EXPECT_EQ(entries.front().id, "u20");
    EXPECT_EQ(entries.back().id, "u69");

    auto one = TranscriptFeed::entries(prompts(70), TranscriptFeed::Provider::claude, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].id, "u69");
}

TEST(TranscriptFeedEntries, LargeLimitsAreBoundedByTheWindow) {
    // keep is 5000: past 20,064 entries the window is cut back to 10,032.
    auto entries = TranscriptFeed::entries(prompts(20'065), TranscriptFeed::Provider::claude, 20'000);
    // The limit of 20,000 is not reached. Entry 20,065 sets off the cut, which drops u0 to u10032
    // and keeps 10,032, fewer than the limit would allow.
    ASSERT_EQ(entries.size(), 10'032u);
    EXPECT_EQ(entries.front().id, "u10033");
    EXPECT_EQ(entries.back().id, "u20064");
}

TEST(TranscriptFeedState, TrimDropsTheFrontAndItsIds) {
    // With 1 the window may grow to 68 entries and is then cut to 34. This and the 20,064 and
    // 10,032 for a keep of 5000 both fit four times keep plus 64, and half of that.
    FeedState state(1);
    for (int i = 0; i < 68; ++i) TranscriptFeed::append(entry("e" + std::to_string(i), Role::tool, ""), state);
    EXPECT_EQ(state.window.size(), 68u);
    EXPECT_EQ(state.dropped, 0u);

    TranscriptFeed::append(entry("e68", Role::tool, ""), state);
    ASSERT_EQ(state.window.size(), 34u);
    // 69 entries less the 34 kept makes 35 dropped.
    EXPECT_EQ(state.dropped, 35u);
    EXPECT_EQ(state.window.front().id, "e35");
    EXPECT_FALSE(state.positions.contains("e34"));
    // Positions count from the first entry ever appended and are not rewritten by a trim. The
    // window index is the position less dropped: e35 is at 35 - 35 = 0, and e40 below at 40 - 35 =
    // 5.
    EXPECT_EQ(state.positions.at("e35"), 35u);
    EXPECT_EQ(state.positions.size(), 34u);

    // A call that was dropped can no longer fail.
    TranscriptFeed::markFailed("e3", "boom", state);
    TranscriptFeed::markFailed("e40", "boom", state);
    EXPECT_EQ(state.window[5], entry("e40", Role::error, "boom"));
}

TEST(TranscriptFeedState, RepeatedIdsAffectTheNewestEntry) {
    FeedState state(50);
    TranscriptFeed::append(call("c1", Role::tool, "Bash", "ls"), state);
    TranscriptFeed::append(call("c1", Role::tool, "Read", "a.txt"), state);
    // append does not replace: both entries stay, and the id now leads to the second one.
    ASSERT_EQ(state.window.size(), 2u);

    TranscriptFeed::markFailed("c1", "denied", state);
    EXPECT_EQ(state.window[0], call("c1", Role::tool, "Bash", "ls"));
    EXPECT_EQ(state.window[1], call("c1", Role::error, "Read", "a.txt", std::nullopt, "denied"));
    // An entry that already failed stays as it is.
    TranscriptFeed::markFailed("c1", "again", state);
    EXPECT_EQ(state.window[1].text, "denied");

    // upsert replaces the whole entry, so the tool, target and error role are gone afterwards. An
    // unknown id is appended instead.
    TranscriptFeed::upsert(entry("c1", Role::assistant, "replaced"), state);
    EXPECT_EQ(state.window.size(), 2u);
    EXPECT_EQ(state.window[1], entry("c1", Role::assistant, "replaced"));
    TranscriptFeed::upsert(entry("c2", Role::assistant, "new"), state);
    EXPECT_EQ(state.window.size(), 3u);

    // Only tool entries fail; an empty or missing text keeps the entry's own.
    TranscriptFeed::markFailed("c2", "x", state);
    EXPECT_EQ(state.window[2].role, Role::assistant);
    TranscriptFeed::append(call("c3", Role::tool, "Bash", std::nullopt), state);
    TranscriptFeed::markFailed("c3", "", state);
    EXPECT_EQ(state.window[3], call("c3", Role::error, "Bash", std::nullopt));
    TranscriptFeed::markFailed("unknown", "x", state);
    EXPECT_EQ(state.window.size(), 4u);
}

TEST(TranscriptFeedState, GeneratedIds) {
    FeedState state(50);
    // The order of these calls matters, since they share one sequence. The last call is the
    // fourth, hence "4": an empty id counts as missing, and its index 3 adds no suffix.
    EXPECT_EQ(TranscriptFeed::nextID(std::nullopt, 0, state), "1");
    EXPECT_EQ(TranscriptFeed::nextID("m", 0, state), "m");
    EXPECT_EQ(TranscriptFeed::nextID("m", 2, state), "m#2");
    // The sequence grew with every call, also when the id was used.
    EXPECT_EQ(TranscriptFeed::nextID("", 3, state), "4");
}

TEST(TranscriptFeedClip, CutsAtTheLimit) {
    const std::string a1200(1200, 'a');
    const std::string accent = "e\xCC\x81";  // one character of three bytes
    // 1201 characters in 3603 bytes. The cut must keep 1200 characters, that is 3600 bytes;
    // counting bytes or single code points would cut far too early.
    std::string accents;
    for (int i = 0; i < 1201; ++i) accents += accent;
    struct Case { const char* name; std::string text; std::optional<std::string> out; };
    // Leading white space is dropped before counting, but trailing white space counts toward the
    // limit. After a cut the end is trimmed again: "x", 1199 blanks and "y" make 1201 characters,
    // the cut removes "y", and the blanks go before the ellipsis is added. No-break space and the
    // Unicode line separator count as white space.
    const Case cases[] = {
        {"1201 characters", a1200 + "b", a1200 + kEllipsis},
        {"exactly 1200", a1200, a1200},
        {"1200 then spaces is long", a1200 + "   ", a1200 + kEllipsis},
        {"cut counts characters", accents, accents.substr(0, 1200 * accent.size()) + kEllipsis},
        {"leading blanks do not count", "\n\n  " + a1200, a1200},
        {"white space only", " \n\t\xC2\xA0\r\n", std::nullopt},
        {"long white space only", std::string(3000, ' '), std::nullopt},
        {"ends trimmed, inner breaks kept", "\n  first\n\n second \xE2\x80\xA8\n", "first\n\n second"},
        {"cut lands in trailing blanks", "x" + std::string(1199, ' ') + "y", "x" + kEllipsis},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TranscriptFeed::clip(c.text), c.out) << c.name;
}

TEST(TranscriptFeedWindows, LongLinesAreSeenAtTheirEnds) {
    const std::string marker = "\"type\":\"user\"";
    const std::string line = std::string(16'500, 'x') + marker + std::string(16'000, 'x');
    EXPECT_TRUE(TranscriptFeed::windowsContain(TranscriptFeed::lineWindows(line), marker))
        << "a line of at most 32,768 bytes is searched whole";
    // Two of these and the 13-byte marker make 34,013 bytes, which is past the 32,768 searched
    // whole. In the middle the marker is 17,000 bytes from either end and is missed; at either end
    // it is found.
    const std::string big(17'000, 'x');
    EXPECT_FALSE(TranscriptFeed::windowsContain(TranscriptFeed::lineWindows(big + marker + big), marker));
    EXPECT_TRUE(TranscriptFeed::windowsContain(TranscriptFeed::lineWindows(big + big + marker), marker));
    EXPECT_TRUE(TranscriptFeed::windowsContain(TranscriptFeed::lineWindows(marker + big + big), marker));
}

TEST(TranscriptFeedEntry, EncodesTheNamedKeys) {
    nlohmann::json bare = entry("u1", Role::user, "hi");
    // The comparison covers the whole object, so missing optionals must leave out their keys and
    // not write null.
    EXPECT_EQ(bare, (nlohmann::json{{"id", "u1"}, {"role", "user"}, {"text", "hi"}}));

    // Dates go out the way the application's default coder writes them.
    const Date at = dateFromSeconds(978'307'200.0 + 60.5);
    nlohmann::json full = call("c1", Role::error, "Bash", "ls -la", at, "denied");
    EXPECT_EQ(full, (nlohmann::json{{"id", "c1"}, {"role", "error"}, {"text", "denied"}, {"tool", "Bash"},
                                    {"target", "ls -la"}, {"at", 60.5}}));

    json::Parser parser;
    // One entry without optionals and one with them must survive the way out and back unchanged.
    for (const Entry& e : {entry("u1", Role::notice, "x"), call("c1", Role::tool, "Read", "a", at)}) {
        auto parsed = parser.parse(json::dump(nlohmann::json(e)));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(TranscriptFeed::entryFromJson(*parsed), e);
    }
}

TEST(TranscriptFeedEntry, DecodingErrors) {
    struct Case { const char* name; std::string text; bool decodes; };
    // Null and missing are the same for optional keys, but an optional of the wrong type rejects
    // the whole entry and is not just dropped.
    const Case cases[] = {
        {"null optionals", R"({"id":"a","role":"tool","text":"","tool":null,"target":null,"at":null})", true},
        {"missing text", R"({"id":"a","role":"user"})", false},
        {"unknown role", R"({"id":"a","role":"system","text":""})", false},
        {"id not a string", R"({"id":1,"role":"user","text":""})", false},
        {"tool of another type", R"({"id":"a","role":"tool","text":"","tool":5})", false},
        {"at as a string", R"({"id":"a","role":"tool","text":"","at":"2025-01-01T00:00:00Z"})", false},
        {"not an object", R"(["a"])", false},
    };
    json::Parser parser;
    for (const auto& c : cases) {
        auto parsed = parser.parse(c.text);
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(TranscriptFeed::entryFromJson(*parsed).has_value(), c.decodes) << c.name;
    }
}

TEST(TranscriptFeedProvider, RawValues) {
    EXPECT_EQ(fromRawValue<TranscriptFeed::Provider>("codex"), TranscriptFeed::Provider::codex);
    // Matching is case-sensitive.
    EXPECT_EQ(fromRawValue<TranscriptFeed::Provider>("Claude"), std::nullopt);
    EXPECT_EQ(rawValue(TranscriptFeed::Provider::gemini), "gemini");
    EXPECT_EQ(fromRawValue<TranscriptFeed::Role>("notice"), Role::notice);
    EXPECT_EQ(fromRawValue<TranscriptFeed::Role>("shell"), std::nullopt);
}

}  // namespace
}  // namespace orvane
