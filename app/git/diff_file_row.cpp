/*
 * Paints one changed file as a row and runs the scrolling list that stacks such rows. setFiles
 * fixes every row's top and height in content coordinates, and painting, hit testing and tooltips
 * all read those two tables, subtracting or adding the scroll bar's value to pass between content
 * and viewport. The tables stay in ascending order, which lets rowAt and paintEvent find a row by
 * binary search. Mouse events turn a point into a row index, which becomes the hover state or the
 * fileClicked signal. The selection is held as a path and the hover as an index, so a new list
 * keeps the first and may drop the second.
 */
#include "app/git/diff_file_row.hpp"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {

namespace {

QFont nameFont(const QFont& base) { return resizedFont(base, 12, QFont::Medium); }
QFont folderFont(const QFont& base) { return resizedFont(base, 10); }
QFont countFont() { return pointFont(10, QFont::Medium, FontFace::monospaced); }
QFont badgeFont(const QFont& base) { return resizedFont(base, 9, QFont::Medium); }

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

QColor statusColour(DiffFileStatus status) {
    switch (status) {
        case DiffFileStatus::added: return qColor(Theme::green);
        case DiffFileStatus::deleted: return qColor(Theme::red);
        case DiffFileStatus::modified: return qColor(Theme::amber);
        case DiffFileStatus::renamed: return qColor(Theme::blue);
        case DiffFileStatus::binary: return qColor(Theme::textSecondary);
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new status is left out.
    return qColor(Theme::textSecondary);
}

}  // namespace

// Splits at the last slash. A path without one is all name, and the empty folder tells paint to
// leave out the second line.
DiffFileRow::Names DiffFileRow::namesOf(const std::string& displayPath) {
    const QString path = QString::fromStdString(displayPath);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return {path, {}};
    return {path.mid(slash + 1), path.left(slash)};
}

// Must add up the same lines as paint does: the name, then a one-pixel gap and the folder when the
// path holds a slash. Changing fonts or gaps in one place only would clip or misplace the text.
int DiffFileRow::height(const DiffFile& file, const QFont& base) {
    const bool hasFolder = file.displayPath().find('/') != std::string::npos;
    int h = kPadY + QFontMetrics(nameFont(base)).height();
    if (hasFolder) h += 1 + QFontMetrics(folderFont(base)).height();
    return h + kPadY;
}

// Takes the painter's current font as the base, so the caller must set the same font that height
// was measured with. The painter's state is saved and restored, so one row's pen, brush and font
// don't leak into the next.
void DiffFileRow::paint(QPainter& painter, const QRect& rect, const DiffFile& file, bool selected, bool hovering) {
    const QFont base = painter.font();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected || hovering) {
        QPainterPath shape;
        // Half a pixel inwards puts the one-pixel outline on pixel centres, so it stays sharp
        // under antialiasing and inside the row.
        const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
        shape.addRoundedRect(r, 6, 6);
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, selected ? 0.09f : 0.04f));
        if (selected) {
            painter.setPen(QPen(qColor(Theme::hairline), 1));
            painter.drawPath(shape);
        }
    }
    const QRect inner = rect.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    painter.setPen(Qt::NoPen);
    painter.setBrush(statusColour(file.status));
    painter.drawEllipse(QRectF(inner.left(), inner.center().y() - kDot / 2.0 + 0.5, kDot, kDot));

    // The counts at the right end first: the names take what is left.
    int right = inner.right() + 1;
    if (file.isBinary) {
        const QFont font = badgeFont(base);
        const QString badge = QString::fromStdString(L10n::t("diff.binary.badge"));
        const int w = QFontMetrics(font).horizontalAdvance(badge);
        painter.setFont(font);
        painter.setPen(withAlpha(qColor(Theme::textSecondary), 0.7));
        painter.drawText(QRect(right - w, inner.top(), w, inner.height()), Qt::AlignVCenter | Qt::AlignRight, badge);
        right -= w;
    } else {
        const QFont font = countFont();
        const QFontMetrics metrics(font);
        painter.setFont(font);
        // Draws a count ending at `right`, then moves `right` past it and a 5-pixel gap, so the
        // next count lands to its left.
        const auto drawCount = [&](const QString& s, const QColor& c) {
            const int w = metrics.horizontalAdvance(s);
            painter.setPen(c);
            painter.drawText(QRect(right - w, inner.top(), w, inner.height()), Qt::AlignVCenter | Qt::AlignRight, s);
            right -= w + 5;
        };
        // Deletions go first because drawing runs from right to left: the row reads "+3 -1". A
        // count of zero is skipped and takes no room.
        if (file.deletions >= 1) drawCount(QStringLiteral("-%1").arg(file.deletions), qColor(Theme::red));
        if (file.additions >= 1) drawCount(QStringLiteral("+%1").arg(file.additions), qColor(Theme::green));
    }
    const int textLeft = inner.left() + kDot + 9;
    // With the inner area from 17 to 251 and one count 20 wide, `right` is 226 and the text starts
    // at 32, leaving 226 - 6 - 32 = 188. The clamp keeps wide counts from giving a negative width.
    const int textWidth = std::max(0, right - 6 - textLeft);
    const Names names = namesOf(file.displayPath());
    const QFont nameF = nameFont(base), folderF = folderFont(base);
    const QFontMetrics nameMetrics(nameF), folderMetrics(folderF);
    const int block = nameMetrics.height() + (names.folder.isEmpty() ? 0 : 1 + folderMetrics.height());
    int y = inner.top() + (inner.height() - block) / 2;
    painter.setFont(nameF);
    painter.setPen(withAlpha(qColor(Theme::textPrimary), selected ? 1.0 : 0.85));
    // Cutting the middle keeps both the start of the name and its extension; the folder below is
    // cut on the left, keeping the directories nearest the file.
    painter.drawText(QRect(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(names.name, Qt::ElideMiddle, textWidth));
    if (!names.folder.isEmpty()) {
        y += nameMetrics.height() + 1;
        painter.setFont(folderF);
        painter.setPen(withAlpha(qColor(Theme::textSecondary), selected ? 1.0 : 0.8));
        painter.drawText(QRect(textLeft, y, textWidth, folderMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         folderMetrics.elidedText(names.folder, Qt::ElideLeft, textWidth));
    }
    painter.restore();
}

DiffFileList::DiffFileList(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFixedWidth(kWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, moves arrive only while a button is held, and hovering would not work.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
}

// Heights of 40 and 28 give tops 8 and 49 and a content height of 49 + 28 + 8 = 85.
void DiffFileList::setFiles(std::span<const DiffFile> files) {
    files_.assign(files.begin(), files.end());
    tops_.resize(files_.size());
    heights_.resize(files_.size());
    // Two heights only (with or without a folder line): measured once.
    const int withFolder = DiffFileRow::height(DiffFile{std::nullopt, "a/b", {}, {}, 0, 0, false}, font());
    const int without = DiffFileRow::height(DiffFile{std::nullopt, "b", {}, {}, 0, 0, false}, font());
    int y = kPadding;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (i > 0) y += kSpacing;
        tops_[i] = y;
        heights_[i] = files_[i].displayPath().find('/') != std::string::npos ? withFolder : without;
        y += heights_[i];
    }
    contentHeight_ = y + kPadding;
    // An index past the end of the new list would name no row; a smaller one is kept until the
    // next mouse move.
    if (hovered_ && *hovered_ >= files_.size()) hovered_.reset();
    updateScrollRange();
    viewport()->update();
}

void DiffFileList::setSelectedPath(std::optional<std::string> path) {
    if (selectedPath_ == path) return;
    selectedPath_ = std::move(path);
    viewport()->update();
}

// Gives viewport coordinates, so the result holds only for the current scroll position and may lie
// outside the view. An index out of range gives an empty rectangle.
QRect DiffFileList::rowRect(std::size_t row) const {
    if (row >= files_.size()) return {};
    return {kPadding, tops_[row] - verticalScrollBar()->value(), viewport()->width() - 2 * kPadding, heights_[row]};
}

std::optional<std::size_t> DiffFileList::rowAt(QPoint viewportPos) const {
    const int y = viewportPos.y() + verticalScrollBar()->value();
    if (viewportPos.x() < kPadding || viewportPos.x() >= viewport()->width() - kPadding) return std::nullopt;
    // Finds the first row starting below y; the one before it is the only candidate. With tops 8
    // and 49 and a first height of 40, y = 48 picks row 0, then fails the height check because it
    // falls in the gap.
    const auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
    // True for a point in the top padding and for an empty list, where stepping back would leave
    // the table.
    if (it == tops_.begin()) return std::nullopt;
    const auto row = static_cast<std::size_t>(std::distance(tops_.begin(), it) - 1);
    if (y >= tops_[row] + heights_[row]) return std::nullopt;
    return row;
}

// Depends on both the content and viewport heights, so setFiles and resizeEvent each call it.
// Content shorter than the viewport gives a range of 0 to 0.
void DiffFileList::updateScrollRange() {
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
}

void DiffFileList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void DiffFileList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor::fromRgbF(0, 0, 0, 0.14f));
    painter.setFont(font());
    const int offset = verticalScrollBar()->value();
    const int top = offset, bottom = offset + viewport()->height();
    auto first = std::upper_bound(tops_.begin(), tops_.end(), top);
    // Starts at the last row whose top is at or above the view's top edge, since it may still be
    // partly visible.
    std::size_t i = first == tops_.begin() ? 0 : static_cast<std::size_t>(std::distance(tops_.begin(), first) - 1);
    for (; i < files_.size() && tops_[i] < bottom; ++i) {
        const bool selected = selectedPath_ && files_[i].displayPath() == *selectedPath_;
        // An empty hover compares unequal to every index, so no row is lit then.
        DiffFileRow::paint(painter, rowRect(i), files_[i], selected, hovered_ == i);
    }
}

