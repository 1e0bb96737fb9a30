/*
 * Holds the projects in their order, with the folded ids and the start counts kept beside them.
 * Lookups search the vector and give pointers into it, and the single-project edits write through
 * those pointers. Edits end in announce(), which sends the one signal projectsChanged unless the
 * hold keeps it back.
 */
#include "app/store/project_list.hpp"

#include <algorithm>

#include "core/shell/project_edits.hpp"

namespace orvane {

// The pointer leads into the vector, so append(), remove(), move() or load() can leave it
// dangling; look the project up again after such a call.
const Project* ProjectList::withID(const Uuid& id) const {
    auto it = std::ranges::find_if(projects_, [&](const Project& p) { return p.id == id; });
    return it == projects_.end() ? nullptr : &*it;
}

const Project* ProjectList::withPath(const std::string& path) const {
    auto it = std::ranges::find_if(projects_, [&](const Project& p) { return p.path == path; });
    return it == projects_.end() ? nullptr : &*it;
}

Project* ProjectList::mutableWithID(const Uuid& id) { return const_cast<Project*>(withID(id)); }

void ProjectList::load(std::vector<Project> projects, std::set<Uuid> collapsed,
                       std::map<std::string, std::int64_t> counts) {
    projects_ = std::move(projects);
    collapsed_ = std::move(collapsed);
    startCounts_ = std::move(counts);
}

Project ProjectList::append(const std::string& path) {
    // The count before the append goes to the new project: 0 for the first, 2 for the third.
    Project project = Project::make(path, static_cast<std::int64_t>(projects_.size()));
    projects_.push_back(project);
    announce();
    // A copy, so it stays good even if a listener changed the list during announce().
    return project;
}

void ProjectList::remove(const Uuid& id) {
    if (std::erase_if(projects_, [&](const Project& p) { return p.id == id; }) > 0) announce();
}

bool ProjectList::rename(const Uuid& id, std::string_view name) {
    Project* p = mutableWithID(id);
    if (p == nullptr) return false;
    auto renamed = ProjectEdits::renamed(p->name, name);
    if (!renamed) return false;
    p->name = std::move(*renamed);
    announce();
    return true;
}

void ProjectList::setName(const Uuid& id, std::string name) {
    if (Project* p = mutableWithID(id)) {
        p->name = std::move(name);
        announce();
    }
}

bool ProjectList::setColorIndex(const Uuid& id, std::int64_t index) {
    Project* p = mutableWithID(id);
    // The same index is still a change while a custom colour is set: with index 3 and a custom
    // colour, choosing 3 clears the custom colour and returns true.
    if (p == nullptr || (p->colorIndex == index && !p->customColorHex)) return false;
    p->colorIndex = index;
    p->customColorHex.reset();
    announce();
    return true;
}

bool ProjectList::setCustomColor(const Uuid& id, const std::string& hex) {
    Project* p = mutableWithID(id);
    if (p == nullptr) return false;
    // A drag of the picker sends the same colour many times; each is shown.
    p->customColorHex = hex;
    announce();
    return true;
}

bool ProjectList::move(const Uuid& dragged, const Uuid& target) {
    auto moved = ProjectEdits::moving(projects_, dragged, target);
    if (!moved) return false;
    projects_ = std::move(*moved);
    announce();
    return true;
}

void ProjectList::toggleCollapsed(const Uuid& id) {
    // erase returns 0 when the id was not folded, and only then is it inserted.
    if (!collapsed_.erase(id)) collapsed_.insert(id);
    announce();
}

void ProjectList::expand(const Uuid& id) {
    if (collapsed_.erase(id) > 0) announce();
}

// Asks for each project instead of comparing sizes, because remove() leaves the project's id in
// collapsed_. An empty list does not count as all collapsed.
bool ProjectList::allCollapsed() const {
    return !projects_.empty() &&
           std::ranges::all_of(projects_, [&](const Project& p) { return collapsed_.contains(p.id); });
}

void ProjectList::setAllCollapsed(bool collapsed) {
    // Clearing first also drops the ids of projects that were removed while folded.
    collapsed_.clear();
    if (collapsed) {
        for (const Project& p : projects_) collapsed_.insert(p.id);
    }
    announce();
}

void ProjectList::countStart(SessionKind kind) {
    // A kind not counted before starts at 0, so its first start gives 1.
    ++startCounts_[std::string(rawValue(kind))];
    announce();
}

void ProjectList::announce() {
    if (hold_.pass()) emit projectsChanged();
}

void ProjectList::release() {
    if (hold_.release()) emit projectsChanged();
}

}  // namespace orvane
