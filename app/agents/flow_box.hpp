// A layout that wraps its items left to right like words, each at its size
// hint; the geometry is FlowLayout's, so a narrow panel wraps the chips onto
// further rows (the layout answers heightForWidth).
#pragma once

#include <QLayout>
#include <QList>

namespace orvane {

class FlowBox : public QLayout {
    Q_OBJECT
public:
    explicit FlowBox(int spacing, QWidget* parent = nullptr);
    ~FlowBox() override;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override { return static_cast<int>(items_.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    // As wide as the geometry answers without a width; at least the widest
    // item, so an item is never cut.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int spacing_;
    QList<QLayoutItem*> items_;
};

}  // namespace orvane
