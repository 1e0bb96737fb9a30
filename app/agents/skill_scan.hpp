// Finds Claude's installed skills on disk: the user's, the project's and the
// plugins' (the plugin cache, two or three levels deep). Each skill is a
// folder whose SKILL.md header names it; reading and ordering are in core.
// Qt-free and synchronous; a folder that cannot be listed gives nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/installed_skill.hpp"

namespace orvane::SkillScan {

// Only the start of a SKILL.md holds its header.
inline constexpr std::size_t skillFileCap = 64u << 10;

// The skills directly inside one skills folder, in listing order: each entry
// with a regular, UTF-8 SKILL.md (a plain file named SKILL.md is no skill).
[[nodiscard]] std::vector<InstalledSkill> scanSkillFolder(const std::string& folder, const std::string& group);

// ~/.claude/skills ("Perso"), the project's .claude/skills ("Projet") when a
// project is given, then every plugin under ~/.claude/plugins/cache/<x>/<P>:
// P/skills when it exists, else each P/<V>/skills, all in group P; sorted.
[[nodiscard]] std::vector<InstalledSkill> scanSkills(const std::string& home,
                                                     const std::optional<std::string>& projectPath);

}  // namespace orvane::SkillScan
