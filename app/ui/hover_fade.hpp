// The pointer's arrival and departure as a short ease-out fade (0.12 s), so
// a hover background comes and goes softly; the owner repaints with
// amount() as the share of the hover look.
#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace orvane {

class HoverFade : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 120;

    explicit HoverFade(QWidget* owner);
    void setHovering(bool hovering);
    // 0 without the pointer, 1 with it, in between while fading.
    [[nodiscard]] double amount() const { return amount_; }

private:
    QWidget* owner_;
    QVariantAnimation* animation_;
    double amount_ = 0;
};

}  // namespace orvane
