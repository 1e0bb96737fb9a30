/*
 * Builds a plain-text label whose font is sized in pixels and whose colour comes from a
 * stylesheet.
 */
#include "app/git/worktree_style.hpp"

namespace orvane::worktree_style {

QLabel* label(const QString& text, double pt, const Color& ink, QFont::Weight weight, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    QFont f = l->font();
    // Pixel sizes are whole numbers: 10.5 becomes 11.
    f.setPixelSize(qRound(pt));
    f.setWeight(weight);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(ink)));
    return l;
}

}  // namespace orvane::worktree_style
