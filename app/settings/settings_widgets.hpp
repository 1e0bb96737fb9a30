// The parts the settings screen is built of: the section card, the
// accent-tinted switch, a section's title, a row of title, description and
// control, and the screen's texts by key, so a change of language rewrites
// them in place.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPointer>

#include <string>
#include <string_view>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace orvane {

// A rounded card (radius 11) filled with the card colour under a hairline.
class SectionCard : public QFrame {
    Q_OBJECT
public:
    // `padding` 13 for most cards; 0 for the notification kinds' list.
    explicit SectionCard(int padding = 13, QWidget* parent = nullptr);
    [[nodiscard]] QVBoxLayout* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* content_;
};

// A switch tinted with the accent when on; `mini` for the kinds' rows.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
public:
    enum class Size { small, mini };
    explicit SettingsSwitch(Size size = Size::small, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Size size_;
};

// The texts of one screen, each kept with its key and written again on
// retranslate(). Labels are plain text.
class ScreenTexts {
public:
    QLabel* label(std::string_view key, double points, QFont::Weight weight, const QColor& color,
                  QWidget* parent);
    void bind(QLabel* label, std::string_view key);
    void bind(QAbstractButton* button, std::string_view key);
    void bindToolTip(QWidget* widget, std::string_view key);
    void retranslate();

private:
    struct Entry {
        QPointer<QWidget> widget;
        std::string key;
        enum class Kind { label, button, toolTip } kind;
    };
    void apply(const Entry& entry);
    std::vector<Entry> entries_;
};

// 11-point semibold, letter-spaced, muted at 80 %.
[[nodiscard]] QLabel* sectionTitle(ScreenTexts& texts, std::string_view key, QWidget* parent);

// A card holding a title over a one-line description, a gap of at least 16
// points, then `control` (which the row takes).
[[nodiscard]] SectionCard* switchCard(ScreenTexts& texts, std::string_view title, std::string_view description,
                                      QWidget* control, QWidget* parent, double titlePoints = 13.5);

}  // namespace orvane
