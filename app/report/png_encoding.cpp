/*
 * Flattens the image to packed RGB and streams it row by row through libpng, whose write callback
 * appends each block to a byte array. That array belongs to the caller of encodeRows, so it
 * outlives an error jump, and whatever it had gathered is dropped on failure.
 */
#include "app/report/png_encoding.hpp"

#include <png.h>

#include <csetjmp>

namespace orvane {
namespace {

void appendData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

// Given a null flush callback, libpng would use its own, which takes the io pointer for a FILE.
void flushNothing(png_structp) {}

// libpng reports errors by longjmp; nothing with a destructor lives between
// the setjmp and the jump.
bool encodeRows(const QImage& rgb, QByteArray& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendData, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()), static_cast<png_uint_32>(rgb.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < rgb.height(); ++y) {
        // Rows are fetched one by one because QImage pads them to 4 bytes: 5 pixels use 15 bytes
        // but advance 16.
        png_write_row(png, const_cast<png_bytep>(rgb.constScanLine(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

QByteArray encodeOpaquePNG(const QImage& image) {
    if (image.isNull()) return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray out;
    // A first guess of one byte per 8 pixels, 720,000 for 2400 × 2400; append grows the array past
    // it when needed.
    out.reserve(static_cast<qsizetype>(rgb.width()) * rgb.height() / 8);
    if (!encodeRows(rgb, out)) return {};
    return out;
}

}  // namespace orvane
