/*
 * Condenses a list of tool events into counts, a ranking of tools, a newest-first slice and a list
 * of touched files. Each public function works from the caller's span alone and keeps no state
 * between calls. Both summarize and filesTouched use fileTarget to decide which events name a
 * file, but filesTouched alone rewrites paths relative to a root. Events are taken to stand oldest
 * first: recent reads from the back, and filesTouched breaks ties on time by position.
 */
#include "core/activity/trace/trace_summary.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/activity/trace/snippets.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane {
namespace {

// A target cut short by the snippet is no usable path.
std::optional<std::string_view> fileTarget(const ToolEvent& event) {
    if (event.category != ToolCategory::read && event.category != ToolCategory::edit &&
        event.category != ToolCategory::write)
        return std::nullopt;
    if (!event.target || event.target->empty() || text::endsWith(*event.target, ellipsis)) return std::nullopt;
    // The view borrows the event's own string, so it is valid only while the events are.
    return std::string_view(*event.target);
}

void bump(std::int64_t& counter) { counter = saturatingAdd(counter, 1); }

}  // namespace

std::int64_t TraceSummary::count(ToolCategory category) const {
    auto it = countsByCategory.find(category);
    return it == countsByCategory.end() ? 0 : it->second;
}

namespace ToolTrace {

TraceSummary summarize(std::span<const ToolEvent> events, std::int64_t topCount) {
    TraceSummary summary;
    std::unordered_map<std::string_view, std::int64_t> perName;
    std::unordered_set<std::string_view> files;
    for (const ToolEvent& event : events) {
        bump(summary.countsByCategory[event.category]);
        bump(perName[event.name]);
        // An event with no outcome yet counts as running and one with outcome false as a failure;
        // a success adds to neither.
        if (!event.succeeded) bump(summary.running);
        else if (!*event.succeeded) bump(summary.failures);
        if (event.isSidechain) bump(summary.sidechainEvents);
        if (event.category == ToolCategory::task) bump(summary.subagents);
        else if (auto file = fileTarget(event)) files.insert(*file);
    }
    summary.total = static_cast<std::int64_t>(events.size());
    // Paths are compared as written: "/p/a.c" and "a.c" count as two here, while filesTouched with
    // root "/p" merges them.
    summary.distinctFiles = static_cast<std::int64_t>(files.size());

    if (topCount > 0) {
        std::vector<ToolFrequency> tools;
        tools.reserve(perName.size());
        for (const auto& [name, count] : perName) tools.push_back({std::string(name), count});
        // Names are unique here, so count and then name give a total order that does not depend on
        // the hash map's iteration order.
        std::sort(tools.begin(), tools.end(), [](const ToolFrequency& a, const ToolFrequency& b) {
            if (a.count != b.count) return a.count > b.count;
            return a.name < b.name;
        });
        if (static_cast<std::uint64_t>(topCount) < tools.size()) tools.resize(static_cast<std::size_t>(topCount));
        summary.topTools = std::move(tools);
    }
    return summary;
}

std::vector<ToolEvent> recent(std::span<const ToolEvent> events, std::int64_t limit) {
    // A negative limit must be turned away before the cast below, which would make it a huge
    // unsigned number and return every event.
    if (limit < 1) return {};
    const std::size_t n =
        static_cast<std::uint64_t>(limit) < events.size() ? static_cast<std::size_t>(limit) : events.size();
    return std::vector<ToolEvent>(events.rbegin(), events.rbegin() + static_cast<std::ptrdiff_t>(n));
}

std::string normalize(std::string_view path, const std::optional<std::string>& relativeTo) {
    if (!relativeTo || relativeTo->empty()) return std::string(path);
    std::string_view root = *relativeTo;
    while (!root.empty() && root.back() == '/') root.remove_suffix(1);
    if (root.empty()) return std::string(path);
    // The slash test keeps root "/a/b" from claiming "/a/bc", and the size test makes that index
    // valid. Root "/a/b/" is first trimmed to "/a/b", so "/a/b/c.txt" becomes "c.txt".
    if (path.size() > root.size() && text::startsWith(path, root) && path[root.size()] == '/')
        return std::string(path.substr(root.size() + 1));
    return std::string(path);
}

std::vector<FileTouch> filesTouched(std::span<const ToolEvent> events, const std::optional<std::string>& relativeTo) {
    struct Entry {
        FileTouch touch;
        std::size_t lastPosition = 0;
    };
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> byPath;
    for (std::size_t position = 0; position < events.size(); ++position) {
        const ToolEvent& event = events[position];
        auto target = fileTarget(event);
        if (!target) continue;
        std::string path = normalize(*target, relativeTo);
        // The map stores an index, not a pointer, because entries may reallocate as it grows. The
        // key is a copy of path, so moving path into the new entry afterwards is fine.
        auto [it, fresh] = byPath.try_emplace(path, entries.size());
        if (fresh) entries.push_back({FileTouch{.path = std::move(path)}});
        Entry& entry = entries[it->second];
        if (event.category != ToolCategory::read) bump(entry.touch.edits);
        if (event.timestamp) {
            const double t = *event.timestamp;
            if (!entry.touch.firstAt || t < *entry.touch.firstAt) entry.touch.firstAt = t;
            if (!entry.touch.lastAt || t >= *entry.touch.lastAt) entry.touch.lastAt = t;
        }
        entry.lastPosition = position;
    }

    // Latest first; a file without a time counts as older than any time.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.touch.lastAt != b.touch.lastAt) {
            if (!a.touch.lastAt || !b.touch.lastAt) return a.touch.lastAt.has_value();
            return *a.touch.lastAt > *b.touch.lastAt;
        }
        // Reached for equal times or when both are missing. Each event belongs to one entry, so
        // positions differ and the order is strict.
        return a.lastPosition > b.lastPosition;
    });
    std::vector<FileTouch> out;
    out.reserve(entries.size());
    for (Entry& entry : entries) out.push_back(std::move(entry.touch));
    return out;
}

}  // namespace ToolTrace
}  // namespace orvane
