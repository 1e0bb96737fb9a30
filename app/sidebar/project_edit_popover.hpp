// The popover that renames a project and gives it a colour.
#pragma once

#include <QWidget>

#include "core/model/project.hpp"

namespace orvane {

class AppStore;

// Opens at `anchor`'s trailing edge; it deletes itself when it closes.
QWidget* openProjectEditPopover(AppStore& store, const Project& project, QWidget* anchor);

}  // namespace orvane
