// An opaque image as PNG, quickly: the share cards are 5.8 megapixels of
// mostly flat colour, which Qt's writer (adaptive filters, default
// compression) takes a quarter of a second over; one cheap row filter and
// fast deflate make a file about as small in a fraction of that.
#pragma once

#include <QByteArray>
#include <QImage>

namespace orvane {

// RGB, 8 bits a channel, alpha dropped; empty when encoding fails.
[[nodiscard]] QByteArray encodeOpaquePNG(const QImage& image);

}  // namespace orvane
