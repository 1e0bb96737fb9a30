// The custom-colour picker: a saturation/brightness square, a hue bar under
// it and a row with a swatch and a hex field. It keeps no colour of its
// own: it edits the owner's values, reports every change (changed) and the
// end of each (committed), and follows the owner's values on refresh().
#pragma once

#include <QWidget>

#include "core/model/color.hpp"

class QLineEdit;

namespace orvane {

namespace session_style {
class ColorSquare;
}

class SpectrumColorPicker : public QWidget {
    Q_OBJECT
public:
    // Room around the square and the bar for the thumbs, which stand half
    // outside at the edges.
    static constexpr int thumbRoom = 10;

    // `values` belongs to the owner and outlives the picker.
    explicit SpectrumColorPicker(HSB& values, QWidget* parent = nullptr);

    // After the owner changed the values.
    void refresh();
    [[nodiscard]] QString currentHex() const;

    [[nodiscard]] QWidget* square() const { return square_; }
    [[nodiscard]] QWidget* hueBar() const { return hueBar_; }
    [[nodiscard]] QLineEdit* hexField() const { return hexField_; }
    // The square's and the bar's drawn rectangles, in their own widgets'
    // coordinates.
    [[nodiscard]] QRectF squareRect() const;
    [[nodiscard]] QRectF hueBarRect() const;
    [[nodiscard]] bool isDraggingSquare() const { return draggingSB_; }
    [[nodiscard]] bool isDraggingHue() const { return draggingHue_; }

    // Return in the field, or the field losing focus.
    void commitHex();

signals:
    void changed();
    void committed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PickerSquare;
    friend class PickerHueBar;
    void pickSquare(QPointF at);
    void pickHue(QPointF at);
    void setDraggingSquare(bool dragging);
    void setDraggingHue(bool dragging);
    void filterHexText();
    void valuesMoved();

    HSB& values_;
    QWidget* square_;
    QWidget* hueBar_;
    QWidget* hexRow_;
    session_style::ColorSquare* swatch_;
    QLineEdit* hexField_;
    bool draggingSB_ = false;
    bool draggingHue_ = false;
    bool hexFocused_ = false;
    bool filtering_ = false;
};

}  // namespace orvane
