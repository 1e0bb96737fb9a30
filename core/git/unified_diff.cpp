/*
 * Turns diff text into DiffFile values and ties them to git's own path listing. parse() cuts the
 * text into lines and feeds them to a Parser, which holds one open file and one open hunk. A line
 * goes to the hunk's body while the header's counts are unspent; otherwise it is read as a header,
 * which may close the hunk or the file. finish() must come last, as it hands over the file still
 * open. attachExactPaths() then pairs the files by position with the entries parseNameStatus()
 * read.
 */
#include "core/git/unified_diff.hpp"

#include <array>
#include <limits>
#include <utility>

#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane {

namespace {

// Indexed by the enum's value, so the names must stand in the order of the enumerators; the
// conversions in both directions rely on it.
constexpr std::array<std::string_view, 3> lineKindNames{"context", "addition", "deletion"};
constexpr std::array<std::string_view, 5> fileStatusNames{"added", "deleted", "modified", "renamed", "binary"};

}  // namespace

std::string_view rawValue(DiffLineKind kind) { return lineKindNames[static_cast<std::size_t>(kind)]; }

template <>
std::optional<DiffLineKind> fromRawValue<DiffLineKind>(std::string_view raw) {
    for (std::size_t i = 0; i < lineKindNames.size(); ++i)
        if (lineKindNames[i] == raw) return static_cast<DiffLineKind>(i);
    return std::nullopt;
}

std::string_view rawValue(DiffFileStatus status) { return fileStatusNames[static_cast<std::size_t>(status)]; }

template <>
std::optional<DiffFileStatus> fromRawValue<DiffFileStatus>(std::string_view raw) {
    for (std::size_t i = 0; i < fileStatusNames.size(); ++i)
        if (fileStatusNames[i] == raw) return static_cast<DiffFileStatus>(i);
    return std::nullopt;
}

std::string DiffFile::displayPath() const {
    if (newPath) return *newPath;
    if (oldPath) return *oldPath;
    return {};
}

