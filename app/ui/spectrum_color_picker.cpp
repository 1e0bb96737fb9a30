/*
 * Draws an HSB colour picker and turns mouse positions and typed hex text into writes to the
 * owner's values, which the picker holds by reference. The square and bar widgets only paint and
 * take mouse events; they hand positions to the picker, whose private members they reach as
 * friends. Each pick writes the values, raises a drag flag, repaints through valuesMoved and then
 * emits changed; lowering the flag on release emits committed. Hex text is filtered as it changes
 * but becomes a colour only in commitHex, on Return or focus loss.
 */
#include "app/ui/spectrum_color_picker.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/session_style.hpp"
#include "core/model/theme.hpp"
#include "core/sidebar/color_picking.hpp"

namespace orvane {

namespace {

using namespace SpectrumGeometry;

// Going through the hex form makes the painted colour the same rounded one the hex field shows.
// White stands in if that text does not parse.
QColor colorOf(const HSB& hsb) {
    auto rgb = rgbFromHex(hexFromHSB(hsb));
    return rgb ? qColor(*rgb) : QColor(Qt::white);
}

// While dragged, a thumb is 18% larger: 16 becomes 18.88. The dark ellipse goes first, slightly
// larger and lower than the disc, so only a thin rim of it shows as a shadow. The white ring is 2
// wide and inset by 1, which puts its outer edge on the edge of the disc.
void drawThumb(QPainter& p, QPointF centre, double diameter, const QColor& fill, bool grown) {
    const double d = diameter * (grown ? 1.18 : 1.0);
    const QRectF disc(centre.x() - d / 2, centre.y() - d / 2, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 102));
    p.drawEllipse(disc.translated(0, 0.5).adjusted(-0.75, -0.75, 0.75, 0.75));
    p.setBrush(fill);
    p.drawEllipse(disc);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(disc.adjusted(1, 1, -1, -1));
}

}  // namespace

// The saturation/brightness square; the pointer picks with no minimum
// distance, so a plain click counts.
class PickerSquare : public QWidget {
public:
    explicit PickerSquare(SpectrumColorPicker& picker) : QWidget(&picker), picker_(picker) {
        setObjectName(QStringLiteral("pickerSquare"));
        setFixedHeight(static_cast<int>(squareHeight) + 2 * SpectrumColorPicker::thumbRoom);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = picker_.squareRect();
        QPainterPath shape;
        shape.addRoundedRect(r, 8, 8);
        const HSB& v = picker_.values_;
        // Three layers build the square: the pure hue, white fading out from left to right, then
        // black fading in from top to bottom. The order matters, as black must cover the white for
        // the bottom edge to be fully black.
        p.fillPath(shape, colorOf({v.hue, 1, 1}));
        QLinearGradient white(r.topLeft(), r.topRight());
        white.setColorAt(0, Qt::white);
        white.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillPath(shape, white);
        QLinearGradient black(r.topLeft(), r.bottomLeft());
        black.setColorAt(0, QColor(0, 0, 0, 0));
        black.setColorAt(1, Qt::black);
        p.fillPath(shape, black);
        QPainterPath border;
        border.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
        p.strokePath(border, QPen(QColor(255, 255, 255, 31), 1));
        // Saturation runs left to right and brightness bottom to top, hence the 1 - brightness. In
        // a widget 220 wide the rectangle is 200 wide from x = 10, so saturation 0.25 puts the
        // thumb at x = 60.
        const QPointF centre(r.left() + v.saturation * r.width(), r.top() + (1 - v.brightness) * r.height());
        drawThumb(p, centre, 16, colorOf(v), picker_.draggingSB_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        picker_.pickSquare(e->position());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // A move event's button() is always NoButton, so the held button has to be read from
        // buttons().
        if (e->buttons() & Qt::LeftButton) picker_.pickSquare(e->position());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && picker_.draggingSB_) picker_.setDraggingSquare(false);
    }

private:
    SpectrumColorPicker& picker_;
};

