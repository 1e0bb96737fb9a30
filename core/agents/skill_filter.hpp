// The installed-skills list as the configuration panel shows it: which skills
// pass the search, how they fall into groups and in which order, which groups
// are open, and which line stands in for an empty list. The search folds case
// under the interface language's locale with both sides in NFC, so letter case
// never counts and accents always do; the skills' texts are folded once per
// list, the query once per keystroke.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/agents/installed_skill.hpp"

namespace orvane::SkillFilter {

using ExpandedGroups = std::set<std::string, std::less<>>;

// `text` in NFC, case-folded (full folding; the Turkic dotted and dotless i
// for a Turkish or Azeri `language`, an identifier such as "de" or "tr_TR"),
// then in NFC again. Invalid UTF-8 reads as U+FFFD.
[[nodiscard]] std::string fold(std::string_view text, std::string_view language);

// The searchable texts of one list of skills: name, description and group,
// folded. Built when the list changes, never per keystroke.
class Index {
public:
    Index() = default;
    Index(std::span<const InstalledSkill> skills, std::string language);

    // Positions in the list, in list order, of the skills whose name,
    // description or group holds `query`. Every skill for an empty query; a
    // query is not trimmed, so one of spaces is a query like any other.
    [[nodiscard]] std::vector<std::size_t> matches(std::string_view query) const;
    [[nodiscard]] std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string name;
        std::string description;
        std::string group;
    };
    std::vector<Entry> entries_;
    std::string language_;
};

struct Group {
    // The stored group text ("Perso", "Projet" or a plugin's name).
    std::string group;
    // Positions in the list, in list order.
    std::vector<std::size_t> skills;
    bool operator==(const Group&) const = default;
};

// The passing skills (`passing`: positions into `skills`) by group: "Perso"
// first, then "Projet", then the other group texts in code-point order of
// their NFC forms (case-sensitive, no locale). Groups without a passing
// skill are left out.
[[nodiscard]] std::vector<Group> groups(std::span<const InstalledSkill> skills, std::span<const std::size_t> passing);

// While a search runs every group is open; otherwise those the user opened.
[[nodiscard]] bool isUnfolded(std::string_view group, std::string_view query, const ExpandedGroups& expanded);
// A click on a group's header with no search running.
void toggle(ExpandedGroups& expanded, std::string_view group);

// The localisation key of a group's title; none when the group text is shown
// as it stands (a plugin's name).
[[nodiscard]] std::optional<std::string_view> titleKey(std::string_view group);

enum class EmptyLine { none, noSkills, noResults };
// With no skill installed the "none detected" line, whatever the query.
[[nodiscard]] EmptyLine emptyLine(std::size_t installed, std::size_t passing);

}  // namespace orvane::SkillFilter
