/*
 * Reads the header block of a skill's text into a map, fills a skill record from it, and sorts
 * such records by group and then by lower-cased name. makeSkill takes its fields from
 * parseFrontMatter, whose map is empty when there is no header, so the folder name and an empty
 * description stand in. skillOrder compares one pair; sortSkills applies the same rule to a whole
 * list.
 */
#include "core/agents/installed_skill.hpp"

#include <algorithm>
#include <numeric>

#include "core/foundation/text.hpp"

namespace orvane::Skills {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view withoutCR(std::string_view line) {
    return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

}  // namespace

FrontMatter parseFrontMatter(std::string_view text) {
    FrontMatter header;
    if (text.empty()) return header;
    std::size_t start = 0;
    bool first = true;
    // Without another line feed, end becomes text.size() and start passes it by one, which ends
    // the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = withoutCR(text.substr(start, end - start));
        start = end + 1;
        const std::string_view trimmed = text::trimAscii(line, kBlanks);
        if (first) {
            if (trimmed != "---") return header;
            first = false;
            continue;
        }
        if (trimmed == "---") break;
        // Only the first colon splits, so "description: Use: now" gives the value "Use: now".
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        header.insert_or_assign(std::string(text::trimAscii(line.substr(0, colon), kBlanks)),
                                std::string(text::trimAscii(line.substr(colon + 1), kBlanks)));
    }
    return header;
}

InstalledSkill makeSkill(std::string folderPath, std::string_view folderName, std::string_view text,
                         std::string group) {
    const FrontMatter header = parseFrontMatter(text);
    InstalledSkill skill;
    const auto name = header.find("name");
    skill.name = name != header.end() ? name->second : std::string(folderName);
    if (const auto description = header.find("description"); description != header.end())
        skill.description = description->second;
    // The id is copied before folderPath is moved from; in the other order it could come out
    // empty.
    skill.id = folderPath;
    skill.path = std::move(folderPath);
    skill.group = std::move(group);
    return skill;
}

bool skillOrder(const InstalledSkill& a, const InstalledSkill& b) {
    if (a.group != b.group) return a.group < b.group;
    return text::toLower(a.name) < text::toLower(b.name);
}

void sortSkills(std::vector<InstalledSkill>& skills) {
    // Lower-casing goes through ICU: once per skill, not once per comparison.
    std::vector<std::string> lowered;
    lowered.reserve(skills.size());
    for (const auto& skill : skills) lowered.push_back(text::toLower(skill.name));
    // Positions are sorted instead of skills, so that lowered and skills keep matching by index
    // until each skill is moved out once.
    std::vector<std::size_t> order(skills.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        if (skills[a].group != skills[b].group) return skills[a].group < skills[b].group;
        return lowered[a] < lowered[b];
    });
    std::vector<InstalledSkill> sorted;
    sorted.reserve(skills.size());
    for (const std::size_t i : order) sorted.push_back(std::move(skills[i]));
    skills = std::move(sorted);
}

}  // namespace orvane::Skills
