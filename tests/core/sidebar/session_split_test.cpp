/*
 * Checks how a project's sessions are divided into those bound to a pane and those in the
 * background. Small helpers build pane trees with predictable ids, and the expected value also
 * holds the number of panes, empty ones included.
 */
#include "core/sidebar/session_split.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

// Only the last byte varies, so numbers must stay within 0 to 255 to be distinct. Sessions use
// small numbers, leaves 100 + n and the split 200, which keeps them apart.
Uuid id(int n) {
    Uuid::Bytes b{};
    b[15] = static_cast<std::uint8_t>(n);
    return Uuid(b);
}

PaneNode leaf(int n, std::optional<int> session) {
    return PaneNode::Leaf{id(100 + n), session ? std::optional(id(*session)) : std::nullopt};
}

PaneNode row(std::vector<PaneNode> children) {
    // Built before children is moved from on the next line, since its size is needed here.
    std::vector<double> fractions(children.size(), 1.0 / static_cast<double>(children.size()));
    return PaneNode::Split{id(200), PaneAxis::horizontal, std::move(children), std::move(fractions)};
}

TEST(SessionSplit, Cases) {
    struct Case {
        const char* name;
        std::vector<Uuid> sessions;
        PaneNode layout;
        SessionSplit want;
    } cases[] = {
        {"pane order on screen, store order behind",
         {id(1), id(2), id(3)},
         row({leaf(1, 3), leaf(2, std::nullopt), leaf(3, 1)}),
         {{id(3), id(1)}, {id(2)}, 3}},
        {"a bound id the store lacks adds nothing",
         {id(1)},
         row({leaf(1, 9), leaf(2, 1)}),
         {{id(1)}, {}, 2}},
        {"all in the background", {id(1)}, leaf(1, std::nullopt), {{}, {id(1)}, 1}},
        {"nothing at all", {}, leaf(1, std::nullopt), {{}, {}, 1}},
        {"bound twice, listed once", {id(1), id(2)}, row({leaf(1, 1), leaf(2, 1)}), {{id(1)}, {id(2)}, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitSessions(c.sessions, c.layout), c.want) << c.name;
}

}  // namespace
}  // namespace orvane
