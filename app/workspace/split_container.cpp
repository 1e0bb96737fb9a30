/*
 * Lays out child widgets along one axis with a draggable divider between neighbours, and reports
 * the new fractions when a drag ends. A divider turns pointer movement into an offset from its
 * press; the container applies that offset to the fractions held at the drag's first step and
 * keeps the result in liveFractions_, which outranks fractions_ in layout until the release. The
 * release hands the live fractions to the commit callback but leaves fractions_ alone; setSplit is
 * what replaces them.
 */
#include "app/workspace/split_container.hpp"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

#include "app/ui/colors.hpp"
#include "core/model/theme.hpp"
#include "core/workspace/split_drag.hpp"

namespace orvane {

namespace {

// Level 0 is the faint white, 1 the gold; at 0.5 the alpha is 0.04 + 0.31 * 0.5 = 0.195.
QColor dividerFill(double level) {
    QColor idle(255, 255, 255);
    idle.setAlphaF(0.04f);
    QColor hot = qColor(Theme::gold);
    hot.setAlphaF(0.35f);
    const auto mix = [level](float a, float b) { return a + (b - a) * static_cast<float>(level); };
    QColor out;
    out.setRgbF(mix(idle.redF(), hot.redF()), mix(idle.greenF(), hot.greenF()), mix(idle.blueF(), hot.blueF()),
                mix(idle.alphaF(), hot.alphaF()));
    return out;
}

}  // namespace

SplitDivider::SplitDivider(PaneAxis axis, QWidget* parent)
    : QWidget(parent), axis_(axis), fade_(new QVariantAnimation(this)) {
    const int thickness = static_cast<int>(split::dividerThickness);
    if (axis == PaneAxis::horizontal) {
        setFixedWidth(thickness);
        setCursor(Qt::SplitHCursor);
    } else {
        setFixedHeight(thickness);
        setCursor(Qt::SplitVCursor);
    }
    setAttribute(Qt::WA_Hover);
    fade_->setDuration(120);
    fade_->setEasingCurve(QEasingCurve::OutQuad);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        level_ = v.toDouble();
        update();
    });
}

void SplitDivider::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    fade_->stop();
    // The fade starts from the level now shown, so a pointer leaving at 0.4 fades from 0.4 to 0
    // without a jump.
    fade_->setStartValue(level_);
    fade_->setEndValue(hovering ? 1.0 : 0.0);
    fade_->start();
}

void SplitDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), dividerFill(level_));
}

void SplitDivider::enterEvent(QEnterEvent*) { setHovering(true); }
void SplitDivider::leaveEvent(QEvent*) { setHovering(false); }

void SplitDivider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressedAt_ = event->globalPosition();
    dragging_ = false;
}

void SplitDivider::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) return;
    // Global positions are needed because the divider moves under the pointer during a drag, which
    // would shift local ones.
    const QPointF delta = event->globalPosition() - *pressedAt_;
    // A drag starts once the pointer has moved a point from the press.
    if (!dragging_ && std::hypot(delta.x(), delta.y()) < 1.0) return;
    // Once set, this lets offsets under a point through too, so the divider can be dragged back to
    // where it started.
    dragging_ = true;
    if (onDrag) onDrag(axis_ == PaneAxis::horizontal ? delta.x() : delta.y());
}

void SplitDivider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) return;
    pressedAt_.reset();
    // The press state is cleared before the callback runs, and a click that never became a drag
    // ends without onEnd.
    const bool dragged = std::exchange(dragging_, false);
    if (dragged && onEnd) onEnd();
}

SplitContainer::SplitContainer(const Uuid& splitID, Commit commit, QWidget* parent)
    : QWidget(parent), splitID_(splitID), commit_(std::move(commit)) {}

void SplitContainer::setSplit(PaneAxis axis, std::vector<QWidget*> children, std::vector<double> fractions) {
    const bool axisChanged = axis != axis_;
    axis_ = axis;
    fractions_ = std::move(fractions);
    children_.assign(children.begin(), children.end());
    for (QWidget* child : children) {
        if (child->parentWidget() != this) child->setParent(this);
        child->show();
    }
    // The empty case is handled apart because the size is unsigned: 0 - 1 would wrap round and the
    // loop below would keep adding dividers.
    const std::size_t wanted = children.empty() ? 0 : children.size() - 1;
    // A divider fixes its thickness and cursor in its constructor, so a new axis needs new
    // dividers; otherwise the existing ones are kept.
    if (axisChanged) {
        for (auto* d : dividers_) delete d;
        dividers_.clear();
    }
    while (dividers_.size() > wanted) {
        delete dividers_.back();
        dividers_.pop_back();
    }
    while (dividers_.size() < wanted) {
        const std::size_t index = dividers_.size();
        auto* divider = new SplitDivider(axis_, this);
        // Dividers are added and removed only at the back, so the captured index stays right. The
        // length is read at each step, so a resize during the drag counts.
        divider->onDrag = [this, index](double t) { dragDivider(index, t, lengthToShare()); };
        divider->onEnd = [this] { endDrag(); };
        divider->show();
        dividers_.push_back(divider);
    }
    // A drag whose base no longer fits the children cannot go on.
    if (dragBase_ && dragBase_->size() != children_.size()) {
        dragBase_.reset();
        liveFractions_.reset();
    }
    relayout();
}

std::vector<double> SplitContainer::currentFractions() const {
    return split::shownFractions(liveFractions_ ? *liveFractions_ : fractions_, children_.size());
}

double SplitContainer::lengthToShare() const {
    return split::lengthToShare(axis_ == PaneAxis::horizontal ? width() : height(), children_.size());
}

void SplitContainer::dragDivider(std::size_t index, double translation, double total) {
    // The negated test turns away NaN as well as zero and negative lengths.
    if (!(total > 0)) return;
    // The base is taken once per drag because the translation counts from the press: steps of 10
    // and then 15 must end at 15, not 25.
    if (!dragBase_) dragBase_ = currentFractions();
    auto shown = split::draggedFractions(*dragBase_, index, translation, total, minimumPaneLength(axis_));
    if (!shown) return;
    liveFractions_ = std::move(shown);
    relayout();
}

void SplitContainer::endDrag() {
    // The live fractions are taken out before the commit, so a setSplit called from within it lays
    // out the stored ones.
    auto committed = std::exchange(liveFractions_, std::nullopt);
    dragBase_.reset();
    // The commit may come back at once with the stored tree (setSplit).
    if (committed && commit_) commit_(splitID_, *committed);
    // If the commit changed nothing, this puts the children back to fractions_.
    relayout();
}

void SplitContainer::resizeEvent(QResizeEvent*) { relayout(); }

void SplitContainer::relayout() {
    const std::size_t n = children_.size();
    if (n == 0) return;
    const auto lengths = PaneNode::childLengths(currentFractions(), lengthToShare(), minimumPaneLength(axis_));
    const bool horizontal = axis_ == PaneAxis::horizontal;
    const int across = horizontal ? height() : width();
    const int thickness = static_cast<int>(split::dividerThickness);
    int at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int length = static_cast<int>(lengths[i]);
        // A null child still uses up its length, so the children and dividers after it keep their
        // places.
        if (QWidget* child = children_[i]) {
            child->setGeometry(horizontal ? QRect(at, 0, length, across) : QRect(0, at, across, length));
        }
        at += length;
        if (i + 1 < n) {
            dividers_[i]->setGeometry(horizontal ? QRect(at, 0, thickness, across) : QRect(0, at, across, thickness));
            at += thickness;
        }
    }
}

}  // namespace orvane
