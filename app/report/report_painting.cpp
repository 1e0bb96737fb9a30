/*
 * Measures and paints with the same routines: with draw off a call returns the size it would take,
 * with draw on it paints that layout and returns the size as well. Text goes through font and
 * drawLine, measured against the painter's own device, and the bars through fillCapsule. Only the
 * heat map saves and restores the painter; the other calls that draw text leave its font and pen
 * changed, and the bars are as smooth as the caller's antialiasing hint makes them.
 */
#include "app/report/report_painting.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>

#include <algorithm>
#include <map>

#include "app/ui/colors.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/report/report_formats.hpp"
#include "core/report/report_view_rules.hpp"

namespace orvane::ReportPainting {
namespace {

constexpr double kHeatmapGap = 2.5;
constexpr double kHeatmapLetterColumn = 16;

// Text follows the cell height down to a readable floor: day letters stop shrinking at 8.5 once
// cells are under about 11.8 high, hour numbers at 7.5 under about 12.1.
double letterSize(double cellHeight) { return std::max(8.5, cellHeight * 0.72); }
double hourSize(double cellHeight) { return std::max(7.5, cellHeight * 0.62); }

}  // namespace

QFont font(const QPaintDevice* device, double pixels, QFont::Weight weight, Face face) {
    QFont f = face == Face::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    const int dpi = device != nullptr ? device->logicalDpiY() : 72;
    // Point sizes scale with the device's resolution, so the pixels are converted back: 11.5 at 96
    // dpi becomes 8.625 points. Without a device 72 dpi makes the two equal. The floors keep the
    // divisor and the size above zero, as Qt refuses a point size of 0 or less.
    f.setPointSizeF(std::max(0.5, pixels * 72.0 / std::max(dpi, 1)));
    f.setWeight(weight);
    return f;
}

// The font is taken by value because shrinking alters it. A text 100 wide with a limit of 80 and a
// minimum scale of 0.9 is set at 0.9, still about 90 wide, and then cut; with the default minimum
// of 1 it is cut at full size.
QSizeF drawLine(QPainter& painter, QPointF topLeft, const QString& text, QFont font, const QColor& color, bool draw,
                double maxWidth, double minimumScale) {
    QFontMetricsF metrics(font, painter.device());
    QString shown = text;
    if (maxWidth > 0) {
        const double width = metrics.horizontalAdvance(text);
        if (width > maxWidth) {
            const double scale = std::max(minimumScale, maxWidth / width);
            if (scale < 1) {
                font.setPointSizeF(font.pointSizeF() * scale);
                metrics = QFontMetricsF(font, painter.device());
            }
            // Runs after shrinking too: the minimum scale, or glyph widths that don't scale
            // exactly, can leave the text over the limit.
            shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
        }
    }
    const QSizeF size(metrics.horizontalAdvance(shown), metrics.height());
    if (draw) {
        painter.setFont(font);
        painter.setPen(color);
        // drawText places the baseline, so the ascent is added to make topLeft the top of the
        // line.
        painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), shown);
    }
    return size;
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    // Half the shorter side, so a fill narrower than it is high keeps a radius that fits.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// Each row is a label column, the bar and the duration, centred on a common row height. Both bars
// start at the same x whatever the labels measure, because the column width is fixed by the sizes.
QSizeF paintCompareBar(QPainter& painter, QPointF topLeft, const ShippedReport& report, const CompareBarSizes& sizes,
                       AppLanguage language, bool draw) {
    const std::string_view locale = localeIdentifier(language);
    struct Row {
        const char* key;
        QColor fill;
        double fraction;
        double seconds;
    };
    const Row rows[] = {
        {sizes.firstPerson ? "shipped.card.compare.agents" : "shipped.compare.agents", qColor(Theme::accent), 1,
         report.agentSeconds},
        {sizes.firstPerson ? "shipped.card.compare.you" : "shipped.compare.you",
         withOpacity(Theme::textSecondary, 0.55), ShippedCompareBar::youFraction(report), report.wallClockSeconds},
    };
    const QFont labelFont = font(painter.device(), sizes.labelSize, QFont::Medium);
    const QFont durationFont = font(painter.device(), sizes.labelSize, QFont::Bold, Face::monospaced);
    // The taller of bar and label text, so neither reaches into the next row.
    const double rowHeight = std::max(sizes.barHeight, QFontMetricsF(labelFont, painter.device()).height());
    const double gap = sizes.labelSize * 0.75;
    double y = topLeft.y();
    double width = 0;
    for (const Row& row : rows) {
        const double barX = topLeft.x() + sizes.labelWidth + gap;
        const QString duration = qs(ShippedView::durationText(row.seconds, locale));
        // Both texts are measured first, for centring and for the returned width; the empty point
        // and colour go unused with draw off.
        const QSizeF label = drawLine(painter, {}, qs(L10n::t(language, row.key)), labelFont, {}, false);
        const QSizeF durationSize = drawLine(painter, {}, duration, durationFont, {}, false);
        if (draw) {
            // The column width is the limit here, so a long translation ends in "…" instead of
            // running under the bar.
            drawLine(painter, {topLeft.x(), y + (rowHeight - label.height()) / 2}, qs(L10n::t(language, row.key)),
                     labelFont, qColor(Theme::textSecondary), true, sizes.labelWidth);
            const QRectF track(barX, y + (rowHeight - sizes.barHeight) / 2, sizes.barWidth, sizes.barHeight);
            fillCapsule(painter, track, QColor(255, 255, 255, 15));
            fillCapsule(painter,
                        QRectF(track.topLeft(), QSizeF(ShippedCompareBar::fillWidth(row.fraction, sizes.barWidth,
                                                                                    sizes.barHeight),
                                                       sizes.barHeight)),
                        row.fill);
            drawLine(painter, {barX + sizes.barWidth + gap, y + (rowHeight - durationSize.height()) / 2}, duration,
                     durationFont, qColor(Theme::textPrimary));
        }
        width = std::max(width, sizes.labelWidth + gap + sizes.barWidth + gap + durationSize.width());
        y += rowHeight + sizes.barHeight * 0.55;
    }
    // The loop adds a gap after the last row as well, and it is taken off here. With bars 11 high
    // and rows 16 high the gap is 6.05: y advances 44.1 and the height is 38.05.
    return {width, y - topLeft.y() - sizes.barHeight * 0.55};
}

