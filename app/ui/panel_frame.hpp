// What the overlay panels share: a header (a 22-point bold title over a
// 13-point subtitle, the panel's own controls, the close button) and a
// panel that scrolls as a whole in a centred column.
#pragma once

#include <QLabel>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

class AppStore;
class OverlayCloseButton;

class PanelHeader : public QWidget {
    Q_OBJECT
public:
    PanelHeader(AppStore& store, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    [[nodiscard]] QLabel* titleLabel() const { return title_; }
    [[nodiscard]] QLabel* subtitleLabel() const { return subtitle_; }
    [[nodiscard]] OverlayCloseButton* closeButton() const { return close_; }
    // Placed after the flexible space, before the close button, in order.
    void addTrailing(QWidget* widget);

private:
    QLabel* title_;
    QLabel* subtitle_;
    QHBoxLayout* row_;
    OverlayCloseButton* close_;
};

// A transparent 26-point strip over the panel's top edge (under native
// decorations it has no double-click action), then a scroll area whose
// centred column is at most `maxWidth` wide, padded 28, spacing 22.
class ScrollingPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleStrip = 26;
    static constexpr int kPadding = 28;
    static constexpr int kSpacing = 22;

    explicit ScrollingPanel(int maxWidth, QWidget* parent = nullptr);
    [[nodiscard]] QVBoxLayout* column() const { return column_; }
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }

private:
    QScrollArea* scroll_;
    QVBoxLayout* column_;
};

// A plain-text label in the interface's font and colours: outside texts
// (names, paths, titles) must never be read as rich text.
[[nodiscard]] QLabel* plainLabel(const QString& text, int pointSize, const QColor& color, bool bold = false,
                                 QWidget* parent = nullptr);

}  // namespace orvane
