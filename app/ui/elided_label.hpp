#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace orvane {

// One line of plain text, cut with an ellipsis at its tail to the width it
// is given; it asks for no width of its own, so its neighbours stay whole.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QString text, QWidget* parent = nullptr);
    [[nodiscard]] const QString& text() const { return text_; }
    // What fits now.
    [[nodiscard]] QString shownText() const;
    void setColor(const QColor& color);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

}  // namespace orvane
