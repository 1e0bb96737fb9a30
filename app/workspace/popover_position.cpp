/*
 * Sizes a popup, describes the anchor and its screen as plain rectangles in global coordinates,
 * and moves the popup to the frame PopoverPlacement returns.
 */
#include "app/workspace/popover_position.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace orvane {

void placePopover(QWidget* popup, const QWidget* anchor, PopoverPlacement::Align align, int gap) {
    if (popup == nullptr || anchor == nullptr) return;
    popup->adjustSize();
    // Wrapped text needs the height of its lines at this width.
    if (popup->hasHeightForWidth()) popup->resize(popup->width(), popup->heightForWidth(popup->width()));
    const QPoint origin = anchor->mapToGlobal(QPoint(0, 0));
    const QScreen* screen = anchor->screen() != nullptr ? anchor->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the area is the popup's own size at the anchor's corner, so the
    // placement still gets a rectangle.
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(origin, popup->size());
    const PopoverPlacement::Rect frame = PopoverPlacement::place(
        {origin.x(), origin.y(), anchor->width(), anchor->height()}, popup->width(), popup->height(),
        {area.x(), area.y(), area.width(), area.height()}, align, gap);
    popup->move(frame.x, frame.y);
}

void showPopover(QWidget* popup, const QWidget* anchor, PopoverPlacement::Align align, int gap) {
    // Placing comes first, so the popup does not appear at its old position and then jump.
    placePopover(popup, anchor, align, gap);
    if (popup != nullptr) popup->show();
}

}  // namespace orvane
