#include "app/sidebar/sidebar_style.hpp"

#include <QTextDocument>

#include "core/l10n/l10n.hpp"

namespace orvane::sidebar {

QString css(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QFont uiFont(double pixelSize, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(weight);
    return f;
}

QFont monoFont(double pixelSize, QFont::Weight weight) {
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(weight);
    return f;
}

QString localized(std::string_view key) { return QString::fromStdString(L10n::t(key)); }

QString plainToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(tip.toHtmlEscaped());
}

}  // namespace orvane::sidebar
