#include "app/ui/fonts.hpp"

#include <QFontDatabase>
#include <QtGlobal>

#include <algorithm>
#include <map>
#include <tuple>

namespace orvane {
namespace {

QFont base(FontFace face) {
    if (face == FontFace::proportional) return QFont();
    // Looking the system's fixed font up costs more than a row's painting.
    static const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return fixed;
}

}  // namespace

QFont pointFont(double points, QFont::Weight weight, FontFace face) { return resizedFont(base(face), points, weight); }

QFont pixelFont(double pixels, QFont::Weight weight, FontFace face) {
    // Rows ask for their fonts on every paint and size hint.
    static std::map<std::tuple<int, int, FontFace>, QFont> cache;
    const int whole = std::max(1, qRound(pixels));
    const auto key = std::make_tuple(whole, static_cast<int>(weight), face);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QFont font = base(face);
        font.setPixelSize(whole);
        font.setWeight(weight);
        it = cache.emplace(key, font).first;
    }
    return it->second;
}

QFont resizedFont(QFont font, double points, QFont::Weight weight) {
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

}  // namespace orvane
