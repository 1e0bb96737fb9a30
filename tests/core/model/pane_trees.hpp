// Small builders for pane trees in tests: ids are numbers, so that a table of
// trees before and after an edit reads like a picture of the layout.
#pragma once

#include <optional>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/pane_node.hpp"

namespace orvane {

namespace testing_trees {

inline Uuid id(std::uint32_t n) {
    Uuid::Bytes b{};
    for (int k = 0; k < 4; ++k) b[15 - k] = static_cast<std::uint8_t>(n >> (8 * k));
    return Uuid(b);
}

inline PaneNode L(std::uint32_t leaf, std::optional<std::uint32_t> session = std::nullopt) {
    return PaneNode::Leaf{id(leaf), session ? std::optional(id(*session)) : std::nullopt};
}

inline PaneNode H(std::uint32_t split, std::vector<PaneNode> children, std::vector<double> fractions) {
    return PaneNode::Split{id(split), PaneAxis::horizontal, std::move(children), std::move(fractions)};
}

inline PaneNode V(std::uint32_t split, std::vector<PaneNode> children, std::vector<double> fractions) {
    return PaneNode::Split{id(split), PaneAxis::vertical, std::move(children), std::move(fractions)};
}

// Hands out ids from `next` on, counting how many were drawn.
struct Counter {
    std::uint32_t next;
    PaneNode::IdSource source() {
        return [this] { return id(next++); };
    }
};

inline std::string idText(const Uuid& u) {
    for (std::size_t i = 0; i < 12; ++i) {
        if (u.bytes()[i] != 0) return u.text();
    }
    std::uint32_t n = 0;
    for (std::size_t i = 12; i < 16; ++i) n = n << 8 | u.bytes()[i];
    return std::to_string(n);
}

// H10[0.5 L1, 0.5 L2@100] for a horizontal split 10 of leaf 1 and leaf 2
// showing session 100.
inline std::string describe(const PaneNode& n) {
    if (auto l = n.asLeaf()) return "L" + idText(l->id) + (l->sessionID ? "@" + idText(*l->sessionID) : "");
    const auto& s = *n.asSplit();
    std::string out = (s.axis == PaneAxis::horizontal ? "H" : "V") + idText(s.id) + "[";
    for (std::size_t i = 0; i < s.children.size(); ++i) {
        if (i) out += ", ";
        std::ostringstream f;
        f << s.fractions[i];
        out += f.str() + " " + describe(s.children[i]);
    }
    return out + "]";
}

}  // namespace testing_trees

inline void PrintTo(const PaneNode& n, std::ostream* os) { *os << testing_trees::describe(n); }

}  // namespace orvane
