// One line of plain text, cut with "…" (at its tail unless told otherwise)
// to the width it is given; it asks for no width of its own beyond its
// minimum, so its neighbours stay whole. text() is the whole text here, as
// shownText() is what fits now; read through QLabel, text() is what shows.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

namespace orvane {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QString text, QWidget* parent = nullptr);
    ElidedLabel(QString text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const { return full_; }
    [[nodiscard]] const QString& fullText() const { return full_; }
    void setFullText(const QString& text);
    // What fits now.
    [[nodiscard]] QString shownText() const { return QLabel::text(); }
    void setColor(const QColor& color);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString full_;
    Qt::TextElideMode mode_;
};

}  // namespace orvane
