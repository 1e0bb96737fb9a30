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
#include <cstdint>
#include <optional>
#include <unordered_map>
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

    // Fills `image`, whose top left is `area`'s, with the cells there as
    // paint() draws them, copied from images of single cells drawn once
    // before; a see-through background goes over `beneath`, the one colour
    // there. False, with `image` left undefined, where a cell there is not
    // one whose pixels stay inside it (wide or styled text, fallback glyphs,
    // a cell background, search hits, a selection, glyphs that overhang).
    bool copyCells(QImage& image, const QRect& area, const Frame& frame, std::optional<QRgb> beneath = std::nullopt);
    // Draws the single cells that plain ASCII text typed in default colours
    // is copied from, at one more of the offsets the columns up to `cols`
    // start at; false once each of them is ready.
    bool warmCellImages(QImage::Format format, int cols, std::optional<QRgb> beneath = std::nullopt);
    // Lets the single cells go, to be drawn again when next needed.
    void forgetCellImages();
    // How many single cells were drawn, and how many of them differ.
    [[nodiscard]] std::size_t cellImagesDrawn() const { return cellImagesDrawn_; }
    [[nodiscard]] std::size_t distinctCellImages() const { return distinctCells_.size(); }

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
    // The columns whose glyphs may reach into `area`.
    [[nodiscard]] std::pair<int, int> inkColumns(int cols, const QRect& area) const;
    void paintRow(QPainter& p, const terminal::Line& line, terminal::StableRow row, double y, const QRect& area,
                  const Frame& frame);
    // The text of the columns `from` up to `to`.
    void paintText(QPainter& p, const terminal::Line& line, double y, int from, int to, std::pair<int, int> ink,
                   bool reverseVideo);
    void paintCursor(QPainter& p, const terminal::Line& line, double y, const Frame& frame);
    // One cell's character and marks at its column, from a fallback font
    // clipped to its cells where the terminal font lacks it.
    void paintCell(QPainter& p, const QFont& font, const terminal::Cell& cell, std::u32string_view marks, int col,
                   double y);

    void learnUnshaped();
    // Draws run_, which starts at column `col`, in `font` from its glyphs
    // without shaping, those of the columns `ink` at least; false when that
    // would not draw what shaping does.
    bool drawUnshaped(QPainter& p, const QFont& font, QPointF at, int col, std::pair<int, int> ink);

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
        // Each glyph's ink stays within its cell and the cells either side,
        // so a run need not draw the glyphs of cells further away.
        bool nearItsCell = false;
    };
    std::optional<Unshaped> unshaped_;
    QList<quint32> glyphIndexes_;
    QList<QPointF> glyphPositions_;

    // A cell as it looks drawn alone: its character, colour, the cursor
    // over it, and where in a pixel the cell starts (in 2^-20 pixels).
    enum class CursorLook : std::uint8_t { none, block, underline, bar };
    struct CellKey {
        char32_t ch = 0;  // 0: no glyph
        QRgb text = 0;
        CursorLook cursor = CursorLook::none;
        std::int32_t phase = 0;
        bool operator==(const CellKey&) const = default;
    };
    struct CellKeyHash {
        std::size_t operator()(const CellKey& k) const {
            return std::hash<std::uint64_t>()((std::uint64_t(k.ch) << 40) ^ (std::uint64_t(k.text) << 8) ^
                                              (std::uint64_t(k.phase) << 3) ^ static_cast<std::uint64_t>(k.cursor));
        }
    };
    // The pixels of the cell's columns, a row high; null where its ink
    // reaches outside them.
    const QImage& cellImage(const CellKey& key, QImage::Format format);
    // What the kept cell images were drawn with; any change draws them anew.
    struct CellsDrawnWith {
        QImage::Format format = QImage::Format_Invalid;
        QRgb background = 0;
        QRgb caret = 0;
        QRgb beneath = 0;
        bool operator==(const CellsDrawnWith&) const = default;
    };
    // False where cells cannot be copied in `format` over `beneath`.
    bool drawCellsWith(QImage::Format format, std::optional<QRgb> beneath);
    CellsDrawnWith cellsDrawnWith_;
    // What an empty cell shows, the background over what lies beneath.
    std::optional<QRgb> cellBase_;
    std::unordered_map<CellKey, QImage, CellKeyHash> cellImages_;
    // The images above by their pixels' hash, each once.
    std::unordered_multimap<std::size_t, QImage> distinctCells_;
    QImage cellScratch_;
    std::size_t cellImagesDrawn_ = 0;
    int cellPhasesWarmed_ = 0;
};

}  // namespace orvane
