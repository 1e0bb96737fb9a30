// The News tab and the teaser of the Ecosystem tab: video cards in a grid
// and Hacker News rows, 8 placeholders while the first load runs, the
// error block with Retry, the empty note; and "Today in AI" with at most
// two videos and two stories.
#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/time.hpp"
#include "core/radar/discover_screen.hpp"
#include "core/radar/news.hpp"
#include "core/radar/radar_cards.hpp"

class QVBoxLayout;

namespace orvane {

class HoverFade;
class RadarImages;

namespace NewsService {
class Service;
}

namespace radar {

class Dimmer;

[[nodiscard]] RadarCards::NewsSites newsSites(const NewsService::Service& news);

// Acts only as the clickable frame: the visible parts are child widgets, which is why hover is
// followed here through enterEvent() and leaveEvent().
class VideoCard : public QAbstractButton {
    Q_OBJECT
public:
    VideoCard(const AIVideo& video, const RadarCards::NewsSites& sites, RadarImages* images, Date now,
              QWidget* parent = nullptr);
    [[nodiscard]] const QString& link() const { return link_; }
    // A layout such as AdaptiveGridBox asks this before it calls heightForWidth(). If it answered
    // false, the card would get the height of its sizeHint() whatever the column's width.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    // QAbstractButton leaves paintEvent() pure virtual, so an override has to exist. This one is
    // empty, so the button adds nothing around or beneath its children.
    void paintEvent(QPaintEvent*) override {}
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString link_;
    QWidget* thumbnail_;
    QWidget* arrow_;
};

class StoryRow : public QAbstractButton {
    Q_OBJECT
public:
    StoryRow(const HNStory& story, const RadarCards::NewsSites& sites, Date now, QWidget* parent = nullptr);
    [[nodiscard]] const QString& link() const { return link_; }
    [[nodiscard]] QAbstractButton* commentsButton() const { return comments_; }
    [[nodiscard]] QString pointsText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString link_;
    QAbstractButton* comments_;
    QWidget* points_;
    HoverFade* fade_;
};

class NewsContent : public QWidget {
    Q_OBJECT
public:
    NewsContent(NewsService::Service& news, RadarImages* images, std::function<Date()> now, QWidget* parent = nullptr);
    [[nodiscard]] DiscoverScreen::NewsForm form() const { return form_; }
    [[nodiscard]] int placeholderCount() const;
    [[nodiscard]] QStringList headerTexts() const;
    [[nodiscard]] double sectionsOpacity() const;
    void sync();

private:
    void rebuild();

    // Held by reference, so the service has to outlive this widget.
    NewsService::Service& news_;
    RadarImages* images_;
    // A function rather than a fixed date, so a view that stays open for long can ask for the
    // current time again.
    std::function<Date()> now_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    // A Dimmer is a QObject child of the widget it fades and is deleted with it. This pointer
    // therefore has to be renewed whenever its target is replaced.
    Dimmer* dimmer_ = nullptr;
    // The starting value is also a real form, so form() alone cannot tell a fresh widget from one
    // that shows the empty note.
    DiscoverScreen::NewsForm form_ = DiscoverScreen::NewsForm::empty;
    std::optional<Date> builtFor_;
    bool built_ = false;
};

class TeaserTile : public QAbstractButton {
    Q_OBJECT
public:
    TeaserTile(const RadarCards::TeaserTile& tile, RadarImages* images, QWidget* parent = nullptr);
    [[nodiscard]] const RadarCards::TeaserTile& tile() const { return tile_; }
    // A thumbnail wins over the points: a tile with 120 points and no thumbnail has the badge, the
    // same tile with a thumbnail address has none.
    [[nodiscard]] bool hasPointsBadge() const { return tile_.points.has_value() && !tile_.thumbnailURL; }
    // A constant hint, so a long title cannot widen or heighten a tile.
    [[nodiscard]] QSize sizeHint() const override { return {290, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The tile's own value, so the reference from tile() holds as long as the widget does.
    RadarCards::TeaserTile tile_;
    HoverFade* fade_;
};

class NewsTeaser : public QWidget {
    Q_OBJECT
public:
    NewsTeaser(NewsService::Service& news, RadarImages* images, std::function<void()> switchToNews,
               QWidget* parent = nullptr);
    [[nodiscard]] std::vector<TeaserTile*> tiles() const;
    [[nodiscard]] QAbstractButton* seeAllButton() const { return seeAll_; }
    // Hidden while a search shows, whatever the news holds.
    void setSuppressed(bool suppressed);
    void sync();

private:
    NewsService::Service& news_;
    bool suppressed_ = false;
    RadarImages* images_;
    QWidget* grid_;
    QAbstractButton* seeAll_;
    std::vector<std::string> shown_;
};

}  // namespace radar
}  // namespace orvane
