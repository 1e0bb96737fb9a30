/*
 * Shortens a path by writing "~" for a leading home folder.
 */
#include "core/agents/home_path.hpp"

namespace orvane {

std::string abbreviatingHome(std::string_view path, std::string_view home) {
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    // The trimming leaves at least one character, so a home of "//" arrives here as "/".
    if (home.empty() || home == "/") return std::string(path);
    if (path == home) return "~";
    if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

}  // namespace orvane
