/*
 * Feeds diff text to UnifiedDiff::parse and compares the files, hunks and numbered lines that come
 * back. The tests go from git and plain headers through binary files to hunk bodies and hunk
 * headers, where the counts in a header decide how far its body reaches. The last part covers the
 * NUL-separated name-status listing: parseNameStatus reads it, and attachExactPaths hands its
 * paths to the parsed files when both lists agree. Damaged input gives an empty result or nullopt,
 * or keeps what could be read.
 */
#include "core/git/unified_diff.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvane {
namespace {

using Kind = DiffLineKind;
using Status = DiffFileStatus;

// Context lines exist on both sides and carry two numbers. An addition has just a new number and a
// deletion just an old one; the other stays empty.
DiffLine context(std::string text, std::int64_t oldNumber, std::int64_t newNumber) {
    return {Kind::context, std::move(text), oldNumber, newNumber};
}
DiffLine addition(std::string text, std::int64_t newNumber) { return {Kind::addition, std::move(text), std::nullopt, newNumber}; }
DiffLine deletion(std::string text, std::int64_t oldNumber) { return {Kind::deletion, std::move(text), oldNumber, std::nullopt}; }

TEST(UnifiedDiff, TextWithoutHeadersGivesNoFiles) {
    // None of these lines opens a file, not even "index", which counts only inside a file that a
    // header has already started.
    for (const char* text : {"", "\n", "\n\n\n", "hello\nworld\n", "index 1234..5678 100644\n"})
        EXPECT_TRUE(UnifiedDiff::parse(text).empty()) << text;
}

TEST(UnifiedDiff, GitFormsOfCreatedDeletedAndModifiedFiles) {
    const std::string text =
        "diff --git a/new.txt b/new.txt\n"
        "new file mode 100644\n"
        "index 0000000..3b18e51\n"
        "--- /dev/null\n"
        "+++ b/new.txt\n"
        "@@ -0,0 +1,2 @@\n"
        "+one\n"
        "+two\n"
        "diff --git a/gone.txt b/gone.txt\n"
        "deleted file mode 100644\n"
        "--- a/gone.txt\n"
        "+++ /dev/null\n"
        "@@ -3,2 +0,0 @@\n"
        "-x\n"
        "-y\n"
        "diff --git a/src/main.cpp b/src/main.cpp\n"
        "index 1111111..2222222 100644\n"
        "--- a/src/main.cpp\n"
        "+++ b/src/main.cpp\n"
        "@@ -10,3 +10,3 @@ int main() {\n"
        " a\n"
        "-b\n"
        "+c\n"
        " d\n";
    // Each entry lists old path, new path, status, hunks, additions, deletions and the binary
    // flag. In the last file the sides advance separately: after context at 10 and 10, the
    // deletion takes old 11 and the addition new 11, so the next context line is 12 on both.
    // /dev/null turns into a missing path.
    const std::vector<DiffFile> expected{
        {std::nullopt, "new.txt", Status::added,
         {{"@@ -0,0 +1,2 @@", std::nullopt, 0, 0, 1, 2, {addition("one", 1), addition("two", 2)}}}, 2, 0, false},
        {"gone.txt", std::nullopt, Status::deleted,
         {{"@@ -3,2 +0,0 @@", std::nullopt, 3, 2, 0, 0, {deletion("x", 3), deletion("y", 4)}}}, 0, 2, false},
        {"src/main.cpp", "src/main.cpp", Status::modified,
         {{"@@ -10,3 +10,3 @@ int main() {", "int main() {", 10, 3, 10, 3,
           {context("a", 10, 10), deletion("b", 11), addition("c", 11), context("d", 12, 12)}}},
         1, 1, false},
    };
    EXPECT_EQ(UnifiedDiff::parse(text), expected);
    // The new path is the one shown; a deleted file has none, so the old path takes its place.
    EXPECT_EQ(UnifiedDiff::parse(text)[2].displayPath(), "src/main.cpp");
    EXPECT_EQ(UnifiedDiff::parse(text)[1].displayPath(), "gone.txt");
}

TEST(UnifiedDiff, PathsOfGitHeaders) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> oldPath, newPath;
        Status status;
    };
    // A git header doesn't mark where its first name ends. If both halves around the middle space
    // name the same file they are taken, so "a/x b/y b/x b/y" is the single name "x b/y". Failing
    // that, the first " b/" splits, and without one the file has no paths. The lines after the
    // header are more exact and replace its paths: rename lines are taken as they stand, while ---
    // and +++ lose their prefix, anything from a tab on, and trailing spaces.
    const Case cases[] = {
        {"one name with a space", "diff --git a/my file.txt b/my file.txt\n", "my file.txt", "my file.txt", Status::modified},
        {"a name holding \" b/\"", "diff --git a/x b/y b/x b/y\n", "x b/y", "x b/y", Status::modified},
        {"two names: the first \" b/\" splits", "diff --git a/one b/two\n", "one", "two", Status::modified},
        {"no \" b/\" and no middle", "diff --git a/x c/yy\n", std::nullopt, std::nullopt, Status::modified},
        {"rename with spaces, taken verbatim",
         "diff --git a/old name.txt b/new name.txt\nsimilarity index 100%\nrename from old name.txt\nrename to new name.txt\n",
         "old name.txt", "new name.txt", Status::renamed},
        {"quoted names keep their escapes", "diff --git \"a/caf\\303\\251.txt\" \"b/caf\\303\\251.txt\"\n",
         "caf\\303\\251.txt", "caf\\303\\251.txt", Status::modified},
        {"--- and +++ replace the header's paths", "diff --git a/a b/a\n--- a/old\tstamp\n+++ b/new \n", "old", "new",
         Status::modified},
    };
    for (const Case& c : cases) {
        const auto files = UnifiedDiff::parse(c.text);
        // Has to be an assertion, because the checks below index files[0].
        ASSERT_EQ(files.size(), 1u) << c.name;
        EXPECT_EQ(files[0].oldPath, c.oldPath) << c.name;
        EXPECT_EQ(files[0].newPath, c.newPath) << c.name;
        EXPECT_EQ(files[0].status, c.status) << c.name;
        EXPECT_TRUE(files[0].hunks.empty()) << c.name;
    }
}

