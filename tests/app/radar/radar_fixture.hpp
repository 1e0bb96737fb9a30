// The three Radar services over one loopback server, with their caches in
// a temporary folder, a settable clock and a home of their own.
#pragma once

#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/radar/discover_service.hpp"
#include "app/radar/news_service.hpp"
#include "app/radar/skills_hub_service.hpp"
#include "core/radar/radar_date.hpp"
#include "tests/app/net/loopback_http_server.hpp"

namespace orvane::testing {

struct RadarFixture {
    QTemporaryDir dir;
    LoopbackHttpServer server;
    Date clock = *Radar::parseDate("2025-06-08T12:00:00Z");
    std::unique_ptr<DiscoverService::Service> discover;
    std::unique_ptr<NewsService::Service> news;
    std::unique_ptr<SkillsHubService::Service> hub;

    RadarFixture() {
        server.status = 404;
        start();
    }

    [[nodiscard]] std::string path(const char* name) const { return dir.filePath(QString::fromUtf8(name)).toStdString(); }
    // Where ~/dev and ~/.claude/skills are: the fixture's own folder unless set.
    std::string homeFolder;
    [[nodiscard]] std::string home() const { return homeFolder.empty() ? path("home") : homeFolder; }

    // New services over the same caches: what the next start of the program reads.
    void start() {
        hub.reset();
        news.reset();
        discover.reset();
        DiscoverService::Options d;
        d.apiBase = server.base();
        d.cacheFile = path("discover-cache.json");
        d.clock = [this] { return clock; };
        d.zone = TimeZone::utc();
        d.home = home();
        d.acceptLocalCloneSource = true;
        discover = std::make_unique<DiscoverService::Service>(d);
        NewsService::Options n;
        n.videoBase = server.base();
        n.storySearchBase = server.base();
        n.watchBase = server.base();
        n.thumbnailBase = server.base();
        n.storySiteBase = server.base();
        n.cacheFile = path("news-cache.json");
        n.clock = [this] { return clock; };
        n.timeLimit = std::chrono::milliseconds(3000);
        news = std::make_unique<NewsService::Service>(n);
        SkillsHubService::Options s;
        s.siteBase = server.base();
        s.cacheFile = path("skillshub-cache.json");
        s.clock = [this] { return clock; };
        s.home = home();
        s.saveDelay = std::chrono::milliseconds(0);
        hub = std::make_unique<SkillsHubService::Service>(s);
    }

    [[nodiscard]] int requestsTo(const QString& prefix) const {
        int n = 0;
        for (const QString& p : server.paths) n += p.startsWith(prefix) ? 1 : 0;
        return n;
    }
    [[nodiscard]] bool settle(int ms = 10000) const {
        return QTest::qWaitFor(
            [&] { return discover->loadingKeys().empty() && !news->loading() && hub->loadingKeys().empty(); }, ms);
    }
};

}  // namespace orvane::testing