namespace UnifiedDiff {
namespace {

using text::startsWith;

// A decimal integer with an optional sign, ASCII digits only; none when it
// does not fit, as a count past the integer range names no line.
std::optional<std::int64_t> parseInteger(std::string_view s) {
    bool negative = false;
    // A sign alone leaves nothing and gives none; a second sign fails the digit test.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Accumulated towards the sign so that the minimum fits too.
        if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
        // For "-12" the value runs 0, -1, -12, with no negation at the end.
        if (negative ? __builtin_sub_overflow(value, digit, &value) : __builtin_add_overflow(value, digit, &value))
            return std::nullopt;
    }
    return value;
}

// One side of a hunk header: the number of its first line and how many lines of that side the body
// holds.
struct Range {
    std::int64_t start = 0;
    std::int64_t count = 0;
};

std::optional<Range> parseRange(std::string_view s) {
    const std::size_t comma = s.find(',');
    // Git leaves the count out when it is one, so "7" reads as start 7, count 1.
    if (comma == std::string_view::npos) {
        auto start = parseInteger(s);
        if (!start) return std::nullopt;
        return Range{*start, 1};
    }
    auto start = parseInteger(s.substr(0, comma));
    auto count = parseInteger(s.substr(comma + 1));
    if (!start || !count) return std::nullopt;
    return Range{*start, *count};
}

struct HunkHeader {
    Range oldRange;
    Range newRange;
    std::optional<std::string> heading;
};

// Reads the ranges between the two "@@" marks: "@@ -10,2 +12,3 @@ main()" gives the old range
// 10,2, the new range 12,3 and the heading "main()".
std::optional<HunkHeader> parseHunkHeader(std::string_view line) {
    // The "@@@" header of a combined diff fails this test, so no hunk opens for it.
    if (!startsWith(line, "@@ ")) return std::nullopt;
    const std::size_t close = line.find("@@", 3);
    if (close == std::string_view::npos) return std::nullopt;
    // A later range of the same sign replaces an earlier one, even one that
    // does not parse.
    std::optional<std::optional<Range>> oldRange, newRange;
    std::string_view ranges = line.substr(3, close - 3);
    while (!ranges.empty()) {
        const std::size_t space = ranges.find(' ');
        const std::string_view piece = ranges.substr(0, space);
        ranges = space == std::string_view::npos ? std::string_view{} : ranges.substr(space + 1);
        if (piece.empty()) continue;
        if (piece[0] == '-') oldRange = parseRange(piece.substr(1));
        else if (piece[0] == '+') newRange = parseRange(piece.substr(1));
    }
    // The outer optional tells whether the side was seen, the inner one whether it parsed; a
    // header needs both for both sides.
    if (!oldRange || !*oldRange || !newRange || !*newRange) return std::nullopt;
    HunkHeader header{**oldRange, **newRange, std::nullopt};
    const std::string_view heading = text::trimWhitespace(line.substr(close + 2));
    if (!heading.empty()) header.heading = std::string(heading);
    return header;
}

// Reduces a path from a header line to the bare name. None stands for "/dev/null" or an empty
// name, which the callers read as a side that does not exist.
std::optional<std::string> cleanPath(std::string_view s) {
    // A tab ends the name, as a plain diff puts the file's time after it.
    if (const std::size_t tab = s.find('\t'); tab != std::string_view::npos) s = s.substr(0, tab);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // The quotes go before the prefix test, because git puts them around the whole name, prefix
    // included.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    if (s.empty() || s == "/dev/null") return std::nullopt;
    // One prefix is taken off at most, so "a/b/c" gives "b/c".
    if (startsWith(s, "a/") || startsWith(s, "b/")) {
        s.remove_prefix(2);
        if (s.empty()) return std::nullopt;
    }
    return std::string(s);
}

struct PathPair {
    std::optional<std::string> oldPath;
    std::optional<std::string> newPath;
};

// Drops the prefix without looking at what it is, so that the two sides of a git header can be
// compared.
std::string_view withoutFirstTwoCharacters(std::string_view s) {
    return s.substr(text::characterPrefix(s, 2).size());
}

// The paths of "diff --git a/x b/y", given the text after "diff --git ".
std::optional<PathPair> gitHeaderPaths(std::string_view rest) {
    // Both sides naming the same file split the text in the middle, which
    // reads names with spaces right.
    const std::size_t n = text::characterCount(rest);
    // Two sides of equal length with a space between them make an odd count: "a/x y b/x y" has 11
    // characters, and after 5 steps the cursor stands on the middle space.
    if (n % 2 == 1) {
        text::CharacterCursor cursor(rest);
        for (std::size_t i = 0; i < n / 2; ++i) cursor.advance();
        if (cursor.current() == " ") {
            const std::string_view left = rest.substr(0, cursor.offset());
            const std::string_view right = rest.substr(cursor.offset() + 1);
            if (withoutFirstTwoCharacters(left) == withoutFirstTwoCharacters(right)) return PathPair{cleanPath(left), cleanPath(right)};
        }
    }
    // Names that differ, as in a rename, split at the first " b/". This is a guess for a name that
    // holds " b/" itself; later "rename" or "---" and "+++" lines replace it.
    const std::size_t split = rest.find(" b/");
    if (split == std::string_view::npos) return std::nullopt;
    // Starting at split + 1 leaves the "b/" on the right side for cleanPath to take off.
    return PathPair{cleanPath(rest.substr(0, split)), cleanPath(rest.substr(split + 1))};
}

// Takes the lines one at a time, in input order. The open file and hunk wait in current_ and hunk_
// until a later header or finish() moves them on, and a hunk is closed before its file is, so that
// it lands in the right one.
class Parser {
public:
    void line(std::string_view line) {
        if (oldRemaining_ > 0 || newRemaining_ > 0) {
            // A line without a body marker falls through to headerLine, so a hunk cut short by the
            // next "diff --git " does not swallow the file that follows.
            if (bodyLine(line)) return;
        }
        headerLine(line);
    }

    // To be called once, after the last line: current_ stays engaged after the move, so the parser
    // is not ready for more input.
    std::vector<DiffFile> finish() {
        finishHunk();
        if (current_) files_.push_back(std::move(*current_));
        return std::move(files_);
    }

private:
    // A body line's marker is its first byte: "+" followed by a combining
    // mark is still an addition.
    bool bodyLine(std::string_view line) {
        // An empty line reads as a context line without text, since some tools strip the lone
        // space git writes for it.
        const char marker = line.empty() ? ' ' : line[0];
        const std::string_view rest = line.empty() ? line : line.substr(1);
        switch (marker) {
            case ' ':
                if (hunk_) hunk_->lines.push_back({DiffLineKind::context, std::string(rest), oldLine_, newLine_});
                // A header may start at the largest integer, so the numbers are not simply
                // incremented.
                oldLine_ = saturatingAdd(oldLine_, 1);
                newLine_ = saturatingAdd(newLine_, 1);
                // Held at zero because one side can be used up while the other still keeps the
                // body open, and a context line takes from both.
                oldRemaining_ = std::max<std::int64_t>(oldRemaining_ - 1, 0);
                newRemaining_ = std::max<std::int64_t>(newRemaining_ - 1, 0);
                return true;
            case '+':
                if (hunk_) hunk_->lines.push_back({DiffLineKind::addition, std::string(rest), std::nullopt, newLine_});
                newLine_ = saturatingAdd(newLine_, 1);
                newRemaining_ = std::max<std::int64_t>(newRemaining_ - 1, 0);
                if (current_) ++current_->additions;
                return true;
            case '-':
                if (hunk_) hunk_->lines.push_back({DiffLineKind::deletion, std::string(rest), oldLine_, std::nullopt});
                oldLine_ = saturatingAdd(oldLine_, 1);
                oldRemaining_ = std::max<std::int64_t>(oldRemaining_ - 1, 0);
                if (current_) ++current_->deletions;
                return true;
            case '\\':  // "\ No newline at end of file"
                // The note counts on neither side. After the last counted line it no longer gets
                // here but reaches headerLine, which drops it.
                return true;
            default:
                return false;
        }
    }