TEST(UnifiedDiff, BinaryFiles) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> oldPath, newPath;
        Status status;
    };
    // The binary flag and the status are separate: a new or deleted binary file keeps added or
    // deleted, and the status is binary only when no mode line has set another. Paths from a git
    // header also stay, so a new image has both names; without that header /dev/null leaves the
    // old path missing. "GIT binary patch" can start a file that has no name at all.
    const Case cases[] = {
        {"changed", "diff --git a/img.png b/img.png\nBinary files a/img.png and b/img.png differ\n", "img.png", "img.png",
         Status::binary},
        {"after new file mode", "diff --git a/i.png b/i.png\nnew file mode 100644\nBinary files /dev/null and b/i.png differ\n",
         "i.png", "i.png", Status::added},
        {"without a git header", "Binary files /dev/null and b/i.png differ\n", std::nullopt, "i.png", Status::binary},
        {"GIT binary patch names nothing", "GIT binary patch\nliteral 5\n", std::nullopt, std::nullopt, Status::binary},
        {"deleted", "diff --git a/d.bin b/d.bin\ndeleted file mode 100644\nBinary files a/d.bin and /dev/null differ\n",
         "d.bin", "d.bin", Status::deleted},
    };
    for (const Case& c : cases) {
        const auto files = UnifiedDiff::parse(c.text);
        ASSERT_EQ(files.size(), 1u) << c.name;
        EXPECT_TRUE(files[0].isBinary) << c.name;
        EXPECT_EQ(files[0].status, c.status) << c.name;
        EXPECT_EQ(files[0].oldPath, c.oldPath) << c.name;
        EXPECT_EQ(files[0].newPath, c.newPath) << c.name;
    }
}

