/*
 * Builds the services and the image cache on the first ensure() and returns early on later calls.
 * The cache paths have to be in options_ before the services are constructed from it.
 */
#include "app/radar/radar_services.hpp"

#include "app/platform/files.hpp"
#include "app/radar/radar_images.hpp"

namespace orvane {

RadarServices::RadarServices(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

void RadarServices::ensure() {
    // This one pointer stands for all four objects, since they are made together below.
    if (discover_ != nullptr) return;
    if (!options_.dataFolder.empty()) {
        // A folder that cannot be made leaves the caches unwritten, nothing more.
        (void)ensurePrivateFolder(options_.dataFolder);
        const auto inData = [this](std::filesystem::path& file, const char* name) {
            // A path set by the caller is kept.
            if (file.empty()) file = options_.dataFolder / name;
        };
        inData(options_.discover.cacheFile, "discover-cache.json");
        inData(options_.news.cacheFile, "news-cache.json");
        inData(options_.hub.cacheFile, "skillshub-cache.json");
    }
    discover_ = new DiscoverService::Service(options_.discover, this);
    news_ = new NewsService::Service(options_.news, this);
    hub_ = new SkillsHubService::Service(options_.hub, this);
    images_ = new RadarImages(this);
}

}  // namespace orvane
