// A code folder that the user works in. Sessions, pane layouts and saved
// sessions refer to a project by its id; the JSON form is its record in the
// state file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/json_fwd.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/color.hpp"

namespace orvane {

struct Project {
    Uuid id;
    std::string name;
    std::string path;
    // Index into the project palette; any value maps to an entry.
    std::int64_t colorIndex = 0;
    // Six hex digits; when present and valid it replaces the palette colour.
    // Text that does not parse is kept as it is and simply not used.
    std::optional<std::string> customColorHex;

    bool operator==(const Project&) const = default;

    // A new project for a folder: a random id, the folder's last path
    // component as its name ("/a/shop/" gives "shop", "/" gives "/"), the
    // path unchanged and no custom colour.
    [[nodiscard]] static Project make(std::string path, std::int64_t paletteIndex);
};

// Why a folder cannot become a project. The state file keeps paths as JSON
// text, which holds only UTF-8: any other path would be saved as a different
// one, so it is refused where a project is added.
enum class ProjectPathProblem { notUtf8 };

// Nothing when the folder's path can be kept as it is.
[[nodiscard]] std::optional<ProjectPathProblem> projectPathProblem(std::string_view path);
// The message that tells the user, as a key of the language tables.
[[nodiscard]] std::string_view messageKey(ProjectPathProblem problem);

// The custom colour when it parses, else the palette entry at colorIndex
// (a negative index counts from its non-negative remainder).
[[nodiscard]] Color color(const Project& project);

// "customColorHex" is left out when absent.
void to_json(nlohmann::json& j, const Project& project);
// Nothing when "id", "name", "path" or "colorIndex" is missing, null or of the
// wrong type, or "customColorHex" is neither a string nor null.
[[nodiscard]] std::optional<Project> projectFromJson(const json::Element& e);

}  // namespace orvane

template <>
struct std::hash<orvane::Project> {
    std::size_t operator()(const orvane::Project& p) const noexcept {
        std::size_t h = std::hash<orvane::Uuid>{}(p.id);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(p.name));
        mix(std::hash<std::string>{}(p.path));
        mix(std::hash<std::int64_t>{}(p.colorIndex));
        mix(p.customColorHex ? std::hash<std::string>{}(*p.customColorHex) : 0x51ED27u);
        return h;
    }
};
