/*
 * Shows as much of a text as fits its width. The whole text stays in full_ while QLabel holds only
 * the cut, so a resize, a font change or a new text cuts afresh from full_ and not from a
 * shortened string.
 */
#include "app/ui/elided_label.hpp"

#include <QEvent>

namespace orvane {

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : ElidedLabel(std::move(text), Qt::ElideRight, parent) {}

ElidedLabel::ElidedLabel(QString text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), full_(std::move(text)), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QLabel::setText(full_);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    // sizeHint() measures full_, and elide() skips QLabel::setText when the cut comes out the
    // same, so the layout has to be told here.
    updateGeometry();
    elide();
}

void ElidedLabel::setColor(const QColor& color) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(full_) + 2, fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) elide();
}

void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(full_, mode_, std::max(0, contentsRect().width()));
    // An equal text is skipped because QLabel::setText can ask for another layout pass.
    if (shown != QLabel::text()) QLabel::setText(shown);
}

}  // namespace orvane
