// The Radar's three services and its image cache, once for the process,
// made when the Radar is first opened: until then no cache is read.
#pragma once

#include <QObject>

#include <filesystem>

#include "app/radar/discover_service.hpp"
#include "app/radar/news_service.hpp"
#include "app/radar/skills_hub_service.hpp"

namespace orvane {

class RadarImages;

class RadarServices : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Where each service keeps its cache unless its own cacheFile is set.
        std::filesystem::path dataFolder;
        DiscoverService::Options discover;
        NewsService::Options news;
        // The skills site is the build's product site unless set here.
        SkillsHubService::Options hub;
    };

    explicit RadarServices(Options options, QObject* parent = nullptr);
    void ensure();
    [[nodiscard]] bool started() const { return discover_ != nullptr; }
    [[nodiscard]] DiscoverService::Service* discover() {
        ensure();
        return discover_;
    }
    [[nodiscard]] NewsService::Service* news() {
        ensure();
        return news_;
    }
    [[nodiscard]] SkillsHubService::Service* hub() {
        ensure();
        return hub_;
    }
    [[nodiscard]] RadarImages* images() {
        ensure();
        return images_;
    }

private:
    Options options_;
    DiscoverService::Service* discover_ = nullptr;
    NewsService::Service* news_ = nullptr;
    SkillsHubService::Service* hub_ = nullptr;
    RadarImages* images_ = nullptr;
};

}  // namespace orvane
