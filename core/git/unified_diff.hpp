// The parsed form of git's unified diff output, and the parser that builds it.
// The parser is one pass over the lines with a little state; the counts of
// each hunk header decide which lines belong to its body, so a body line that
// begins with "--- " is still a deletion. It never fails: lines it does not
// understand are skipped. Paths come back as git wrote them, without the
// "a/" and "b/" prefixes; quoted names keep their escapes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/raw_value.hpp"

namespace orvane {

enum class DiffLineKind { context, addition, deletion };
[[nodiscard]] std::string_view rawValue(DiffLineKind kind);
template <>
[[nodiscard]] std::optional<DiffLineKind> fromRawValue<DiffLineKind>(std::string_view raw);

enum class DiffFileStatus { added, deleted, modified, renamed, binary };
[[nodiscard]] std::string_view rawValue(DiffFileStatus status);
template <>
[[nodiscard]] std::optional<DiffFileStatus> fromRawValue<DiffFileStatus>(std::string_view raw);

struct DiffLine {
    DiffLineKind kind = DiffLineKind::context;
    // The line without its one-byte marker.
    std::string text;
    // Context and deletion lines have an old number, context and addition
    // lines a new one.
    std::optional<std::int64_t> oldNumber;
    std::optional<std::int64_t> newNumber;

    bool operator==(const DiffLine&) const = default;
};

struct DiffHunk {
    // The whole "@@ … @@ …" line as it stood.
    std::string header;
    // The text after the closing "@@", trimmed; none when that is empty.
    std::optional<std::string> heading;
    std::int64_t oldStart = 0;
    std::int64_t oldCount = 0;
    std::int64_t newStart = 0;
    std::int64_t newCount = 0;
    std::vector<DiffLine> lines;

    bool operator==(const DiffHunk&) const = default;
};

struct DiffFile {
    std::optional<std::string> oldPath;  // none for a created file
    std::optional<std::string> newPath;  // none for a deleted file
    DiffFileStatus status = DiffFileStatus::modified;
    std::vector<DiffHunk> hunks;
    std::int64_t additions = 0;
    std::int64_t deletions = 0;
    bool isBinary = false;
    // The file's paths byte for byte as git names them in its NUL-separated
    // listing (the old then the new for a rename, else the one path); the
    // parser leaves them empty, and only these are handed back to git.
    std::vector<std::string> exactPaths;

    bool operator==(const DiffFile&) const = default;

    // The new path, else the old path, else empty.
    [[nodiscard]] std::string displayPath() const;
};

namespace UnifiedDiff {

struct Stats {
    std::int64_t files = 0;
    std::int64_t additions = 0;
    std::int64_t deletions = 0;
    bool operator==(const Stats&) const = default;
};

// The files of a unified diff (git's extended form or a plain one) in input
// order; an empty list for text without any file or hunk header.
[[nodiscard]] std::vector<DiffFile> parse(std::string_view text);

[[nodiscard]] Stats stats(std::span<const DiffFile> files);

// One entry of `git diff --name-status -z`: its status (a letter, with a
// score for a rename or copy) and its path, or for a rename or copy the old
// and the new path, every byte as git wrote it.
struct ListedPaths {
    std::string status;
    std::vector<std::string> paths;
    bool operator==(const ListedPaths&) const = default;
};
// Nothing for a listing that ends inside an entry.
[[nodiscard]] std::optional<std::vector<ListedPaths>> parseNameStatus(std::string_view listing);

// Gives each file the exact paths of the listing of the same diff, which git
// writes in the same order. When the two disagree (their counts, or a rename
// against an entry with one path) no file gets any, so nothing can act on a
// file named by another's path.
bool attachExactPaths(std::vector<DiffFile>& files, std::span<const ListedPaths> listing);

}  // namespace UnifiedDiff
}  // namespace orvane
