#include "core/activity/usage/cost_summary.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/activity/weekly/shipped_week.hpp"
#include "core/foundation/saturating.hpp"

namespace orvane::CostService {
namespace {

void add(TokenUsage& to, const TokenUsage& u) { to = to.plus(u); }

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

// Each model is looked up once per recompute, and the table's lower-cased
// names are listed once: a lookup normalises and searches the whole table.
class Prices {
public:
    explicit Prices(const PricingTable& table) : table_(table) {}
    const std::optional<ModelPricing>& of(std::string_view model) {
        auto found = memo_.find(model);
        if (found == memo_.end()) found = memo_.emplace(model, AgentCost::pricing(model, table_, keys_)).first;
        return found->second;
    }

private:
    const PricingTable& table_;
    AgentCost::LowercasedKeys keys_;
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
    const std::int64_t ta = a.usage.total(), tb = b.usage.total();
    if (ta != tb) return ta > tb;
    return a.key < b.key;
}

bool inWeek(std::int64_t day, std::int64_t d0) { return day >= d0 && saturatingSub(day, d0) <= 6; }
bool inLastWeek(std::int64_t day, std::int64_t d0) { return day < d0 && saturatingSub(d0, day) <= 7; }

// One file's counts of this and the previous week by model, each model listed
// where its first bucket in key order puts it.
struct FileWeeks {
    ModelUsage week;
    ModelUsage lastWeek;

    void sum(const Buckets& buckets, std::int64_t d0) {
        week.clear();
        lastWeek.clear();
        if (buckets.verbatimKeys().empty()) sumByNumber(buckets, d0);
        else sumByName(buckets, d0);
    }

private:
    // Where each of the file's models stands in `week` and `lastWeek`.
    std::vector<std::int32_t> weekAt_;
    std::vector<std::int32_t> lastWeekAt_;

    static void add(ModelUsage& to, std::int32_t& at, std::string_view model, const TokenUsage& u) {
        if (at >= 0) {
            CostService::add(to[static_cast<std::size_t>(at)].second, u);
        } else {
            at = static_cast<std::int32_t>(to.size());
            to.emplace_back(model, u);
        }
    }

    // The file's model numbers stand for distinct names: no name is compared.
    void sumByNumber(const Buckets& buckets, std::int64_t d0) {
        const auto& models = buckets.models();
        weekAt_.assign(models.size(), -1);
        lastWeekAt_.assign(models.size(), -1);
        for (const auto& b : buckets.all()) {
            if (inWeek(b.day, d0)) add(week, weekAt_[b.model], models[b.model], b.usage);
            else if (inLastWeek(b.day, d0)) add(lastWeek, lastWeekAt_[b.model], models[b.model], b.usage);
        }
    }

    // A key kept as read splits into a model that may also have a number.
    void sumByName(const Buckets& buckets, std::int64_t d0) {
        for (const auto& b : buckets.all()) {
            BucketKeyView parts{b.day, {}};
            if (b.verbatim) {
                const auto split = splitBucketKeyView(buckets.verbatimKeys()[b.model]);
                if (!split) continue;
                parts = *split;
            } else {
                parts.model = buckets.models()[b.model];
            }
            if (inWeek(parts.day, d0)) CostService::add(week, parts.model, b.usage);
            else if (inLastWeek(parts.day, d0)) CostService::add(lastWeek, parts.model, b.usage);
        }
    }
};

struct Transcript {
    const std::string* path;
    const IndexEntry* entry;
    // This week's, over the file's models.
    TokenUsage usage;
    double cost = 0;
    std::int64_t tokens = 0;
};

// A model's counts this week and its price, looked up at its first file.
struct WeekModel {
    TokenUsage usage;
    const std::optional<ModelPricing>* price = nullptr;
};

}  // namespace

bool isInHiddenFolder(std::string_view cwd) {
    // Each "/." starts at a dot after a slash; most folders have no dot at all.
    for (std::size_t dot = cwd.find('.'); dot != std::string_view::npos; dot = cwd.find('.', dot + 1)) {
        if (dot == 0 || cwd[dot - 1] != '/') continue;
        const std::size_t start = dot;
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

    Prices prices(pricing);
    std::unordered_map<std::string_view, WeekModel> thisWeek;
    std::unordered_map<std::string_view, TokenUsage> lastWeek;
    std::unordered_map<std::string_view, ModelUsage> byFolder;
    std::vector<Transcript> transcripts;
    transcripts.reserve(index.size());

    // A file's buckets are summed by model first: the shared maps are then
    // touched once per model and file, not once per bucket.
    FileWeeks weeks;
    for (const auto& [path, entry] : index) {
        const FileUsage& stats = entry.stats;
        if (stats.cwd && isInHiddenFolder(*stats.cwd)) continue;
        weeks.sum(stats.buckets, d0);
        const ModelUsage& fileWeek = weeks.week;
        const ModelUsage& fileLastWeek = weeks.lastWeek;
        for (const auto& [model, usage] : fileLastWeek) add(lastWeek[model], usage);
        if (fileWeek.empty()) continue;
        ModelUsage* folder = stats.cwd ? &byFolder[*stats.cwd] : nullptr;
        // The session row's cost and counts, summed as its models are listed.
        CostBreakdown cost = CostBreakdown::zero;
        TokenUsage sum;
        for (const auto& [model, usage] : fileWeek) {
            WeekModel& week = thisWeek[model];
            add(week.usage, usage);
            if (week.price == nullptr) week.price = &prices.of(model);
            if (folder != nullptr) add(*folder, model, usage);
            if (*week.price) cost = cost + AgentCost::breakdown(usage, **week.price);
            add(sum, usage);
        }
        transcripts.push_back(Transcript{&path, &entry, sum, cost.total(), sum.total()});
    }

    CostSummary summary;
    for (const auto& [model, week] : thisWeek) {
        if (*week.price) summary.week = summary.week + AgentCost::breakdown(week.usage, **week.price);
    }
    summary.previousWeek = breakdownTotal(lastWeek, prices);

    summary.models.reserve(thisWeek.size());
    for (const auto& [model, week] : thisWeek) {
        const auto& price = *week.price;
        const TokenUsage& usage = week.usage;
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
            {*t.path, std::move(label), t.usage, std::move(detail), t.cost, true, stats.kind});
    }

    summary.projectedMonthly = AgentCost::projectedMonthly(summary.week.total(), weekStart, now);
    return summary;
}

}  // namespace orvane::CostService