// Like PickerSquare, this class stands outside the unnamed namespace: the header's friend
// declarations name classes of orvane itself, and a class in the unnamed namespace would be a
// different one without access.
class PickerHueBar : public QWidget {
public:
    explicit PickerHueBar(SpectrumColorPicker& picker) : QWidget(&picker), picker_(picker) {
        setObjectName(QStringLiteral("pickerHueBar"));
        setFixedHeight(static_cast<int>(hueBarHeight) + 6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = picker_.hueBarRect();
        QPainterPath capsule;
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        QLinearGradient hues(r.topLeft(), r.topRight());
        // Between two neighbouring sixths of the hue circle only one RGB channel changes, and it
        // does so linearly, so seven stops are enough for a plain gradient to show every hue.
        for (int k = 0; k <= 6; ++k) hues.setColorAt(k / 6.0, colorOf({k / 6.0, 1, 1}));
        p.fillPath(capsule, hues);
        QPainterPath border;
        border.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2 - 0.5, r.height() / 2 - 0.5);
        p.strokePath(border, QPen(QColor(255, 255, 255, 31), 1));
        const HSB& v = picker_.values_;
        const QPointF centre(r.left() + hueThumbX(v.hue, r.width()), r.center().y());
        drawThumb(p, centre, 14, colorOf({v.hue, 1, 1}), picker_.draggingHue_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        picker_.pickHue(e->position());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) picker_.pickHue(e->position());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && picker_.draggingHue_) picker_.setDraggingHue(false);
    }

private:
    SpectrumColorPicker& picker_;
};

SpectrumColorPicker::SpectrumColorPicker(HSB& values, QWidget* parent) : QWidget(parent), values_(values) {
    setObjectName(QStringLiteral("spectrumPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Ten points between rows, less the thumbs' room above and below the square.
    column->setSpacing(0);
    square_ = new PickerSquare(*this);
    hueBar_ = new PickerHueBar(*this);
    column->addWidget(square_);
    column->addWidget(hueBar_);
    // The bar's widget leaves 3 below its capsule, so 7 more makes ten between the bar and the hex
    // row.
    column->addSpacing(7);

    auto* row = new session_style::FieldCard(6, 13, 0.4, this);
    hexRow_ = row;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 5, 8, 5);
    line->setSpacing(8);
    swatch_ = new session_style::ColorSquare(18, true, row);
    line->addWidget(swatch_);
    auto* hash = new QLabel(QStringLiteral("#"), row);
    hash->setFont(pixelFont(12, QFont::Medium, FontFace::monospaced));
    QPalette hashPalette = hash->palette();
    hashPalette.setColor(QPalette::WindowText, qColor(Theme::textSecondary));
    hash->setPalette(hashPalette);
    line->addWidget(hash);
    hexField_ = new QLineEdit(row);
    hexField_->setObjectName(QStringLiteral("hexField"));
    hexField_->setFrame(false);
    hexField_->setPlaceholderText(QStringLiteral("D1FE17"));
    hexField_->setFont(pixelFont(12, QFont::Normal, FontFace::monospaced));
    hexField_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;color:%1;}").arg(qColor(Theme::textPrimary).name()));
    // The filter is how the picker learns of the field's focus changes without subclassing
    // QLineEdit; see eventFilter.
    hexField_->installEventFilter(this);
    line->addWidget(hexField_, 1);
    column->addSpacing(0);
    column->addWidget(row);

    connect(hexField_, &QLineEdit::textChanged, this, &SpectrumColorPicker::filterHexText);
    connect(hexField_, &QLineEdit::returnPressed, this, &SpectrumColorPicker::commitHex);
    // Set after the connections, so the first text passes through filterHexText like any later
    // one.
    hexField_->setText(currentHex());
    swatch_->color = colorOf(values_);
}

QString SpectrumColorPicker::currentHex() const { return QString::fromStdString(hexFromHSB(values_)); }

// The same rectangle serves painting and picking, so the thumb lands where the pointer is. The
// width is held at 0 or more because the widget can be narrower than the two margins, 20 in all.
QRectF SpectrumColorPicker::squareRect() const {
    return QRectF(thumbRoom, thumbRoom, std::max(0, square_->width() - 2 * thumbRoom), squareHeight);
}

