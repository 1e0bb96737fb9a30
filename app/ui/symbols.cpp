/*
 * Turns a symbol name into a resource path and the SVG found there into a pixmap or icon of one
 * colour. Both routes end in paintSymbol, which renders the drawing off screen and tints it.
 * symbolPixmap draws afresh on each call, while symbolIcon hands out an engine that keeps its last
 * few pixmaps. Every lookup goes through resourcePath, because that is where the resources get
 * registered.
 */
#include "app/ui/symbols.hpp"

#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <vector>

// The resources live in a static library: they are registered by hand.
static void initSymbolResources() { Q_INIT_RESOURCE(icons); }

namespace orvane {
namespace {

QString resourcePath(std::string_view name) {
    // A static local is initialised once, on the first call, and the comma expression uses that to
    // run the registration. Q_INIT_RESOURCE cannot be used inside a namespace, so its function
    // stands outside orvane.
    static const bool registered = (initSymbolResources(), true);
    (void)registered;
    return QStringLiteral(":/icons/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
           QStringLiteral(".svg");
}

// Draws the black symbol and keeps only its coverage, in `color`.
void paintSymbol(QPainter& painter, const QString& path, const QRectF& rect, const QColor& color) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return;
    const qreal dpr = painter.device()->devicePixelRatioF();
    // Sized in device pixels for sharpness: a 16 by 16 rectangle at ratio 2 gives a 32 by 32
    // image. An empty rectangle gives a null image, and nothing is drawn.
    QImage image((rect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return;
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())));
        // SourceIn keeps the new colour only in proportion to the alpha already there, so the
        // symbol's own colours vanish and its shape and soft edges stay.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(dpr);
    painter.drawImage(rect.topLeft(), image);
}

class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString path, QColor color) : path_(std::move(path)), color_(color) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = color_;
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4f);
        // The symbol stays square and centred: in a 30 by 20 rectangle the side is 20 and the left
        // offset 5.
        const int side = std::min(rect.width(), rect.height());
        const QRectF square(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side, side);
        paintSymbol(*painter, path_, square, color);
    }
    // A button asks on every paint: the drawing is kept per size and mode,
    // so a repaint does not parse the SVG again.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        for (const Drawn& d : drawn_) {
            if (d.size == size && d.mode == mode && d.state == state) return d.pixmap;
        }
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            paint(&p, QRect(QPoint(0, 0), size), mode, state);
        }
        // The oldest entry goes when a fifth is added; a hit does not renew an entry's place.
        if (drawn_.size() >= kKept) drawn_.erase(drawn_.begin());
        drawn_.push_back({size, mode, state, pm});
        return pm;
    }
    QIconEngine* clone() const override { return new SymbolIconEngine(path_, color_); }

private:
    struct Drawn {
        QSize size;
        QIcon::Mode mode;
        QIcon::State state;
        QPixmap pixmap;
    };
    static constexpr std::size_t kKept = 4;
    QString path_;
    QColor color_;
    std::vector<Drawn> drawn_;
};

}  // namespace

// The empty name is refused up front, as it would otherwise look up a file called just ".svg".
bool hasSymbol(std::string_view name) { return !name.empty() && QFile::exists(resourcePath(name)); }

QStringList symbolNames() {
    (void)resourcePath("");
    QStringList names;
    for (const QString& file : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
        names << file.chopped(4);
    }
    return names;
}

QPixmap symbolPixmap(std::string_view name, int pixelSize, const QColor& color, qreal devicePixelRatio) {
    // Rounded to whole device pixels, so 13 at ratio 1.5 is 19.5 and becomes 20. The minimum of 1
    // keeps the pixmap from being null, which a painter could not open.
    const int side = std::max(1, static_cast<int>(std::lround(pixelSize * devicePixelRatio)));
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    if (hasSymbol(name)) {
        QPainter p(&pm);
        paintSymbol(p, resourcePath(name), QRectF(0, 0, pixelSize, pixelSize), color);
    }
    return pm;
}

QIcon symbolIcon(std::string_view name, const QColor& color) {
    if (!hasSymbol(name)) return {};
    return QIcon(new SymbolIconEngine(resourcePath(name), color));
}

}  // namespace orvane
