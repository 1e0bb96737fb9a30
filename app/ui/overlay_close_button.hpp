// The round close button at the right end of every overlay panel's header:
// it closes every panel, and the workspace comes back.
#pragma once

#include <QAbstractButton>

namespace orvane {

class HoverFade;

class AppStore;

class OverlayCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 28;

    explicit OverlayCloseButton(AppStore& store, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {kSide, kSide}; }
    [[nodiscard]] bool isHovering() const { return hovering_; }
    void retranslate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    bool hovering_ = false;
    HoverFade* fade_;
};

}  // namespace orvane
