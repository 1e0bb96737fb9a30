/*
 * Checks two edits to the project list: moving a dragged project and renaming one. Both return
 * nullopt when nothing would change or the input cannot be used, so a caller can tell an edit from
 * a non-edit.
 */
#include "core/shell/project_edits.hpp"

#include <gtest/gtest.h>

#include "tests/core/model/pane_trees.hpp"

namespace orvane {
namespace {

using testing_trees::id;

// Ids follow the position from 1, so in "ABCD" project A is 1 and D is 4.
std::vector<Project> named(std::string_view names) {
    std::vector<Project> out;
    std::uint32_t n = 1;
    for (char c : names) out.push_back({id(n++), std::string(1, c), "/p", 0, std::nullopt});
    return out;
}

std::string order(const std::vector<Project>& projects) {
    std::string out;
    for (const auto& p : projects) out += p.name;
    return out;
}

// The direction decides the side. Dragging A onto C leaves BCD and puts A after C; dragging D onto
// B puts it before B. Neighbours therefore swap either way.
TEST(ProjectEdits, MovesADraggedProjectOntoTheTarget) {
    const auto abcd = named("ABCD");
    const struct {
        std::uint32_t dragged, target;
        std::optional<std::string> expected;
    } cases[] = {
        {1, 3, "BCAD"},  // down: right after the target
        {4, 2, "ADBC"},  // up: right before it
        {1, 2, "BACD"},
        {2, 1, "BACD"},
        {4, 1, "DABC"},
        {2, 2, std::nullopt},  // onto itself
        {9, 1, std::nullopt},  // unknown ids
        {1, 9, std::nullopt},
    };
    for (const auto& c : cases) {
        auto moved = ProjectEdits::moving(abcd, id(c.dragged), id(c.target));
        EXPECT_EQ(moved ? std::optional(order(*moved)) : std::nullopt, c.expected) << c.dragged << " onto " << c.target;
    }
}

// The name is trimmed before it is compared, so "  shop \t" counts as unchanged. Trimming also
// covers Unicode spaces such as U+00A0 and U+2003.
TEST(ProjectEdits, RenameTrimsAndRefusesBlankOrUnchangedNames) {
    const struct {
        const char* current;
        const char* proposed;
        std::optional<std::string> expected;
    } cases[] = {
        {"old", "  shop\n", "shop"},
        {"shop", "shop", std::nullopt},
        {"shop", "  shop \t", std::nullopt},
        {"shop", " \n\t ", std::nullopt},
        {"shop", "", std::nullopt},
        {"old", "\u00a0caf\u00e9\u2003", "caf\u00e9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProjectEdits::renamed(c.current, c.proposed), c.expected) << c.proposed;
    }
}

}  // namespace
}  // namespace orvane
