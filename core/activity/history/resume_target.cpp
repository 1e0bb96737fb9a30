/*
 * Matches a recorded folder against project paths purely as text, without touching the file
 * system. resumeProject yields an index into the project list, and resumeSubfolder tells for one
 * project whether the recorded path is a deeper folder. Both rely on folderHolds for the
 * containment test.
 */
#include "core/activity/history/resume_target.hpp"

namespace orvane::SessionHistory {
namespace {

std::string_view withoutTrailingSlashes(std::string_view folder) {
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    return folder;
}

}  // namespace

bool folderHolds(std::string_view folder, std::string_view path) {
    if (folder.empty() || path.empty()) return false;
    if (path == folder) return true;
    const std::string_view base = withoutTrailingSlashes(folder);
    if (path == base) return true;
    // For the folder "/" the base is empty, so path[0] is tested and any absolute path counts as
    // held.
    return path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/';
}

std::optional<std::size_t> resumeProject(std::span<const Project> projects, std::string_view recordPath) {
    if (recordPath.empty()) return std::nullopt;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        if (projects[i].path == recordPath) return i;
    }
    // Exact matches get a full pass first, so a parent project listed earlier cannot claim another
    // project's own folder.
    for (std::size_t i = 0; i < projects.size(); ++i) {
        if (folderHolds(projects[i].path, recordPath)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> resumeSubfolder(const Project& project, std::string_view recordPath) {
    const std::string_view base = withoutTrailingSlashes(project.path);
    if (recordPath == project.path || withoutTrailingSlashes(recordPath) == base) return std::nullopt;
    if (!folderHolds(project.path, recordPath)) return std::nullopt;
    return std::string(recordPath);
}

}  // namespace orvane::SessionHistory
