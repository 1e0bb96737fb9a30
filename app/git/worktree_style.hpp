// The look the worktree sheet and panel share: labels in pixel sizes with
// a colour of the theme, always plain text (branch names, paths and git's
// messages are outside text).
#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

#include <string>
#include <string_view>

#include "app/ui/colors.hpp"
#include "app/ui/text.hpp"
#include "core/model/color.hpp"

namespace orvane::worktree_style {

[[nodiscard]] QLabel* label(const QString& text, double pt, const Color& ink, QFont::Weight weight, QWidget* parent);

}  // namespace orvane::worktree_style
