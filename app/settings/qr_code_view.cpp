/*
 * Turns a text into a QR symbol with libqrencode and paints it on a rounded white plate. setText
 * encodes once and keeps the result in image_; paintEvent only stretches that small image into
 * symbolRect().
 */
#include "app/settings/qr_code_view.hpp"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <memory>

namespace orvane {

// The side is 132 + 2 * 8 = 148. The view stays hidden until setText has a symbol to show.
QrCodeView::QrCodeView(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    setVisible(false);
}

QSize QrCodeView::sizeHint() const { return {kSide + 2 * kPadding, kSide + 2 * kPadding}; }

QImage QrCodeView::qrImage(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) return {};
    // Version 0: the smallest symbol that holds the bytes.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
                          0, QR_ECLEVEL_M),
        &QRcode_free);
    // The library returns null when it cannot encode, for instance when the bytes exceed the
    // largest symbol.
    if (!code || code->width <= 0) return {};
    const int width = code->width;
    QImage image(width, width, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    // The modules lie row by row: with a width of 21, x = 2 and y = 1 read byte 1 * 21 + 2 = 23.
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // The low bit of each byte is the module's colour; the others say what part it is.
            image.setPixel(x, y, code->data[y * width + x] & 1U);
        }
    }
    return image;
}

void QrCodeView::setText(const QString& text) {
    // An unchanged text keeps its image; one that failed is tried again.
    if (text == text_ && !image_.isNull()) return;
    text_ = text;
    image_ = qrImage(text);
    setVisible(!image_.isNull());
    update();
}

void QrCodeView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    p.fillPath(plate, Qt::white);
    // Nearest neighbour: the enlargement keeps every module's edge.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(symbolRect(), image_);
}

}  // namespace orvane