TEST(UnifiedDiff, PlainDiffsStartFilesAtTheirMinusLine) {
    // With no "diff --git" line, the second "---" has to start the next file. It can do so because
    // the first hunk is complete: "-1 +1" means one line on each side, and both have been read.
    // Names end at the tab before the time stamp.
    const std::string text =
        "--- a.txt\t2024-01-01 10:00:00.000000000 +0100\n"
        "+++ a.txt\t2024-01-02 10:00:00.000000000 +0100\n"
        "@@ -1 +1 @@\n"
        "-old\n"
        "+new\n"
        "--- /dev/null\t1970-01-01 00:00:00 +0000\n"
        "+++ b.txt\t2024-01-02 10:00:00 +0100\n"
        "@@ -0,0 +1 @@\n"
        "+b\n";
    const auto files = UnifiedDiff::parse(text);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].oldPath, "a.txt");
    EXPECT_EQ(files[0].newPath, "a.txt");
    EXPECT_EQ(files[0].status, Status::modified);
    EXPECT_EQ(files[1].oldPath, std::nullopt);
    EXPECT_EQ(files[1].newPath, "b.txt");
    EXPECT_EQ(files[1].status, Status::added);
    EXPECT_EQ(files[1].hunks.at(0).lines, std::vector<DiffLine>{addition("b", 1)});
}

TEST(UnifiedDiff, HunkBodies) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<DiffLine> lines;
        std::int64_t additions, deletions;
    };
    // The counts in the header decide what a line is. Under "-1,2 +1,2" the line "--- old" is the
    // first of two deletions, with the text "-- old", and not a new file header. The body ends
    // once both counts are used up, so a further " c" is left out. One carriage return before the
    // newline belongs to the line ending, so "b\r\r\n" keeps one. The marker is taken off as a
    // byte, which leaves a combining mark after it in the text.
    const Case cases[] = {
        {"header-like lines inside a hunk are changes", "@@ -1,2 +1,2 @@\n--- old\n-x\n+++ new\n+y\n",
         {deletion("-- old", 1), deletion("x", 2), addition("++ new", 1), addition("y", 2)}, 2, 2},
        {"backslash line adds nothing", "@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+b\n",
         {deletion("a", 1), addition("b", 1)}, 1, 1},
        {"an empty line is context", "@@ -1,3 +1,3 @@\n a\n\n c\n", {context("a", 1, 1), context("", 2, 2), context("c", 3, 3)}, 0, 0},
        {"CR LF line ends; a lone CR stays", "@@ -1,2 +1,2 @@\r\n a\r\n-b\r\r\n+c\r\n",
         {context("a", 1, 1), deletion("b\r", 2), addition("c", 2)}, 1, 1},
        {"a cut hunk keeps what it has, with no phantom line", "@@ -1,5 +1,5 @@\n a\n", {context("a", 1, 1)}, 0, 0},
        {"the marker is the first byte", "@@ -1 +1 @@\n-\xCC\x81x\n+\xCC\x81y\n",
         {deletion("\xCC\x81x", 1), addition("\xCC\x81y", 1)}, 1, 1},
        {"a line past the counts ends the body", "@@ -1 +1 @@\n-a\n+b\n c\n", {deletion("a", 1), addition("b", 1)}, 1, 1},
    };
    for (const Case& c : cases) {
        const auto files = UnifiedDiff::parse(c.text);
        ASSERT_EQ(files.size(), 1u) << c.name;
        ASSERT_EQ(files[0].hunks.size(), 1u) << c.name;
        EXPECT_EQ(files[0].hunks[0].lines, c.lines) << c.name;
        EXPECT_EQ(files[0].additions, c.additions) << c.name;
        EXPECT_EQ(files[0].deletions, c.deletions) << c.name;
        // A hunk without a file header still makes a file, but one with no paths, so its display
        // path is empty.
        EXPECT_EQ(files[0].displayPath(), "") << c.name;
    }
    // The header's counts stand even when the body is cut.
    const auto cut = UnifiedDiff::parse("@@ -1,5 +1,5 @@\n a\n");
    EXPECT_EQ(cut[0].hunks[0].oldCount, 5);
    EXPECT_EQ(cut[0].hunks[0].header, "@@ -1,5 +1,5 @@");
}

