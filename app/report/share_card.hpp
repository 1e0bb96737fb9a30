// The week's share cards: one painter function per format, drawn in card
// points, so the share popover's preview paints it scaled down and the
// export paints it at 2× into an image. The cards are dark by construction:
// they never read the palette.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSizeF>

#include "core/foundation/time.hpp"
#include "core/l10n/app_language.hpp"
#include "core/report/shipped_story.hpp"

namespace orvane::ShareCard {

struct Context {
    AppLanguage language = AppLanguage::en;
    // Where the moments' times are local.
    TimeZone zone = TimeZone::utc();
};

// 1200 × 630 for landscape, 1080 × 1350 for portrait.
[[nodiscard]] QSizeF cardSize(ShippedCardFormat format);
[[nodiscard]] double margin(ShippedCardFormat format);

// Into the painter's rectangle (0, 0) and the card's size.
void paintLandscape(QPainter& painter, const ShippedStory& story, const Context& context);
void paintPortrait(QPainter& painter, const ShippedStory& story, const Context& context);
void paint(QPainter& painter, const ShippedStory& story, ShippedCardFormat format, const Context& context);

// The card at `scale` (ARGB32 premultiplied, that device pixel ratio).
[[nodiscard]] QImage render(const ShippedStory& story, ShippedCardFormat format, const Context& context,
                            double scale = 2.0);
// The 2× card as PNG; empty when it could not be made.
[[nodiscard]] QByteArray renderPNG(const ShippedStory& story, ShippedCardFormat format, const Context& context);

}  // namespace orvane::ShareCard
