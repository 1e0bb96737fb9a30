// Paints the viewport of a screen: cell backgrounds, text in runs of one
// style, underline and strike-through, search matches, the selection and
// the cursor. Text that the font draws at exactly one cell's width goes out
// in runs, everything else (wide characters, fallback glyphs) one cell at a
// time at its column, so the grid never drifts.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "app/platform/terminal/glyph_fallback.hpp"
#include "app/platform/terminal/screen.hpp"
#include "app/platform/terminal/screen_search.hpp"

class QPainter;

namespace orvane {

struct TerminalColors {
    QColor foreground{229, 229, 229};
    QColor background{0, 0, 0};
    QColor caret{229, 229, 229};
};

// From `start` up to, not including, `end`, in reading order.
struct TerminalSelection {
    terminal::StableRow startRow;
    terminal::Column startCol;
    terminal::StableRow endRow;
    terminal::Column endCol;
};

class TerminalPainter {
public:
    TerminalPainter();

    void setFont(const QFont& font);
    [[nodiscard]] const QFont& font() const { return fonts_[0]; }
    [[nodiscard]] QSizeF cellSize() const { return cell_; }

    TerminalColors colors;

    struct Frame {
        const terminal::Screen& screen;
        const terminal::ScreenSearch& search;
        std::optional<TerminalSelection> selection;
        bool focused = false;
    };
    void paint(QPainter& painter, const QRect& area, const Frame& frame);

    // Draws the regular face's printable ASCII characters off screen, into
    // an image of `format`, at one of the sub-pixel offsets a cell can start
    // at, so that the first time a typed character shows it comes from the
    // glyph cache rather than the rasteriser. One offset a call; false once
    // every one is warm for this font, format and pixel ratio.
    bool warmGlyphCache(QImage::Format format, qreal devicePixelRatio);

    // The colour a cell's text or background shows; no background for the
    // default one, which the widget's background already paints.
    struct CellColors {
        QColor text;
        std::optional<QColor> fill;
    };
    [[nodiscard]] CellColors cellColors(const terminal::Style& style, bool reverseVideo) const;

private:
    [[nodiscard]] QColor resolve(const terminal::Color& color) const;
    [[nodiscard]] const QFont& fontFor(const terminal::Style& style) const;
    [[nodiscard]] bool fitsOneCell(char32_t c) const;
    [[nodiscard]] std::pair<int, int> columnsFor(const terminal::Line& line, const QRect& area) const;
    void paintRow(QPainter& p, const terminal::Line& line, terminal::StableRow row, double y, const QRect& area,
                  const Frame& frame);
    // The text of the columns `from` up to `to`.
    void paintText(QPainter& p, const terminal::Line& line, double y, int from, int to, bool reverseVideo);
    void paintCursor(QPainter& p, const terminal::Line& line, double y, const Frame& frame);
    // One cell's character and marks at its column, from a fallback font
    // clipped to its cells where the terminal font lacks it.
    void paintCell(QPainter& p, const QFont& font, const terminal::Cell& cell, std::u32string_view marks, int col,
                   double y);

    void learnUnshaped();
    // Draws run_ in `font` from its glyphs without shaping; false when that
    // would not draw what shaping does.
    bool drawUnshaped(QPainter& p, const QFont& font, QPointF at);

    QFont fonts_[4];  // regular, bold, italic, bold italic
    QSizeF cell_{8, 16};
    double ascent_ = 12;
    double underlineY_ = 14;
    double strikeY_ = 8;
    // Per BMP scalar: 0 not known yet, 1 drawn at one cell's width, 2 not.
    mutable std::vector<std::uint8_t> fits_;
    GlyphFallback fallback_;
    QString run_;
    // The regular face's glyph of each printable ASCII character, where
    // those draw the same without shaping.
    struct Unshaped {
        QRawFont raw;
        std::array<quint32, 0x7f - 0x20> glyphs;
    };
    std::optional<Unshaped> unshaped_;
    QList<quint32> glyphIndexes_;
    QList<QPointF> glyphPositions_;
};

}  // namespace orvane
