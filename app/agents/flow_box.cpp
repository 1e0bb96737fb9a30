/*
 * Bridges Qt's layout calls to FlowLayout::arrange: measuring and placing both turn the items into
 * plain sizes, run the arrangement and convert the answer back to whole pixels. Sizes and origins
 * are matched to items by index, so list order is flow order. No result is cached, so a new size
 * hint counts from the next call.
 */
#include "app/agents/flow_box.hpp"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/agents/flow_layout.hpp"

namespace orvane {
namespace {

std::vector<FlowLayout::Size> sizesOf(const QList<QLayoutItem*>& items) {
    std::vector<FlowLayout::Size> sizes;
    sizes.reserve(static_cast<std::size_t>(items.size()));
    for (QLayoutItem* item : items) {
        // An empty item, such as a hidden widget's, shrinks to 0 by 0 but keeps its slot, or later
        // origins would go to the wrong items.
        const QSize hint = item->isEmpty() ? QSize(0, 0) : item->sizeHint();
        sizes.push_back({double(hint.width()), double(hint.height())});
    }
    return sizes;
}

}  // namespace

FlowBox::FlowBox(int spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass, so they are taken and deleted one by one until takeAt
// returns null.
FlowBox::~FlowBox() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowBox::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowBox::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_.at(index) : nullptr; }

QLayoutItem* FlowBox::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

int FlowBox::heightForWidth(int width) const {
    const auto sizes = sizesOf(items_);
    // Rounded up, so a height of 40.2 gives 41 and the last row is not cut.
    return static_cast<int>(std::ceil(FlowLayout::arrange(sizes, double(width), spacing_).size.height));
}

QSize FlowBox::sizeHint() const {
    const auto sizes = sizesOf(items_);
    const auto size = FlowLayout::arrange(sizes, std::nullopt, spacing_).size;
    return {static_cast<int>(size.width), static_cast<int>(std::ceil(size.height))};
}

QSize FlowBox::minimumSize() const {
    int widest = 0;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) widest = std::max(widest, item->sizeHint().width());
    return {widest, heightForWidth(widest)};
}

void FlowBox::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto sizes = sizesOf(items_);
    const auto arranged = FlowLayout::arrange(sizes, double(rect.width()), spacing_);
    for (qsizetype i = 0; i < items_.size(); ++i) {
        // Origins count from the arrangement's own top left, so the corner of rect is added.
        const auto& origin = arranged.origins[static_cast<std::size_t>(i)];
        const auto& size = sizes[static_cast<std::size_t>(i)];
        items_.at(i)->setGeometry(QRect(rect.x() + static_cast<int>(origin.x), rect.y() + static_cast<int>(origin.y),
                                        static_cast<int>(size.width), static_cast<int>(size.height)));
    }
}

}  // namespace orvane
