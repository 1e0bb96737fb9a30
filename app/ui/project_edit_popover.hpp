// The popover that renames a project and gives it a colour: one of the
// palette's ten or a custom one from the spectrum picker. Colours go to the
// store at once; the name on Return and whenever the popover goes away. It
// follows the live project by id and falls back to its own copy when the
// project is removed meanwhile.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>

#include <optional>

#include "core/model/color.hpp"
#include "core/model/project.hpp"

class QGraphicsOpacityEffect;
class QLabel;
class QLayout;
class QLineEdit;
class QPropertyAnimation;

namespace orvane {

class AppStore;
class SpectrumColorPicker;
namespace session_style {
class ColorSquare;
}

// Opens at `anchor`'s trailing edge; it deletes itself when it closes.
QWidget* openProjectEditPopover(AppStore& store, const Project& project, QWidget* anchor);

// A round colour button: a palette entry (marked with a ring and a check)
// or the custom colour (its colour in a ring, else a hue wheel with a plus).
class ColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    enum class Role { palette, custom };

    ColorSwatch(Role role, QWidget* parent = nullptr);

    // Palette: the entry. Custom: the custom colour, none for the wheel.
    void setColor(std::optional<QColor> color);
    [[nodiscard]] std::optional<QColor> color() const { return color_; }
    // Palette: marked. Custom: the picker is open.
    void setMarked(bool marked);
    [[nodiscard]] bool isMarked() const { return marked_; }
    [[nodiscard]] bool isHovering() const { return hovering_; }
    // 1.12 under the pointer, except for a marked palette swatch.
    [[nodiscard]] double discScale() const;
    // The custom swatch without a colour shows the hue wheel.
    [[nodiscard]] bool showsWheel() const { return role_ == Role::custom && !color_; }

    [[nodiscard]] QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Role role_;
    std::optional<QColor> color_;
    bool marked_ = false;
    bool hovering_ = false;
};

class ProjectEditPopover : public QFrame {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 234;

    ProjectEditPopover(AppStore& store, Project project, QWidget* parent = nullptr);

    // Shown with its top left at `globalPos`, kept on the screen.
    void popup(const QPoint& globalPos);

    // The live project, else the copy it was opened for.
    [[nodiscard]] Project currentProject() const;
    [[nodiscard]] const HSB& values() const { return hsb_; }
    [[nodiscard]] bool isSpectrumOpen() const { return spectrumOpen_; }
    [[nodiscard]] QLineEdit* nameField() const { return name_; }
    [[nodiscard]] ColorSwatch* paletteSwatch(int index) const { return swatches_[static_cast<std::size_t>(index)]; }
    [[nodiscard]] ColorSwatch* customSwatch() const { return custom_; }
    [[nodiscard]] SpectrumColorPicker* picker() const { return picker_; }
    [[nodiscard]] QColor chipColor() const;
    [[nodiscard]] QString pathText() const;

    // The name field's text to the store (which trims it and ignores a
    // blank or unchanged one).
    void commitName();
    void toggleSpectrum();

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The sections, top to bottom.
    QWidget* buildNameRow();
    QLayout* buildColours();
    QLayout* buildSwatches();
    QWidget* buildPicker();
    QLabel* buildPath();
    void followStore();
    void syncHSB();
    void applyCustomColor(bool save);
    void fitHeight();

    AppStore& store_;
    Project project_;
    std::string home_;  // shown as "~"
    std::int64_t lastColorIndex_;
    HSB hsb_{0, 0.8, 0.9};
    bool spectrumOpen_ = false;
    QWidget* nameRow_;
    session_style::ColorSquare* chip_;
    QLineEdit* name_;
    std::array<ColorSwatch*, 10> swatches_{};
    ColorSwatch* custom_;
    QWidget* pickerSpace_;
    SpectrumColorPicker* picker_;
    QGraphicsOpacityEffect* pickerFade_;
    QPropertyAnimation* fade_;
    QLabel* path_;
};

}  // namespace orvane
