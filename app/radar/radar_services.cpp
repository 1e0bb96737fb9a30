#include "app/radar/radar_services.hpp"

#include "app/radar/radar_images.hpp"

namespace orvane {

RadarServices::RadarServices(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

void RadarServices::ensure() {
    if (discover_ != nullptr) return;
    discover_ = new DiscoverService::Service(options_.discover, this);
    news_ = new NewsService::Service(options_.news, this);
    hub_ = new SkillsHubService::Service(options_.hub, this);
    images_ = new RadarImages(this);
}

}  // namespace orvane
