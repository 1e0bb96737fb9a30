/*
 * Checks how a model and effort are turned into the digits to press in nested numbered menus. A
 * JSON catalogue is parsed into models, and the menu layout is worked out from that list: presets
 * first, then one entry that opens the other models, then efforts. The digits therefore depend on
 * the whole catalogue and not only on the chosen model.
 */
#include "core/activity/usage/codex_picker.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Digits = std::optional<std::vector<int>>;

// The balanced preset stands before the fast one so that sorting shows, and m2 lists its efforts
// out of order for the same reason. m3 is invisible and takes no menu place.
std::vector<CodexModel> catalogue(bool withPresets = true) {
    std::vector<CodexModel> c;
    if (withPresets) {
        c.push_back({"codex-auto-balanced", true, "medium", {"low", "medium", "high"}});
        c.push_back({"codex-auto-fast", true, "medium", {}});
    }
    c.push_back({"m1", true, "medium", {"low", "medium", "high"}});
    c.push_back({"m2", true, "high", {"low", "ultra", "medium", "max", "high"}});
    c.push_back({"m3", false, "low", {"low", "high"}});
    return c;
}

// For m2 with "ultra" the path is 3, 2, 4, 2: past the two presets, second model, the entry after
// low, medium and high that opens the extra efforts, then ultra after max. An effort the model
// lacks is replaced by its default.
TEST(CodexPicker, Digits) {
    struct Case { const char* name; const char* model; std::optional<std::string_view> effort; Digits out; };
    const Case cases[] = {
        {"fast preset sorts first", "codex-auto-fast", std::nullopt, std::vector<int>{1}},
        {"preset without extra efforts", "codex-auto-balanced", "high", std::vector<int>{2}},
        {"other model", "m1", "high", std::vector<int>{3, 1, 3}},
        {"default effort", "m1", std::nullopt, std::vector<int>{3, 1, 2}},
        {"unknown effort falls back", "m1", "max", std::vector<int>{3, 1, 2}},
        {"extra menu", "m2", "ultra", std::vector<int>{3, 2, 4, 2}},
        {"max before ultra", "m2", "max", std::vector<int>{3, 2, 4, 1}},
        {"regular among extras", "m2", "medium", std::vector<int>{3, 2, 2}},
        {"invisible", "m3", std::nullopt, std::nullopt},
        {"unknown model", "m9", "high", std::nullopt},
    };
    const auto c = catalogue();
    for (const auto& k : cases) EXPECT_EQ(CodexPicker::digits(k.model, k.effort, c), k.out) << k.name;

    // Without presets the entry for other models disappears, so the path starts at the model
    // itself.
    const auto plain = catalogue(false);
    EXPECT_EQ(CodexPicker::digits("m2", "medium", plain), (std::vector<int>{2, 2}));
}

// A model with a single effort skips the effort menu, hence 4, 1. A default that is not among the
// listed efforts gives no path, except for codex-auto-zeta: a preset without extra efforts ends at
// its own digit, so its effort is never looked up.
TEST(CodexPicker, EffortMenuEdges) {
    const std::vector<CodexModel> c = {
        {"single", true, "medium", {"medium"}},
        {"default-missing", true, "xhigh", {"low", "high"}},
        {"codex-auto-thorough", true, "high", {"low", "high", "max"}},
        {"codex-auto-zeta", true, "max", {"low", "high"}},
        {"codex-auto-fast", true, "low", {"low", "high"}},
    };
    EXPECT_EQ(CodexPicker::digits("single", "medium", c), (std::vector<int>{4, 1}));
    EXPECT_EQ(CodexPicker::digits("default-missing", std::nullopt, c), std::nullopt);
    EXPECT_EQ(CodexPicker::digits("codex-auto-thorough", "high", c), (std::vector<int>{2, 2}));
    EXPECT_EQ(CodexPicker::digits("codex-auto-thorough", "max", c), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(CodexPicker::digits("codex-auto-zeta", std::nullopt, c), (std::vector<int>{3}));
}

// One key press can only name 1 to 9, so the tenth model has no path at all.
TEST(CodexPicker, DigitsMustBeSingle) {
    std::vector<CodexModel> c;
    for (int i = 1; i <= 10; ++i) c.push_back({"m" + std::to_string(i), true, "low", {}});
    EXPECT_EQ(CodexPicker::digits("m9", std::nullopt, c), (std::vector<int>{9}));
    EXPECT_EQ(CodexPicker::digits("m10", std::nullopt, c), std::nullopt);
}

// Entries without a slug are skipped, while repeated slugs stay. Visibility must be exactly
// "list", and a missing or wrongly typed default effort becomes "medium". Effort objects without a
// string are skipped though an empty string is kept, but one non-object, like the 3 under "b",
// empties that list.
TEST(CodexPicker, Parse) {
    auto models = CodexPicker::parse(R"({"models":[
        {"slug":"a","visibility":"list","default_reasoning_level":"high",
         "supported_reasoning_levels":[{"effort":"low"},{},{"effort":7},{"effort":""},{"effort":"high"}]},
        {"slug":"b","visibility":"hide","supported_reasoning_levels":[{"effort":"low"},3]},
        {"visibility":"list"},
        {},
        {"slug":"a","visibility":"List","default_reasoning_level":5,"supported_reasoning_levels":{"effort":"x"}}
    ]})");
    const std::vector<CodexModel> expected = {
        {"a", true, "high", {"low", "", "high"}},
        {"b", false, "medium", {}},
        {"a", false, "medium", {}},
    };
    EXPECT_EQ(models, expected);

    const char* empty[] = {"", "[]", R"({"models":{}})", R"({"models":[{"slug":"a"},"b"]})", R"({"other":[]})"};
    for (const char* e : empty) EXPECT_TRUE(CodexPicker::parse(e).empty()) << e;
}

// An invisible model still reports its efforts. An empty list means the model is known without
// efforts; no value means it is unknown, and names are case-sensitive.
TEST(CodexPicker, EffortsOfFirstMatch) {
    const auto c = catalogue();
    EXPECT_EQ(CodexPicker::efforts("m3", c), (std::vector<std::string>{"low", "high"}));
    EXPECT_EQ(CodexPicker::efforts("codex-auto-fast", c), std::vector<std::string>{});
    EXPECT_FALSE(CodexPicker::efforts("M1", c));
}

}  // namespace
}  // namespace orvane
