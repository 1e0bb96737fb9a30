/*
 * Holds the pane tree, in which a node is either a leaf with an optional session or a split with
 * children and their fractions. Edits are const and return a new tree, built by recursion from the
 * old one, so a caller has to keep the result. Rebuilt splits go back through the Split
 * constructor, which repairs unusable fractions; the edits that index fractions by child depend on
 * that. New ids come from the caller's source or at random, and the JSON functions write and read
 * the same nested shape.
 */
#include "core/model/pane_node.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/json.hpp"

namespace orvane {

namespace {

// An unset source falls back to random ids. The order in which the edits and presets call this
// decides which node gets which id from a source that counts or replays.
Uuid draw(const PaneNode::IdSource& source) { return source ? source() : Uuid::random(); }

}  // namespace

namespace detail {

// Gives one share per child: equal ones when the count differs or a value is negative, infinite or
// NaN, else the given ones, scaled only if one exceeds 1. {0.8, 0.6} stays as it is; {2, 6} has
// largest 6 and sum 1.333 and becomes {0.25, 0.75}. Once scaling starts the sum is at least 1, so
// it never divides by zero.
std::vector<double> usableFractions(std::span<const double> fractions, std::size_t count) {
    if (fractions.size() != count) return PaneNode::equalShares(count);
    double largest = 0;
    for (double f : fractions) {
        if (!std::isfinite(f) || f < 0) return PaneNode::equalShares(count);
        largest = std::max(largest, f);
    }
    std::vector<double> out(fractions.begin(), fractions.end());
    // Shares that each fit the whole stay as they are, even when they add up
    // to more; one beyond the whole is no share, and a length from it could
    // be infinite.
    if (!(largest > 1)) return out;
    // Summed as shares of the largest, which cannot overflow.
    double sum = 0;
    for (double f : out) sum += f / largest;
    for (double& f : out) f = f / largest / sum;
    return out;
}

}  // namespace detail

PaneNode::PaneNode(Leaf leaf) : node_(std::move(leaf)) {}

PaneNode::PaneNode(Split split) {
    // A tree keeps the shares it is given (the layout scales those above 1),
    // unless they are unusable or so large that their sum overflows, which
    // every rescaling divides by.
    double sum = 0;
    for (double f : split.fractions) sum += f;
    // A NaN or infinite share shows in the sum, but a negative one can hide in it and is looked
    // for separately. {2, 6} passes and is kept; {1e308, 1e308} overflows and becomes {0.5, 0.5}.
    if (split.fractions.size() != split.children.size() || !std::isfinite(sum) ||
        std::ranges::any_of(split.fractions, [](double f) { return f < 0; }))
        split.fractions = detail::usableFractions(split.fractions, split.children.size());
    node_ = std::move(split);
}

const Uuid& PaneNode::id() const {
    // A node that is no leaf is taken to be a split, so asSplit is dereferenced unchecked here and
    // in the functions below.
    if (auto l = asLeaf()) return l->id;
    return asSplit()->id;
}

std::vector<double> PaneNode::equalShares(std::size_t n) {
    return std::vector<double>(n, n == 0 ? 0.0 : 1.0 / static_cast<double>(n));
}

// --- Queries -------------------------------------------------------------------

std::vector<Uuid> PaneNode::leafIDs() const {
    std::vector<Uuid> out;
    // A lambda cannot name itself, so it is handed itself as an argument. Leaves come depth first,
    // children in stored order.
    auto walk = [&out](const PaneNode& n, auto& self) -> void {
        if (auto l = n.asLeaf()) {
            out.push_back(l->id);
            return;
        }
        for (const auto& c : n.asSplit()->children) self(c, self);
    };
    walk(*this, walk);
    return out;
}

std::vector<Uuid> PaneNode::sessionIDs() const {
    std::vector<Uuid> out;
    auto walk = [&out](const PaneNode& n, auto& self) -> void {
        if (auto l = n.asLeaf()) {
            // Empty panes are skipped, so positions here need not match those in leafIDs.
            if (l->sessionID) out.push_back(*l->sessionID);
            return;
        }
        for (const auto& c : n.asSplit()->children) self(c, self);
    };
    walk(*this, walk);
    return out;
}

namespace {

// The first leaf in depth-first order that satisfies `match`.
template <class Match>
const PaneNode::Leaf* firstLeaf(const PaneNode& n, const Match& match) {
    // The pointer leads into the tree itself and is good only while that tree lives unchanged; the
    // callers copy what they need out of it.
    if (auto l = n.asLeaf()) return match(*l) ? l : nullptr;
    for (const auto& c : n.asSplit()->children) {
        if (auto found = firstLeaf(c, match)) return found;
    }
    return nullptr;
}

}  // namespace

// Nothing means either that no leaf has this id or that the leaf is empty; the result does not
// tell the two apart.
std::optional<Uuid> PaneNode::sessionIDOfLeaf(const Uuid& leafID) const {
    auto l = firstLeaf(*this, [&](const Leaf& x) { return x.id == leafID; });
    return l ? l->sessionID : std::nullopt;
}

std::optional<Uuid> PaneNode::leafIDOfSession(const Uuid& sessionID) const {
    // Compares an optional with a value, so an empty leaf never matches.
    auto l = firstLeaf(*this, [&](const Leaf& x) { return x.sessionID == sessionID; });
    return l ? std::optional(l->id) : std::nullopt;
}

std::optional<Uuid> PaneNode::firstEmptyLeafID() const {
    auto l = firstLeaf(*this, [](const Leaf& x) { return !x.sessionID; });
    return l ? std::optional(l->id) : std::nullopt;
}

// --- Edits -----------------------------------------------------------------------

namespace {

// The tree with every leaf passed through `f`; splits keep id, axis and fractions.
template <class F>
PaneNode mapLeaves(const PaneNode& n, const F& f) {
    if (auto l = n.asLeaf()) return f(*l);
    const auto& s = *n.asSplit();
    PaneNode::Split out{s.id, s.axis, {}, s.fractions};
    out.children.reserve(s.children.size());
    for (const auto& c : s.children) out.children.push_back(mapLeaves(c, f));
    return out;
}

// Docks a new leaf beside the target: as a sibling when the target's split has
// the axis, else in a new two-pane split in the target's place. The new leaf
// and the split id are made only when the target is found.
template <class MakeLeaf>
PaneNode docking(const PaneNode& n, const Uuid& target, PaneAxis axis, bool before, const MakeLeaf& makeLeaf,
                 const PaneNode::IdSource& newID) {
    if (auto l = n.asLeaf()) {
        // Reached for a target that is the root or whose parent split has the other axis. A leaf
        // with another id comes back as it is, so an unknown target leaves the tree equal and
        // draws no id.
        if (l->id != target) return n;
        // The split's id is drawn before makeLeaf runs, so with splittingLeaf the source gives the
        // split its id first and the new leaf the second.
        PaneNode::Split s{draw(newID), axis, {}, {0.5, 0.5}};
        PaneNode added = makeLeaf();
        s.children = before ? std::vector<PaneNode>{added, n} : std::vector<PaneNode>{n, added};
        return s;
    }
    const auto& s = *n.asSplit();
    // Has to be tried before descending: once the recursion reached the leaf itself, it would nest
    // a second split of the same axis instead of adding a sibling.
    if (s.axis == axis) {
        for (std::size_t k = 0; k < s.children.size(); ++k) {
            auto child = s.children[k].asLeaf();
            if (!child || child->id != target) continue;
            PaneNode::Split out = s;
            // The target shares its own part with the newcomer and the other panes keep theirs:
            // docking after the first of {0.5, 0.5} gives {0.25, 0.25, 0.5}.
            double half = out.fractions[k] / 2;
            out.fractions[k] = half;
            auto at = static_cast<std::ptrdiff_t>(before ? k : k + 1);
            out.children.insert(out.children.begin() + at, makeLeaf());
            out.fractions.insert(out.fractions.begin() + at, half);
            return out;
        }
    }
    PaneNode::Split out{s.id, s.axis, {}, s.fractions};
    out.children.reserve(s.children.size());
    for (const auto& c : s.children) out.children.push_back(docking(c, target, axis, before, makeLeaf, newID));
    return out;
}

}  // namespace

// Replaces whatever the leaf held, and no session empties it. Other leaves are untouched, so a
// session already held elsewhere stays there as well until detachingSession takes it out.
PaneNode PaneNode::assigningSession(const Uuid& leafID, const std::optional<Uuid>& sessionID) const {
    return mapLeaves(*this, [&](const Leaf& l) { return l.id == leafID ? Leaf{l.id, sessionID} : l; });
}

PaneNode PaneNode::detachingSession(const Uuid& sessionID) const {
    return mapLeaves(*this, [&](const Leaf& l) { return l.sessionID == sessionID ? Leaf{l.id, std::nullopt} : l; });
}

PaneNode PaneNode::splittingLeaf(const Uuid& leafID, PaneAxis axis, const IdSource& newID) const {
    return docking(*this, leafID, axis, false, [&] { return PaneNode(Leaf{draw(newID), std::nullopt}); }, newID);
}

PaneNode PaneNode::insertingLeaf(const Uuid& newLeafID, const Uuid& sessionID, const Uuid& targetLeafID,
                                 PaneAxis axis, bool before, const IdSource& newID) const {
    return docking(*this, targetLeafID, axis, before, [&] { return PaneNode(Leaf{newLeafID, sessionID}); }, newID);
}

// Nothing means that the node itself is gone: the parent then drops the child together with its
// fraction. For the root it means that no pane is left.
std::optional<PaneNode> PaneNode::removingLeaf(const Uuid& leafID) const {
    if (auto l = asLeaf()) return l->id == leafID ? std::nullopt : std::optional<PaneNode>(*this);
    const auto& s = *asSplit();
    Split out{s.id, s.axis, {}, {}};
    for (std::size_t i = 0; i < s.children.size(); ++i) {
        if (auto c = s.children[i].removingLeaf(leafID)) {
            out.children.push_back(std::move(*c));
            out.fractions.push_back(s.fractions[i]);
        }
    }
    if (out.children.empty()) return std::nullopt;
    // A split with a single child left gives way to that child, which keeps its id and takes over
    // the split's place and share. In onePlusTwo, removing one of the two right-hand panes leaves
    // the other with the whole right half.
    if (out.children.size() == 1) return std::move(out.children.front());
    double sum = 0;
    for (double f : out.fractions) sum += f;
    // A floor on the sum keeps all-zero fractions at zero instead of NaN.
    sum = std::max(sum, 0.0001);
    // Scales what is left to fill the whole again: {0.5, 0.25, 0.25} without its first child
    // becomes {0.5, 0.5}. This runs in the splits that never held the leaf too, so {2, 6} there
    // turns into {0.25, 0.75}.
    for (double& f : out.fractions) f /= sum;
    return out;
}

PaneNode PaneNode::settingFractions(const Uuid& splitID, std::vector<double> fractions) const {
    if (asLeaf()) return *this;
    const auto& s = *asSplit();
    if (s.id == splitID) {
        // A list of the wrong length changes nothing, whereas one of the right length with a
        // negative or NaN value reaches the constructor and ends as equal shares.
        if (fractions.size() != s.children.size()) return *this;
        return Split{s.id, s.axis, s.children, std::move(fractions)};
    }
    Split out{s.id, s.axis, {}, s.fractions};
    out.children.reserve(s.children.size());
    // Each child gets its own copy of the list, so the move in the matching split cannot empty it
    // for the siblings.
    for (const auto& c : s.children) out.children.push_back(c.settingFractions(splitID, fractions));
    return out;
}

PaneNode PaneNode::emptyShapeCopy(const IdSource& newID) const {
    if (asLeaf()) return Leaf{draw(newID), std::nullopt};
    const auto& s = *asSplit();
    // The parent's id is drawn before those of its children, depth first. No id or session of the
    // original is carried over, only axes and fractions.
    Split out{draw(newID), s.axis, {}, s.fractions};
    out.children.reserve(s.children.size());
    for (const auto& c : s.children) out.children.push_back(c.emptyShapeCopy(newID));
    return out;
}

// --- Presets -----------------------------------------------------------------------

PaneNode PaneNode::evenSplit(PaneAxis axis, const IdSource& newID) {
    // Draws three ids in order: the split, its first leaf, its second leaf.
    Split s{draw(newID), axis, {}, {0.5, 0.5}};
    s.children.push_back(Leaf{draw(newID), std::nullopt});
    s.children.push_back(Leaf{draw(newID), std::nullopt});
    return s;
}

PaneNode PaneNode::twoColumns(const IdSource& newID) { return evenSplit(PaneAxis::horizontal, newID); }

PaneNode PaneNode::twoRows(const IdSource& newID) { return evenSplit(PaneAxis::vertical, newID); }

PaneNode PaneNode::onePlusTwo(const IdSource& newID) {
    // Draws five ids: the outer split, the left leaf, then the three of the right-hand column.
    Split s{draw(newID), PaneAxis::horizontal, {}, {0.5, 0.5}};
    s.children.push_back(Leaf{draw(newID), std::nullopt});
    s.children.push_back(evenSplit(PaneAxis::vertical, newID));
    return s;
}

PaneNode PaneNode::grid(const IdSource& newID) {
    // Two rows of two columns, not the reverse, so docking beside a pane to its left or right adds
    // a sibling within its row, while docking above or below it makes a new split in its place.
    Split s{draw(newID), PaneAxis::vertical, {}, {0.5, 0.5}};
    s.children.push_back(evenSplit(PaneAxis::horizontal, newID));
    s.children.push_back(evenSplit(PaneAxis::horizontal, newID));
    return s;
}

// --- JSON ------------------------------------------------------------------------

void to_json(nlohmann::json& j, const PaneNode& node) {
    if (auto l = node.asLeaf()) {
        nlohmann::json payload{{"id", l->id}};
        // For an empty pane the key is left out, not written as null.
        if (l->sessionID) payload["sessionID"] = *l->sessionID;
        j = nlohmann::json{{"leaf", std::move(payload)}};
        return;
    }
    const auto& s = *node.asSplit();
    nlohmann::json children = nlohmann::json::array();
    for (const auto& c : s.children) children.push_back(c);
    j = nlohmann::json{{"split",
                        {{"id", s.id}, {"axis", s.axis}, {"children", std::move(children)}, {"fractions", s.fractions}}}};
}

namespace {

std::optional<Uuid> requiredUuid(const json::Object& o, std::string_view key) {
    auto e = json::member(o, key);
    return e ? uuidFromJson(*e) : std::nullopt;
}

}  // namespace

std::optional<PaneNode> paneNodeFromJson(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;

    // "leaf" is looked at first and wins if both keys are there; a null "leaf" counts as absent
    // and lets "split" be read.
    if (auto leaf = json::member(*o, "leaf"); leaf && !json::isNull(*leaf)) {
        auto payload = json::asObject(*leaf);
        if (!payload) return std::nullopt;
        auto id = requiredUuid(*payload, "id");
        if (!id) return std::nullopt;
        PaneNode::Leaf out{*id, std::nullopt};
        if (!json::readOptional(*payload, "sessionID", out.sessionID, uuidFromJson)) return std::nullopt;
        return out;
    }

    auto payload = json::object(*o, "split");
    if (!payload) return std::nullopt;
    auto id = requiredUuid(*payload, "id");
    auto axisElement = json::member(*payload, "axis");
    auto axis = axisElement ? paneAxisFromJson(*axisElement) : std::nullopt;
    auto children = json::array(*payload, "children");
    if (!id || !axis || !children) return std::nullopt;

    PaneNode::Split out{*id, *axis, {}, {}};
    for (auto c : *children) {
        auto child = paneNodeFromJson(c);
        // One unreadable child rejects the whole tree, so no pane is dropped silently.
        if (!child) return std::nullopt;
        out.children.push_back(std::move(*child));
    }
    // Only a list with a non-number, or a value that is no list, fails the read. With the key
    // missing or null the list stays empty, and three children get a third each.
    if (auto fractions = json::member(*payload, "fractions"); fractions && !json::isNull(*fractions)) {
        auto list = json::asArray(*fractions);
        if (!list) return std::nullopt;
        for (auto f : *list) {
            auto value = json::asNumber(f);
            if (!value) return std::nullopt;
            out.fractions.push_back(*value);
        }
    }
    // A missing or ill-fitting list is repaired by the constructor.
    return out;
}

}  // namespace orvane
