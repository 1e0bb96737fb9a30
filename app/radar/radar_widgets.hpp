// The small pieces the Radar's tabs are built from: the pill button, filter
// chips and segmented pills, a remote image, the pulsing placeholder cards,
// the section header, the error block, the adaptive card grid and the dimming
// of a page that refreshes. Every text they draw is plain text.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>

#include "core/model/color.hpp"
#include "core/radar/adaptive_grid.hpp"

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace orvane {

class ElidedLabel;
class HoverFade;
class RadarImages;

namespace radar {

// A short label in lime on a lime capsule, darker while pressed.
class PillButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PillButton(const QString& text, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] double capsuleOpacity() const { return isDown() ? 0.35 : 0.18; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    FilterChip(const QString& label, std::optional<std::string> icon, bool compact, QWidget* parent = nullptr);
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return selected_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<std::string> icon_;
    bool compact_;
    bool selected_ = false;
    HoverFade* fade_;
};

// One pill per option; pressing one reports its index.
class SegmentedPills : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedPills(const QStringList& labels, QWidget* parent = nullptr);
    void setSelected(std::optional<int> index);
    [[nodiscard]] std::optional<int> selected() const { return selected_; }
    [[nodiscard]] QAbstractButton* pill(int index) const { return pills_.value(index); }

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QAbstractButton*> pills_;
    std::optional<int> selected_;
};

// An image from an address, drawn to fill its frame; the placeholder until
// it has loaded and when it fails. `circlePlaceholder`: a grey circle in
// place of the rounded fill.
class RemoteImage : public QWidget {
    Q_OBJECT
public:
    RemoteImage(RadarImages* images, const QString& address, double radius, QWidget* parent = nullptr);
    void setCirclePlaceholder(bool circle) { circle_ = circle; }
    void setPlaceholderSymbol(const char* symbol) { symbol_ = symbol; }
    void setStroke(const QColor& stroke);
    // Keeps a 16:9 frame at any width.
    void setAspect(double widthOverHeight);
    [[nodiscard]] bool hasImage() const;
    [[nodiscard]] bool hasHeightForWidth() const override { return aspect_ > 0; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<RadarImages> images_;
    QString address_;
    double radius_;
    double aspect_ = 0;
    bool circle_ = false;
    const char* symbol_ = nullptr;
    QColor stroke_ = Qt::transparent;
    bool asked_ = false;
};

// The breathing placeholders: shaped like a repository card, or a video card.
class SkeletonCard : public QWidget {
    Q_OBJECT
public:
    enum class Shape { repository, video };
    explicit SkeletonCard(Shape shape, QWidget* parent = nullptr);
    [[nodiscard]] Shape shape() const { return shape_; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Shape shape_;
    QVariantAnimation* pulse_;
    double opacity_ = 1;
};

// The symbol and the upper-cased title of a news section.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString& title, const char* icon, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const;

private:
    QLabel* title_;
};

// The symbol "wifi.exclamationmark", the message and Retry.
class ErrorBlock : public QWidget {
    Q_OBJECT
public:
    explicit ErrorBlock(const QString& message, QWidget* parent = nullptr);
    [[nodiscard]] QString message() const;
    [[nodiscard]] PillButton* retryButton() const { return retry_; }

signals:
    void retry();

private:
    QLabel* message_;
    PillButton* retry_;
};

// A grey note in the result area ("No results for these filters.").
[[nodiscard]] QLabel* noteLabel(const QString& text, QWidget* parent = nullptr);
// A symbol drawn as a label.
[[nodiscard]] QLabel* symbolLabel(const char* name, int size, const QColor& color, QWidget* parent = nullptr);

[[nodiscard]] QLabel* textLabel(const QString& text, const QFont& font, const QColor& color,
                                QWidget* parent = nullptr);

// A label on a capsule of its own colour at 0.14.
class Badge : public QLabel {
    Q_OBJECT
public:
    Badge(const QString& text, const QFont& font, const Color& color, double padX, double padY,
          QWidget* parent = nullptr);
    void setFillOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color color_;
    double fill_ = 0.14;
};

// A text of at most two lines, the second elided, that always takes the height of two.
class TwoLineText : public QLabel {
    Q_OBJECT
public:
    TwoLineText(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One line, elided at its end (the kit's label in a font and colour).
[[nodiscard]] ElidedLabel* elidedText(const QString& text, const QFont& font, const QColor& color,
                                      QWidget* parent = nullptr);

// A symbol in the secondary text colour as a chromeless button.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(const char* symbol, int size, const QString& help, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {size_ + 4, size_ + 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const char* symbol_;
    int size_;
};

// Cards in as many columns as fit, each row as tall as its tallest card.
class AdaptiveGridBox : public QLayout {
    Q_OBJECT
public:
    AdaptiveGridBox(AdaptiveGrid::Shape shape, QWidget* parent = nullptr);
    ~AdaptiveGridBox() override;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override { return static_cast<int>(items_.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    [[nodiscard]] int columnCount() const { return lastColumns_; }

private:
    [[nodiscard]] AdaptiveGrid::Placement placement(int width) const;
    AdaptiveGrid::Shape shape_;
    QList<QLayoutItem*> items_;
    int lastColumns_ = 1;
};

// Dims a shown page to 0.55 while it refreshes, easing over 0.2 s.
class Dimmer : public QObject {
    Q_OBJECT
public:
    explicit Dimmer(QWidget* target);
    void setDimmed(bool dimmed);
    [[nodiscard]] double opacity() const;
    [[nodiscard]] bool isDimmed() const { return dimmed_; }

private:
    QGraphicsOpacityEffect* effect_;
    QVariantAnimation* animation_;
    bool dimmed_ = false;
};

}  // namespace radar
}  // namespace orvane