    void headerLine(std::string_view line) {
        if (startsWith(line, "diff --git ")) {
            startFile();
            if (auto paths = gitHeaderPaths(line.substr(11))) {
                current_->oldPath = std::move(paths->oldPath);
                current_->newPath = std::move(paths->newPath);
            }
            // Cleared so that the "--- " line that follows in git's form fills the file opened
            // here and does not open another.
            afterMinusHeader_ = false;
        } else if (startsWith(line, "@@")) {
            auto header = parseHunkHeader(line);
            // A header that does not parse leaves the open hunk and its counts as they were.
            if (!header) return;
            // Must come before the new counts are set, as it zeroes them.
            finishHunk();
            // A hunk without any file header before it still gets a file, one without paths.
            if (!current_) current_.emplace();
            hunk_ = DiffHunk{std::string(line), std::move(header->heading), header->oldRange.start,
                             header->oldRange.count, header->newRange.start, header->newRange.count, {}};
            oldLine_ = header->oldRange.start;
            newLine_ = header->newRange.start;
            oldRemaining_ = header->oldRange.count;
            newRemaining_ = header->newRange.count;
        } else if (startsWith(line, "--- ")) {
            // A plain unified diff starts each file with its "--- " line.
            if (!current_ || afterMinusHeader_) startFile();
            auto path = cleanPath(line.substr(4));
            // No old path means a created file, but only while no earlier line has set a status: a
            // rename stays a rename.
            if (!path && current_->status == DiffFileStatus::modified) current_->status = DiffFileStatus::added;
            current_->oldPath = std::move(path);
            afterMinusHeader_ = true;
        } else if (startsWith(line, "+++ ")) {
            if (!current_) current_.emplace();
            auto path = cleanPath(line.substr(4));
            // The same for the new side; a file already marked as added stays so.
            if (!path && current_->status == DiffFileStatus::modified) current_->status = DiffFileStatus::deleted;
            current_->newPath = std::move(path);
        } else if (startsWith(line, "new file mode")) {
            if (current_) current_->status = DiffFileStatus::added;
        } else if (startsWith(line, "deleted file mode")) {
            if (current_) current_->status = DiffFileStatus::deleted;
        } else if (startsWith(line, "rename from ")) {
            if (current_) {
                current_->status = DiffFileStatus::renamed;
                // The rename lines carry no "a/" or "b/" prefix, so the name skips cleanPath,
                // which would cut off a real directory called "a".
                current_->oldPath = std::string(line.substr(12));
            }
        } else if (startsWith(line, "rename to ")) {
            if (current_) {
                current_->status = DiffFileStatus::renamed;
                current_->newPath = std::string(line.substr(10));
            }
        } else if (startsWith(line, "Binary files ") || startsWith(line, "GIT binary patch")) {
            binaryLine(line);
        }
    }

    void binaryLine(std::string_view line) {
        if (!current_) current_.emplace();
        current_->isBinary = true;
        // An added, deleted or renamed binary file keeps that status and is told apart by isBinary
        // alone.
        if (current_->status == DiffFileStatus::modified) current_->status = DiffFileStatus::binary;
        if (!startsWith(line, "Binary files ")) return;
        // For "Binary files a/x.png and b/x.png differ" the opening 13 bytes and the closing 7 go,
        // leaving "a/x.png and b/x.png" to split.
        std::string_view names = line.substr(13);
        if (text::endsWith(names, " differ")) names.remove_suffix(7);
        const std::size_t split = names.find(" and ");
        if (split == std::string_view::npos) return;
        // Fills only what the earlier header lines left open.
        if (!current_->oldPath) current_->oldPath = cleanPath(names.substr(0, split));
        if (!current_->newPath) current_->newPath = cleanPath(names.substr(split + 5));
    }

