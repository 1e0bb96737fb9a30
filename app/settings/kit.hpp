// Stand-in for the shared widget kit until it has its own folder.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QString>

#include <string_view>

#include "app/shell/app_store.hpp"
#include "app/shell/brand_icon.hpp"
#include "app/usage/small_spinner.hpp"
#include "app/workspace/overlay_close_button.hpp"
#include "app/workspace/panel_frame.hpp"
#include "app/workspace/symbols.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/color.hpp"

namespace orvane::kit {

enum class FontFace { proportional, monospaced };

// The components and the opacity are fractions from 0 to 1.
inline QColor withOpacity(const Color& color, double opacity) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(opacity));
}
// Style sheet notation mixes two scales: the colors run from 0 to 255, the alpha from 0 to 1.
// Opaque white becomes "rgba(255, 255, 255, 1)".
inline QString rgba(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}
inline QString rgba(const Color& color, double opacity) { return rgba(withOpacity(color, opacity)); }
// The size is a double so that steps such as 12.5 points survive; it must be above zero.
inline QFont pointFont(double points, QFont::Weight weight = QFont::Normal, FontFace face = FontFace::proportional) {
    QFont font = face == FontFace::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}
// Passes the length along, because a string_view need not end in a null byte.
inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// Looks the text up once; the returned string does not follow a later change of language.
inline QString localized(std::string_view key) { return qs(L10n::t(key)); }

}  // namespace orvane::kit
