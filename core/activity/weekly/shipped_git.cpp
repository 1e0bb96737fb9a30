/*
 * Turns the text of a git log into commit and line counts, and converts those counts to and from
 * JSON. The parser uses one splitter at three nested levels: commits, then the lines after the
 * message, then tab-separated fields. Counts are added with saturation, both while parsing and
 * when two results are summed.
 */
#include "core/activity/weekly/shipped_git.hpp"

#include "core/foundation/decimal.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane {
namespace {

// Pieces between separators, empty ones dropped.
template <typename F>
void forEachPiece(std::string_view s, char separator, F&& f) {
    std::size_t start = 0;
    // The bound includes s.size() so that a string ending in a separator finishes normally; after
    // the last piece `start` is size + 1 and the loop ends. With a tab as separator, "3\t\tx"
    // yields "3" and "x".
    while (start <= s.size()) {
        auto end = s.find(separator, start);
        if (end == std::string_view::npos) end = s.size();
        if (end > start) f(s.substr(start, end - start));
        start = end + 1;
    }
}


}  // namespace

nlohmann::json ShippedGitStats::toJson() const {
    return {{"commits", commits}, {"agentCommits", agentCommits}, {"insertions", insertions}, {"deletions", deletions}};
}

std::optional<ShippedGitStats> ShippedGitStats::fromJson(const json::Element& element) {
    auto o = json::asObject(element);
    if (!o) return std::nullopt;
    auto commits = json::integer(*o, "commits");
    auto agentCommits = json::integer(*o, "agentCommits");
    auto insertions = json::integer(*o, "insertions");
    auto deletions = json::integer(*o, "deletions");
    if (!commits || !agentCommits || !insertions || !deletions) return std::nullopt;
    return ShippedGitStats{*commits, *agentCommits, *insertions, *deletions};
}

ShippedGitStats operator+(const ShippedGitStats& a, const ShippedGitStats& b) {
    return {saturatingAdd(a.commits, b.commits), saturatingAdd(a.agentCommits, b.agentCommits),
            saturatingAdd(a.insertions, b.insertions), saturatingAdd(a.deletions, b.deletions)};
}

namespace ShippedGit {

ShippedGitStats parse(std::string_view log) {
    ShippedGitStats stats;
    forEachPiece(log, '\x01', [&](std::string_view record) {
        stats.commits = saturatingAdd(stats.commits, 1);
        const auto split = record.find('\x02');
        // Without a 0x02 `split` is npos, and substr then takes the whole record as the head.
        const std::string_view head = record.substr(0, split);

        // The agent need not be named in the trailer itself.
        const std::string lower = text::toLower(head);
        // The view points into `lower`, which therefore has to stay alive through the searches
        // below.
        const std::string_view h = lower;
        if (h.find("co-authored-by:") != std::string_view::npos &&
            (h.find("claude") != std::string_view::npos || h.find("codex") != std::string_view::npos))
            stats.agentCommits = saturatingAdd(stats.agentCommits, 1);

        // This leaves only the lambda for the current record: a commit with no file list has
        // already been counted and adds no lines.
        if (split == std::string_view::npos) return;
        forEachPiece(record.substr(split + 1), '\n', [&](std::string_view line) {
            std::string_view fields[3];
            int n = 0;
            forEachPiece(line, '\t', [&](std::string_view f) {
                if (n < 3) fields[n++] = f;
            });
            // A line needs two counts and a path, so blank or shorter lines are skipped.
            // "12\t3\ta.cpp" adds 12 insertions and 3 deletions; fields after the third are
            // ignored.
            if (n < 3) return;
            // A binary file has "-" in place of both counts.
            auto added = parseSignedDecimal(fields[0]);
            auto deleted = parseSignedDecimal(fields[1]);
            if (!added || !deleted) return;
            stats.insertions = saturatingAdd(stats.insertions, *added);
            stats.deletions = saturatingAdd(stats.deletions, *deleted);
        });
    });
    return stats;
}

}  // namespace ShippedGit
}  // namespace orvane
