// The look the worktree sheet and panel share: labels in pixel sizes with
// a colour of the theme, always plain text (branch names, paths and git's
// messages are outside text).
#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

#include <string>
#include <string_view>

#include "core/model/color.hpp"

namespace orvane::worktree_style {

[[nodiscard]] inline QString qs(const std::string& s) { return QString::fromStdString(s); }
[[nodiscard]] QString ui(std::string_view key);
// A style-sheet colour; `alpha` replaces the colour's own opacity when set.
[[nodiscard]] QString css(const Color& c, double alpha = -1);
[[nodiscard]] QLabel* label(const QString& text, double pt, const Color& ink, QFont::Weight weight, QWidget* parent);

}  // namespace orvane::worktree_style
