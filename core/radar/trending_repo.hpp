// One repository as GitHub's repository search answers it and as the
// discover cache keeps it, the cached pages, and the colour of a language on
// a card. Decoding is strict: a required key that is missing or mistyped
// fails the whole document, so one bad record discards an answer or a cache.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/time.hpp"

namespace orvane {

struct TrendingRepo {
    struct Owner {
        std::string login;
        std::string avatarURL;
        bool operator==(const Owner&) const = default;
    };

    std::int64_t id = 0;
    std::string fullName;
    std::optional<std::string> descriptionText;
    std::int64_t stars = 0;
    std::int64_t forks = 0;
    std::optional<std::string> language;
    std::string url;
    std::vector<std::string> topics;
    Date createdAt{};
    std::optional<Date> pushedAt;
    std::optional<Owner> owner;

    bool operator==(const TrendingRepo&) const = default;

    // The last non-empty piece of fullName split at "/", else fullName.
    [[nodiscard]] std::string name() const;
    // The owner's login, else the first non-empty piece of fullName, else "".
    [[nodiscard]] std::string ownerLogin() const;
};

// sRGB components from 0 to 1.
struct LanguageColor {
    double red = 1;
    double green = 1;
    double blue = 1;
    double opacity = 1;
    bool operator==(const LanguageColor&) const = default;
};
// Matched exactly and with case; any other name is white at 0.35.
[[nodiscard]] LanguageColor languageColor(std::string_view language);

namespace DiscoverService {

struct Page {
    std::vector<TrendingRepo> repos;  // in GitHub's order
    Date refreshedAt{};
    bool operator==(const Page&) const = default;
};

using Pages = std::map<std::string, Page, std::less<>>;

// The "items" of a search answer; none when the answer does not decode.
[[nodiscard]] std::optional<std::vector<TrendingRepo>> decodeSearchResult(std::string_view body);

// The cache file: every page by its key, compact, with whole-second UTC
// dates and absent optionals left out.
[[nodiscard]] std::string encodePages(const Pages& pages);
[[nodiscard]] std::optional<Pages> decodePages(std::string_view text);

struct CloneState {
    enum class Kind { cloning, done, failed };
    Kind kind = Kind::cloning;
    std::string path;     // with done: the folder of the clone
    std::string message;  // with failed: why, when the folder was refused as a project
    bool operator==(const CloneState&) const = default;
};

}  // namespace DiscoverService

}  // namespace orvane
