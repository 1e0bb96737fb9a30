#include "core/workspace/palette_filter.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::PaletteFilter {
namespace {

// The four sessions of the palette: "build" calls for attention, "Docs" has
// lost its project, "api" and "x y" started at the same moment.
std::vector<Row> sessions() {
    return {
        {"api", "Web", "Claude Code", false, dateFromSeconds(100)},
        {"build", "Web", "Shell", true, dateFromSeconds(200)},
        {"Docs", "", "Codex", false, dateFromSeconds(50)},
        {"x y", "Web", "Shell", false, dateFromSeconds(100)},
    };
}

TEST(PaletteFilter, OrdersByAttentionThenStartAndMatchesTitleProjectOrKind) {
    struct Case {
        const char* query;
        std::vector<std::size_t> expected;
    };
    const Case cases[] = {
        {"", {1, 2, 0, 3}},        // attention first; equal starts keep the store's order
        {"CODE", {2, 0}},          // "Codex" and "Claude Code", in capitals
        {"code", {2, 0}},
        {" ", {0, 3}},             // "Claude Code" and "x y": a space is a query
        {"web", {1, 0, 3}},        // by project; the session without one is left out
        {"docs", {2}},
        {"zzz", {}},
    };
    const auto rows = sessions();
    for (const Case& c : cases) EXPECT_EQ(visibleSessions(rows, c.query), c.expected) << '"' << c.query << '"';
}

TEST(PaletteFilter, CaseFoldsButKeepsAccents) {
    struct Case {
        const char* text;
        const char* query;
        bool matches;
    };
    const Case cases[] = {
        {"École", "éco", true},
        {"École", "ÉCO", true},
        {"École", "eco", false},
        {"E\xCC\x81" "cole", "éco", true},  // a decomposed É is the same letter
        {"Straße", "STRASSE", true},
        {"api", "", true},
        {"", "a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(containsIgnoringCase(c.text, c.query), c.matches) << c.text << " / " << c.query;
    }
}

TEST(PaletteFilter, NoSessionsShowNothing) { EXPECT_TRUE(visibleSessions({}, "").empty()); }

}  // namespace
}  // namespace orvane::PaletteFilter
