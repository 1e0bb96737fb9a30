// The Radar's news: the newest videos of six channels from their Atom feeds
// and AI-related Hacker News stories from the story search, refreshed when a
// day old (or on demand), kept in news-cache.json. A refresh sends 12
// requests at once and 6 more when the last 24 hours hold fewer than 5
// stories; every request has a time limit, so `loading` always ends.
#pragma once

#include <QObject>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/radar/news.hpp"

class QNetworkAccessManager;

namespace orvane::NewsService {

struct Options {
    QUrl videoBase = QUrl(QStringLiteral("https://www.youtube.com"));     // its /feeds/videos.xml
    QUrl storySearchBase = QUrl(QStringLiteral("https://hn.algolia.com"));  // its /api/v1/search
    // What the views link to and show: watch pages, thumbnails, discussions.
    QUrl watchBase = QUrl(QStringLiteral("https://www.youtube.com"));
    QUrl thumbnailBase = QUrl(QStringLiteral("https://i.ytimg.com"));
    QUrl storySiteBase = QUrl(QStringLiteral("https://news.ycombinator.com"));
    std::filesystem::path cacheFile;  // empty: none, nothing kept on disk
    std::function<Date()> clock;      // empty: the system clock
    std::chrono::milliseconds timeLimit{30000};
};

class Service : public QObject {
    Q_OBJECT
public:
    explicit Service(Options options = {}, QObject* parent = nullptr);

    [[nodiscard]] const std::vector<AIVideo>& videos() const { return videos_; }
    [[nodiscard]] const std::vector<HNStory>& stories() const { return stories_; }
    [[nodiscard]] std::optional<Date> refreshedAt() const { return refreshedAt_; }
    [[nodiscard]] bool loading() const { return loading_; }
    [[nodiscard]] const std::optional<std::string>& error() const { return error_; }
    [[nodiscard]] bool isEmpty() const { return videos_.empty() && stories_.empty(); }
    [[nodiscard]] const Options& options() const { return options_; }

    void refreshIfStale();
    // Starts a refresh unless one is running.
    void refresh();

    [[nodiscard]] const std::filesystem::path& cacheFile() const { return cacheFile_; }

signals:
    void changed();

private:
    void searchWindow(int hours);
    void feedDone(std::vector<AIVideo> videos);
    void searchDone(int hours, std::vector<HNStory> stories);
    void finishIfDone();
    [[nodiscard]] Date now() const;

    Options options_;
    std::filesystem::path cacheFile_;
    QNetworkAccessManager* network_;
    std::vector<AIVideo> videos_;
    std::vector<HNStory> stories_;
    std::optional<Date> refreshedAt_;
    bool loading_ = false;
    std::optional<std::string> error_;

    // The refresh in flight.
    int feedsPending_ = 0;
    int searchesPending_ = 0;
    bool storiesDone_ = false;
    std::vector<AIVideo> newVideos_;
    std::vector<HNStory> windowStories_;
    std::vector<HNStory> dayStories_;  // the 24-hour choice, kept while the wider window runs
    std::vector<HNStory> newStories_;
};

}  // namespace orvane::NewsService
