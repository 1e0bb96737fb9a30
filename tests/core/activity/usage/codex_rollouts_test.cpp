/*
 * Checks, with made-up folders, times and bytes and no disk access, the steps that lead from a
 * date to one quota reading. A day offset becomes a folder name in the calendar's zone, folders
 * are walked back from today until enough candidates are found, and candidates are ranked by
 * modification time. The end of a file is cut into whole lines, and of the readings from several
 * files one is kept. The tests share no state, so their order does not matter.
 */
#include "core/activity/usage/codex_rollouts.hpp"

#include <gtest/gtest.h>

#include <map>

namespace orvane {
namespace {

using CodexRollouts::Candidate;

TEST(CodexRollouts, DayFoldersFollowTheLocalCalendar) {
    const Calendar berlin(*TimeZone::fromIdentifier("Europe/Berlin"));
    // 2025-05-31T22:30Z is already June 1st in Berlin.
    const Date june1 = dateFromSeconds(static_cast<double>(daysFromCivil(2025, 5, 31)) * 86400 + 22.5 * 3600);
    EXPECT_EQ(CodexRollouts::dayFolder(june1, berlin, 0), "2025/06/01");
    EXPECT_EQ(CodexRollouts::dayFolder(june1, berlin, 1), "2025/05/31");
    EXPECT_EQ(CodexRollouts::dayFolder(june1, Calendar(TimeZone::utc()), 0), "2025/05/31");
    // Just after midnight on the day after the spring change (a 23-hour day):
    // stepping back by calendar day still names March 30th.
    const Date march31 = berlin.date(2025, 3, 31, 0, 30);
    // 00:30 on March 31st in Berlin is 22:30Z on the 30th. Going back 86400 seconds gives 22:30Z
    // on the 29th, which is 23:30 local time on the 29th, so plain subtraction would skip the
    // folder of March 30th.
    EXPECT_EQ(CodexRollouts::dayFolder(march31, berlin, 1), "2025/03/30");
    EXPECT_EQ(CodexRollouts::dayFolder(march31, berlin, 2), "2025/03/29");
    EXPECT_EQ(CodexRollouts::dayFolder(march31, berlin, 7), "2025/03/24");
}

TEST(CodexRollouts, ListingStopsPastSevenFilesOrAfterEightDays) {
    const Calendar utc(TimeZone::utc());
    const Date now = dateFromSeconds(static_cast<double>(daysFromCivil(2025, 6, 10)) * 86400 + 3600);
    struct Case {
        const char* name;
        std::map<std::string, int> filesPerDay;
        std::vector<std::string> listed;
        std::size_t found;
    };
    // Seven files are not enough to stop, so the next folder is listed too and 7 + 1 gives 8. With
    // 2 files in all, the walk goes on past their folder and ends at 2025/06/03, the eighth folder
    // counting today's.
    const Case cases[] = {
        {"eight today", {{"2025/06/10", 8}}, {"2025/06/10"}, 8},
        {"seven today", {{"2025/06/10", 7}, {"2025/06/09", 1}}, {"2025/06/10", "2025/06/09"}, 8},
        {"six days back",
         {{"2025/06/04", 2}},
         {"2025/06/10", "2025/06/09", "2025/06/08", "2025/06/07", "2025/06/06", "2025/06/05", "2025/06/04",
          "2025/06/03"},
         2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> listed;
        // The callback stands in for the disk and notes each day it is asked for, so the order of
        // the folders and the point where the walk stops can both be compared.
        const auto found = CodexRollouts::collect(now, utc, [&](const std::string& day) {
            listed.push_back(day);
            std::vector<Candidate> files;
            const auto it = c.filesPerDay.find(day);
            for (int i = 0; it != c.filesPerDay.end() && i < it->second; ++i) files.push_back({day + std::to_string(i), 1.0});
            return files;
        });
        EXPECT_EQ(listed, c.listed) << c.name;
        EXPECT_EQ(found.size(), c.found) << c.name;
    }
}

TEST(CodexRollouts, NewestSixByModificationTime) {
    std::vector<Candidate> files = {{"a", 5.0}, {"b", std::nullopt}, {"c", 9.0}, {"d", 5.0}, {"e", 1.0},
                                    {"f", 7.0}, {"g", 2.0},          {"h", 3.0}};
    // Eight candidates for six places: "e" (1.0) and "b" (no time) drop out. "a" and "d" share 5.0
    // and must come out in this order, so the ranking has to be deterministic for equal times.
    EXPECT_EQ(CodexRollouts::newest(files), (std::vector<std::string>{"c", "f", "a", "d", "h", "g"}));
    // A missing time ranks behind a known one but does not exclude the file while there is room.
    EXPECT_EQ(CodexRollouts::newest({{"x", std::nullopt}, {"y", 1.0}}), (std::vector<std::string>{"y", "x"}));
}

TEST(CodexRollouts, RolloutNames) {
    for (const char* yes : {"rollout-2025-06-01.jsonl", "a.jsonl"}) EXPECT_TRUE(CodexRollouts::isRollout(yes)) << yes;
    for (const char* no : {"a.json", "a.jsonl.bak", ".jsonl", "jsonl", "a.JSONL"}) {
        EXPECT_FALSE(CodexRollouts::isRollout(no)) << no;
    }
}

TEST(CodexRollouts, TailLines) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string bytes;
        bool cut;
        Lines out;
    };
    // A final feed leaves an empty last line, while empty input gives no lines at all. With a cut,
    // everything up to and including the first feed is dropped before the UTF-8 check, and one bad
    // byte in what remains discards the whole result.
    const Case cases[] = {
        {"whole file", "{\"a\":1}\n{\"b\":2}\n", false, {"{\"a\":1}", "{\"b\":2}", ""}},
        {"no final feed", "x\ny", false, {"x", "y"}},
        {"cut: the partial line goes", "tail of a line\nwhole\n", true, {"whole", ""}},
        // The cut fell inside "é": only the partial line is lost, not the file.
        {"cut inside a character", "\xA9t\xC3\xA9\nnext \xC3\xA9\n", true, {"next \xC3\xA9", ""}},
        {"cut without any feed", "no feed at all", true, {}},
        {"invalid UTF-8 after the cut", "x\nbad \xFF\n", true, {}},
        {"invalid UTF-8 in a whole file", "\xC3(\n", false, {}},
        {"empty", "", false, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(CodexRollouts::tailLines(c.bytes, c.cut), c.out) << c.name;
}

TEST(CodexRollouts, LatestCaptureWins) {
    auto reading = [](std::optional<double> at, double percent) {
        // The percentage serves as a tag that shows which reading survived.
        return CodexQuota{{{QuotaWindow::Provider::codex, QuotaWindow::Kind::session, percent, std::nullopt, std::nullopt}},
                          std::nullopt,
                          at ? std::optional(dateFromSeconds(*at)) : std::nullopt};
    };
    struct Case {
        const char* name;
        std::vector<CodexQuota> readings;  // newest file first
        double percent;
    };
    const Case cases[] = {
        {"later capture in an older file", {reading(600, 1), reading(900, 2)}, 2},
        {"earlier capture in an older file", {reading(900, 1), reading(600, 2)}, 1},
        {"equal captures keep the newer file's", {reading(900, 1), reading(900, 2)}, 1},
        {"no capture time replaces", {reading(900, 1), reading(std::nullopt, 2)}, 2},
        {"and is replaced", {reading(std::nullopt, 1), reading(100, 2)}, 2},
    };
    for (const auto& c : cases) {
        std::optional<CodexQuota> kept;
        // Nothing is kept at first, so the first reading fills the slot and later ones have to
        // displace it.
        for (const auto& r : c.readings) CodexRollouts::keepLatest(kept, r);
        ASSERT_TRUE(kept) << c.name;
        EXPECT_EQ(kept->windows[0].percent, c.percent) << c.name;
    }
}

}  // namespace
}  // namespace orvane
