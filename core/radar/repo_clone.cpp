/*
 * Checks a repository record before its name and address become git arguments and a folder path.
 * isSafeRepoName is the gate that cloneURL and cloneDestination share; cloneArguments checks
 * nothing itself, so its address and folder should come from those two.
 */
#include "core/radar/repo_clone.hpp"

namespace orvane::DiscoverService {

bool isSafeRepoName(std::string_view name) {
    if (name.empty() || name.size() > 100 || name == "." || name == "..") return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> cloneURL(const TrendingRepo& repo) {
    const std::string_view full = repo.fullName;
    const std::size_t slash = full.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    // Only the first slash splits the name, so in "a/b/c" the second piece is "b/c", which fails
    // on its slash.
    if (!isSafeRepoName(full.substr(0, slash)) || !isSafeRepoName(full.substr(slash + 1))) return std::nullopt;
    std::string url = "https://github.com/" + repo.fullName;
    if (repo.url != url) return std::nullopt;
    return url;
}

std::optional<std::string> cloneDestination(std::string_view home, const TrendingRepo& repo) {
    const std::string name = repo.name();
    if (!isSafeRepoName(name) || home.empty()) return std::nullopt;
    std::string out(home);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out + "/dev/" + name;
}

std::vector<std::string> cloneArguments(const std::string& url, const std::string& destination, bool allowLocal) {
    // The general rule denies each protocol without a rule of its own; the https rule overrides
    // it. These options belong to git itself and must precede "clone".
    std::vector<std::string> out = {"-c", "protocol.allow=never", "-c", "protocol.https.allow=always"};
    if (allowLocal) {
        out.insert(out.end(), {"-c", "protocol.file.allow=always"});
    }
    out.insert(out.end(), {"clone", "--", url, destination});
    return out;
}

}  // namespace orvane::DiscoverService
