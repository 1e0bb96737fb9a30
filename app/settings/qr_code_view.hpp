// A QR code on a white plate: the symbol at error-correction level M, one
// image pixel per module, stretched without smoothing so the modules stay
// sharp. The white padding is the quiet zone scanners need.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace orvane {

class QrCodeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 132;
    static constexpr int kPadding = 8;
    static constexpr double kCornerRadius = 10;

    explicit QrCodeView(QWidget* parent = nullptr);

    // The symbol of `text`'s UTF-8 bytes, black modules on white, one pixel
    // each and no quiet zone; a null image when the text cannot be encoded.
    [[nodiscard]] static QImage qrImage(const QString& text);

    // Encodes `text`; hidden while there is no symbol to show.
    void setText(const QString& text);
    [[nodiscard]] const QImage& image() const { return image_; }
    // Where the symbol is drawn inside the widget.
    [[nodiscard]] static QRect symbolRect() { return {kPadding, kPadding, kSide, kSide}; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QImage image_;
};

}  // namespace orvane
