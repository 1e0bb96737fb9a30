#include "app/git/worktree_style.hpp"

#include "core/l10n/l10n.hpp"

namespace orvane::worktree_style {

QString ui(std::string_view key) { return qs(L10n::t(key)); }

QString css(const Color& c, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(qRound(c.red * 255))
        .arg(qRound(c.green * 255))
        .arg(qRound(c.blue * 255))
        .arg(alpha < 0 ? c.opacity : alpha);
}

QLabel* label(const QString& text, double pt, const Color& ink, QFont::Weight weight, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    QFont f = l->font();
    f.setPixelSize(qRound(pt));
    f.setWeight(weight);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(ink)));
    return l;
}

}  // namespace orvane::worktree_style
