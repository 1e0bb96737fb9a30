/*
 * Checks the texts carried by a sidebar drag and the summary shown on folded projects. A project
 * is written with a prefix and a session as a bare id, so that a drop target can tell them apart.
 * The header functions depend only on counts, flags and statuses.
 */
#include "core/sidebar/drag_text.hpp"

#include <gtest/gtest.h>

#include "core/sidebar/project_header.hpp"

namespace orvane {
namespace {

// Given in lowercase on purpose of contrast: the drag text below comes out in capitals.
const Uuid kID = *Uuid::fromString("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

TEST(DragText, ProjectAndSessionTextsNeverReadAsEachOther) {
    EXPECT_EQ(projectDragText(kID), "project:3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    const struct {
        const char* text;
        std::optional<Uuid> project, session;
    } cases[] = {
        {"project:3F2504E0-4F89-41D3-9A0C-0305E82C3301", kID, std::nullopt},
        {"project:3f2504e0-4f89-41d3-9a0c-0305e82c3301", kID, std::nullopt},
        {"3F2504E0-4F89-41D3-9A0C-0305E82C3301", std::nullopt, kID},
        {"project:", std::nullopt, std::nullopt},
        {"project: 3F2504E0-4F89-41D3-9A0C-0305E82C3301", std::nullopt, std::nullopt},
        {"Project:3F2504E0-4F89-41D3-9A0C-0305E82C3301", std::nullopt, std::nullopt},
        {"project:3F2504E0-4F89-41D3-9A0C-0305E82C3301x", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    // Both readers see each text, and at most one accepts it. The id may be in either case, but
    // the prefix must match exactly, and a space or trailing character spoils the text.
    for (const auto& c : cases) {
        EXPECT_EQ(projectFromDragText(c.text), c.project) << c.text;
        EXPECT_EQ(sessionFromDragText(c.text), c.session) << c.text;
    }
}

TEST(ProjectHeader, FoldAllAndTheFoldedSummary) {
    // Folding all needs at least two projects.
    EXPECT_FALSE(showsFoldAll(0));
    EXPECT_FALSE(showsFoldAll(1));
    EXPECT_TRUE(showsFoldAll(2));
    EXPECT_EQ(foldAllSymbol(false), "rectangle.compress.vertical");
    EXPECT_EQ(foldAllSymbol(true), "rectangle.expand.vertical");

    EXPECT_EQ(foldedSummary({}), FoldedSummary{});
    const SessionGlance calm[] = {{SessionStatus::working, false}, {SessionStatus::idle, false}};
    EXPECT_EQ(foldedSummary(calm), (FoldedSummary{std::nullopt, 2}));
    const SessionGlance mixed[] = {{SessionStatus::working, false},
                                   {SessionStatus::failed(2), true},
                                   {SessionStatus::waiting, true}};
    // The failure is reported although another session is waiting, and the count covers all three.
    EXPECT_EQ(foldedSummary(mixed), (FoldedSummary{SessionStatus::failed(2), 3}));
}

}  // namespace
}  // namespace orvane
