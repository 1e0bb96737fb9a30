// Small helpers the sidebar's views share: the kit's colours and words
// under the names the sidebar uses, and tooltips that never read outside
// text as markup.
#pragma once

#include <QString>

#include "app/ui/colors.hpp"
#include "app/ui/text.hpp"

namespace orvane::sidebar {

using orvane::withOpacity;
using orvane::localized;

// Outside text as a tooltip: unchanged when Qt would show it as plain text,
// else escaped inside a paragraph, so a name like "<b>x" shows as typed.
[[nodiscard]] QString plainToolTip(const QString& tip);

}  // namespace orvane::sidebar
