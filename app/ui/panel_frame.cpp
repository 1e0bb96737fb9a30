/*
 * Builds the frame of a panel from nested Qt layouts. The header keeps its close button as the
 * last item of its row, and controls added later are slotted in just before it. The scrolling
 * panel wraps one inner column of limited width, which callers fill through column().
 */
#include "app/ui/panel_frame.hpp"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/ui/colors.hpp"
#include "app/ui/overlay_close_button.hpp"
#include "core/model/theme.hpp"

namespace orvane {

QLabel* plainLabel(const QString& text, int pointSize, const QColor& color, bool bold, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The format is set before the text, so that markup in the text is shown literally and never
    // parsed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

PanelHeader::PanelHeader(AppStore& store, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(16);
    auto* block = new QVBoxLayout;
    block->setSpacing(3);
    title_ = plainLabel(title, 22, qColor(Theme::textPrimary), true, this);
    subtitle_ = plainLabel(subtitle, 13, qColor(Theme::textSecondary), false, this);
    subtitle_->setWordWrap(true);
    block->addWidget(title_);
    block->addWidget(subtitle_);
    row_->addLayout(block, 1);
    row_->addStretch();
    close_ = new OverlayCloseButton(store, this);
    row_->addWidget(close_, 0, Qt::AlignTop);
}

void PanelHeader::addTrailing(QWidget* widget) {
    widget->setParent(this);
    // The close button is the last item, so count() - 1 is its index. With title block, stretch
    // and button the count is 3: the first widget goes in at 2, the next at 3, which keeps the
    // order of the calls.
    row_->insertWidget(row_->count() - 1, widget, 0, Qt::AlignTop);
}

ScrollingPanel::ScrollingPanel(int maxWidth, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, kTitleStrip, 0, 0);
    outer->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the viewport's width; otherwise it would stay at its own size and
    // the column could not centre.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    centring->addStretch();
    auto* columnWidget = new QWidget(content);
    columnWidget->setMaximumWidth(maxWidth);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column_ = new QVBoxLayout(columnWidget);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(kSpacing);
    // With a stretch of 100 against 0 the column takes the width first, up to maxWidth, and the
    // two stretches share the rest. At a maximum of 600 in a viewport of 1000, padding leaves 944,
    // so 172 stays free on each side.
    centring->addWidget(columnWidget, 100);
    centring->addStretch();
    // The layout is already in place, as setWidget requires; from here the scroll area owns the
    // content.
    scroll_->setWidget(content);
    outer->addWidget(scroll_);
}

}  // namespace orvane