const HeatmapLabels& HeatmapLabels::of(AppLanguage language) {
    // References handed out stay valid when another language is added, since a map never moves its
    // nodes. The map is filled without a lock, so calls belong on one thread.
    static std::map<AppLanguage, HeatmapLabels> made;
    auto it = made.find(language);
    if (it == made.end()) {
        HeatmapLabels labels;
        for (int day = 0; day < 7; ++day) {
            labels.days[static_cast<std::size_t>(day)] =
                qs(weekdaySymbol(day, WeekdaySymbols::veryShort, localeIdentifier(language)));
        }
        it = made.emplace(language, std::move(labels)).first;
    }
    return it->second;
}

QSizeF heatmapGridSize(const QPaintDevice* device, double cellWidth, double cellHeight) {
    const double hourRow = QFontMetricsF(font(device, hourSize(cellHeight), QFont::Normal, Face::monospaced),
                                         const_cast<QPaintDevice*>(device))
                               .height();
    // Ends exactly at the right edge of hour 23. With cells 10 wide this gives 16 + 24 × 12.5 =
    // 316, and heatmapCellRect puts the last cell at 306 to 316. The gap below Sunday separates
    // the cells from the hour numbers.
    return {kHeatmapLetterColumn + 24 * (cellWidth + kHeatmapGap), 7 * (cellHeight + kHeatmapGap) + hourRow};
}

QRectF heatmapCellRect(QPointF topLeft, double cellWidth, double cellHeight, int day, int hour) {
    return {topLeft.x() + kHeatmapLetterColumn + kHeatmapGap + hour * (cellWidth + kHeatmapGap),
            topLeft.y() + day * (cellHeight + kHeatmapGap), cellWidth, cellHeight};
}

QSizeF paintHeatmapGrid(QPainter& painter, QPointF topLeft, const Heatmap& heatmap, double cellWidth,
                        double cellHeight, AppLanguage language, bool draw) {
    const QSizeF size = heatmapGridSize(painter.device(), cellWidth, cellHeight);
    // Leaves before the painter is touched, so measuring changes no state.
    if (!draw) return size;
    const HeatmapLabels& labels = HeatmapLabels::of(language);
    const QFont letterFont = font(painter.device(), letterSize(cellHeight), QFont::DemiBold);
    const QFont hourFont = font(painter.device(), hourSize(cellHeight), QFont::Normal, Face::monospaced);
    const QColor letterColor = withOpacity(Theme::textSecondary, 0.7);
    // At most a quarter of either side, so small cells still look square: 2 for a cell 8 wide, 2.5
    // from 10 up.
    const double radius = std::min({2.5, cellWidth / 4, cellHeight / 4});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t day = 0; day < 7; ++day) {
        const double y = topLeft.y() + static_cast<double>(day) * (cellHeight + kHeatmapGap);
        const QFontMetricsF metrics(letterFont, painter.device());
        drawLine(painter, {topLeft.x(), y + (cellHeight - metrics.height()) / 2}, labels.days[day], letterFont,
                 letterColor, true, kHeatmapLetterColumn);
        for (std::size_t hour = 0; hour < 24; ++hour) {
            const QRectF cell =
                heatmapCellRect(topLeft, cellWidth, cellHeight, static_cast<int>(day), static_cast<int>(hour));
            QPainterPath path;
            path.addRoundedRect(cell, radius, radius);
            painter.fillPath(path, qColor(HeatmapGrid::cellColor(heatmap[day][hour])));
        }
    }
    const double labelY = topLeft.y() + 7 * (cellHeight + kHeatmapGap);
    const QFontMetricsF hourMetrics(hourFont, painter.device());
    painter.setFont(hourFont);
    painter.setPen(withOpacity(Theme::textSecondary, 0.6));
    for (int hour = 0; hour < 24; hour += 6) {
        // The slot is the hour's own cell column, which centres the number under it; without
        // TextDontClip two digits wider than a narrow cell would be cut.
        const QRectF slot(topLeft.x() + kHeatmapLetterColumn + kHeatmapGap + hour * (cellWidth + kHeatmapGap), labelY,
                          cellWidth, hourMetrics.height());
        painter.drawText(slot, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, QString::number(hour));
    }
    painter.restore();
    return size;
}

}  // namespace orvane::ReportPainting