void DiffFileList::setHovered(std::optional<std::size_t> row) {
    // Moves within one row arrive often; returning here avoids a repaint for each.
    if (hovered_ == row) return;
    hovered_ = row;
    viewport()->update();
}

void DiffFileList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(rowAt(event->position().toPoint()));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void DiffFileList::leaveEvent(QEvent* event) {
    setHovered(std::nullopt);
    QAbstractScrollArea::leaveEvent(event);
}

void DiffFileList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The row under the pointer at release is the one reported; padding and gaps report
        // nothing.
        if (const auto row = rowAt(event->position().toPoint())) emit fileClicked(*row);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

// Receives the viewport's events before the base class does. Tooltip requests end here with true,
// whether or not a row was hit.
bool DiffFileList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto row = rowAt(help->pos())) {
            // Escaped: a tooltip reads anything that looks like markup as rich text.
            const QString path = QString::fromStdString(files_[*row].displayPath()).toHtmlEscaped();
            // The pre style keeps a long path on one line with its spaces intact, and the row's
            // rectangle makes the tip vanish once the pointer leaves that row.
            QToolTip::showText(help->globalPos(), QStringLiteral("<p style='white-space:pre'>%1</p>").arg(path),
                               viewport(), rowRect(*row));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    // The pointer can leave the viewport while still inside the list, for instance onto the scroll
    // bar, and the hover must clear then too.
    if (event->type() == QEvent::Leave) setHovered(std::nullopt);
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace orvane
