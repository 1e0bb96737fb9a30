// The weekly report's painted pieces that the screen and the share cards
// both draw: the agents-versus-wall-clock bars, the hour-by-weekday heat map
// and the text they are written in. Sizes are in the painter's logical
// points, so one call serves a widget, a scaled preview and a 2× export.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QSizeF>
#include <QString>

#include <array>
#include <string_view>

#include "core/activity/weekly/shipped_report.hpp"
#include "core/l10n/app_language.hpp"

namespace orvane::ReportPainting {

enum class Face { proportional, monospaced };

// The system's font at `pixels` logical points of `device`, whatever its
// resolution, so a card measures the same on screen and in a PNG.
[[nodiscard]] QFont font(const QPaintDevice* device, double pixels, QFont::Weight weight = QFont::Normal,
                         Face face = Face::proportional);

// One line of text at `topLeft`; when `maxWidth` is above 0 a wider text
// shrinks down to `minimumScale` of its size and is then cut with "…".
// Nothing is drawn when `draw` is false: the size is only measured.
QSizeF drawLine(QPainter& painter, QPointF topLeft, const QString& text, QFont font, const QColor& color,
                bool draw = true, double maxWidth = 0, double minimumScale = 1);

// A filled capsule (or rounded bar) of `rect`.
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color);

struct CompareBarSizes {
    double barWidth = 210;
    double barHeight = 11;
    double labelSize = 11.5;
    double labelWidth = 82;
    bool firstPerson = false;
};

// Two rows, the agents' time (always full) over the user's wall clock.
QSizeF paintCompareBar(QPainter& painter, QPointF topLeft, const ShippedReport& report,
                       const CompareBarSizes& sizes, AppLanguage language, bool draw = true);

using Heatmap = std::array<std::array<double, 24>, 7>;

// The day letters are worked out once per language and kept.
struct HeatmapLabels {
    std::array<QString, 7> days;
    [[nodiscard]] static const HeatmapLabels& of(AppLanguage language);
};

// Seven day rows, Monday first, of 24 hour cells and the hour numbers
// 0, 6, 12 and 18 under them.
QSizeF paintHeatmapGrid(QPainter& painter, QPointF topLeft, const Heatmap& heatmap, double cellWidth,
                        double cellHeight, AppLanguage language, bool draw = true);

// The cell of `day` (0 = Monday) and `hour` in a grid drawn at `topLeft`.
[[nodiscard]] QRectF heatmapCellRect(QPointF topLeft, double cellWidth, double cellHeight, int day, int hour);

// The grid's size for cells of that size, without painting.
[[nodiscard]] QSizeF heatmapGridSize(const QPaintDevice* device, double cellWidth, double cellHeight);

}  // namespace orvane::ReportPainting
