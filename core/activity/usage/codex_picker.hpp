// Codex's model catalogue (its models_cache.json) and the digits that pick a
// model and a reasoning effort in Codex's interactive "/model" picker. The
// digits follow how the picker lays out its menus: presets first, then an
// entry leading to the other models; regular efforts, then an entry leading
// to the extra ones.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct CodexModel {
    std::string slug;
    // Whether the picker lists the model.
    bool visible = false;
    std::string defaultEffort;
    // In catalogue order.
    std::vector<std::string> efforts;

    bool operator==(const CodexModel&) const = default;
};

namespace CodexPicker {

// Catalogue order, duplicates kept; empty when nothing can be read.
[[nodiscard]] std::vector<CodexModel> parse(std::string_view bytes);

// The efforts of the first entry with exactly this slug, visible or not.
[[nodiscard]] std::optional<std::vector<std::string>> efforts(std::string_view slug,
                                                              std::span<const CodexModel> catalog);

// The 1-based menu positions to type after "/model", each one digit from 1
// to 9; nothing when the choice cannot be reached that way.
[[nodiscard]] std::optional<std::vector<int>> digits(std::string_view model, std::optional<std::string_view> effort,
                                                     std::span<const CodexModel> catalog);

}  // namespace CodexPicker
}  // namespace orvane