    // Closes what is open and leaves an empty file in current_, which is why headerLine may use it
    // afterwards without a test.
    void startFile() {
        finishHunk();
        if (current_) files_.push_back(std::move(*current_));
        current_.emplace();
    }

    // Moves the open hunk into its file and zeroes the counts, so that the next line is read as a
    // header. Without an open hunk it changes nothing.
    void finishHunk() {
        if (!hunk_) return;
        if (!current_) current_.emplace();
        current_->hunks.push_back(std::move(*hunk_));
        hunk_.reset();
        oldRemaining_ = 0;
        newRemaining_ = 0;
    }

    std::vector<DiffFile> files_;
    std::optional<DiffFile> current_;
    std::optional<DiffHunk> hunk_;
    // The numbers the next body line gets on the old and on the new side.
    std::int64_t oldLine_ = 0;
    std::int64_t newLine_ = 0;
    // Lines the open hunk still expects; while either is positive, lines are
    // read as its body first.
    std::int64_t oldRemaining_ = 0;
    std::int64_t newRemaining_ = 0;
    // Whether the latest "diff --git " or "--- " line was a "--- " line.
    bool afterMinusHeader_ = false;
};

}  // namespace

std::vector<DiffFile> parse(std::string_view text) {
    Parser parser;
    std::size_t start = 0;
    // Lines end at LF or CR LF; a lone CR stays in its line. The empty piece
    // after a final line feed is no line: in a cut hunk it would read as a
    // phantom context line.
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string_view line = text.substr(start, end - start);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        parser.line(line);
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return parser.finish();
}

// Adds up the counts the parser kept for each file, so the hunks are not walked again.
Stats stats(std::span<const DiffFile> files) {
    Stats s;
    s.files = static_cast<std::int64_t>(files.size());
    for (const DiffFile& f : files) {
        s.additions = saturatingAdd(s.additions, f.additions);
        s.deletions = saturatingAdd(s.deletions, f.deletions);
    }
    return s;
}

// Takes NUL-ended fields in turn: the fields M, a.txt, R100, x, y give one entry M with a.txt and
// one entry R100 with x and y.
std::optional<std::vector<ListedPaths>> parseNameStatus(std::string_view listing) {
    std::vector<ListedPaths> out;
    std::size_t at = 0;
    // The next NUL-ended field; none when the text ends first.
    auto field = [&]() -> std::optional<std::string> {
        const std::size_t nul = listing.find('\0', at);
        if (nul == std::string_view::npos) return std::nullopt;
        std::string piece(listing.substr(at, nul - at));
        at = nul + 1;
        return piece;
    };
    while (at < listing.size()) {
        auto status = field();
        // An empty status or path fails the whole listing, so an entry from here has a first
        // letter that attachExactPaths() can read.
        if (!status || status->empty()) return std::nullopt;
        const bool twoPaths = status->front() == 'R' || status->front() == 'C';
        ListedPaths entry{std::move(*status), {}};
        for (int n = twoPaths ? 2 : 1; n > 0; --n) {
            auto path = field();
            if (!path || path->empty()) return std::nullopt;
            entry.paths.push_back(std::move(*path));
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// Compares file and entry at the same position and stops at the first mismatch. Each entry needs a
// status that is not empty, since its first letter is read without a test.
bool attachExactPaths(std::vector<DiffFile>& files, std::span<const ListedPaths> listing) {
    bool agree = files.size() == listing.size();
    for (std::size_t i = 0; agree && i < files.size(); ++i) {
        const char letter = listing[i].status.front();
        switch (files[i].status) {
        case DiffFileStatus::renamed:
            agree = listing[i].paths.size() == 2;
            break;
        case DiffFileStatus::added:
            agree = letter == 'A';
            break;
        case DiffFileStatus::deleted:
            agree = letter == 'D';
            break;
        case DiffFileStatus::modified:
        case DiffFileStatus::binary:
            // Only the number of paths is compared here; the letter is left open.
            agree = listing[i].paths.size() == 1;
            break;
        }
    }
    // Every file is written in both cases, so paths from an earlier call do not outlive a
    // disagreement. The listing is read only when the sizes match.
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].exactPaths = agree ? listing[i].paths : std::vector<std::string>{};
    }
    return agree;
}

}  // namespace UnifiedDiff
}  // namespace orvane