TEST(UnifiedDiff, HunkHeaders) {
    struct Case {
        const char* header;
        bool parses;
        // The defaults let the rows for refused headers stop after false.
        std::int64_t oldStart = 0, oldCount = 0, newStart = 0, newCount = 0;
        std::optional<std::string> heading = std::nullopt;
    };
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // A range without a count means one line. Parts are read in turn and a later one replaces an
    // earlier one for the same side: "-1 -2 +3" gives old start 2. Signs inside a number are
    // accepted, so a count can be negative. One bad part refuses the whole header, as does a
    // missing side, a missing closing "@@" or a number beyond 64 bits, which is not clamped.
    const Case cases[] = {
        {"@@ -5 +7 @@", true, 5, 1, 7, 1},
        {"@@ -1,2 +3,4 @@   void f(int x)  ", true, 1, 2, 3, 4, "void f(int x)"},
        {"@@  -1,2   +3,4  @@", true, 1, 2, 3, 4},
        {"@@ -+1,-2 +3 @@", true, 1, -2, 3, 1},
        {"@@ -1 -2 +3 @@", true, 2, 1, 3, 1},
        {"@@ -9223372036854775807,1 +1 @@", true, max, 1, 1, 1},
        {"@@ -x,1 +1 @@", false},
        {"@@ -1,1 +1,1 -y @@", false},
        {"@@ -1, +1 @@", false},
        {"@@ -1 @@", false},
        {"@@ -1 +1", false},
        {"@@-1 +1 @@", false},
        {"@@ -92233720368547758070,1 +1 @@", false},
        {"@@ -1 +1,99999999999999999999 @@", false},
    };
    for (const Case& c : cases) {
        const auto files = UnifiedDiff::parse(c.header);
        // A refused header opens no hunk, and as nothing else in the text starts a file, the
        // result is empty.
        if (!c.parses) {
            EXPECT_TRUE(files.empty()) << c.header;
            continue;
        }
        ASSERT_EQ(files.size(), 1u) << c.header;
        const DiffHunk& h = files[0].hunks.at(0);
        EXPECT_EQ(h.header, c.header);
        EXPECT_EQ(h.oldStart, c.oldStart) << c.header;
        EXPECT_EQ(h.oldCount, c.oldCount) << c.header;
        EXPECT_EQ(h.newStart, c.newStart) << c.header;
        EXPECT_EQ(h.newCount, c.newCount) << c.header;
        EXPECT_EQ(h.heading, c.heading) << c.header;
    }
}

TEST(UnifiedDiff, LineNumbersSaturateAtTheEndOfTheRange) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Old numbers start one below the maximum: the first line takes max - 1, the second max, and
    // the third stays there. New numbers start at the maximum and don't move. Plain addition would
    // overflow a signed integer, which is undefined behaviour.
    const auto files = UnifiedDiff::parse("@@ -9223372036854775806,3 +9223372036854775807,3 @@\n a\n b\n c\n");
    EXPECT_EQ(files.at(0).hunks.at(0).lines,
              (std::vector<DiffLine>{context("a", max - 1, max), context("b", max, max), context("c", max, max)}));
}

TEST(UnifiedDiff, StatsAddUpTheFiles) {
    std::vector<DiffFile> files(3);
    for (int i = 0; i < 3; ++i) {
        files[i].additions = i + 1;
        files[i].deletions = 2 * i;
    }
    // Three files with additions 1 + 2 + 3 = 6 and deletions 0 + 2 + 4 = 6.
    EXPECT_EQ(UnifiedDiff::stats(files), (UnifiedDiff::Stats{3, 6, 6}));
    EXPECT_EQ(UnifiedDiff::stats({}), (UnifiedDiff::Stats{0, 0, 0}));
}

