/*
 * Satisfies the popover's declaration with a function that ignores its arguments and returns null.
 */
#include "app/sidebar/project_edit_popover.hpp"

namespace orvane {

QWidget* openProjectEditPopover(AppStore&, const Project&, QWidget*) { return nullptr; }

}  // namespace orvane
