/*
 * Picks a substitute font for a character and works out how to place it in the terminal's cells. A
 * lookup goes from the cache to the terminal font's own coverage, then to a fontconfig search, and
 * ends in a measured size, scale and offset. Results depend on the font, cell and ascent last
 * given to reset(), so that has to run before the first lookup.
 */
#include "app/platform/terminal/glyph_fallback.hpp"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

namespace orvane {
namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct CharSetFree {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

QString sortedFamilyWith(char32_t c, const QByteArray& family) {
    std::unique_ptr<FcPattern, PatternFree> pattern(FcPatternCreate());
    std::unique_ptr<FcCharSet, CharSetFree> wanted(FcCharSetCreate());
    if (!pattern || !wanted) return {};
    FcCharSetAddChar(wanted.get(), c);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    // The sort expects a pattern with the configuration's rules applied first and the defaults
    // filled in after.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetFree> fonts(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!fonts) return {};
    for (int i = 0; i < fonts->nfont; ++i) {
        FcCharSet* has = nullptr;
        FcChar8* name = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch) continue;
        // Sorting ranks fonts by closeness without filtering, so even the first may lack the
        // character.
        if (!FcCharSetHasChar(has, c)) continue;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch) continue;
        // The name belongs to the font set, so it is copied out before the set is freed on return.
        return QString::fromUtf8(reinterpret_cast<const char*>(name));
    }
    return {};
}

}  // namespace

QString GlyphFallback::familyFor(char32_t c, const QString& family) {
    // Emoji read best in colour, which the emoji alias names.
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION)) {
        QString emoji = sortedFamilyWith(c, QByteArrayLiteral("emoji"));
        if (!emoji.isEmpty()) return emoji;
    }
    return sortedFamilyWith(c, family.toUtf8());
}

void GlyphFallback::reset(const QFont& primary, QSizeF cell, double ascent) {
    primary_ = primary;
    // The font's own glyphs: its metrics would count what Qt merges in.
    primaryRaw_ = QRawFont::fromFont(primary);
    cell_ = cell;
    ascent_ = ascent;
    glyphs_.clear();
}

const GlyphFallback::Glyph* GlyphFallback::glyphFor(char32_t c, int cells) {
    // The low two bits hold the cell count, 1 or 2, so U+1F600 over 2 cells gives 0x7D802.
    const std::uint64_t key = (static_cast<std::uint64_t>(c) << 2) | static_cast<std::uint64_t>(std::clamp(cells, 1, 2));
    auto found = glyphs_.find(key);
    if (found == glyphs_.end()) {
        std::optional<Glyph> glyph;
        if (!primaryRaw_.supportsCharacter(c)) {
            const QString family = familyFor(c, primary_.family());
            if (!family.isEmpty()) {
                QFont fallback(family);
                fallback.setStyleStrategy(QFont::NoFontMerging);
                // QFontInfo gives pixels even when the font was set in points, where
                // QFont::pixelSize() is -1.
                fallback.setPixelSize(std::max(1, QFontInfo(primary_).pixelSize()));
                QFontMetricsF fm(fallback);
                const char32_t scalar[] = {c};
                const QString text = QString::fromUcs4(scalar, 1);
                const double advance = fm.horizontalAdvance(text);
                // Shrunk where the glyph would be wider than its cells or
                // taller than a line. A colour emoji font has one bitmap
                // size whatever size is asked, so the glyph is scaled as
                // it is drawn rather than asked for at a smaller size.
                double scale = 1.0;
                if (advance > cells * cell_.width()) scale = cells * cell_.width() / advance;
                const QRectF ink = fm.tightBoundingRect(text);
                // Ink above the baseline has a negative top. With 10 by 20 cells, ascent 15 and
                // two cells, an advance of 25 gives 0.8; a top of -20 then reaches -16, so the
                // scale drops to 0.75 and the offset is 0.625. Each test only lowers the scale, so
                // earlier limits still hold.
                if (ink.top() * scale < -ascent_) scale = ascent_ / -ink.top();
                if (ink.bottom() * scale > cell_.height() - ascent_) scale = (cell_.height() - ascent_) / ink.bottom();
                glyph = Glyph{fallback, std::max(0.0, (cells * cell_.width() - advance * scale) / 2), scale};
            }
        }
        // An empty result is stored too, so a failed search is not repeated. Map entries stay put
        // when others are added, so returned pointers last until reset().
        found = glyphs_.emplace(key, std::move(glyph)).first;
    }
    return found->second ? &*found->second : nullptr;
}

}  // namespace orvane