TEST(UnifiedDiff, RawValues) {
    for (auto s : {Status::added, Status::deleted, Status::modified, Status::renamed, Status::binary})
        EXPECT_EQ(fromRawValue<DiffFileStatus>(rawValue(s)), s);
    for (auto k : {Kind::context, Kind::addition, Kind::deletion}) EXPECT_EQ(fromRawValue<DiffLineKind>(rawValue(k)), k);
    // Raw names are case-sensitive, and an unknown one gives nullopt and no default status.
    EXPECT_EQ(fromRawValue<DiffFileStatus>("Added"), std::nullopt);
    EXPECT_EQ(rawValue(Status::renamed), "renamed");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

using namespace std::string_literals;

TEST(UnifiedDiff, NameStatusListingKeepsEveryByte) {
    // The s suffix is needed because the text holds NUL bytes; built from a plain literal, the
    // string would end at the first one. Each entry is a status and its paths, two for a rename
    // and one for the others here. Names come through byte for byte: a trailing space, a leading
    // dash, a newline, quotes and a byte that is not valid UTF-8.
    const std::string listing = "M\0notes \0A\0-n\0R087\0old\nname\0new \"q\"\0D\0caf\xE9\0"s;
    const auto entries = UnifiedDiff::parseNameStatus(listing);
    ASSERT_TRUE(entries.has_value());
    const std::vector<UnifiedDiff::ListedPaths> expected{
        {"M", {"notes "}}, {"A", {"-n"}}, {"R087", {"old\nname", "new \"q\""}}, {"D", {"caf\xE9"}}};
    EXPECT_EQ(*entries, expected);
    // One broken entry refuses the whole listing. In turn: the last path lacks its closing NUL, a
    // rename lacks its second path, a status is empty, and a path is empty.
    for (const std::string& cut : {"M\0notes"s, "R100\0old\0"s, "\0a\0"s, "M\0\0"s}) {
        EXPECT_EQ(UnifiedDiff::parseNameStatus(cut), std::nullopt) << cut;
    }
    // An empty listing is valid and has no entries, which differs from the nullopt of a broken
    // one.
    EXPECT_EQ(UnifiedDiff::parseNameStatus(""), std::vector<UnifiedDiff::ListedPaths>{});
}

// Paths go to the file in the same place only while both lists agree.
TEST(UnifiedDiff, ExactPathsAttachOnlyWhenTheListingAgrees) {
    const auto file = [](DiffFileStatus status) {
        DiffFile f;
        f.newPath = "shown";
        f.status = status;
        return f;
    };
    using L = UnifiedDiff::ListedPaths;
    struct Case {
        const char* name;
        std::vector<DiffFileStatus> files;
        std::vector<L> listing;
        bool agree;
    };
    // Agreement needs the same number of entries and a status that fits at each position. A binary
    // file may stand against "M", since its status says nothing about the kind of change, but an
    // addition may not, and a rename needs an entry with two paths.
    const Case cases[] = {
        {"in order", {DiffFileStatus::added, DiffFileStatus::renamed, DiffFileStatus::modified},
         {{"A", {"notes "}}, {"R100", {"a", "b"}}, {"M", {"notes"}}}, true},
        {"a binary file and a deletion", {DiffFileStatus::binary, DiffFileStatus::deleted}, {{"M", {"x"}}, {"D", {"y"}}}, true},
        {"one file missing", {DiffFileStatus::added, DiffFileStatus::added}, {{"A", {"a"}}}, false},
        {"a rename against one path", {DiffFileStatus::renamed}, {{"M", {"a"}}}, false},
        {"an addition against a modification", {DiffFileStatus::added}, {{"M", {"a"}}}, false},
    };
    for (const auto& c : cases) {
        std::vector<DiffFile> files;
        for (const auto status : c.files) files.push_back(file(status));
        EXPECT_EQ(UnifiedDiff::attachExactPaths(files, c.listing), c.agree) << c.name;
        for (std::size_t i = 0; i < files.size(); ++i) {
            // It is all or nothing: with one file missing from the listing, the first file would
            // match its entry and still gets no paths. Testing agree first also keeps the index in
            // range, because that listing is shorter than the list of files.
            EXPECT_EQ(files[i].exactPaths, c.agree ? c.listing[i].paths : std::vector<std::string>{}) << c.name;
        }
    }
}

}  // namespace
}  // namespace orvane
