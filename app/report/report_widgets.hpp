// The weekly report screen's small pieces, built from plain values: the card
// frame every section sits in, the section title row, the figure chips, the
// change pill, the identity cards, the painted bars and the heat map. None
// reads a service.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>

#include "app/report/report_painting.hpp"
#include "core/activity/weekly/week_formats.hpp"
#include "core/l10n/app_language.hpp"

namespace orvane::ReportWidgets {

// A plain-text label: outside text never becomes markup.
[[nodiscard]] QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& color,
                            QWidget* parent, ReportPainting::Face face = ReportPainting::Face::proportional);

// A rounded rectangle (a capsule when `radius` is below 0) behind its layout.
class Box : public QWidget {
    Q_OBJECT
public:
    Box(qreal radius, QColor fill, std::optional<QColor> stroke, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QColor fill_;
    std::optional<QColor> stroke_;
};

// The card every section sits in: padded 18, its items in a column.
class ReportCard : public Box {
    Q_OBJECT
public:
    ReportCard(int spacing, bool hero, QWidget* parent = nullptr);
    [[nodiscard]] QVBoxLayout* content() const { return content_; }

private:
    QVBoxLayout* content_;
};

// The symbol and the title of a section, 7 apart.
[[nodiscard]] QWidget* sectionHeader(std::string_view icon, const QString& title, QWidget* parent);

[[nodiscard]] QWidget* statChip(const QString& value, const QString& caption, QWidget* parent);

// Green and up, or the neutral grey and down; never red.
[[nodiscard]] QWidget* deltaPill(const WeekDelta& delta, QWidget* parent);

[[nodiscard]] QWidget* identityCard(std::string_view icon, const QColor& tint, const QString& title,
                                    const QString& text, QWidget* parent);

// A track the widget's width and a fill whose width follows from it.
class RatioBar : public QWidget {
    Q_OBJECT
public:
    using FillWidth = std::function<double(double trackWidth)>;
    RatioBar(int height, QColor track, QColor fill, FillWidth fillWidth, QWidget* parent = nullptr);
    [[nodiscard]] double fillWidth() const { return fillWidth_(width()); }
    [[nodiscard]] QColor fillColor() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor track_;
    QColor fill_;
    FillWidth fillWidth_;
};

class CompareBarView : public QWidget {
    Q_OBJECT
public:
    CompareBarView(const ShippedReport& report, ReportPainting::CompareBarSizes sizes, AppLanguage language,
                   QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShippedReport report_;
    ReportPainting::CompareBarSizes sizes_;
    AppLanguage language_;
};

class HeatmapView : public QWidget {
    Q_OBJECT
public:
    HeatmapView(const ReportPainting::Heatmap& heatmap, double cellWidth, double cellHeight, AppLanguage language,
                QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    // Where the cell of `day` and `hour` lies, for a test's sampling.
    [[nodiscard]] QRectF cellRect(int day, int hour) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReportPainting::Heatmap heatmap_;
    double cellWidth_;
    double cellHeight_;
    AppLanguage language_;
};

// A symbol in a square, in one colour.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(std::string_view name, int side, QColor color, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    int side_;
    QColor color_;
};

}  // namespace orvane::ReportWidgets
