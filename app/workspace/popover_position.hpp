// Puts a popup window under the button that opened it, inside the
// available area of the button's screen (the placement itself is
// PopoverPlacement's).
#pragma once

#include "core/workspace/popover_placement.hpp"

class QWidget;

namespace orvane {

// Sizes `popup` to its contents and moves it; `show` shows it too.
void placePopover(QWidget* popup, const QWidget* anchor,
                  PopoverPlacement::Align align = PopoverPlacement::Align::centre, int gap = 0);
void showPopover(QWidget* popup, const QWidget* anchor,
                 PopoverPlacement::Align align = PopoverPlacement::Align::centre, int gap = 0);

}  // namespace orvane
