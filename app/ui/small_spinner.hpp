// An indeterminate progress spinner: a turning arc over a faint ring, drawn
// only while shown, inside the widget's contents margins (a larger widget
// with margins keeps a small spinner in a larger slot).
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace orvane {

class SmallSpinner : public QWidget {
    Q_OBJECT
public:
    explicit SmallSpinner(int diameter, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace orvane
