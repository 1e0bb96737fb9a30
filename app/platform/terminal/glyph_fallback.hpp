// The fonts that draw what the terminal font lacks: for each such character
// fontconfig names an installed font that has it (a colour emoji font first
// for emoji), and that font is sized to the terminal's so the glyph keeps the
// cell's baseline and fits the cells it covers. Answers are kept per
// character until the terminal font changes.
#pragma once

#include <QFont>
#include <QRawFont>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace orvane {

class GlyphFallback {
public:
    // Forgets every answer: a new terminal font, cell size or baseline
    // (`ascent` below the cell's top).
    void reset(const QFont& primary, QSizeF cell, double ascent);

    struct Glyph {
        QFont font;
        // From the left of the first cell to the glyph's origin: a glyph
        // narrower than its cells stands in their middle.
        double offset = 0;
        // Applied as it is drawn, around the baseline at the origin.
        double scale = 1;
    };
    // How to draw `c` over `cells` cells; nothing when the terminal font has
    // it or no installed font does.
    [[nodiscard]] const Glyph* glyphFor(char32_t c, int cells);

    // The family fontconfig finds for `c` near `family`; empty when none has it.
    [[nodiscard]] static QString familyFor(char32_t c, const QString& family);

private:
    QFont primary_;
    QRawFont primaryRaw_;
    QSizeF cell_;
    double ascent_ = 0;
    // Keyed by character and cell count; no value: the terminal font's own.
    std::unordered_map<std::uint64_t, std::optional<Glyph>> glyphs_;
};

}  // namespace orvane
