/*
 * Creates projects, picks their display colour, converts them to and from JSON and tests whether a
 * path can be stored. make takes the path unchecked, so projectPathProblem is a separate test to
 * run first. Colour text that does not parse survives reading and writing and is passed over only
 * when the colour is chosen.
 */
#include "core/model/project.hpp"

#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"
#include "core/model/theme.hpp"

namespace orvane {

namespace {

// The folder name the way the platform's path functions take it: a trailing
// separator is ignored and the root stays "/".
std::string lastPathComponent(std::string_view path) {
    auto end = path.find_last_not_of('/');
    // Nothing but slashes, or nothing at all: "///" gives "/" and "" gives "".
    if (end == std::string_view::npos) return path.empty() ? std::string() : std::string("/");
    auto trimmed = path.substr(0, end + 1);
    auto slash = trimmed.rfind('/');
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

}  // namespace

Project Project::make(std::string path, std::int64_t paletteIndex) {
    Project p;
    p.id = Uuid::random();
    // Has to come before the next line, which moves `path` away.
    p.name = lastPathComponent(path);
    p.path = std::move(path);
    p.colorIndex = paletteIndex;
    return p;
}

Color color(const Project& project) {
    if (project.customColorHex) {
        if (auto c = rgbFromHex(*project.customColorHex)) return *c;
    }
    // A hand-edited file can hold a negative index, and % keeps the sign.
    constexpr auto size = static_cast<std::int64_t>(projectPalette.size());
    // The size is cast to a signed type because an unsigned one would turn a negative index into a
    // huge positive value. With 8 entries, -3 leaves -3 and becomes 5 below, while 11 gives 3.
    auto index = project.colorIndex % size;
    if (index < 0) index += size;
    return projectPalette[static_cast<std::size_t>(index)];
}

void to_json(nlohmann::json& j, const Project& project) {
    j = nlohmann::json{
        {"id", project.id},
        {"name", project.name},
        {"path", project.path},
        {"colorIndex", project.colorIndex},
    };
    if (project.customColorHex) j["customColorHex"] = *project.customColorHex;
}

std::optional<Project> projectFromJson(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    auto idElement = json::member(*o, "id");
    auto id = idElement ? uuidFromJson(*idElement) : std::nullopt;
    auto name = json::string(*o, "name");
    auto path = json::string(*o, "path");
    auto colorIndex = json::integer(*o, "colorIndex");
    if (!id || !name || !path || !colorIndex) return std::nullopt;
    // Filled by position, so the values must follow the order of Project's fields.
    Project p{*id, std::string(*name), std::string(*path), *colorIndex, std::nullopt};
    if (!json::readOptional(*o, "customColorHex", p.customColorHex, json::asString)) return std::nullopt;
    return p;
}

std::optional<ProjectPathProblem> projectPathProblem(std::string_view path) {
    if (!text::isValidUtf8(path)) return ProjectPathProblem::notUtf8;
    return std::nullopt;
}

std::string_view messageKey(ProjectPathProblem problem) {
    switch (problem) {
        case ProjectPathProblem::notUtf8: return "project.pathNotUtf8";
    }
    return "project.pathNotUtf8";
}

}  // namespace orvane
