/*
 * Turns counts, clone states and news records into the short texts and tiles that cards show, and
 * decides which addresses count as openable links. Both compactCount overloads end in the unsigned
 * one, with magnitude supplying the absolute value. The tile builders join a record's own address
 * methods with the site addresses passed in, and storyTile falls back on hostOf for its detail. No
 * state is kept between calls.
 */
#include "core/radar/radar_cards.hpp"

#include <fmt/format.h>

#include <limits>

#include "core/l10n/l10n.hpp"

namespace orvane::RadarCards {

std::string formatStars(std::int64_t stars) {
    if (stars < 1000) return std::to_string(stars);
    // The decimal is rounded, so 15432 gives "15.4k" and 999999 gives "1000.0k".
    return fmt::format("{:.1f}k", static_cast<double>(stars) / 1000.0);
}

std::string compactCount(std::uint64_t count) {
    if (count >= 1'000'000) return fmt::format("{:.1f}M", static_cast<double>(count) / 1'000'000.0);
    // Integer division cuts off here instead of rounding: 45999 gives "45k" and 999999 gives
    // "999k", so this step cannot show "1000k". The step below does round, and 9999 reads "10.0k".
    if (count >= 10'000) return fmt::format("{}k", count / 1000);
    if (count >= 1'000) return fmt::format("{:.1f}k", static_cast<double>(count) / 1000.0);
    return std::to_string(count);
}

std::string compactCount(std::int64_t count) {
    // The sign is written apart from the digits, so -1500 goes through the unsigned overload as
    // 1500 and reads "-1.5k".
    if (count < 0) return "-" + compactCount(magnitude(count));
    return compactCount(static_cast<std::uint64_t>(count));
}

std::uint64_t magnitude(std::int64_t value) {
    // Negated in unsigned arithmetic, where the most negative value has a magnitude too.
    return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// A creation date after now makes the difference negative, which also counts as new.
bool isNewRepo(Date createdAt, Date now) { return secondsSince1970(now) - secondsSince1970(createdAt) < newRepoSeconds; }

std::optional<CloneLabel> cloneLabel(const std::optional<DiscoverService::CloneState>& state) {
    if (!state) return std::nullopt;
    using Kind = DiscoverService::CloneState::Kind;
    switch (state->kind) {
        case Kind::cloning: return CloneLabel{L10n::t("discover.cloning"), false};
        case Kind::done: return CloneLabel{L10n::t("discover.cloned"), false};
        case Kind::failed: return CloneLabel{L10n::t("discover.cloneFailed"), true};
    }
    return std::nullopt;
}

bool offersClone(const std::optional<DiscoverService::CloneState>& state) {
    return !state || state->kind == DiscoverService::CloneState::Kind::failed;
}

bool isOpenableLink(std::string_view text) {
    // Read as unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative values below
    // 0x20.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    const auto startsWith = [&](std::string_view scheme) {
        if (text.size() < scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            const char c = text[i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != scheme[i]) return false;
        }
        return true;
    };
    std::string_view rest;
    if (startsWith("https://")) {
        rest = text.substr(8);
    } else if (startsWith("http://")) {
        rest = text.substr(7);
    } else {
        return false;
    }
    const std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    return !authority.empty() && authority.front() != ':';
}

std::string hostOf(std::string_view address) {
    std::string_view rest = address;
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) rest = rest.substr(scheme + 3);
    // The port is cut off along with the path, query and fragment. When nothing is left, the
    // address comes back unchanged.
    rest = rest.substr(0, rest.find_first_of("/?#:"));
    return rest.empty() ? std::string(address) : std::string(rest);
}

TeaserTile videoTile(const AIVideo& video, const NewsSites& sites) {
    return TeaserTile{video.id,           video.title, video.channel, video.watchURL(sites.watch),
                      video.thumbnailURL(sites.thumbnail), std::nullopt};
}

TeaserTile storyTile(const HNStory& story, const NewsSites& sites) {
    return TeaserTile{story.id,
                      story.title,
                      story.domain().value_or(hostOf(sites.stories)),
                      story.url.value_or(story.discussionURL(sites.stories)),
                      std::nullopt,
                      story.points};
}

}  // namespace orvane::RadarCards
