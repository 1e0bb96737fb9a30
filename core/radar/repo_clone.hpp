// What a clone of a repository may run: the folder name and the address come
// from the network, so both are checked before they reach git's command line
// or a path. Only https://github.com/<owner>/<name> of the record's own name
// is cloned, into ~/dev/<name>.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/radar/trending_repo.hpp"

namespace orvane::DiscoverService {

// Letters, digits, ".", "_" and "-", 1 to 100 of them, and neither "." nor "..".
[[nodiscard]] bool isSafeRepoName(std::string_view name);

// The address to clone: "https://github.com/" and fullName when both its
// pieces are safe names and the record's url is exactly that; else none.
[[nodiscard]] std::optional<std::string> cloneURL(const TrendingRepo& repo);

// home + "/dev/" + the repository's name; none for an unsafe name.
[[nodiscard]] std::optional<std::string> cloneDestination(std::string_view home, const TrendingRepo& repo);

// git's arguments (without "git"): HTTPS only, options ended before the
// address. `allowLocal` also lets a local path through, for tests.
[[nodiscard]] std::vector<std::string> cloneArguments(const std::string& url, const std::string& destination,
                                                      bool allowLocal = false);

}  // namespace orvane::DiscoverService
