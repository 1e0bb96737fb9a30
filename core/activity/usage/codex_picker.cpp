/*
 * Works out which digits select a model and an effort in a nested menu. parse keeps the
 * catalogue's order, since digits turns places in that order into menu positions. digits splits
 * the visible models, and then the chosen model's efforts, into a first group and a second one
 * that sits behind an extra entry. Positions are collected without a limit, and the final loop
 * refuses the whole answer if one of them is not a single digit.
 */
#include "core/activity/usage/codex_picker.hpp"

#include <algorithm>

#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"

namespace orvane::CodexPicker {
namespace {

constexpr std::string_view kPresetPrefix = "codex-auto-";

bool isPreset(std::string_view slug) { return text::startsWith(slug, kPresetPrefix); }

int presetRank(std::string_view slug) {
    if (slug == "codex-auto-fast") return 0;
    if (slug == "codex-auto-balanced") return 1;
    if (slug == "codex-auto-thorough") return 2;
    // Other presets share the last rank, and the stable sort in digits keeps them in catalogue
    // order.
    return 3;
}

bool isExtraEffort(std::string_view effort) { return effort == "max" || effort == "ultra"; }

// 1-based position of the first match; nothing when absent.
template <class Range, class Pred>
std::optional<std::size_t> position(const Range& range, Pred pred) {
    auto it = std::find_if(range.begin(), range.end(), pred);
    if (it == range.end()) return std::nullopt;
    return static_cast<std::size_t>(it - range.begin()) + 1;
}

}  // namespace

std::vector<CodexModel> parse(std::string_view bytes) {
    std::vector<CodexModel> out;
    json::Parser parser;
    auto root = parser.parse(bytes);
    if (!root) return out;
    auto top = json::asObject(*root);
    if (!top) return out;
    auto models = json::onlyObjects(*top, "models");
    if (!models) return out;
    for (const auto& m : *models) {
        auto slug = json::string(m, "slug");
        if (!slug) continue;
        CodexModel model;
        model.slug = std::string(*slug);
        // A model with no "visibility" is hidden, just like one with another value.
        model.visible = json::string(m, "visibility") == std::optional<std::string_view>("list");
        model.defaultEffort = std::string(json::string(m, "default_reasoning_level").value_or("medium"));
        if (auto levels = json::onlyObjects(m, "supported_reasoning_levels")) {
            for (const auto& level : *levels) {
                if (auto effort = json::string(level, "effort")) model.efforts.emplace_back(*effort);
            }
        }
        out.push_back(std::move(model));
    }
    return out;
}

std::optional<std::vector<std::string>> efforts(std::string_view slug, std::span<const CodexModel> catalog) {
    for (const auto& m : catalog) {
        // A known model without efforts gives an empty list, which differs from the nothing
        // returned for an unknown slug.
        if (m.slug == slug) return m.efforts;
    }
    return std::nullopt;
}

std::optional<std::vector<int>> digits(std::string_view model, std::optional<std::string_view> effort,
                                       std::span<const CodexModel> catalog) {
    std::vector<const CodexModel*> presets, others;
    const CodexModel* current = nullptr;
    for (const auto& m : catalog) {
        if (!m.visible) continue;
        // The first visible entry with the slug is the chosen one. A later duplicate still goes
        // into its group and takes up a position there.
        if (!current && m.slug == model) current = &m;
        (isPreset(m.slug) ? presets : others).push_back(&m);
    }
    if (!current) return std::nullopt;
    std::stable_sort(presets.begin(), presets.end(), [](const CodexModel* a, const CodexModel* b) {
        return presetRank(a->slug) < presetRank(b->slug);
    });

    std::vector<std::size_t> out;
    // Comparing addresses instead of slugs keeps the match on the chosen entry. The pointers refer
    // to the caller's catalogue, which must not change during the call.
    auto isCurrent = [&](const CodexModel* m) { return m == current; };
    const bool modelIsPreset = isPreset(model);
    if (!presets.empty() && modelIsPreset) {
        // A position is certain to exist, here and in the other branch: the chosen entry's slug
        // equals `model`, so isPreset put it in the very group that is searched.
        out.push_back(*position(presets, isCurrent));
    } else {
        // The entry leading to the other models follows the presets: with two presets, the second
        // other model gives 3, then 2. Without presets it gives just 2.
        if (!presets.empty()) out.push_back(presets.size() + 1);
        out.push_back(*position(others, isCurrent));
    }

    std::vector<std::string_view> regular, extra;
    for (const auto& e : current->efforts) (isExtraEffort(e) ? extra : regular).push_back(e);
    // Only "max" before "ultra" is ordered here, whichever way round the catalogue lists them.
    std::stable_sort(extra.begin(), extra.end(),
                     [](std::string_view a, std::string_view b) { return a == "max" && b == "ultra"; });

    // The picker asks for no effort when there is nothing to choose.
    if (!extra.empty() || (!modelIsPreset && regular.size() > 1)) {
        // An effort the model does not list is passed over in favour of the default.
        std::string_view chosen = current->defaultEffort;
        if (effort && std::find(current->efforts.begin(), current->efforts.end(), *effort) != current->efforts.end())
            chosen = *effort;
        auto same = [&](std::string_view e) { return e == chosen; };
        if (isExtraEffort(chosen)) {
            auto at = position(extra, same);
            // The default may itself be missing from the list, and then there is no position to
            // give.
            if (!at) return std::nullopt;
            // With low, medium and high as regular efforts and max and ultra as extra ones, ultra
            // adds 4 and then 2, while medium adds just 2.
            out.push_back(regular.size() + 1);
            out.push_back(*at);
        } else {
            auto at = position(regular, same);
            if (!at) return std::nullopt;
            out.push_back(*at);
        }
    }

    std::vector<int> result;
    for (auto d : out) {
        // A position of 10 would be typed as two keys, so it voids the answer, which is never
        // returned in part.
        if (d < 1 || d > 9) return std::nullopt;
        result.push_back(static_cast<int>(d));
    }
    return result;
}

}  // namespace orvane::CodexPicker
