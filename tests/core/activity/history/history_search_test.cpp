/*
 * Checks the text search over past sessions and the helpers around it: folding, filters, grouping
 * by calendar day, and the shell commands that resume a session. A search folds query and record
 * text alike, drops records that fail a filter or lack a query word, and orders the rest by score,
 * then recency, then id. A prepared corpus keeps the folded text for repeated searches. The resume
 * checks go both ways, from record to command line and from command line back to identifier.
 */
#include "core/activity/history/history_search.hpp"

#include <gtest/gtest.h>

namespace orvane::SessionHistory {
namespace {

// Title and preview default to empty so that a check scores only the text it names. The default
// project path is searched as well, so a query containing "shop" or "work" would match through it.
SessionRecord rec(std::string id, double last, std::string title = "", std::string preview = "",
                  std::string project = "/work/shop", Provider provider = Provider::claude) {
    return SessionRecord{
        .id = std::move(id),
        .provider = provider,
        .projectPath = std::move(project),
        .title = std::move(title),
        .firstPromptAt = dateFromSeconds(last - 100),
        .lastActivityAt = dateFromSeconds(last),
        .messageCount = 1,
        .approximateTokens = 0,
        .filePath = "/t/x",
        .preview = std::move(preview),
    };
}

std::vector<std::string> ids(const std::vector<SessionRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.id);
    return out;
}

// Pins the locale, because folding depends on it and the expected matches must not.
HistoryQuery query(std::string text) { return HistoryQuery{.text = std::move(text), .locale = "en_US"}; }

TEST(HistorySearch, Scoring) {
    // A word earns 3 in the title, 2 in the project or 1 in the preview; the whole phrase adds 4
    // in the title or 1 in the preview. Every word must be found somewhere, so "no-fix" drops out
    // of the two-word query. In the one-word query "project" has only its path to match, scores 2
    // and comes last despite being the newest.
    const std::vector<SessionRecord> records = {
        rec("both-in-title", 1, "Build fix for CI", "build fix"),
        rec("split", 2, "Build the site", "then fix it"),
        rec("split-phrase", 3, "Build the site", "please build fix"),
        rec("no-fix", 4, "Build the site", "nothing else"),
        rec("project", 5, "Fix", "", "/work/build"),
    };
    // 3+3+4 = 10; project 2+3 = 5; 3+1+1 = 5 (later wins); 3+1 = 4.
    EXPECT_EQ(ids(search(records, query("build fix"))),
              (std::vector<std::string>{"both-in-title", "project", "split-phrase", "split"}));
    // One word earns no phrase bonus: every title match scores 3, then recency.
    EXPECT_EQ(ids(search(records, query("  BUILD "))),
              (std::vector<std::string>{"no-fix", "split-phrase", "split", "both-in-title", "project"}));
}

TEST(HistorySearch, ProjectTextScoresTwo) {
    // The times run against the scores: the title match is the oldest and the preview match the
    // newest. Only the weights 3, 2 and 1 can produce the expected order.
    const std::vector<SessionRecord> records = {
        rec("name", 1, "", "word", "/home/ana/api-gateway"),
        rec("title", 0, "gateway", "", "/x"),
        rec("preview", 2, "", "gateway", "/x"),
    };
    EXPECT_EQ(ids(search(records, query("gateway"))), (std::vector<std::string>{"title", "name", "preview"}));
}

TEST(HistorySearch, FoldsCaseDiacriticsAndWidth) {
    // The four spellings of the same word differ in case, accent, full-width letters and a
    // separate combining accent. They score alike, so recency orders them, and the newest record,
    // "tea", must stay out.
    const std::vector<SessionRecord> records = {
        rec("accented", 3, "Le Café du coin"),
        rec("plain", 2, "cafe menu"),
        rec("wide", 1, "\uFF23\uFF21\uFF26\uFF25 order"),
        rec("decomposed", 0, "cafe\u0301 tab"),
        rec("other", 4, "tea"),
    };
    for (const char* q : {"cafe", "Café", "\uFF23\uFF21\uFF26\uFF25", "CAFE\u0301"})
        EXPECT_EQ(ids(search(records, query(q))), (std::vector<std::string>{"accented", "plain", "wide", "decomposed"}))
            << q;
    // Folding can change the length: the sharp s becomes two letters, and the single titlecase
    // digraph becomes "dz". Offsets in folded text therefore do not map back to the original.
    EXPECT_EQ(foldForSearch("Straße İstanbul ǅ", "en_US"), "strasse istanbul dz");
    // Turkish folds the dotless I on its own.
    EXPECT_EQ(foldForSearch("ISPARTA", "tr_TR"), "\u0131sparta");
    HistoryQuery turkish = query("ısparta");
    // The language code alone is enough to select the Turkish rule; no region is needed.
    turkish.locale = "tr";
    EXPECT_EQ(ids(search(std::vector{rec("t", 0, "ISPARTA")}, turkish)), std::vector<std::string>{"t"});
}

TEST(HistorySearch, CorpusFoldsOnceAndFollowsTheQueryLocale) {
    const SearchCorpus corpus({rec("a", 1, "Café"), rec("b", 2, "ISPARTA")}, "en_US");
    EXPECT_EQ(corpus.folded()[0].title, "cafe");
    // The searchable project text is the folder name, a space, and the full path.
    EXPECT_EQ(corpus.folded()[1].project, "shop /work/shop");
    EXPECT_EQ(ids(search(corpus, query("CAFE"))), std::vector<std::string>{"a"});
    HistoryQuery turkish = query("ısparta");
    turkish.locale = "tr_TR";
    // The corpus was folded for en_US, yet the Turkish query finds its record, so matching goes by
    // the query's locale and not by the one given at construction.
    EXPECT_EQ(ids(search(corpus, turkish)), std::vector<std::string>{"b"});
}

TEST(HistorySearch, EmptyQueryAndFilters) {
    const std::vector<SessionRecord> records = {
        rec("b", 10), rec("a", 10), rec("c", 30),
        rec("codex", 20, "", "", "/work/api", Provider::codex),
    };
    // A query of blanks counts as no query: nothing is scored and all records come back, newest
    // first. "a" and "b" share a time, so the id decides, although "b" was given first.
    EXPECT_EQ(ids(search(records, query(" \n "))), (std::vector<std::string>{"c", "codex", "a", "b"}));

    // With empty text only the filters act. Both time bounds include their own value, so a range
    // from 10 to 10 still holds the two records at 10. The project must equal the path in full; a
    // parent folder matches nothing.
    struct Case {
        const char* name;
        HistoryQuery q;
        std::vector<std::string> want;
    } cases[] = {
        {"provider", {.text = "", .provider = Provider::codex}, {"codex"}},
        {"project exact", {.text = "", .projectPath = "/work/api"}, {"codex"}},
        {"project not a prefix", {.text = "", .projectPath = "/work"}, {}},
        {"from inclusive", {.text = "", .from = dateFromSeconds(20)}, {"c", "codex"}},
        {"from a millisecond later", {.text = "", .from = dateFromSeconds(20.001)}, {"c"}},
        {"to inclusive", {.text = "", .to = dateFromSeconds(20)}, {"codex", "a", "b"}},
        {"range", {.text = "", .from = dateFromSeconds(10), .to = dateFromSeconds(10)}, {"a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(search(records, c.q)), c.want) << c.name;
}

TEST(HistorySearch, GroupByDayInTheCalendarsZone) {
    const auto zone = TimeZone::fromIdentifier("Europe/Berlin");
    // An unknown zone name gives an empty optional, which the next line would dereference.
    ASSERT_TRUE(zone);
    const Calendar calendar(*zone);
    const double lateEvening = secondsSince1970(calendar.date(2025, 3, 10, 23, 59));
    const double afterMidnight = secondsSince1970(calendar.date(2025, 3, 11, 0, 1));
    // The first two times are two minutes apart, 22:59 and 23:01 UTC on the 10th, but Berlin
    // midnight lies between them. "morning" is 00:01 UTC on the 11th, which is why the UTC check
    // below takes only the first two records.
    const std::vector<SessionRecord> records = {
        rec("evening", lateEvening), rec("night", afterMidnight), rec("morning", afterMidnight + 3600),
        rec("same-time", lateEvening),
    };
    const auto groups = groupByDay(records, calendar);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].day, calendar.date(2025, 3, 11));
    EXPECT_EQ(ids(groups[0].records), (std::vector<std::string>{"morning", "night"}));
    EXPECT_EQ(groups[1].day, calendar.date(2025, 3, 10));
    EXPECT_EQ(ids(groups[1].records), (std::vector<std::string>{"evening", "same-time"}));

    // In UTC both Berlin times fall on the 10th.
    EXPECT_EQ(groupByDay(std::span(records).first(2), Calendar(TimeZone::utc())).size(), 1u);
    EXPECT_TRUE(groupByDay({}, calendar).empty());
}

TEST(ResumeCommand, QuotesTheIdentifier) {
    // Outer blanks are trimmed before anything is judged, so " abc-123\n" passes while a newline
    // inside the id gives no command. Single quotes stop the shell from expanding $( ) and
    // backticks. A quote within the id closes the string, adds an escaped quote and reopens it:
    // it's becomes 'it'\''s'. The id with a NUL is built with an explicit length, as the literal
    // would otherwise end there.
    struct Case {
        Provider provider;
        std::string id;
        std::optional<std::string> want;
    } cases[] = {
        {Provider::claude, "abc", "claude --resume 'abc'"},
        {Provider::codex, " abc-123\n", "codex resume 'abc-123'"},
        {Provider::gemini, "g1", "gemini --resume 'g1'"},
        {Provider::claude, "it's", "claude --resume 'it'\\''s'"},
        {Provider::claude, "$(rm -rf ~) `x`", "claude --resume '$(rm -rf ~) `x`'"},
        {Provider::claude, " \t", std::nullopt},
        // Could be taken for an option, or would end the typed line.
        {Provider::claude, "-rf", std::nullopt},
        {Provider::codex, "--help", std::nullopt},
        {Provider::claude, "abc\ntouch x", std::nullopt},
        {Provider::claude, std::string("ab\0c", 4), std::nullopt},
        {Provider::claude, "ab\x1b[2Jc", std::nullopt},
        {Provider::claude, "ab\u0085c", std::nullopt},
        {Provider::claude, "a-b", "claude --resume 'a-b'"},
    };
    for (const auto& c : cases) {
        SessionRecord r = rec(c.id, 0);
        r.provider = c.provider;
        EXPECT_EQ(resumeCommand(r), c.want) << c.id;
    }
}

// The word after the marker is the id, unless it is empty, missing or starts with a dash. A bare
// "resume" counts right after codex but not as the first word or as the value of --model.
TEST(ResumeIdentifier, FindsTheSessionAfterAMarker) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"claude --resume abc", "abc"},
        {"codex resume abc", "abc"},
        {"claude -r \"abc def\"", "abc def"},
        {"claude --resume 'it'\\''s'", "it\\s"},
        {"claude --model x -r\tabc", "abc"},
        {"claude --resume --model x", std::nullopt},
        {"resume abc", std::nullopt},
        {"claude --model resume abc", std::nullopt},
        {"claude --resume", std::nullopt},
        {"claude --resume ''", std::nullopt},
        {"claude", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [command, want] : cases) EXPECT_EQ(resumeIdentifier(command), want) << command;
}

TEST(ShellWords, QuotesAndBlanks) {
    // Spaces and tabs separate words. Quotes join what touches them, so d"e f"g is one word, and
    // an empty pair still makes a word. An unclosed quote runs to the end of the text.
    EXPECT_EQ(shellWords("a  'b c'\t\"\" d\"e f\"g 'open"), (std::vector<std::string>{"a", "b c", "", "de fg", "open"}));
    // A newline does not separate words; it stays inside the word.
    EXPECT_EQ(shellWords("x\ny"), std::vector<std::string>{"x\ny"});
    EXPECT_TRUE(shellWords("   ").empty());
}

}  // namespace
}  // namespace orvane::SessionHistory
