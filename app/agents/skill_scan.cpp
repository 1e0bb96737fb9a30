/*
 * Walks the skills folders and gathers one flat, sorted list. forEachEntry does each directory
 * walk, scanSkillFolder turns one folder's entries into skills, and scanSkills combines them for
 * the personal, project and plugin folders in turn. Listing failures are dropped along the way, so
 * a missing folder adds nothing and the rest is still scanned.
 */
#include "app/agents/skill_scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "app/agents/agent_files.hpp"
#include "core/foundation/text.hpp"

namespace orvane::SkillScan {
namespace {

// Lets unique_ptr close the stream on every way out of forEachEntry, a throwing visitor included.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// Every entry name but "." and "..", hidden ones included, in listing order.
template <class Visit>
bool forEachEntry(const std::string& folder, Visit visit) {
    const Dir dir(::opendir(folder.c_str()));
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        // The name points into readdir's buffer and the descriptor belongs to dir, so a visitor
        // must not keep either.
        visit(::dirfd(dir.get()), name);
    }
    return true;
}

bool exists(const std::string& path) {
    // stat follows links, so a link to a folder counts and a dangling one does not.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::vector<InstalledSkill> scanSkillFolder(const std::string& folder, const std::string& group) {
    std::vector<InstalledSkill> skills;
    std::string relative;
    forEachEntry(folder, [&](int dirFd, const char* name) {
        // Relative to the open folder's descriptor; the string is reused so its buffer can serve
        // the next entry.
        relative.assign(name).append("/SKILL.md");
        // A plain file fails here with ENOTDIR: no stat of the entry needed.
        auto text = AgentFiles::readPrefixAt(dirFd, relative.c_str(), skillFileCap);
        if (!text || !text::isValidUtf8(*text)) return;
        skills.push_back(Skills::makeSkill(folder + "/" + name, name, *text, group));
    });
    return skills;
}

std::vector<InstalledSkill> scanSkills(const std::string& home, const std::optional<std::string>& projectPath) {
    std::vector<InstalledSkill> skills = scanSkillFolder(home + "/.claude/skills", std::string(Skills::personalGroup));
    auto append = [&](std::vector<InstalledSkill> more) {
        skills.insert(skills.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    if (projectPath) append(scanSkillFolder(*projectPath + "/.claude/skills", std::string(Skills::projectGroup)));

    const std::string cache = home + "/.claude/plugins/cache";
    forEachEntry(cache, [&](int, const char* first) {
        // For cache/x/P/1.0/skills, first is x, plugin is P and version is 1.0; the skills land in
        // group P.
        const std::string level = cache + "/" + first;
        forEachEntry(level, [&](int, const char* plugin) {
            const std::string pluginFolder = level + "/" + plugin;
            const std::string group = plugin;
            // The plugin's own skills folder hides those of its versions.
            if (const std::string own = pluginFolder + "/skills"; exists(own)) {
                append(scanSkillFolder(own, group));
                return;
            }
            forEachEntry(pluginFolder, [&](int, const char* version) {
                const std::string inner = pluginFolder + "/" + version + "/skills";
                if (exists(inner)) append(scanSkillFolder(inner, group));
            });
        });
    });
    // Sorted last, as entries arrive in the file system's order.
    Skills::sortSkills(skills);
    return skills;
}

}  // namespace orvane::SkillScan
