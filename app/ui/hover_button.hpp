// A button of our own drawing whose hover eases in and out (HoverFade). As
// made with a label, a symbol and a tint, a small text-and-symbol button
// without chrome that takes its tint while the pointer is over it (the
// review's Discard); a subclass made with a parent alone paints itself with
// hoverLevel().
#pragma once

#include <QAbstractButton>
#include <QColor>

#include <string>

namespace orvane {

class HoverFade;

class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    HoverButton(const QString& label, std::string icon, QColor tint, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    [[nodiscard]] QString label() const { return text(); }
    [[nodiscard]] bool isHovering() const { return hovering_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    explicit HoverButton(QWidget* parent);
    // 0 without the pointer, 1 with it, in between while fading.
    [[nodiscard]] double hoverLevel() const;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    std::string icon_;
    QColor tint_;
    bool hovering_ = false;
    HoverFade* fade_;
};

}  // namespace orvane
