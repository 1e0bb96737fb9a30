// The report's "Share" button and the popover it opens: the card format,
// a live preview of the week's card, the card copied as a PNG image or saved
// as a PNG file, and the two post texts copied as plain text. "Copied" marks
// reset 1.6 s after their own copy. Without a report every action does
// nothing; a failed render or write is silent.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "app/report/share_card.hpp"
#include "core/report/shipped_story.hpp"

class QPushButton;

namespace orvane {
namespace ShippedService {
class Service;
}

class CardPreview;

class SharePopoverButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kCopiedMilliseconds = 1600;

    struct Options {
        // The path to write to, after the dialog asked before replacing a
        // file; none when cancelled. A file dialog filtered to PNG when empty.
        std::function<std::optional<QString>(QWidget* parent, const QString& proposedName)> askSavePath;
    };

    SharePopoverButton(ShippedService::Service& service, Options options, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

    void toggleOpen();
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] ShippedCardFormat format() const { return format_; }
    void setFormat(ShippedCardFormat format);

    [[nodiscard]] std::optional<ShippedStory> story() const;
    [[nodiscard]] QByteArray renderPNG() const;
    void copyImage();
    void savePNG();
    // `tag` "in" for the LinkedIn post, "x" for the X post.
    void copyPost(const QString& tag);

    [[nodiscard]] bool copiedImage() const { return copiedImage_; }
    [[nodiscard]] std::optional<QString> copiedPost() const { return copiedPost_; }
    // The popover's buttons, built with it on first opening.
    [[nodiscard]] QFrame* popover() const { return popover_; }
    [[nodiscard]] QAbstractButton* actionButton(const QString& name) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildPopover();
    void syncPopover();
    [[nodiscard]] ShareCard::Context context() const;

    ShippedService::Service& service_;
    Options options_;
    ShippedCardFormat format_ = ShippedCardFormat::landscape;
    bool copiedImage_ = false;
    std::optional<QString> copiedPost_;
    QPointer<QFrame> popover_;
    CardPreview* preview_ = nullptr;
};

// The card of the chosen format painted scaled into 384 × 270.
class CardPreview : public QWidget {
    Q_OBJECT
public:
    explicit CardPreview(QWidget* parent = nullptr);
    void show(std::optional<ShippedStory> story, ShippedCardFormat format, ShareCard::Context context);
    [[nodiscard]] QSize sizeHint() const override { return {384, 270}; }
    [[nodiscard]] double scale() const;
    [[nodiscard]] ShippedCardFormat format() const { return format_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ShippedStory> story_;
    ShippedCardFormat format_ = ShippedCardFormat::landscape;
    ShareCard::Context context_;
};

}  // namespace orvane
