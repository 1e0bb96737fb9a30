// The split-pane tree of a project's terminal area, as an immutable value: a
// leaf is one pane showing at most one session, a split shares its length
// along one axis among its children by fractions. Every edit returns a new
// tree; node ids survive every edit that keeps the node, so views can key
// their widgets by them. The geometry (lengths, pane sizes) is computed from
// the tree here too; the JSON form is the layout's record in the state file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "core/foundation/json_fwd.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/pane_axis.hpp"

namespace orvane {

class PaneNode {
public:
    struct Leaf {
        Uuid id;
        std::optional<Uuid> sessionID;  // none: an empty pane

        bool operator==(const Leaf&) const = default;
    };

    struct Split {
        Uuid id;
        PaneAxis axis = PaneAxis::horizontal;
        std::vector<PaneNode> children;  // first is left or top
        // One per child, the child's share of the split's length; they need
        // not add up to 1.
        std::vector<double> fractions;

        bool operator==(const Split&) const = default;
    };

    struct Size {
        double width = 0;
        double height = 0;

        bool operator==(const Size&) const = default;
    };

    // Where new node ids come from; an empty source draws random ones.
    using IdSource = std::function<Uuid()>;

    static constexpr double dividerAllowance = 5.0;

    PaneNode(Leaf leaf);  // NOLINT(google-explicit-constructor): trees are written as nested literals
    // Fractions that do not fit the children (another count, or any value that
    // is NaN, infinite or negative) become equal shares, so that no pane gets
    // a NaN or negative size.
    PaneNode(Split split);  // NOLINT(google-explicit-constructor)

    [[nodiscard]] const Uuid& id() const;
    [[nodiscard]] const Leaf* asLeaf() const { return std::get_if<Leaf>(&node_); }
    [[nodiscard]] const Split* asSplit() const { return std::get_if<Split>(&node_); }

    // --- Queries (depth-first: a split's children in order, each completely
    // before the next) ---

    [[nodiscard]] std::vector<Uuid> leafIDs() const;
    [[nodiscard]] std::vector<Uuid> sessionIDs() const;
    [[nodiscard]] std::optional<Uuid> sessionIDOfLeaf(const Uuid& leafID) const;
    [[nodiscard]] std::optional<Uuid> leafIDOfSession(const Uuid& sessionID) const;
    [[nodiscard]] std::optional<Uuid> firstEmptyLeafID() const;

    // --- Edits; an id the tree does not hold changes nothing ---

    // That leaf shows the session (or is emptied); other leaves showing it keep it.
    [[nodiscard]] PaneNode assigningSession(const Uuid& leafID, const std::optional<Uuid>& sessionID) const;
    // Every leaf showing the session is emptied.
    [[nodiscard]] PaneNode detachingSession(const Uuid& sessionID) const;
    // A new empty pane after the leaf: a sibling taking half the leaf's
    // fraction when the leaf's split has that axis, else a new two-pane split
    // in the leaf's place.
    [[nodiscard]] PaneNode splittingLeaf(const Uuid& leafID, PaneAxis axis, const IdSource& newID = {}) const;
    // As splittingLeaf, with a new pane of the given id showing the session,
    // before or after the target.
    [[nodiscard]] PaneNode insertingLeaf(const Uuid& newLeafID, const Uuid& sessionID, const Uuid& targetLeafID,
                                         PaneAxis axis, bool before, const IdSource& newID = {}) const;
    // The tree without the leaf; none when nothing is left. A split left with
    // one child is replaced by it, and every split's fractions are rescaled to
    // add up to 1 (also those from which nothing was removed).
    [[nodiscard]] std::optional<PaneNode> removingLeaf(const Uuid& leafID) const;
    // That split takes the fractions when their count matches its children
    // (values that are NaN, infinite or negative give equal shares).
    [[nodiscard]] PaneNode settingFractions(const Uuid& splitID, std::vector<double> fractions) const;
    // The same shape with new ids everywhere and no sessions.
    [[nodiscard]] PaneNode emptyShapeCopy(const IdSource& newID = {}) const;

    // --- Preset layouts: new ids, empty leaves, fractions 0.5, 0.5 ---

    [[nodiscard]] static PaneNode evenSplit(PaneAxis axis, const IdSource& newID = {});
    [[nodiscard]] static PaneNode twoColumns(const IdSource& newID = {});
    [[nodiscard]] static PaneNode twoRows(const IdSource& newID = {});
    // A pane at the left, two stacked at the right.
    [[nodiscard]] static PaneNode onePlusTwo(const IdSource& newID = {});
    // Two rows of two panes.
    [[nodiscard]] static PaneNode grid(const IdSource& newID = {});

    // --- Geometry, in points ---

    // The lengths of a split's children sharing `total`: each gets
    // floor(total × fraction), the last the remainder; then each child below
    // min(floor(total / n), minimum) is raised to it, taking the points from
    // the longest children. Not scaled back: the result can exceed `total`.
    [[nodiscard]] static std::vector<double> childLengths(std::span<const double> fractions, double total,
                                                          double minimum);
    // The size of that leaf's pane in a tree laid out over width × height,
    // dividers and minimum pane lengths included; none when the leaf is not
    // in the tree.
    [[nodiscard]] std::optional<Size> leafSize(const Uuid& leafID, double width, double height) const;

    // n shares of 1/n (none for 0).
    [[nodiscard]] static std::vector<double> equalShares(std::size_t n);

    bool operator==(const PaneNode&) const = default;

private:
    std::variant<Leaf, Split> node_;
};

namespace detail {
// Fractions a split can lay out: NaN, infinite or negative values, or a
// count other than `count`, give equal shares; when one is above 1 (1e308
// from a hand-edited file) all are scaled to add up to 1, so no pane is ever
// longer than the whole, infinite or negative.
[[nodiscard]] std::vector<double> usableFractions(std::span<const double> fractions, std::size_t count);
}  // namespace detail

// {"leaf": {"id", "sessionID"?}} or {"split": {"id", "axis", "children", "fractions"}}.
void to_json(nlohmann::json& j, const PaneNode& node);
// Nothing when a required key is missing or null, a value has the wrong type
// or an axis is unknown; a fractions list that does not fit is repaired.
[[nodiscard]] std::optional<PaneNode> paneNodeFromJson(const json::Element& e);

}  // namespace orvane
