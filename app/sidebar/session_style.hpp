// Fonts, colours and cached pictures shared by the session rows, the
// on-screen group and the project edit popover.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>

#include <string_view>

#include "core/model/color.hpp"
#include "core/model/session_kind.hpp"

namespace orvane::session_style {

// The system font at `size` logical pixels (the sizes the design gives in
// points), optionally monospaced.
[[nodiscard]] QFont font(double size, QFont::Weight weight = QFont::Normal, bool monospace = false);
[[nodiscard]] QColor withAlpha(const Color& color, double alpha);
// Drawn once per kind, size and pixel ratio: rows repaint often.
[[nodiscard]] const QPixmap& brandPixmap(SessionKind kind, int size, qreal devicePixelRatio);
[[nodiscard]] const QPixmap& symbol(std::string_view name, int size, const QColor& color, qreal devicePixelRatio);

}  // namespace orvane::session_style
