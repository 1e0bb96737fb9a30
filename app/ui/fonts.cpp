#include "app/ui/fonts.hpp"

#include <QFontDatabase>
#include <QtGlobal>

#include <algorithm>
#include <map>
#include <tuple>

namespace orvane {
namespace {

enum class Unit { points, pixels };

QFont cached(Unit unit, double size, QFont::Weight weight, FontFace face) {
    // Points are kept to a hundredth, pixels to a whole one.
    const int key = unit == Unit::points ? qRound(size * 100) : std::max(1, qRound(size));
    static std::map<std::tuple<Unit, int, int, FontFace>, QFont> cache;
    auto index = std::make_tuple(unit, key, static_cast<int>(weight), face);
    auto it = cache.find(index);
    if (it == cache.end()) {
        QFont font = face == FontFace::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
        if (unit == Unit::points) {
            font.setPointSizeF(size);
        } else {
            font.setPixelSize(key);
        }
        font.setWeight(weight);
        it = cache.emplace(index, font).first;
    }
    return it->second;
}

}  // namespace

QFont pointFont(double points, QFont::Weight weight, FontFace face) {
    return cached(Unit::points, points, weight, face);
}

QFont pixelFont(double pixels, QFont::Weight weight, FontFace face) {
    return cached(Unit::pixels, pixels, weight, face);
}

QFont resizedFont(QFont base, double points, QFont::Weight weight) {
    base.setPointSizeF(points);
    base.setWeight(weight);
    return base;
}

}  // namespace orvane
