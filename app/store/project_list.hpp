// The projects the user added: their names, colours and order, which of them
// are folded in the sidebar, and how many sessions of each kind were started
// (the start counts). Edits that change nothing send no signal.
#pragma once

#include <QObject>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/signal_hold.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/project.hpp"
#include "core/model/session_kind.hpp"

namespace orvane {

class ProjectList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] const std::vector<Project>& all() const { return projects_; }
    [[nodiscard]] const std::set<Uuid>& collapsed() const { return collapsed_; }
    [[nodiscard]] const std::map<std::string, std::int64_t>& startCounts() const { return startCounts_; }
    [[nodiscard]] const Project* withID(const Uuid& id) const;
    [[nodiscard]] const Project* withPath(const std::string& path) const;

    // What the state file held; no signal.
    void load(std::vector<Project> projects, std::set<Uuid> collapsed, std::map<std::string, std::int64_t> counts);

    // A new project for the path, appended.
    Project append(const std::string& path);
    void remove(const Uuid& id);
    [[nodiscard]] bool rename(const Uuid& id, std::string_view name);
    // Sets the name as it is (a name the program gives).
    void setName(const Uuid& id, std::string name);
    [[nodiscard]] bool setColorIndex(const Uuid& id, std::int64_t index);
    [[nodiscard]] bool setCustomColor(const Uuid& id, const std::string& hex);
    [[nodiscard]] bool move(const Uuid& dragged, const Uuid& target);

    void toggleCollapsed(const Uuid& id);
    void expand(const Uuid& id);
    [[nodiscard]] bool allCollapsed() const;
    void setAllCollapsed(bool collapsed);

    void countStart(SessionKind kind);

    // Sends projectsChanged (or holds it) though nothing of the list changed.
    void announce();
    void hold() { hold_.hold(); }
    void release();

signals:
    void projectsChanged();

private:
    Project* mutableWithID(const Uuid& id);

    std::vector<Project> projects_;
    std::set<Uuid> collapsed_;
    std::map<std::string, std::int64_t> startCounts_;
    SignalHold hold_;
};

}  // namespace orvane
