// A paint device that keeps what is painted on it as values: every text
// run, and every filled rectangle or path with its colour, in card points
// (72 dpi, no scaling), so a test can read a painted view like a document.
#pragma once

#include <QColor>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextItem>

#include <vector>

namespace orvane::testing {

// Stands in for a screen or an image under a QPainter and turns drawing calls into two lists a
// test can search. The painter asks paintEngine() for the embedded Engine, whose draw methods map
// each shape through the painter's current transform and append it to the owning device. Entries
// keep the order of painting, and nothing clears them between two painters. Only bounding boxes
// are kept for paths and polygons, and only solid brushes count as fills. Read the lists once
// painting is done.
class RecordingDevice : public QPaintDevice {
public:
    // `at` is the start of the text's baseline after the transform, not a corner of its box.
    struct Text {
        QString text;
        QPointF at;
        QColor color;
    };
    struct Fill {
        QRectF rect;
        QColor color;
    };

    explicit RecordingDevice(QSize size) : size_(size), engine_(this) {}

    // Qt declares this const yet wants a pointer it can change, hence the cast.
    [[nodiscard]] QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&engine_); }
    [[nodiscard]] const std::vector<Text>& texts() const { return texts_; }
    [[nodiscard]] const std::vector<Fill>& fills() const { return fills_; }
    [[nodiscard]] QStringList strings() const {
        QStringList out;
        for (const Text& t : texts_) out << t.text;
        return out;
    }
    // Matches a whole text run with its exact case, so "Orvane" is not found inside a longer run.
    [[nodiscard]] bool has(const QString& text) const { return strings().contains(text); }
    // Fills of exactly `color` (alpha within one step).
    [[nodiscard]] std::vector<QRectF> fillsOf(const QColor& color) const {
        std::vector<QRectF> out;
        for (const Fill& f : fills_) {
            // rgb() leaves alpha out, so alpha is compared by itself. An opacity of 0.55 is 140.25
            // of 255, and the step of one absorbs the rounding.
            if (f.color.rgb() == color.rgb() && std::abs(f.color.alpha() - color.alpha()) <= 1) out.push_back(f.rect);
        }
        return out;
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            // 25.4 mm per inch over 72 points per inch, kept in integers: 720 points give 254 mm.
            case PdmWidthMM: return size_.width() * 254 / 720;
            case PdmHeightMM: return size_.height() * 254 / 720;
            case PdmNumColors: return 0x7fffffff;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 72;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
            default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming every feature stops QPainter from emulating transforms itself, so shapes arrive
        // untransformed and the engine has to map them.
        explicit Engine(RecordingDevice* owner) : QPaintEngine(AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // Nothing is cached here; the draw methods ask the painter for pen, brush and transform
        // each time.
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return User; }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            owner_->texts_.push_back({item.text(), painter()->transform().map(p), painter()->pen().color()});
        }
        void drawPath(const QPainterPath& path) override { record(path.boundingRect()); }
        void drawRects(const QRectF* rects, int count) override {
            for (int i = 0; i < count; ++i) record(rects[i]);
        }
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
            QPolygonF polygon;
            for (int i = 0; i < count; ++i) polygon << points[i];
            record(polygon.boundingRect());
        }

    private:
        void record(const QRectF& rect) {
            const QBrush brush = painter()->brush();
            // Shapes with no brush, such as plain outlines, and gradients are left out.
            if (brush.style() != Qt::SolidPattern) return;
            owner_->fills_.push_back({painter()->transform().mapRect(rect), brush.color()});
        }
        RecordingDevice* owner_;
    };

    QSize size_;
    Engine engine_;
    std::vector<Text> texts_;
    std::vector<Fill> fills_;
};

}  // namespace orvane::testing
