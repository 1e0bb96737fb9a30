// One split of the pane tree: its children laid out along the axis with a
// 5-point divider between each pair, the lengths from the split's fractions
// with a minimum pane length. Dragging a divider changes only this
// container's live fractions; the release hands the final fractions to the
// commit callback once (the store and the state file hear nothing before).
#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/foundation/uuid.hpp"
#include "core/model/pane_axis.hpp"

class QVariantAnimation;

namespace orvane {

class SplitDivider : public QWidget {
    Q_OBJECT
public:
    SplitDivider(PaneAxis axis, QWidget* parent = nullptr);

    // The total translation along the axis since the press; then the end.
    std::function<void(double)> onDrag;
    std::function<void()> onEnd;

    [[nodiscard]] bool isHovering() const { return hovering_; }
    // 0 idle … 1 hovered, eased.
    [[nodiscard]] double hoverLevel() const { return level_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovering(bool hovering);

    PaneAxis axis_;
    bool hovering_ = false;
    double level_ = 0;
    QVariantAnimation* fade_;
    std::optional<QPointF> pressedAt_;  // global, while the button is down
    bool dragging_ = false;             // moved at least a point since the press
};

class SplitContainer : public QWidget {
    Q_OBJECT
public:
    using Commit = std::function<void(const Uuid& splitID, std::vector<double> fractions)>;

    SplitContainer(const Uuid& splitID, Commit commit, QWidget* parent = nullptr);

    [[nodiscard]] const Uuid& splitID() const { return splitID_; }
    [[nodiscard]] PaneAxis axis() const { return axis_; }

    // The split's value; the children are reparented here in order. A drag
    // in progress goes on from where it is.
    void setSplit(PaneAxis axis, std::vector<QWidget*> children, std::vector<double> fractions);

    // Live fractions while dragging, else the stored ones; equal shares when
    // their count does not fit the children.
    [[nodiscard]] std::vector<double> currentFractions() const;
    [[nodiscard]] bool isDragging() const { return dragBase_.has_value(); }
    [[nodiscard]] double lengthToShare() const;
    [[nodiscard]] const std::vector<SplitDivider*>& dividers() const { return dividers_; }

    void dragDivider(std::size_t index, double translation, double total);
    void endDrag();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    Uuid splitID_;
    Commit commit_;
    PaneAxis axis_ = PaneAxis::horizontal;
    std::vector<QPointer<QWidget>> children_;
    std::vector<SplitDivider*> dividers_;
    std::vector<double> fractions_;
    std::optional<std::vector<double>> liveFractions_;
    std::optional<std::vector<double>> dragBase_;
};

}  // namespace orvane
