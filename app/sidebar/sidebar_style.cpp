/*
 * Turns text that Qt would guess to be markup into an escaped paragraph keeping its spaces.
 */
#include "app/sidebar/sidebar_style.hpp"

#include <QTextDocument>

namespace orvane::sidebar {

QString plainToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(tip.toHtmlEscaped());
}

}  // namespace orvane::sidebar
