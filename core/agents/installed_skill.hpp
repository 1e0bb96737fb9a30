// Claude's installed skills: a skill is a folder holding a SKILL.md whose
// header names and describes it. This part turns a SKILL.md's text into a
// skill and orders the list; the folder walk is the application's.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct InstalledSkill {
    // The skill folder's full path; unique within one scan.
    std::string id;
    std::string name;
    std::string description;
    // The same text as `id`: the folder, not its SKILL.md.
    std::string path;
    // "Perso", "Projet" or the plugin folder's name; titles come from the view.
    std::string group;

    bool operator==(const InstalledSkill&) const = default;
};

namespace Skills {

inline constexpr std::string_view personalGroup = "Perso";
inline constexpr std::string_view projectGroup = "Projet";

using FrontMatter = std::map<std::string, std::string, std::less<>>;

// The "key: value" lines between a first line "---" and the next "---" (to
// the end when none comes); a later key replaces an earlier one. Nothing of
// YAML beyond that: quotes stay, a block marker is the value. A CR before a
// line feed is cut, so a CRLF file reads the same.
[[nodiscard]] FrontMatter parseFrontMatter(std::string_view text);

// The skill of folder `folderPath` (last component `folderName`) whose
// SKILL.md holds `text`: the header's name even when empty, else the folder's.
[[nodiscard]] InstalledSkill makeSkill(std::string folderPath, std::string_view folderName, std::string_view text,
                                       std::string group);

// Groups by code point (so "Perso" < "Projet" < a lower-case plugin), then
// names lower-cased; equal keys are not ordered.
[[nodiscard]] bool skillOrder(const InstalledSkill& a, const InstalledSkill& b);
// A stable sort by skillOrder.
void sortSkills(std::vector<InstalledSkill>& skills);

}  // namespace Skills
}  // namespace orvane
