#include "core/activity/usage/cost_summary.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/activity/weekly/shipped_week.hpp"
#include "core/foundation/saturating.hpp"

namespace orvane::CostService {
namespace {

void add(TokenUsage& to, const TokenUsage& u) {
    to.input = saturatingAdd(to.input, u.input);
    to.output = saturatingAdd(to.output, u.output);
    to.cacheRead = saturatingAdd(to.cacheRead, u.cacheRead);
    to.cacheWrite = saturatingAdd(to.cacheWrite, u.cacheWrite);
}

std::int64_t tokens(const TokenUsage& u) {
    return saturatingAdd(saturatingAdd(saturatingAdd(u.input, u.output), u.cacheRead), u.cacheWrite);
}

// A transcript or folder uses a handful of models: a flat list beats a map.
using ModelUsage = std::vector<std::pair<std::string_view, TokenUsage>>;

void add(ModelUsage& to, std::string_view model, const TokenUsage& u) {
    for (auto& [name, usage] : to) {
        if (name == model) {
            add(usage, u);
            return;
        }
    }
    to.emplace_back(model, u);
}

// Each model is looked up once per recompute: the lookup normalises and
// searches the whole table.
class Prices {
public:
    explicit Prices(const PricingTable& table) : table_(table) {}
    const std::optional<ModelPricing>& of(std::string_view model) {
        auto found = memo_.find(model);
        if (found == memo_.end()) found = memo_.emplace(model, AgentCost::pricing(model, table_)).first;
        return found->second;
    }

private:
    const PricingTable& table_;
    std::unordered_map<std::string_view, std::optional<ModelPricing>> memo_;
};

template <class Usage>
CostBreakdown breakdownTotal(const Usage& byModel, Prices& prices) {
    CostBreakdown total = CostBreakdown::zero;
    for (const auto& [model, usage] : byModel) {
        if (const auto& price = prices.of(model)) total = total + AgentCost::breakdown(usage, *price);
    }
    return total;
}

template <class Usage>
TokenUsage usageSum(const Usage& byModel) {
    TokenUsage sum;
    for (const auto& [model, usage] : byModel) add(sum, usage);
    return sum;
}

bool costOrder(const CostSlice& a, const CostSlice& b) {
    if (a.cost != b.cost) return a.cost > b.cost;
    const std::int64_t ta = tokens(a.usage), tb = tokens(b.usage);
    if (ta != tb) return ta > tb;
    return a.key < b.key;
}

struct Transcript {
    const std::string* path;
    const IndexEntry* entry;
    ModelUsage usage;
    double cost = 0;
    std::int64_t tokens = 0;
};

}  // namespace

bool isInHiddenFolder(std::string_view cwd) {
    for (std::size_t at = cwd.find("/."); at != std::string_view::npos; at = cwd.find("/.", at + 1)) {
        const std::size_t start = at + 1;
        const std::size_t end = cwd.find('/', start);
        const std::string_view component = cwd.substr(start, end == std::string_view::npos ? end : end - start);
        if (component != worktreesFolderName) return true;
    }
    return false;
}

std::string lastPathComponent(std::string_view path) {
    std::string_view trimmed = path;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    const std::size_t slash = trimmed.rfind('/');
    const std::string_view component = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    return std::string(component.empty() ? path : component);
}

CostSummary recompute(const Index& index, const PricingTable& pricing, Date weekStart, Date now,
                      const TimeZone& zone) {
    const std::int64_t d0 = ShippedWeek::dayNumber(secondsSince1970(weekStart), zone);

    std::unordered_map<std::string_view, TokenUsage> thisWeek;
    std::unordered_map<std::string_view, TokenUsage> lastWeek;
    std::unordered_map<std::string_view, ModelUsage> byFolder;
    std::vector<Transcript> transcripts;

    // A file's buckets are summed by model first: the shared maps are then
    // touched once per model and file, not once per bucket.
    ModelUsage fileWeek;
    ModelUsage fileLastWeek;
    for (const auto& [path, entry] : index) {
        const FileUsage& stats = entry.stats;
        if (stats.cwd && isInHiddenFolder(*stats.cwd)) continue;
        fileWeek.clear();
        fileLastWeek.clear();
        for (const auto& [key, usage] : stats.buckets) {
            const auto parts = splitBucketKeyView(key);
            if (!parts) continue;
            if (parts->day >= d0 && saturatingSub(parts->day, d0) <= 6) {
                add(fileWeek, parts->model, usage);
            } else if (parts->day < d0 && saturatingSub(d0, parts->day) <= 7) {
                add(fileLastWeek, parts->model, usage);
            }
        }
        for (const auto& [model, usage] : fileLastWeek) add(lastWeek[model], usage);
        if (fileWeek.empty()) continue;
        ModelUsage* folder = stats.cwd ? &byFolder[*stats.cwd] : nullptr;
        for (const auto& [model, usage] : fileWeek) {
            add(thisWeek[model], usage);
            if (folder != nullptr) add(*folder, model, usage);
        }
        transcripts.push_back(Transcript{&path, &entry, fileWeek});
    }

    Prices prices(pricing);
    CostSummary summary;
    summary.week = breakdownTotal(thisWeek, prices);
    summary.previousWeek = breakdownTotal(lastWeek, prices);

    summary.models.reserve(thisWeek.size());
    for (const auto& [model, usage] : thisWeek) {
        const auto& price = prices.of(model);
        summary.models.push_back({std::string(model), std::string(model), usage, std::nullopt,
                                  price ? AgentCost::breakdown(usage, *price).total() : 0.0, price.has_value(),
                                  std::nullopt});
    }
    std::sort(summary.models.begin(), summary.models.end(), costOrder);
    for (const auto& slice : summary.models) {
        if (!slice.priced) summary.unpricedModels.push_back(slice.key);
    }

    summary.projects.reserve(byFolder.size());
    for (const auto& [folder, usage] : byFolder) {
        summary.projects.push_back({std::string(folder), lastPathComponent(folder), usageSum(usage), std::nullopt,
                                    breakdownTotal(usage, prices).total(), true, std::nullopt});
    }
    std::sort(summary.projects.begin(), summary.projects.end(), costOrder);

    // Only the rows kept get their texts: a title takes a pass over its text.
    for (Transcript& t : transcripts) {
        t.cost = breakdownTotal(t.usage, prices).total();
        t.tokens = tokens(usageSum(t.usage));
    }
    const auto sessionOrder = [](const Transcript& a, const Transcript& b) {
        if (a.entry->mtime != b.entry->mtime) return a.entry->mtime > b.entry->mtime;
        if (a.cost != b.cost) return a.cost > b.cost;
        if (a.tokens != b.tokens) return a.tokens > b.tokens;
        return *a.path < *b.path;
    };
    const std::size_t kept = std::min(transcripts.size(), sessionLimit);
    std::partial_sort(transcripts.begin(), transcripts.begin() + static_cast<std::ptrdiff_t>(kept), transcripts.end(),
                      sessionOrder);
    summary.sessions.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        const Transcript& t = transcripts[i];
        const FileUsage& stats = t.entry->stats;
        std::string detail = lastPathComponent(stats.cwd ? std::string_view(*stats.cwd) : std::string_view(*t.path));
        std::optional<std::string> title = stats.title ? stats.title->resolved() : std::nullopt;
        std::string label = title ? std::move(*title) : detail;
        summary.sessions.push_back(
            {*t.path, std::move(label), usageSum(t.usage), std::move(detail), t.cost, true, stats.kind});
    }

    summary.projectedMonthly = AgentCost::projectedMonthly(summary.week.total(), weekStart, now);
    return summary;
}

}  // namespace orvane::CostService