QRectF SpectrumColorPicker::hueBarRect() const {
    return QRectF(thumbRoom, 3, std::max(0, hueBar_->width() - 2 * thumbRoom), hueBarHeight);
}

void SpectrumColorPicker::refresh() { valuesMoved(); }

// Brings all views in line with values_, which must be written first. The text comparison avoids a
// needless setText, which would move the cursor.
void SpectrumColorPicker::valuesMoved() {
    swatch_->color = colorOf(values_);
    swatch_->update();
    square_->update();
    hueBar_->update();
    // While the user types, the field is theirs.
    if (!hexFocused_ && hexField_->text() != currentHex()) hexField_->setText(currentHex());
}

// The position is in the square widget's coordinates, so the rectangle's corner is subtracted
// first. Qt keeps sending moves to the pressed widget, so a drag can give positions outside the
// rectangle; they go to pick as they are.
void SpectrumColorPicker::pickSquare(QPointF at) {
    const QRectF r = squareRect();
    const auto sb = pick(at.x() - r.left(), at.y() - r.top(), r.width(), r.height());
    values_.saturation = sb.saturation;
    values_.brightness = sb.brightness;
    setDraggingSquare(true);
    valuesMoved();
    emit changed();
}

void SpectrumColorPicker::pickHue(QPointF at) {
    const QRectF r = hueBarRect();
    // The namespace must be spelled out, since inside this class plain pickHue means the member
    // function.
    values_.hue = SpectrumGeometry::pickHue(at.x() - r.left(), r.width());
    setDraggingHue(true);
    valuesMoved();
    emit changed();
}

// Every move of a drag calls this with true; the early return makes only real changes count, so
// committed comes once per drag, on release.
void SpectrumColorPicker::setDraggingSquare(bool dragging) {
    if (dragging == draggingSB_) return;
    draggingSB_ = dragging;
    square_->update();
    if (!dragging) emit committed();
}

void SpectrumColorPicker::setDraggingHue(bool dragging) {
    if (dragging == draggingHue_) return;
    draggingHue_ = dragging;
    hueBar_->update();
    if (!dragging) emit committed();
}

// The setText below emits textChanged synchronously and so calls this method again; filtering_
// makes that inner call return at once.
void SpectrumColorPicker::filterHexText() {
    if (filtering_) return;
    const QString text = hexField_->text();
    const QString filtered = QString::fromStdString(orvane::filterHexText(text.toStdString()));
    if (filtered == text) return;
    filtering_ = true;
    // setText sends the cursor to the end, so its place is read beforehand and limited to the new
    // length: cursor 7 in a text cut to 6 characters becomes 6.
    const int cursor = std::min(static_cast<int>(filtered.size()), hexField_->cursorPosition());
    hexField_->setText(filtered);
    hexField_->setCursorPosition(cursor);
    filtering_ = false;
}

// Return keeps the focus, so after an apply valuesMoved leaves the typed text alone. The restore
// case writes the field directly, even while it has focus.
void SpectrumColorPicker::commitHex() {
    const HexCommit commit = commitHexText(hexField_->text().toStdString(), currentHex().toStdString());
    switch (commit.kind) {
    case HexCommit::Kind::unchanged:
        return;
    case HexCommit::Kind::apply:
        values_ = commit.values;
        valuesMoved();
        emit changed();
        emit committed();
        return;
    case HexCommit::Kind::restore:
        hexField_->setText(currentHex());
        return;
    }
}

bool SpectrumColorPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == hexField_) {
        if (event->type() == QEvent::FocusIn) {
            hexFocused_ = true;
            static_cast<session_style::FieldCard*>(hexRow_)->focused = true;
            hexRow_->update();
        } else if (event->type() == QEvent::FocusOut) {
            // Cleared before commitHex runs, so that valuesMoved may replace the typed text with
            // the form currentHex gives.
            hexFocused_ = false;
            static_cast<session_style::FieldCard*>(hexRow_)->focused = false;
            hexRow_->update();
            commitHex();
        }
    }
    // Focus events are only observed: passing them to the base class lets the field still handle
    // them itself.
    return QWidget::eventFilter(watched, event);
}

}  // namespace orvane
