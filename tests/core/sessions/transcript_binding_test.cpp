/*
 * Checks how a waiting agent session is tied to the transcript file it writes. A folder name comes
 * from the project path, the files in it are narrowed by birth time, claims and rival sessions,
 * and the orders that come back are indices into the candidate list, earliest birth first. Further
 * tests take up a bound file's successor, day folders, resume ids and text cut at arbitrary bytes.
 * Times are offsets in seconds from one fixed start, so no result depends on the clock.
 */
#include "core/sessions/transcript_binding.hpp"

#include <gtest/gtest.h>

namespace orvane::TranscriptBinding {
namespace {

const Date kStart = dateFromSeconds(1'750'000'000.0);
Date at(double offset) { return kStart + std::chrono::duration<double>(offset); }

// Each UTF-16 unit other than an ASCII letter or digit becomes one dash and runs are not merged,
// so the slash, ä and underscore in the /home/x path give three dashes in a row.
TEST(TranscriptBinding, ClaudeFolderName) {
    struct Case {
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"/Users/ann/my app.web", "-Users-ann-my-app-web"},
        {"/srv/café/app", "-srv-caf--app"},       // é is one UTF-16 unit, and two UTF-8 bytes
        {"/srv/a😀b", "-srv-a--b"},              // beyond the BMP: a surrogate pair
        {"/home/x/ä_1", "-home-x---1"},          // letters outside ASCII count as others
        {"/", "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(claudeFolderName(c.path), c.expected) << c.path;
}

// Past the limit a folder matches on the shared 200 characters plus a suffix, whatever that suffix
// says. Two long paths can therefore match the same folder, so needsCwdCheck flags such names.
TEST(TranscriptBinding, LongClaudeFolderNamesMatchOnTheirFirst200Characters) {
    const std::string longName = claudeFolderName("/" + std::string(250, 'a'));
    ASSERT_TRUE(needsCwdCheck(longName));
    const std::string prefix = longName.substr(0, claudeFolderNameLimit);
    EXPECT_TRUE(matchesClaudeFolder(prefix + "-1x9k2", longName));
    EXPECT_TRUE(matchesClaudeFolder(prefix + "-other-hash", longName));
    EXPECT_FALSE(matchesClaudeFolder(prefix, longName));
    EXPECT_FALSE(matchesClaudeFolder("b" + prefix.substr(1) + "-1x9k2", longName));

    // Below the limit only an equal name matches; a suffix makes it another folder.
    const std::string shortName = claudeFolderName("/srv/app");
    EXPECT_FALSE(needsCwdCheck(shortName));
    EXPECT_TRUE(matchesClaudeFolder("-srv-app", shortName));
    EXPECT_FALSE(matchesClaudeFolder("-srv-app-x", shortName));
}

TEST(TranscriptBinding, NamesProjectAsCwd) {
    const std::vector<std::string> head = {
        R"({"type":"summary"})",
        R"({"type":"user","cwd":"/srv/app","sessionId":"s"})",
        R"({"type":"user","cwd":"/srv/other"})",
    };
    EXPECT_TRUE(namesProjectAsCwd(head, "/srv/app"));
    EXPECT_FALSE(namesProjectAsCwd(head, "/srv/other"));  // the first one counts
    EXPECT_FALSE(namesProjectAsCwd(std::vector<std::string>{}, "/srv/app"));
}

// A birth counts from start − 5 s on, so -4.9 passes and -5.1 does not; a file without a birth
// time is left out. Indices 0 and 5 share the birth 30 and come out in that order.
TEST(TranscriptBinding, BindingOrderTakesTheEarliestBornFromFiveSecondsBefore) {
    const std::vector<Candidate> candidates = {
        {"/p/late.jsonl", at(30)},
        {"/p/before-allowance.jsonl", at(-5.1)},
        {"/p/within-allowance.jsonl", at(-4.9)},
        {"/p/no-birth.jsonl", std::nullopt},
        {"/p/claimed.jsonl", at(-1)},
        {"/p/tie-a.jsonl", at(30)},
    };
    const std::set<std::string> claimed = {"/p/claimed.jsonl"};
    EXPECT_EQ(bindingOrder(candidates, claimed, kStart), (std::vector<std::size_t>{2, 0, 5}));
    EXPECT_EQ(bindingOrder(candidates, {}, kStart), (std::vector<std::size_t>{2, 4, 0, 5}));
}

// This session started at 0; another waits in the same folder.
TEST(TranscriptBinding, AFileAnotherWaitingSessionCouldOwnIsNobodysYet) {
    const std::vector<Candidate> candidates = {
        {"/p/early.jsonl", at(10)},
        {"/p/late.jsonl", at(60)},
        {"/p/0190-b.jsonl", at(20)},
    };
    struct Case {
        const char* name;
        std::vector<Contender> others;
        std::vector<std::size_t> expected;
    };
    // A rival that may take new files bars births from its own start − 5 s on. Started at 30, it
    // bars from 25: births 10 and 20 stay, 60 goes. At 15.1 the bar is 10.1 and only 10 stays; at
    // 14.9 it is 9.9 and nothing does. A resume id bars the file of that name too, and with the
    // flag set that file alone.
    const Case cases[] = {
        {"alone", {}, {0, 2, 1}},
        {"the other started later: only what came before it", {{at(30), std::nullopt, false}}, {0, 2}},
        {"born just beyond the allowance before its start", {{at(15.1), std::nullopt, false}}, {0}},
        {"born within the allowance before its start", {{at(14.9), std::nullopt, false}}, {}},
        {"the other started first: everything is ambiguous", {{at(-100), std::nullopt, false}}, {}},
        {"the other takes only its own id", {{at(-100), "0190-b", true}}, {0, 1}},
        {"the other resumes an id, and may take new files too", {{at(30), "0190-b", false}}, {0}},
    };
    for (const auto& c : cases) EXPECT_EQ(unambiguousOrder(candidates, {}, kStart, c.others), c.expected) << c.name;
    EXPECT_EQ(unambiguousOrder(candidates, {"/p/early.jsonl"}, kStart, cases[1].others), (std::vector<std::size_t>{2}));
}

// Both matching stems end in the id with other text before it, and the first unclaimed one in list
// order wins.
TEST(TranscriptBinding, ResumeMatchIgnoresBirthButNotClaims) {
    const std::vector<Candidate> candidates = {
        {"/p/aaa.jsonl", at(-1000)},
        {"/p/rollout-2025-abc123.jsonl", std::nullopt},
        {"/p/xabc123.jsonl", at(-1000)},
    };
    EXPECT_EQ(resumeMatch(candidates, {}, "abc123"), 1u);
    EXPECT_EQ(resumeMatch(candidates, {"/p/rollout-2025-abc123.jsonl"}, "abc123"), 2u);
    EXPECT_EQ(resumeMatch(candidates, {}, "ABC123"), std::nullopt);  // case-sensitive
    EXPECT_EQ(resumeMatch(candidates, {}, "jsonl"), std::nullopt);   // the stem only
    // An empty id would fit any name, so it has to match none.
    EXPECT_EQ(resumeMatch(candidates, {}, ""), std::nullopt);
}

// With M = 100 a birth must come after 98, so 98.1 passes. The bound file, born at 99, fits too
// and is left out by its path. At 130 the survivors are 31.9 and 10 seconds old; at 180 the
// younger is exactly 60 and no longer counts.
TEST(TranscriptBinding, SuccessorOrder) {
    const Date boundModified = at(100);
    const Date now = at(130);
    const std::vector<Candidate> candidates = {
        {"/p/bound.jsonl", at(99)},
        {"/p/born-before-write.jsonl", at(97.9)},  // not after M − 2 s
        {"/p/new.jsonl", at(120)},
        {"/p/just-after-slack.jsonl", at(98.1)},
        {"/p/claimed.jsonl", at(110)},
        {"/p/no-birth.jsonl", std::nullopt},
    };
    EXPECT_EQ(successorOrder(candidates, "/p/bound.jsonl", {"/p/claimed.jsonl"}, boundModified, kStart, now),
              (std::vector<std::size_t>{3, 2}));
    // Seen 60 s or more after its birth, a file is never a successor.
    EXPECT_EQ(successorOrder(candidates, "/p/bound.jsonl", {"/p/claimed.jsonl"}, boundModified, kStart, at(180)),
              (std::vector<std::size_t>{}));
    // Nor one born before the session's allowance.
    EXPECT_EQ(successorOrder(candidates, "/p/bound.jsonl", {"/p/claimed.jsonl"}, at(-10), at(200), at(210)),
              (std::vector<std::size_t>{}));
}

// Lists the day of the start, the day after it and today without repeats, which covers a session
// that starts just before midnight and writes after it.
TEST(TranscriptBinding, CodexDayFolders) {
    const TimeZone berlin = *TimeZone::fromIdentifier("Europe/Berlin");
    const Calendar calendar(berlin);
    struct Case {
        const char* name;
        Date started;
        Date now;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"late evening: that day and the next", calendar.date(2025, 12, 31, 23, 59, 58), calendar.date(2026, 1, 1, 0, 0, 1),
         {"2025/12/31", "2026/01/01"}},
        {"two days on: today as well", calendar.date(2025, 3, 1, 10), calendar.date(2025, 3, 3, 9),
         {"2025/03/01", "2025/03/02", "2025/03/03"}},
        // 23:30 UTC is already the next day in Berlin.
        {"local zone, not UTC", dateFromSeconds(1'750'030'200.0), dateFromSeconds(1'750'030'200.0),
         {"2025/06/16", "2025/06/17"}},
    };
    for (const auto& c : cases) EXPECT_EQ(codexDayFolders(c.started, c.now, berlin), c.expected) << c.name;
}

// In a Codex name both the timestamp and the id contain dashes, so the id can't be found by
// cutting at the last dash.
TEST(TranscriptBinding, ResumeIDFromFileName) {
    const std::string uuid = "0190abcd-1234-7def-8123-456789abcdef";
    EXPECT_EQ(resumeIDFromFileName(SessionKind::claude, "/p/" + uuid + ".jsonl"), uuid);
    EXPECT_EQ(resumeIDFromFileName(SessionKind::codex, "/d/rollout-2025-06-16T10-00-00-" + uuid + ".jsonl"), uuid);
    EXPECT_EQ(resumeIDFromFileName(SessionKind::codex, "/d/rollout-short.jsonl"), std::nullopt);
    EXPECT_EQ(resumeIDFromFileName(SessionKind::gemini, "/d/session-x.jsonl"), std::nullopt);
    // Gemini's id comes from the contents, and a later line does not stand in for the first.
    EXPECT_EQ(geminiResumeID("{\"sessionId\":\"g-1\",\"x\":1}\n{\"sessionId\":\"g-2\"}"), "g-1");
    EXPECT_EQ(geminiResumeID("{\"x\":1}\n{\"sessionId\":\"g-2\"}"), std::nullopt);
}

// A character has at most three continuation bytes, so a tail that starts inside the file drops up
// to three of them. Of four 0x80 bytes one is left and becomes a replacement before the z.
TEST(TranscriptBinding, DecodingRepairsCutCharacters) {
    const std::string e = "é";        // C3 A9
    const std::string euro = "€";     // E2 82 AC
    const std::string emoji = "😀";   // F0 9F 98 80
    struct Case {
        const char* name;
        std::string bytes;
        bool inside;
        std::string tail;
    };
    const Case cases[] = {
        {"tail starting in a 2-byte character", e.substr(1) + "ab", true, "ab"},
        {"tail starting in a 4-byte character", emoji.substr(1) + "{\"a\":1}", true, "{\"a\":1}"},
        {"continuation bytes at the file's start are invalid", e.substr(1) + "ab", false, "\uFFFDab"},
        {"an invalid byte in the middle blanks one character", "a\xFF" + euro + "b", true, "a\uFFFD" + euro + "b"},
        {"more than three stray bytes: one replacement each", "\x80\x80\x80\x80z", true, "\uFFFDz"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeTail(c.bytes, c.inside), c.tail) << c.name;

    EXPECT_EQ(decodeHead("ab" + euro.substr(0, 2)), "ab");
    EXPECT_EQ(decodeHead("ab" + emoji.substr(0, 3)), "ab");
    EXPECT_EQ(decodeHead("ab" + emoji), "ab" + emoji);
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    EXPECT_EQ(decodeHead("a\xFF" "b" + e.substr(0, 1)), "a\uFFFDb");
}

// A final newline leaves an empty last piece, while an empty text gives no pieces at all.
TEST(TranscriptBinding, SplitLinesKeepsEmptyPieces) {
    EXPECT_EQ(splitLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(splitLines("x"), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(splitLines("").empty());
}

}  // namespace
}  // namespace orvane::TranscriptBinding
