/*
 * Lays out and paints a weekly summary card in fixed card points, wide or tall, and turns it into
 * an image or PNG bytes. Block painters draw one piece at a given point, and the size many of them
 * return lets the caller place the next piece. A draw flag lets some of them measure without
 * painting. The wide layout fills two columns, while the tall one measures its blocks first and
 * shares out the leftover height. The paint function picks the layout, render runs it on an image,
 * and renderPNG encodes the result. Nothing is kept between calls.
 */
#include "app/report/share_card.hpp"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <optional>
#include <vector>

#include "app/report/png_encoding.hpp"
#include "app/report/report_painting.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/orvane_mark.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/activity/weekly/shipped_persona.hpp"
#include "core/activity/weekly/week_formats.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/report/report_formats.hpp"

namespace orvane::ShareCard {
namespace {

using ReportPainting::drawLine;
using ReportPainting::Face;

// The card's near-black ground.
constexpr Color kInk{0.027, 0.029, 0.035, 1};

// Fonts are made for the painter's device, the one lineHeight also measures against, so heights
// worked out ahead belong to the surface that is painted.
QFont cardFont(QPainter& painter, double size, QFont::Weight weight, Face face = Face::proportional) {
    return ReportPainting::font(painter.device(), size, weight, face);
}

// The height is ascent plus descent, without leading. It is used to centre rows and reserve their
// space before any text is drawn.
double lineHeight(QPainter& painter, const QFont& font) { return QFontMetricsF(font, painter.device()).height(); }

// A symbol `size` square, sharp at the device's resolution and the
// painter's scale.
void drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color) {
    // The pixel ratio and the painter's own scale are separate factors. A 2× export has ratio 2
    // and scale 1, which gives 2; a painter scaled to 0.2 on a screen of ratio 2 gives 0.4. Only
    // the horizontal scale is read, so the painter must be scaled evenly and not rotated. The
    // floor of 0.01 keeps the factor above zero.
    const double scale = painter.device()->devicePixelRatioF() * std::max(painter.transform().m11(), 0.01);
    // Rounds the square up to whole points, at least 1. A 13.6 point box gives 14, so the centred
    // symbol reaches 0.2 points past each edge of its box.
    const int side = std::max(1, static_cast<int>(std::ceil(std::min(rect.width(), rect.height()))));
    const QPixmap pixmap = symbolPixmap(name, side, color, scale);
    // The source rectangle counts the pixmap's own pixels and the target counts card points, so
    // the whole pixmap fits the square whatever its resolution.
    painter.drawPixmap(QRectF(rect.center().x() - side / 2.0, rect.center().y() - side / 2.0, side, side), pixmap,
                       QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

void paintBackground(QPainter& painter, QSizeF size) {
    // The solid ink goes down first, because the glow is translucent and would be hidden under it.
    painter.fillRect(QRectF(QPointF(0, 0), size), qColor(kInk));
    QRadialGradient glow(QPointF(0, 0), 780);
    // The glow holds its full strength for the first 40 of its 780 points, about 0.051 of the
    // radius, and fades to nothing from there.
    const double inner = 40.0 / 780.0;
    glow.setColorAt(0, withOpacity(Theme::accent, 0.09));
    glow.setColorAt(inner, withOpacity(Theme::accent, 0.09));
    glow.setColorAt(1, withOpacity(Theme::accent, 0));
    painter.fillRect(QRectF(QPointF(0, 0), size), glow);
}

// Returns the height drawn.
double paintHeader(QPainter& painter, QPointF at, double width, Date weekStart, double markSize, double titleSize,
                   const Context& context) {
    const QFont name = cardFont(painter, titleSize, QFont::Bold);
    const QFont word = cardFont(painter, titleSize, QFont::Medium);
    const QFont range = cardFont(painter, titleSize * 0.85, QFont::DemiBold);
    // The taller of mark and name sets the row height, and everything in the row is centred on it.
    // paintPortrait works out the same maximum before it paints, so the two formulas have to
    // change together.
    const double height = std::max(markSize, lineHeight(painter, name));
    paintOrvaneMark(painter, QRectF(at.x(), at.y() + (height - markSize) / 2, markSize, markSize));
    double x = at.x() + markSize + markSize * 0.4;
    const double nameWidth = drawLine(painter, {x, at.y() + (height - lineHeight(painter, name)) / 2},
                                      QStringLiteral("Orvane"), name, qColor(Theme::textPrimary))
                                 .width();
    x += nameWidth + markSize * 0.4;
    drawLine(painter, {x, at.y() + (height - lineHeight(painter, word)) / 2}, QStringLiteral("Shipped"), word,
             qColor(Theme::textSecondary));
    const QString rangeText = qs(formatWeekRange(weekStart, context.zone, localeIdentifier(context.language)));
    // Measured with drawing off, because right-aligned text needs its width before its start is
    // known. In a row 1096 wide starting at 52, a 200 point text begins at 52 + 1096 - 200 = 948.
    const QSizeF rangeSize = drawLine(painter, {}, rangeText, range, {}, false);
    drawLine(painter, {at.x() + width - rangeSize.width(), at.y() + (height - rangeSize.height()) / 2}, rangeText,
             range, qColor(Theme::textSecondary));
    return height;
}

// One set of sizes fixes the whole headline: the gaps and the proof line are worked out from these
// three, so both cards share one routine.
struct HeadlineSizes {
    double kicker, value, label;
};

// With draw off the same steps run and only the painting is left out, so the result is the height
// the drawn headline will take at the same width and sizes. Any new step must advance y in both
// modes, or paintPortrait will share out the wrong space.
double paintHeadline(QPainter& painter, QPointF at, double width, const ShippedStory& story, HeadlineSizes sizes,
                     const Context& context, bool draw) {
    const AppLanguage language = context.language;
    double y = at.y();
    QFont kicker = cardFont(painter, sizes.kicker, QFont::Bold);
    kicker.setLetterSpacing(QFont::AbsoluteSpacing, sizes.kicker * 0.14);
    y += drawLine(painter, {at.x(), y}, qs(story.kicker(language)).toUpper(), kicker,
                  withOpacity(Theme::accent, 0.85), draw, width)
             .height();
    // Gaps grow with the type around them. At the wide card's sizes of 15 and 104 this one is 7.5
    // + 4.16 = 11.66 points.
    y += sizes.kicker * 0.5 + sizes.value * 0.04;
    y += drawLine(painter, {at.x(), y}, qs(story.heroValue(language)), cardFont(painter, sizes.value, QFont::Bold),
                  qColor(Theme::accent), draw, width, 0.6)
             .height();
    y += sizes.value * 0.04;
    y += drawLine(painter, {at.x(), y}, qs(story.heroLabel(language)), cardFont(painter, sizes.label, QFont::DemiBold),
                  qColor(Theme::textPrimary), draw, width)
             .height();
    // The gap above the proof line is added only along with the line, so a headline without one
    // ends right at its label.
    if (const std::optional<std::string> proof = story.proofLine(language)) {
        y += sizes.value * 0.04 + sizes.label * 0.25;
        y += drawLine(painter, {at.x(), y}, qs(*proof), cardFont(painter, sizes.label * 0.72, QFont::Medium),
                      qColor(Theme::textSecondary), draw, width)
                 .height();
    }
    return y - at.y();
}

// The label sits 1 point below the height the value reports, at 0.46 of its size, so a value of 34
// gets a label of 15.64. The wider of the two is returned, which keeps a neighbour clear of both.
QSizeF paintStat(QPainter& painter, QPointF at, const ShippedStory::Stat& stat, double valueSize, bool draw) {
    const QSizeF value = drawLine(painter, at, qs(stat.value), cardFont(painter, valueSize, QFont::Bold, Face::monospaced),
                                  qColor(Theme::textPrimary), draw);
    const QSizeF label = drawLine(painter, {at.x(), at.y() + value.height() + 1}, qs(stat.label),
                                  cardFont(painter, valueSize * 0.46, QFont::Normal), qColor(Theme::textSecondary), draw);
    return {std::max(value.width(), label.width()), value.height() + 1 + label.height()};
}

QSizeF paintBadge(QPainter& painter, QPointF at, const ShippedStory::Badge& badge, double size, bool draw) {
    const QFont textFont = cardFont(painter, size, QFont::DemiBold);
    const QSizeF text = drawLine(painter, {}, qs(badge.text), textFont, {}, false);
    const double icon = size * 0.87;
    const double inner = std::max(icon, text.height());
    // Padding and gaps are multiples of the text size. At size 15 the sides take 12.75 each, the
    // icon 13.05 and the gap 6.3, so the badge is 44.85 points wide plus its text. The size must
    // be known first, since the capsule is painted under its content.
    const QSizeF whole(size * 0.85 * 2 + icon + size * 0.42 + text.width(), inner + size * 0.48 * 2);
    if (draw) {
        const QRectF capsule(at, whole);
        ReportPainting::fillCapsule(painter, capsule, withOpacity(badge.tint, 0.12));
        // The outline's pen and empty brush are undone by the restore, so they do not reach
        // whatever is painted next.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withOpacity(badge.tint, 0.3), 1));
        painter.setBrush(Qt::NoBrush);
        const double radius = whole.height() / 2;
        // Half a point of inset keeps the 1 point stroke inside the filled capsule instead of
        // straddling its edge.
        painter.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.restore();
        const double x = at.x() + size * 0.85;
        const double centre = at.y() + whole.height() / 2;
        drawSymbol(painter, badge.icon, QRectF(x, centre - icon / 2, icon, icon), qColor(badge.tint));
        drawLine(painter, {x + icon + size * 0.42, centre - text.height() / 2}, qs(badge.text), textFont,
                 qColor(badge.tint));
    }
    return whole;
}

// Badges run left to right on a single line and the tallest sets the height. An empty list gives
// 0.
double paintBadgeRow(QPainter& painter, QPointF at, const std::vector<ShippedStory::Badge>& badges, double size,
                     double spacing, bool draw) {
    double x = at.x();
    double height = 0;
    for (const ShippedStory::Badge& badge : badges) {
        const QSizeF drawn = paintBadge(painter, {x, at.y()}, badge, size, draw);
        x += drawn.width() + spacing;
        height = std::max(height, drawn.height());
    }
    return height;
}

// Takes the first moments in the order given, up to count. Rows use the font's height rather than
// that of the drawn text, so the result is the same with draw on or off, and it is 0 when there
// are no moments.
double paintMoments(QPainter& painter, QPointF at, double width, const std::vector<ShippedStory::Moment>& moments,
                    std::size_t count, double size, double spacing, bool draw) {
    const QFont textFont = cardFont(painter, size, QFont::Medium);
    const double rowHeight = lineHeight(painter, textFont);
    double y = at.y();
    const std::size_t shown = std::min(count, moments.size());
    for (std::size_t i = 0; i < shown; ++i) {
        if (draw) {
            const double icon = size * 0.8;
            drawSymbol(painter, moments[i].icon, QRectF(at.x() + (size - icon) / 2, y + (rowHeight - icon) / 2, icon, icon),
                       withOpacity(Theme::accent, 0.8));
            drawLine(painter, {at.x() + size + size * 0.5, y}, qs(moments[i].text), textFont,
                     qColor(Theme::textSecondary), true, width - size * 1.5);
        }
        // Spacing goes between rows and not after the last one: three rows shown with a spacing of
        // 11 add 22.
        y += rowHeight + (i + 1 < shown ? spacing : 0);
    }
    return y - at.y();
}

struct PersonaSizes {
    double spacing, symbol, name, minimumScale;
};

double paintPersona(QPainter& painter, QPointF at, double width, const ShippedReport& report, PersonaSizes sizes,
                    const Context& context, bool draw) {
    const std::optional<ShippedPersona> persona = ShippedWeek::persona(report);
    // A result of 0 tells the callers that nothing was drawn, and they then leave out the gap as
    // well.
    if (!persona) return 0;
    const QFont nameFont = cardFont(painter, sizes.name, QFont::Bold);
    // Taken from the unscaled font, so the block keeps its height even when the name has to
    // shrink. Measuring therefore needs no text.
    const double height = std::max(sizes.symbol, lineHeight(painter, nameFont));
    if (draw) {
        drawSymbol(painter, personaSymbol(*persona),
                   QRectF(at.x(), at.y() + (height - sizes.symbol) / 2, sizes.symbol, sizes.symbol),
                   qColor(Theme::accent));
        const QString name = qs(L10n::t(context.language, "shipped.persona." + std::string(rawValue(*persona))));
        const double x = at.x() + sizes.symbol + sizes.spacing;
        // Measured under the same width and scale limits as the real drawing, so the height used
        // for centring is that of the name as it will appear.
        const QSizeF measured = drawLine(painter, {}, name, nameFont, {}, false, width - (x - at.x()), sizes.minimumScale);
        drawLine(painter, {x, at.y() + (height - measured.height()) / 2}, name, nameFont, qColor(Theme::textPrimary),
                 true, width - (x - at.x()), sizes.minimumScale);
    }
    return height;
}

// Lets the layouts place the footer before painting it. The size has to be the one later given to
// paintFooter.
double footerHeight(QPainter& painter, double size) { return lineHeight(painter, cardFont(painter, size, QFont::Normal)); }

void paintFooter(QPainter& painter, QPointF at, double width, double size, const Context& context) {
    drawLine(painter, at, qs(L10n::t(context.language, "shipped.card.footer")), cardFont(painter, size, QFont::Normal),
             withOpacity(Theme::textSecondary, 0.8), true, width);
}

void paintDivider(QPainter& painter, QPointF at, double width) {
    painter.fillRect(QRectF(at, QSizeF(width, 1)), qColor(Theme::hairline));
}

}  // namespace

QSizeF cardSize(ShippedCardFormat format) {
    return format == ShippedCardFormat::portrait ? QSizeF(1080, 1350) : QSizeF(1200, 630);
}

// The margin applies on all four sides, which leaves 1200 - 104 = 1096 points of width on the wide
// card and 1080 - 128 = 952 on the tall one.
double margin(ShippedCardFormat format) { return format == ShippedCardFormat::portrait ? 64 : 52; }

// The left column is filled from both ends: the headline and compare bar run down from the top of
// the body, and the heat map stands on its bottom edge. The right column only runs downwards.
void paintLandscape(QPainter& painter, const ShippedStory& story, const Context& context) {
    const QSizeF size = cardSize(ShippedCardFormat::landscape);
    const double m = margin(ShippedCardFormat::landscape);
    const double width = size.width() - 2 * m;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintBackground(painter, size);
    const ShippedReport& report = story.report;
    const double headerHeight = paintHeader(painter, {m, m}, width, report.weekStart, 44, 24, context);
    const double footer = footerHeight(painter, 17.5);
    const double footerTop = size.height() - m - footer;
    // The body row takes what the header and footer leave, less the spaces.
    const double bodyTop = m + headerHeight + 24;
    const double bodyBottom = footerTop - 20;

    constexpr double kLeftWidth = 570;
    double y = bodyTop;
    y += paintHeadline(painter, {m, y}, kLeftWidth, story, {15, 104, 27}, context, true);
    if (story.leadsWithSavedTime()) {
        y += 22;
        ReportPainting::paintCompareBar(painter, {m, y}, report, {220, 14, 15, 108, true}, context.language);
    }
    const QSizeF grid = ReportPainting::heatmapGridSize(painter.device(), 21, 12);
    ReportPainting::paintHeatmapGrid(painter, {m, bodyBottom - grid.height()}, report.heatmap, 21, 12,
                                     context.language);

    // The right column starts at 52 + 570 + 48 = 670 and is 1200 - 52 - 670 = 478 points wide.
    const double right = m + kLeftWidth + 48;
    const double rightWidth = size.width() - m - right;
    y = bodyTop;
    // Blocks that drew nothing add no space, so the following ones move up in their place.
    const auto gap = [&y](double drawn) {
        if (drawn > 0) y += drawn + 18;
    };
    gap(paintPersona(painter, {right, y}, rightWidth, report, {10, 24, 30, 0.7}, context, true));
    gap(paintMoments(painter, {right, y}, rightWidth, story.moments(context.language, context.zone), 2, 17, 9, true));
    const std::array<ShippedStory::Stat, 4> stats = story.stats(context.language);
    double gridHeight = 0;
    double firstColumn = 0;
    // Measures the stats at 0 and 2, which form the left column of the grid, so the right column
    // can start at one shared x in both rows.
    for (std::size_t i = 0; i < 4; i += 2) {
        firstColumn = std::max(firstColumn, paintStat(painter, {}, stats[i], 30, false).width());
    }
    for (std::size_t row = 0; row < 2; ++row) {
        const double rowY = y + gridHeight;
        const QSizeF a = paintStat(painter, {right, rowY}, stats[row * 2], 30, true);
        const QSizeF b = paintStat(painter, {right + firstColumn + 30, rowY}, stats[row * 2 + 1], 30, true);
        // The taller stat sets the row height, and the 14 points between rows are added after the
        // first row only.
        gridHeight += std::max(a.height(), b.height()) + (row == 0 ? 14 : 0);
    }
    gap(gridHeight);
    const std::vector<ShippedStory::Badge> badges = story.badges(context.language);
    if (!badges.empty()) paintBadgeRow(painter, {right, y}, badges, 15, 9, true);

    paintFooter(painter, {m, footerTop}, width, 17.5, context);
    painter.restore();
}

void paintPortrait(QPainter& painter, const ShippedStory& story, const Context& context) {
    const QSizeF size = cardSize(ShippedCardFormat::portrait);
    const double m = margin(ShippedCardFormat::portrait);
    const double width = size.width() - 2 * m;
    const ShippedReport& report = story.report;
    const std::string_view locale = localeIdentifier(context.language);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintBackground(painter, size);

    // The stats of the row, from the report itself.
    std::vector<ShippedStory::Stat> stats;
    stats.push_back({formatInteger(report.prompts, locale), L10n::t(context.language, "shipped.stat.prompts")});
    // Without commits both the commit and the line counts are left out, so the row holds either
    // two or four stats.
    if (report.git.commits >= 1) {
        stats.push_back({formatInteger(report.git.commits, locale),
                         L10n::plural(context.language, "shipped.git.commits", report.git.commits)});
        stats.push_back({"+" + formatInteger(report.git.insertions, locale),
                         L10n::t(context.language, "shipped.card.lines")});
    }
    stats.push_back({formatCompactCount(report.outputTokens, locale), L10n::t(context.language, "shipped.stat.tokens")});
    const std::optional<std::string> multiplier = formatParallelMultiplier(report, locale);
    const QString multiplierText =
        multiplier ? QStringLiteral("×") + qs(*multiplier) + QLatin1Char(' ') +
                         qs(L10n::t(context.language, "shipped.hero.multiplier"))
                   : QString();
    const QFont multiplierFont = cardFont(painter, 25, QFont::DemiBold);
    const std::vector<ShippedStory::Moment> moments = story.moments(context.language, context.zone);
    const std::vector<ShippedStory::Badge> badges = story.badges(context.language);

    // Each block is measured, then drawn once the spaces are known.
    const auto figures = [&](double top, bool draw) {
        // Runs once with draw off to learn the height and once to paint, so both passes must take
        // the same branches. The heat map comes last and adds no gap, which leaves no trailing
        // space in the result.
        double y = top;
        const auto next = [&y](double drawn) { y += drawn + 26; };
        if (story.leadsWithSavedTime()) {
            next(ReportPainting::paintCompareBar(painter, {m, y}, report, {430, 20, 21, 150, true}, context.language,
                                                 draw)
                     .height());
        }
        if (multiplier) {
            next(drawLine(painter, {m, y}, multiplierText, multiplierFont, qColor(Theme::gold), draw, width).height());
        }
        double x = m;
        double rowHeight = 0;
        for (const ShippedStory::Stat& stat : stats) {
            const QSizeF drawn = paintStat(painter, {x, y}, stat, 34, draw);
            x += drawn.width() + 40;
            rowHeight = std::max(rowHeight, drawn.height());
        }
        next(rowHeight);
        y += ReportPainting::paintHeatmapGrid(painter, {m, y}, report.heatmap, 30, 20, context.language, draw).height();
        return y - top;
    };
    const auto storyBlock = [&](double top, bool draw) {
        double y = top;
        double last = 0;
        const auto next = [&](double drawn) {
            // An absent block leaves y and last alone. With heights of 55 and 100 the block ends
            // at 55 + 18 + 100 + 18 = 191, and taking off the last 18 returns 173; with nothing
            // drawn it returns 0.
            if (drawn <= 0) return;
            y += drawn + 18;
            last = 18;
        };
        next(paintPersona(painter, {m, y}, width, report, {14, 34, 46, 0.6}, context, draw));
        next(paintMoments(painter, {m, y}, width, moments, 3, 22, 11, draw));
        if (!badges.empty()) next(paintBadgeRow(painter, {m, y}, badges, 19, 12, draw));
        return y - top - last;
    };

    // Repeats the sizes passed to paintHeader below, 62 for the mark and 32 for the title. The
    // measured headline repeats its sizes in the same way, and each pair must stay equal.
    const double headerHeight = std::max(62.0, lineHeight(painter, cardFont(painter, 32, QFont::Bold)));
    const double headline = paintHeadline(painter, {}, width, story, {20, 168, 40}, context, false);
    const double figuresHeight = figures(0, false);
    const double storyHeight = storyBlock(0, false);
    const double footer = footerHeight(painter, 21);
    const double content = headerHeight + headline + 1 + figuresHeight + 1 + storyHeight + footer;
    // Six spaces separate the header, headline, two dividers, figures, story and footer. Content
    // of 950 points leaves 1350 - 128 - 950 = 272, or about 45.3 each. Above 1042 points of
    // content the floor of 30 takes over.
    const double space = std::max(30.0, (size.height() - 2 * m - content) / 6);

    double y = m;
    y += paintHeader(painter, {m, y}, width, report.weekStart, 62, 32, context) + space;
    y += paintHeadline(painter, {m, y}, width, story, {20, 168, 40}, context, true) + space;
    paintDivider(painter, {m, y}, width);
    y += 1 + space;
    y += figures(y, true) + space;
    paintDivider(painter, {m, y}, width);
    y += 1 + space;
    y += storyBlock(y, true) + space;
    // While the floor of 30 is not in use, both values agree. Once it is, y can pass the usual
    // footer line, and the footer then follows the story block instead of being painted over it.
    paintFooter(painter, {m, std::max(y, size.height() - m - footer)}, width, 21, context);
    painter.restore();
}

void paint(QPainter& painter, const ShippedStory& story, ShippedCardFormat format, const Context& context) {
    if (format == ShippedCardFormat::portrait) {
        paintPortrait(painter, story, context);
    } else {
        paintLandscape(painter, story, context);
    }
}

QImage render(const ShippedStory& story, ShippedCardFormat format, const Context& context, double scale) {
    const QSizeF size = cardSize(format) * scale;
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // The image is null when its memory could not be allocated or its size is not valid, and a
    // painter cannot work on it.
    if (image.isNull()) return {};
    // With the pixel ratio set, the layouts keep working in card points. At scale 2 the wide card
    // has 2400 × 1260 pixels, yet the painter still sees 1200 × 630.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, story, format, context);
    // Painting ends before the image is returned, so no painter is still active on it.
    painter.end();
    return image;
}

QByteArray renderPNG(const ShippedStory& story, ShippedCardFormat format, const Context& context) {
    // The card is opaque: its ink fills every pixel.
    return encodeOpaquePNG(render(story, format, context));
}

}  // namespace orvane::ShareCard
